// Text files of 8-bit code pages and semicolon-separated files through the import sheets:
// their values as Python reads the same bytes with the right codec, or a refusal that says
// why; and the sheet's choice of character set for a file too short to tell its own.
#include "ImportCSVSheetController.h"
#include "ImportCharacterSetChooser.h"
#include "ImportTabDelimitedSheetController.h"

#include "../controllers/EditorTestBase.h"
#include "EditorRecordsController.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

const QString Fixtures = QStringLiteral(NORVA_FIXTURES_DIR "/code-pages/");

class ImportCharacterSetsTest : public EditorTestBase {
protected:
    void SetUp() override
    {
        EditorTestBase::SetUp();
        DocumentController::shared().registerDocumentType(
            {DatafileDocument::ProDatafileType, {"nv3"}, [] {
                 return std::make_unique<DatafileDocument>();
             }});
    }

    // As the application's import sink makes a new datafile: its fields, shown and in front.
    static ImportSheetBase::NewDatafileMaker newDatafileMaker()
    {
        return [](const std::optional<QStringList>& names, const std::optional<QString>&,
                  const QString& draftName) -> EditorWindowController* {
            auto* document = static_cast<DatafileDocument*>(
                DocumentController::shared().openUntitledDocumentOfType(
                    DatafileDocument::ProDatafileType, false));
            document->setDefaultDraftName(draftName);
            document->datafileSettings()->setFields(
                DatafileDocument::arrayForFieldNames(names.value_or(QStringList())));
            auto* editor =
                static_cast<EditorWindowController*>(document->windowControllers().front().get());
            editor->recordsController().addRecord();
            document->showWindows();
            editor->engine().setCanSaveChanges(true);
            editor->makeMainEditor();
            return editor;
        };
    }

    // File ▸ Import ▸ CSV… with the file chosen; the sheet, when one came up.
    ImportCSVSheetController* importCSV(const QString& path)
    {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        auto* sheet = VKSheetController::controller<ImportCSVSheetController>();
        sheet->importCSVFile(newDatafileMaker());
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    static EditorWindowController* newestEditor()
    {
        const std::vector<Document*>& documents = DocumentController::shared().documents();
        return static_cast<EditorWindowController*>(
            documents.back()->windowControllers().front().get());
    }

    // Each record's values in field order, in the datafile's order.
    static QList<QStringList> rowsOf(EditorWindowController* editor)
    {
        QStringList identifiers;
        for (const PlistValue& field : editor->settings()->fields())
            identifiers.append(field.asDictionary()->stringForKey("Identifier"));
        QList<QStringList> rows;
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i) {
            const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(i);
            QStringList row;
            for (const QString& identifier : std::as_const(identifiers)) {
                const PlistValue* value = record->fields().find(identifier);
                row.append(value ? *value->asString() : QStringLiteral("<absent>"));
            }
            rows.append(row);
        }
        return rows;
    }

    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
};

QList<QStringList> pythonRows(const QJsonArray& array)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : array) {
        QStringList values;
        for (const QJsonValue& value : row.toArray())
            values.append(value.toString());
        rows.append(values);
    }
    return rows;
}

std::string shown(const QList<QStringList>& rows)
{
    std::string text;
    for (const QStringList& row : rows)
        text += "[" + row.join(u'|').toStdString() + "]";
    return text;
}

} // namespace

// Every file of the fixtures folder imported as a user does, with the guess the sheet
// offers: its records hold what Python reads, or it is refused with a sentence.
TEST_F(ImportCharacterSetsTest, EveryCodePageFixture_ImportsAsPythonReadsIt_OrIsRefused)
{
    QFile list(Fixtures + "expected.json");
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QJsonArray entries = QJsonDocument::fromJson(list.readAll()).array();
    ASSERT_GE(entries.size(), 20);
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QString file = entry.value("file").toString();
        SCOPED_TRACE(file.toStdString());
        // Each file as the first import of a new user: no set chosen before.
        m_defaults.removeObjectForKey(ImportSheetBase::ImportCharacterSetKey);
        m_presenter.clear();
        const qsizetype documents = DocumentController::shared().documents().size();
        ImportCSVSheetController* sheet = importCSV(Fixtures + file);
        if (entry.value("refused").toBool()) {
            EXPECT_FALSE(sheet);
            ASSERT_EQ(m_presenter.alerts().size(), 1);
            EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
            EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(
                file + " does not have the correct CSV format."));
            EXPECT_EQ(DocumentController::shared().documents().size(), documents);
            continue;
        }
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->delimiter(), entry.value("delimiter").toString().at(0));
        EXPECT_EQ(sheet->delimiterNote()->isVisibleTo(sheet->window()),
                  entry.value("delimiter").toString() == ";");
        sheet->okay();
        EXPECT_EQ(shown(rowsOf(newestEditor())),
                  shown(pythonRows(entry.value("records").toArray())));
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
    }
}

// Files too short to tell their set: the sheet shows the first lines as the guess reads them
// and the sets that read them, and the user has the last word, which is the guess for the next
// file that cannot tell.
TEST_F(ImportCharacterSetsTest,
       ShortFile_SheetShowsTheGuessAndTheUsersChoiceIsImportedAndRemembered)
{
    const QString czech = writeBytes("town.csv", "D\xec\xe8\xedn\r\n");
    ImportCSVSheetController* sheet = importCSV(czech);
    ASSERT_TRUE(sheet);
    ImportCharacterSetChooser* chooser = sheet->characterSet();
    ASSERT_TRUE(chooser->isVisibleTo(sheet->window()));
    EXPECT_EQ(chooser->chosenCharset(), "windows-1250");
    EXPECT_EQ(chooser->charsets()->currentText(), "Central European (Windows-1250)");
    EXPECT_EQ(chooser->preview()->toPlainText(), QStringLiteral("D\u011b\u010d\u00edn"));
    // Western, as the user may think it is: the preview reads it so.
    const int western = chooser->charsets()->findData(QByteArray("windows-1252"));
    ASSERT_GE(western, 0);
    chooser->charsets()->setCurrentIndex(western);
    EXPECT_EQ(chooser->preview()->toPlainText(), QStringLiteral("D\u00ec\u00e8\u00edn"));
    sheet->okay();
    EXPECT_EQ(rowsOf(newestEditor()),
              QList<QStringList>({{QStringLiteral("D\u00ec\u00e8\u00edn")}}));
    EXPECT_EQ(m_defaults.stringForKey(ImportSheetBase::ImportCharacterSetKey), "windows-1252");

    // A Danish word reads as a Czech one too, but Danish is the likelier: the set chosen
    // last time does not bend it, whichever that was.
    for (const char* chosen : {"windows-1252", "windows-1250"}) {
        m_defaults.setObject(QString::fromLatin1(chosen), ImportSheetBase::ImportCharacterSetKey);
        sheet = importCSV(writeBytes("dk.csv", "K\xf8"
                                               "benhavn\r\n"));
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->characterSet()->chosenCharset(), "windows-1252") << chosen;
        EXPECT_EQ(sheet->characterSet()->preview()->toPlainText(), QStringLiteral("K\u00f8benhavn"))
            << chosen;
        sheet->cancel();
    }
    // Where two sets read the bytes alike, the one chosen last time is the guess.
    m_defaults.setObject(QStringLiteral("ISO-8859-2"), ImportSheetBase::ImportCharacterSetKey);
    sheet = importCSV(writeBytes("town2.csv", "D\xec\xe8\xedn\r\n"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->characterSet()->chosenCharset(), "ISO-8859-2");
    EXPECT_EQ(sheet->characterSet()->preview()->toPlainText(),
              QStringLiteral("D\u011b\u010d\u00edn"));
    sheet->cancel();
    // Cancel keeps the choice as it was.
    EXPECT_EQ(m_defaults.stringForKey(ImportSheetBase::ImportCharacterSetKey), "ISO-8859-2");

    // A file that tells its set shows no choice, and the sheet is only as tall as it needs.
    const int withChoice = sheet->window()->height();
    sheet = importCSV(writeBytes("utf8.csv", QStringLiteral("D\u011b\u010d\u00edn\r\n").toUtf8()));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->characterSet()->isVisibleTo(sheet->window()));
    EXPECT_LT(sheet->window()->height(), withChoice - sheet->characterSet()->preview()->height());
    sheet->cancel();
}

// Every importer of text that reads a file through the sheet takes the set chosen.
TEST_F(ImportCharacterSetsTest, TabDelimited_ChosenSet_GivesTheValues)
{
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(writeBytes("t.txt", "\xa3\xf3"
                                                                         "d\x9f\tx\r\n"))});
    auto* sheet = VKSheetController::controller<ImportTabDelimitedSheetController>();
    sheet->importTabDelimitedFile(newDatafileMaker());
    ASSERT_TRUE(sheet->window()->isVisible());
    ImportCharacterSetChooser* chooser = sheet->characterSet();
    EXPECT_EQ(chooser->chosenCharset(), "windows-1250");
    EXPECT_EQ(chooser->preview()->toPlainText(), QStringLiteral("\u0141\u00f3d\u017a\tx"));
    chooser->charsets()->setCurrentIndex(chooser->charsets()->findData(QByteArray("windows-1251")));
    sheet->okay();
    EXPECT_EQ(rowsOf(newestEditor()),
              QList<QStringList>({{QStringLiteral("\u0408\u0443d\u045f"), "x"}}));
}
