// The import sheets and the record sink behind them: where records land, what the user is
// told, and the CSV and tab-delimited particulars.
#include "EmailMessage.h"
#include "ImportBookmarksController.h"
#include "ImportCSVSheetController.h"
#include "ImportCustomDelimitedController.h"
#include "ImportEmailSheetController.h"
#include "ImportEntourageContactsController.h"
#include "ImportRecordSink.h"
#include "ImportTabDelimitedSheetController.h"
#include "ImportTextFilesController.h"
#include "Mailbox.h"

#include "../controllers/EditorTestBase.h"
#include "DatafileFormat.h"
#include "EditorRecordsController.h"
#include "PropertyList.h"
#include "RichText.h"
#include "StrictXml.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

// Failures name the strings, not their bytes.
static void PrintTo(const QString& string, std::ostream* stream)
{
    *stream << '"' << string.toStdString() << '"';
}

namespace {

// The message text of every import that ends with no records, whether refused before a sheet or
// left empty after it; the tests below compare alerts with it, so the sheets and this constant
// must use the same wording.
const QString NothingImported = QStringLiteral("No records were imported.");
// The informative text for a file that yields nothing at all. The tests below expect it for an
// empty file, for bytes that are no text, for rich text or a property list that cannot be read,
// and for the sink handed an empty list of records.
const QString EmptyOrWrongFormat =
    QStringLiteral("Either the file was empty, or it had the wrong format.");

// Each test scripts the presenter: it queues the URL an open panel returns and the answer a save
// panel gets, and records every alert and panel shown. It then drives a sheet as a user would and
// checks the records that land.
class ImportSheetsTest : public EditorTestBase {
protected:
    // Registers the datafile type before any test opens a document. makeDatafile's files and the
    // new-datafile maker's untitled documents are both of this type.
    void SetUp() override
    {
        EditorTestBase::SetUp();
        // Each document opened or made of the type is a fresh DatafileDocument.
        const auto make = [] { return std::make_unique<DatafileDocument>(); };
        // The extension is the one makeDatafile writes, so opening such a file by URL finds this
        // type.
        DocumentController::shared().registerDocumentType(
            {DatafileDocument::ProDatafileType, {"nv3"}, make});
    }

    // A datafile file of the fields (identifier and name alike) whose records hold the
    // rows' values in field order.
    QString makeDatafile(const QString& name, const QStringList& fields,
                         const QList<QStringList>& rows)
    {
        // One definition for each field, with identifier and name the same string. That way
        // rowsOf, which looks values up by identifier, and fieldNames, which reads the names, both
        // see the strings the test passed.
        PlistArray definitions;
        for (const QString& field : fields)
            definitions.append(PlistDictionary{{"Identifier", field}, {"Name", field}});
        // The records, each keyed by its own identifier.
        PlistDictionary stored;
        // Counts rows from zero and is raised before use, so the first record is R1, the second
        // R2, and so on.
        int number = 0;
        for (const QStringList& row : rows) {
            PlistDictionary values;
            // The i-th value goes under the i-th field, and only as many values as the row has. A
            // row such as {"1"} written into fields {"x", "y", "z"} holds x alone, and rowsOf
            // reports y and z as "<absent>".
            for (qsizetype i = 0; i < row.size(); ++i)
                values.insert(fields.at(i), row.at(i));
            // For example, the third row becomes "R3".
            const QString identifier = QStringLiteral("R%1").arg(++number);
            // A record dictionary holds its own identifier beside its field values, as the store
            // keys it.
            stored.insert(identifier,
                          PlistDictionary{{"Identifier", identifier}, {"Fields", values}});
        }
        const QString path = m_dir.filePath(name);
        // The write is given the settings with their field definitions, the records, and a catalog
        // made from those records. The check expects a false result, which marks a file written
        // without error.
        EXPECT_FALSE(DatafileDocument::writeDatafileToPath(
            path, {PlistDictionary{{"Fields", definitions}}, stored,
                   DatafileFormat::catalogForRecords(stored)}));
        // The path comes back even when the write failed; that failure has already been counted by
        // the check above.
        return path;
    }

    // Opens a datafile file as the user would and readies its editor the way the new-datafile
    // maker readies a new one.
    EditorWindowController* openFile(const QString& path)
    {
        Document* document = DocumentController::shared().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(path), true);
        // A check rather than an assertion, so the helper itself can return null when the open
        // failed.
        EXPECT_TRUE(document);
        if (!document)
            return nullptr;
        // The cast relies on a datafile document's first window controller being its editor.
        auto* editor =
            static_cast<EditorWindowController*>(document->windowControllers().front().get());
        // The opened datafile takes changes and is made the main editor. The sheets offer the main
        // editor as the current datafile, so the last file opened here is the one a sheet sees.
        editor->engine().setCanSaveChanges(true);
        editor->makeMainEditor();
        return editor;
    }

    // As the application's import sink makes a new datafile: its fields, one blank record,
    // shown and in front.
    ImportSheetBase::NewDatafileMaker newDatafileMaker()
    {
        // Captures the test so each call is counted and its arguments kept, even when the call
        // then makes nothing.
        return [this](const std::optional<QStringList>& names,
                      const std::optional<QString>& textName,
                      const QString& draftName) -> EditorWindowController* {
            // Counted before the failure switch, so a test can tell that a datafile was asked for
            // even if none came.
            ++m_datafilesMade;
            // Keeps the field names joined by commas, the text name or "-", and the draft name.
            // For the mail file import this is the e-mail fields, "Message" and "Email".
            m_madeWith = {names.value_or(QStringList()).join(','), textName.value_or("-"),
                          draftName};
            // Returning null here lets a test check that the sheet tells the user and leaves the
            // current datafile untouched when no new one can be made.
            if (m_failToMakeDatafiles)
                return nullptr;
            // An untitled document, with no file behind it; the CSV test checks its URL is empty.
            auto* document = static_cast<DatafileDocument*>(
                DocumentController::shared().openUntitledDocumentOfType(
                    DatafileDocument::ProDatafileType, false));
            // The draft name is the name the untitled datafile proposes. For example, "People"
            // comes from People.csv.
            document->setDefaultDraftName(draftName);
            // No names gives an empty field list.
            document->datafileSettings()->setFields(
                DatafileDocument::arrayForFieldNames(names.value_or(QStringList())));
            auto* editor =
                static_cast<EditorWindowController*>(document->windowControllers().front().get());
            // A new datafile starts with one blank record. The sink tests check that imported
            // records take its place, and that it stays when none arrive.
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
        // Queues the file the next open panel returns, so the command's panel is answered without
        // a user.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        // The controller of that sheet type, whose import call runs the panel, reads the file and
        // brings the sheet up only when the file can be imported.
        auto* sheet = VKSheetController::controller<ImportCSVSheetController>();
        sheet->importCSVFile(newDatafileMaker());
        // A visible window means the sheet came up. Otherwise either an alert said why, or the
        // panel was cancelled.
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    ImportTabDelimitedSheetController* importTabDelimited(const QString& path)
    {
        // As importCSV, for tab-delimited files.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        auto* sheet = VKSheetController::controller<ImportTabDelimitedSheetController>();
        sheet->importTabDelimitedFile(newDatafileMaker());
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    ImportCustomDelimitedController* importCustomDelimited(const QString& path)
    {
        // As importCSV, for custom-delimited files, plain or rich.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        auto* sheet = VKSheetController::controller<ImportCustomDelimitedController>();
        sheet->importCustomDelimitedFile(newDatafileMaker());
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    ImportEntourageContactsController* importContacts(const QString& path)
    {
        // As importCSV, for the contacts import of tab-separated text.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        auto* sheet = VKSheetController::controller<ImportEntourageContactsController>();
        sheet->importEntourageContactsFile(newDatafileMaker());
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    // Picks between the two folder commands. With file names, each record's first field gets the
    // file's name.
    ImportTextFilesController* importFolder(const QString& path, bool withFileNames)
    {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        auto* sheet = VKSheetController::controller<ImportTextFilesController>();
        if (withFileNames)
            sheet->importFolderOfTextFilesWithFileNames(newDatafileMaker());
        else
            sheet->importFolderOfTextFiles(newDatafileMaker());
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    // The tag is handed to the bookmarks import as it stands; the tests here pass nothing and take
    // the default of zero.
    ImportBookmarksController* importBookmarks(const QString& path, qint64 tag = 0)
    {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        auto* sheet = VKSheetController::controller<ImportBookmarksController>();
        sheet->importBookmarksFile(newDatafileMaker(), tag);
        return sheet->window()->isVisible() ? sheet : nullptr;
    }

    // Each record's plain text, in the datafile's order.
    static QStringList textsOf(EditorWindowController* editor)
    {
        // Reads each record's text, not its field values, in catalog order.
        QStringList texts;
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i)
            texts.append(editor->engine().recordAtCatalogIndex(i)->textString());
        return texts;
    }

    static EditorWindowController* newestEditor()
    {
        // The datafile just made is the last document in the controller's list. Tests call this
        // right after okay() to reach it.
        const std::vector<Document*>& documents = DocumentController::shared().documents();
        return static_cast<EditorWindowController*>(
            documents.back()->windowControllers().front().get());
    }

    // Each record's values in field order, in the datafile's order.
    static QList<QStringList> rowsOf(EditorWindowController* editor)
    {
        // Field identifiers in the settings' order, so each row lists its values in the order the
        // fields are shown.
        QStringList identifiers;
        for (const PlistValue& field : editor->settings()->fields())
            identifiers.append(field.asDictionary()->stringForKey("Identifier"));
        QList<QStringList> rows;
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i) {
            const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(i);
            QStringList row;
            for (const QString& identifier : std::as_const(identifiers)) {
                // An unset field reads as "<absent>", to tell it from an empty value. After a
                // blank line of a tab-delimited file, the first field is "" and the others are
                // "<absent>".
                const PlistValue* value = record->fields().find(identifier);
                row.append(value ? *value->asString() : QStringLiteral("<absent>"));
            }
            rows.append(row);
        }
        return rows;
    }

    static QStringList fieldNames(EditorWindowController* editor)
    {
        // The shown names of the fields. For a CSV file read without names they are "1", "2", and
        // so on.
        QStringList names;
        for (const PlistValue& field : editor->settings()->fields())
            names.append(field.asDictionary()->stringForKey("Name"));
        return names;
    }

    // Counts every call of the maker, failed ones included. Zero shows that no new datafile was
    // even asked for.
    int m_datafilesMade = 0;
    // When set, the maker counts the call and returns null.
    bool m_failToMakeDatafiles = false;
    // The last new datafile's field names, text name ("-" for none) and draft name.
    QStringList m_madeWith;
};

// Wraps each row as a sink record: its values, no text, and no rich text. The fourth member that
// the many-records test sets is left at its default.
QList<ImportRecordSink::Record> incoming(const QList<QStringList>& rows)
{
    QList<ImportRecordSink::Record> records;
    for (const QStringList& row : rows)
        records.append({row, std::nullopt, {}});
    return records;
}

} // namespace

// The record sink

TEST_F(ImportSheetsTest, Sink_NewDatafile_HoldsTheRecordsAndNotItsBlankOne)
{
    // Calls the maker directly, with fields a and b, no text name and draft "X". The result is a
    // new datafile exactly as a sheet would get it, blank record included.
    EditorWindowController* editor = newDatafileMaker()(QStringList{"a", "b"}, std::nullopt, "X");
    // Empty options, so the records are added. The return value is how many records landed.
    const qint64 added = ImportRecordSink::add(editor->featureContext(),
                                               incoming({{"1", "2"}, {"3", ""}, {"5", "6"}}), {});

    // Three records, not four: the blank record of the new datafile is gone.
    EXPECT_EQ(added, 3);
    EXPECT_EQ(rowsOf(editor), QList<QStringList>({{"1", "2"}, {"3", ""}, {"5", "6"}}));
    // All imported records are selected, and the first of them is current.
    EXPECT_EQ(editor->engine().selectedRecordCount(), 3);
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    EXPECT_EQ(editor->engine().currentRecord()->fields().value(
                  editor->settings()->fields().at(0).asDictionary()->stringForKey("Identifier")),
              PlistValue("1"));
    // The import leaves no search hit behind, and the datafile is marked edited without any alert.
    EXPECT_EQ(editor->engine().lastHitField(), CurrentRecordEngine::NoHit);
    EXPECT_TRUE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

// Enough records that their values are made on several threads: each record in its place
// with its own values, cleaned by the field rule, and an old format's empty value unset.
TEST_F(ImportSheetsTest, Sink_ManyRecords_KeepTheirOrderValuesAndFieldRule)
{
    EditorWindowController* editor = newDatafileMaker()(QStringList{"a", "b"}, std::nullopt, "X");
    // Twenty thousand records, so that their values are made on several threads.
    constexpr int Count = 20'000;
    QList<ImportRecordSink::Record> records;
    QList<QStringList> expected;
    for (int k = 0; k < Count; ++k) {
        const QString number = QString::number(k);
        // Every thousandth record counting from the seventh is of the old format: k = 7, 1007, …
        // 19007, twenty in all. Each holds a null second value.
        const bool old = k % 1000 == 7;
        records.append({{number, old ? QString() : "line\n" + number}, std::nullopt, {}, old});
        expected.append({number, old ? QStringLiteral("<absent>") : "line " + number});
    }
    // Comparing the whole list catches any record out of its place or holding another's values.
    EXPECT_EQ(ImportRecordSink::add(editor->featureContext(), records, {}), Count);
    EXPECT_EQ(rowsOf(editor), expected);
}

TEST_F(ImportSheetsTest, Sink_StrayControls_LeftOutOfValuesTextsAndNames_SoTheSaveIsXml)
{
    // As read from a CSV file: a bell, an escape; then a NUL and others handed over; tab,
    // LF and CR take the field rule in values and stay in texts.
    static const char bytes[] = "Na\x01me,City\nbell\x07,x\x1by\n";
    // The length leaves out the literal's closing NUL, so the file holds exactly the bytes shown.
    const QString csv = writeFile("controls.csv", QByteArray(bytes, sizeof bytes - 1));
    ImportCSVSheetController* sheet = importCSV(csv);
    ASSERT_TRUE(sheet);
    // With names in the first record, "Na\x01me" becomes the field name "Name", not a value.
    sheet->namesInFirstRecord()->setChecked(true);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    EXPECT_EQ(fieldNames(made), QStringList({"Name", "City"}));
    // The bell and the escape are dropped: "bell\x07" lands as "bell", and "x\x1by" as "xy".
    EXPECT_EQ(rowsOf(made), QList<QStringList>({{"bell", "xy"}}));

    // Values and text handed straight to the sink. The second value, built with an explicit length
    // of five, holds a tab, a form feed and a NUL.
    ImportRecordSink::add(
        made->featureContext(),
        {{{QStringLiteral("\x1b[1mbold\x08"), QString::fromLatin1("a\tb\x0c\0", 5)},
          QStringLiteral("tab\tline\nreturn\r\x07"
                         "end\x1f"),
          {}}},
        {});
    // The escape and the backspace are dropped while the bracket and letters stay, giving
    // "[1mbold". In "a b", the tab became a space by the field rule, and the form feed and the NUL
    // are gone.
    EXPECT_EQ(rowsOf(made).last(), QStringList({"[1mbold", "a b"}));
    // In text, tab, LF and CR stay; the bell and the unit separator are dropped.
    EXPECT_EQ(textsOf(made).last(), "tab\tline\nreturn\rend");

    // Saves through an answered save panel and reads the file back. An empty error string from the
    // strict XML check means none of the controls reached the saved file.
    const QString saved = m_dir.filePath("controls.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    made->document()->saveDocument();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(strictXmlError(file.readAll()), QString());
}

TEST_F(ImportSheetsTest, Sink_AppendAndMerge_IntoAnOpenDatafileAsOneChange)
{
    // One case for each mode: a name for failure output, whether to merge, and the rows expected
    // afterwards.
    struct Case {
        const char* name;
        bool merge;
        QList<QStringList> rows;
    };
    // Appending keeps the two saved records and adds all three incoming ones, duplicates included:
    // five in all. Merging drops duplicates across the whole datafile and leaves Ann, Bob, Cy.
    const Case cases[] = {
        {"append",
         false,
         {{"Ann", "Oslo"}, {"Cy", "Rome"}, {"Ann", "Oslo"}, {"Cy", "Rome"}, {"Bob", "Bonn"}}},
        // Duplicates go from the whole datafile, which is left in whole-record order.
        {"merge", true, {{"Ann", "Oslo"}, {"Bob", "Bonn"}, {"Cy", "Rome"}}},
    };
    // A counter gives each case a file of its own, people1.nv3 and people2.nv3, so the merge case
    // does not reopen the append case's document.
    int file = 0;
    for (const Case& c : cases) {
        EditorWindowController* editor =
            openFile(makeDatafile(QString("people%1.nv3").arg(++file), {"name", "town"},
                                  {{"Ann", "Oslo"}, {"Cy", "Rome"}}));
        // A second window on the same document, to check that every window shows the new records.
        EditorWindowController* clone = editor->openCloneWindowAndReturnController();
        // The first option asks for merging. The second is passed as true in both cases.
        ImportRecordSink::add(editor->featureContext(),
                              incoming({{"Ann", "Oslo"}, {"Cy", "Rome"}, {"Bob", "Bonn"}}),
                              {c.merge, true});
        EXPECT_EQ(rowsOf(editor), c.rows) << c.name;
        // Every window of the datafile shows the records.
        EXPECT_EQ(clone->engine().selectedRecordCount(), editor->engine().selectedRecordCount())
            << c.name;
        // One change: undoing it once leaves the datafile as it was saved.
        editor->document()->updateChangeCount(Document::ChangeType::Undone);
        // The import is undone by one step of the change count; not being edited afterwards shows
        // it counted as a single change.
        EXPECT_FALSE(editor->document()->isDocumentEdited()) << c.name;
    }
}

TEST_F(ImportSheetsTest, Sink_NoRecords_TellsTheUserAndKeepsTheBlankRecord)
{
    // A new datafile with one field and its blank record.
    EditorWindowController* editor = newDatafileMaker()(QStringList{"a"}, std::nullopt, "X");
    // An empty list adds nothing and returns zero.
    EXPECT_EQ(ImportRecordSink::add(editor->featureContext(), {}, {}), 0);
    // The blank record stays, and the user is told with the empty-or-wrong-format text.
    EXPECT_EQ(editor->engine().catalog()->count(), 1);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, NothingImported);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, EmptyOrWrongFormat);
}

// The sheets' shared shape

TEST_F(ImportSheetsTest, Sheet_OffersTheCurrentDatafileOnlyWhenItsFieldsFit)
{
    // Two fields in each line, which decides which open datafiles fit.
    const QString csv = writeFile("two.csv", "a,b\nc,d\n");
    ImportCSVSheetController* sheet = importCSV(csv);
    ASSERT_TRUE(sheet);
    // The open panel's prompt, and the extensions it offers.
    EXPECT_EQ(m_presenter.openPanels().last().request.message, "Select a CSV File to Import");
    EXPECT_EQ(m_presenter.openPanels().last().request.fileTypes,
              QStringList({"text", "txt", "csv"}));
    // The sheet blocks the whole application, not just one window.
    EXPECT_TRUE(sheet->window()->isModal());
    EXPECT_EQ(sheet->window()->windowModality(), Qt::ApplicationModal);
    // With no datafile open, only a new datafile can be chosen, and the name label shows the
    // placeholder.
    EXPECT_FALSE(sheet->appendToCurrent()->isEnabled());
    EXPECT_FALSE(sheet->mergeIntoCurrent()->isEnabled());
    EXPECT_TRUE(sheet->createNewIsOn());
    EXPECT_EQ(sheet->currentDatafileName()->text(), "<No suitable datafile open>");
    sheet->cancel();

    // Three fields do not fit two incoming ones, so append stays disabled even though a datafile
    // is open.
    EditorWindowController* three = openFile(makeDatafile("three.nv3", {"x", "y", "z"}, {{"1"}}));
    sheet = importCSV(csv);
    EXPECT_FALSE(sheet->appendToCurrent()->isEnabled());
    sheet->cancel();

    // A two-field datafile fits. Opened last, it is the main editor the sheet offers, shown by its
    // window title.
    EditorWindowController* two = openFile(makeDatafile("pair.nv3", {"x", "y"}, {{"1", "2"}}));
    sheet = importCSV(csv);
    EXPECT_TRUE(sheet->appendToCurrent()->isEnabled());
    EXPECT_TRUE(sheet->mergeIntoCurrent()->isEnabled());
    EXPECT_EQ(sheet->currentDatafileName()->text(), two->featureContext().host().windowTitle());
    // A cancelled sheet changes nothing.
    sheet->cancel();
    // Cancelling leaves both datafiles with their one record and calls no maker.
    EXPECT_EQ(two->engine().catalog()->count(), 1);
    EXPECT_EQ(three->engine().catalog()->count(), 1);
    EXPECT_EQ(m_datafilesMade, 0);
}

TEST_F(ImportSheetsTest, Sheet_TheDatafileInFrontAtTheCommand_GetsTheRecords)
{
    const QString csv = writeFile("two.csv", "new,one\n");
    // Two fitting datafiles. The one made main before the command is the one that should get the
    // records.
    EditorWindowController* meant = openFile(makeDatafile("meant.nv3", {"x", "y"}, {{"1", "2"}}));
    EditorWindowController* other = openFile(makeDatafile("other.nv3", {"x", "y"}, {{"3", "4"}}));
    meant->makeMainEditor();
    ImportCSVSheetController* sheet = importCSV(csv);
    ASSERT_TRUE(sheet);
    // Another window comes to the front while the sheet is up.
    other->makeMainEditor();
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    EXPECT_EQ(rowsOf(meant), QList<QStringList>({{"1", "2"}, {"new", "one"}}));
    EXPECT_EQ(rowsOf(other), QList<QStringList>({{"3", "4"}}));

    // Closed meanwhile: nothing lands anywhere, and the user hears why.
    meant->makeMainEditor();
    sheet = importCSV(csv);
    ASSERT_TRUE(sheet);
    // Cleared before the close, so the one alert counted is the one that okay() raises.
    m_presenter.clear();
    // The target closes while the sheet is up; okay() must then land nothing in the datafile still
    // open.
    meant->document()->close();
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    EXPECT_EQ(rowsOf(other), QList<QStringList>({{"3", "4"}}));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, NothingImported);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The datafile they were meant for is no longer open.");
}

TEST_F(ImportSheetsTest, Sheet_NoNewDatafile_NothingLandsInTheCurrentOne)
{
    // An open datafile that fits, while the sheet's default is still a new datafile.
    EditorWindowController* current = openFile(makeDatafile("here.nv3", {"x"}, {{"1"}}));
    m_failToMakeDatafiles = true;
    ImportCSVSheetController* sheet = importCSV(writeFile("one.csv", "a\nb\n"));
    ASSERT_TRUE(sheet);
    sheet->okay();
    // The maker was asked once and returned null. The open datafile is not used in its place.
    EXPECT_EQ(m_datafilesMade, 1);
    EXPECT_EQ(rowsOf(current), QList<QStringList>({{"1"}}));
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "A new datafile for them could not be made.");
}

TEST_F(ImportSheetsTest, Sheet_FileWithoutText_IsToldAndShowsNoSheet)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString informative;
    };
    // Empty bytes and bytes that are no text both give the empty-or-wrong-format text. A file of
    // nothing but line breaks is read but holds no record, so it is named as not being CSV.
    const Case cases[] = {
        {"empty", "", EmptyOrWrongFormat},
        {"not text", QByteArray("\x01\x02\x03\x00\x04", 5), EmptyOrWrongFormat},
        {"no record", "\n\r\n\n", "lines.csv does not have the correct CSV format."},
    };
    for (const Case& c : cases) {
        m_presenter.clear();
        // Each case rewrites the same file, lines.csv, which is why the third message names that
        // file.
        EXPECT_FALSE(importCSV(writeFile("lines.csv", c.bytes))) << c.name;
        ASSERT_EQ(m_presenter.alerts().size(), 1) << c.name;
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, NothingImported) << c.name;
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, c.informative) << c.name;
    }
    // A cancelled panel is nothing at all.
    m_presenter.clear();
    // Nothing was queued after the clear, so the open panel returns as if cancelled. No sheet, no
    // alert and no maker call follow.
    auto* sheet = VKSheetController::controller<ImportCSVSheetController>();
    sheet->importCSVFile(newDatafileMaker());
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(m_datafilesMade, 0);
}

// CSV

TEST_F(ImportSheetsTest, CSV_NewDatafile_NamedFieldsOrNumbers_ShownEditedAndUnsaved)
{
    // Quotes group a value with a comma in it, so "Bo, Jr" is one value; the quotes round "Rome"
    // are dropped.
    const QString csv = writeFile("People.csv", "Name,Town\nAnn,Oslo\n\"Bo, Jr\",\"Rome\"\n");
    // The same file imported twice: with names, the first line names the fields; without, the
    // fields are numbered and that line is a record.
    for (const bool names : {true, false}) {
        ImportCSVSheetController* sheet = importCSV(csv);
        ASSERT_TRUE(sheet);
        sheet->namesInFirstRecord()->setChecked(names);
        sheet->okay();
        EditorWindowController* made = newestEditor();
        EXPECT_EQ(fieldNames(made),
                  names ? QStringList({"Name", "Town"}) : QStringList({"1", "2"}));
        QList<QStringList> rows = {{"Ann", "Oslo"}, {"Bo, Jr", "Rome"}};
        if (!names)
            rows.prepend({"Name", "Town"});
        EXPECT_EQ(rowsOf(made), rows) << names;
        // The draft name is the file's name without its extension.
        EXPECT_EQ(made->datafileDocument()->defaultDraftName(), "People");
        // The new datafile is in front, edited and untitled, and the CSV import asks for no save.
        EXPECT_EQ(EditorWindowController::mainEditor(), made);
        EXPECT_TRUE(made->document()->isDocumentEdited());
        EXPECT_TRUE(made->document()->fileURL().isEmpty());
        EXPECT_TRUE(m_presenter.savePanels().isEmpty());
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
    }
}

TEST_F(ImportSheetsTest, CSV_NamesOnly_KeepsTheBlankRecordAndTellsTheUser)
{
    // A file of only a names line.
    ImportCSVSheetController* sheet = importCSV(writeFile("names.csv", "Name,Phone\n"));
    ASSERT_TRUE(sheet);
    sheet->namesInFirstRecord()->setChecked(true);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    EXPECT_EQ(fieldNames(made), QStringList({"Name", "Phone"}));
    // The line became the field names, so no record came. The blank record is kept, and the user
    // is told nothing was imported.
    EXPECT_EQ(made->engine().catalog()->count(), 1);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
}

TEST_F(ImportSheetsTest, CSV_NamesRowOnAppendOrMerge_IsNeverARecord)
{
    // A names line, then one record.
    const QString csv = writeFile("more.csv", "Name,Town\nBob,Bonn\n");
    for (const bool merge : {false, true}) {
        // A fresh two-field datafile for each mode, so the passes do not see each other's records.
        EditorWindowController* editor =
            openFile(makeDatafile(merge ? "m.nv3" : "a.nv3", {"name", "town"}, {{"Ann", "Oslo"}}));
        ImportCSVSheetController* sheet = importCSV(csv);
        ASSERT_TRUE(sheet);
        (merge ? sheet->mergeIntoCurrent() : sheet->appendToCurrent())->setChecked(true);
        sheet->namesInFirstRecord()->setChecked(true);
        sheet->okay();
        // In both modes the names line is skipped and only Bob is added after Ann.
        EXPECT_EQ(rowsOf(editor), QList<QStringList>({{"Ann", "Oslo"}, {"Bob", "Bonn"}})) << merge;
    }
}

TEST_F(ImportSheetsTest, CSV_ShortAndLongLines_ReportedWithTheirLines)
{
    // The first line sets two fields. The second line has one and the third has three.
    ImportCSVSheetController* sheet = importCSV(writeFile("bad.csv", "a,b\nshort\nc,d,e\n"));
    ASSERT_TRUE(sheet);
    // The count is known once the sheet is up, before okay().
    EXPECT_EQ(sheet->malformedRecordCount(), 2);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    // A short record fills what is missing with "<MISSING FIELD>". A long one puts its extra
    // values into the last field with " <EXTRA FIELD> " between them, so c,d,e lands as "c" and "d
    // <EXTRA FIELD> e".
    EXPECT_EQ(
        rowsOf(made),
        QList<QStringList>({{"a", "b"}, {"short", "<MISSING FIELD>"}, {"c", "d <EXTRA FIELD> e"}}));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    const AlertRequest& report = m_presenter.lastAlert().request;
    EXPECT_EQ(report.messageText, "The imported file contained some malformed data.");
    EXPECT_EQ(report.informativeText,
              "There were 2 instances of extra or missing fields.\n\nSearch on \"<EXTRA FIELD>\" "
              "and \"<MISSING FIELD>\" to see them.\n\nLines: 2, 3");
    EXPECT_EQ(report.buttons, QStringList{"OK"});
    // The report is shown on the new datafile's window.
    EXPECT_EQ(m_presenter.lastAlert().window, made->window());
}

// Tab-delimited

TEST_F(ImportSheetsTest, TabDelimited_NewDatafile_SavedUnlessDataWasDropped)
{
    // The report flag marks the case where data is dropped: then an alert comes and the save panel
    // does not.
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<QStringList> rows;
        bool report;
    };
    // In "fits", the first line gives three fields; the blank line gives an empty first value and
    // two unset ones; "d" fills only the first field. In "four pieces", the fourth piece "g" is
    // dropped.
    const Case cases[] = {
        {"fits",
         "a\tb\tc\n\nd\n",
         {{"a", "b", "c"}, {"", "<absent>", "<absent>"}, {"d", "<absent>", "<absent>"}},
         false},
        {"four pieces", "a\tb\tc\nd\te\tf\tg\n", {{"a", "b", "c"}, {"d", "e", "f"}}, true},
    };
    for (const Case& c : cases) {
        m_presenter.clear();
        // The save panel is answered as cancelled, so the datafile stays untitled while the panel
        // is still counted as shown.
        m_presenter.answerSavePanel(std::nullopt);
        ImportTabDelimitedSheetController* sheet = importTabDelimited(writeFile("t.tab", c.bytes));
        ASSERT_TRUE(sheet) << c.name;
        EXPECT_EQ(m_presenter.openPanels().last().request.message,
                  "Select a Tab-delimited File to Import");
        // The first line decides how many fields come in, in both cases.
        EXPECT_EQ(sheet->incomingFieldCount(), 3) << c.name;
        sheet->okay();
        EditorWindowController* made = newestEditor();
        EXPECT_EQ(fieldNames(made), QStringList({"1", "2", "3"})) << c.name;
        EXPECT_EQ(rowsOf(made), c.rows) << c.name;
        // An untitled datafile asks where to be saved.
        EXPECT_EQ(m_presenter.savePanels().size(), c.report ? 0 : 1) << c.name;
        if (c.report) {
            ASSERT_EQ(m_presenter.alerts().size(), 1) << c.name;
            EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                      "Tab-delimited source contained some malformed records.");
            EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                      "Some records contained too many tabs. As a result, some data may have "
                      "been omitted.");
            EXPECT_TRUE(made->document()->isDocumentEdited()) << c.name;
        } else {
            EXPECT_TRUE(m_presenter.alerts().isEmpty()) << c.name;
        }
    }
}

TEST_F(ImportSheetsTest, TabDelimited_AppendWithNames_SkipsTheNamesAndReportsTooManyTabs)
{
    EditorWindowController* editor =
        openFile(makeDatafile("pair.nv3", {"name", "phone"}, {{"Ann", "1"}}));
    ImportTabDelimitedSheetController* sheet =
        importTabDelimited(writeFile("t.txt", "Name\tPhone\r\nBob\t2\tx\r\n"));
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);
    sheet->namesInFirstRecord()->setChecked(true);
    sheet->okay();
    // The names line is skipped and "x" is dropped. Appending never brings up a save panel.
    EXPECT_EQ(rowsOf(editor), QList<QStringList>({{"Ann", "1"}, {"Bob", "2"}}));
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"Tab-delimited source contained some malformed records."});
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

// Custom-delimited

TEST_F(ImportSheetsTest, CustomDelimited_PlainText_NewDatafileOfThePiecesSaved)
{
    // The save panel is answered as cancelled; the check below counts it.
    m_presenter.answerSavePanel(std::nullopt);
    // The extension's case does not make a text file rich.
    ImportCustomDelimitedController* sheet =
        importCustomDelimited(writeFile("NOTES.TXT", "a%%b\n%%%%c%%"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(m_presenter.openPanels().last().request.message,
              "Select a Custom-delimited File to Import");
    // The panel lets rich text packages be chosen as files, and the names option is hidden because
    // pieces of text have no names.
    EXPECT_EQ(m_presenter.openPanels().last().request.packageTypes, QStringList{"rtfd"});
    EXPECT_TRUE(sheet->namesInFirstRecord()->isHidden());
    sheet->delimiterTextView()->setPlainText("%%");
    sheet->okay();
    EditorWindowController* made = newestEditor();
    EXPECT_EQ(textsOf(made), QStringList({"a", "b\n", "c"}));
    // Custom-delimited imports propose a fixed draft name, not the file's name, and ask once to be
    // saved.
    EXPECT_EQ(static_cast<DatafileDocument*>(made->document())->defaultDraftName(),
              "Custom-Delimited");
    EXPECT_EQ(m_presenter.savePanels().size(), 1);

    // An empty delimiter: the whole file one record.
    m_presenter.clear();
    sheet = importCustomDelimited(writeFile("x.txt", "a%%b"));
    ASSERT_TRUE(sheet);
    // With no delimiter, the whole file is one record, "%%" included.
    sheet->delimiterTextView()->clear();
    sheet->okay();
    EXPECT_EQ(textsOf(newestEditor()), QStringList({"a%%b"}));

    // Nothing but delimiters: told, and no new datafile is made.
    m_presenter.clear();
    // The number of open documents before the import, to show that no new one is added.
    const size_t open = DocumentController::shared().documents().size();
    // Nothing but delimiters gives only empty pieces, so nothing is imported.
    sheet = importCustomDelimited(writeFile("y.txt", "%%%%"));
    ASSERT_TRUE(sheet);
    sheet->delimiterTextView()->setPlainText("%%");
    sheet->okay();
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
    EXPECT_EQ(DocumentController::shared().documents().size(), open);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

TEST_F(ImportSheetsTest, CustomDelimited_RichPieces_KeepTheirStylesIntoAnyDatafile)
{
    // Three fields, unlike the two-field rule of CSV: pieces of text go to a record's text, not
    // its fields.
    EditorWindowController* editor =
        openFile(makeDatafile("three.nv3", {"a", "b", "c"}, {{"x", "y", "z"}}));
    ImportCustomDelimitedController* sheet =
        importCustomDelimited(writeFile("styled.rtf", "{\\rtf1\\ansi {\\b bold} one##plain two}"));
    ASSERT_TRUE(sheet);
    // Any datafile takes pieces of text, whatever its fields.
    EXPECT_TRUE(sheet->appendToCurrent()->isEnabled());
    EXPECT_EQ(sheet->currentDatafileName()->text(), editor->featureContext().host().windowTitle());
    sheet->appendToCurrent()->setChecked(true);
    sheet->delimiterTextView()->setPlainText("##");
    sheet->okay();

    // The saved record keeps its empty text, and the pieces follow it.
    EXPECT_EQ(textsOf(editor), QStringList({"", "bold one", "plain two"}));
    // The imported record's fields all stay unset.
    EXPECT_EQ(rowsOf(editor).at(1), QStringList({"<absent>", "<absent>", "<absent>"}));
    // Catalog index 1 is the first imported piece. Its rich text starts with the bold run.
    const std::shared_ptr<RecordData> first = editor->engine().recordAtCatalogIndex(1);
    const RichTextResult rich = RichText::fromRtfd(first->textRTFD());
    ASSERT_TRUE(rich.ok());
    EXPECT_EQ(RichText::plainText(*rich.document), "bold one");
    const QTextBlock block = rich.document->begin();
    EXPECT_EQ(block.begin().fragment().text(), "bold");
    EXPECT_TRUE(block.begin().fragment().charFormat().font().bold());
    const RichTextResult second =
        RichText::fromRtfd(editor->engine().recordAtCatalogIndex(2)->textRTFD());
    ASSERT_TRUE(second.ok());
    // The second piece has no bold run, so a style does not leak from one piece into the next.
    EXPECT_FALSE(second.document->begin().begin().fragment().charFormat().font().bold());
}

// Pictures a word processor wrote into an RTF file's text: each record keeps the picture of
// its piece, as a file of its rich text, in the folder import and the custom-delimited one.
TEST_F(ImportSheetsTest, RichTextPictures_KeptByTheFolderAndCustomDelimitedImports)
{
    // Reads a fixture of RTF files that carry pictures.
    const auto fixture = [](const char* name) {
        QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/rtf-pictures/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    // The files of each record's rich text other than its text.
    const auto picturesOf = [](EditorWindowController* editor) {
        // For each record, the names of its rich text's files that are not the text file and that
        // decode as an image.
        QList<QStringList> pictures;
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i) {
            const RichTextResult rich =
                RichText::fromRtfd(editor->engine().recordAtCatalogIndex(i)->textRTFD());
            EXPECT_TRUE(rich.ok());
            QStringList names;
            for (const RtfdFile& file : RichText::toRtfdFiles(*rich.document))
                if (file.name != RichText::textFileName() &&
                    !QImage::fromData(file.contents).isNull())
                    names.append(file.name);
            pictures.append(names);
        }
        return pictures;
    };

    // Two RTF files in one folder, each with one picture. Name order puts word.rtf before
    // wordpad.rtf.
    QDir(m_dir.path()).mkpath("in");
    writeFile("in/word.rtf", fixture("word-png.rtf"));
    writeFile("in/wordpad.rtf", fixture("wordpad-jpeg.rtf"));
    m_presenter.answerSavePanel(std::nullopt);
    ImportTextFilesController* folder = importFolder(m_dir.filePath("in"), false);
    ASSERT_TRUE(folder);
    folder->okay();
    EditorWindowController* made = newestEditor();
    // U+FFFC marks where each picture sits in the text.
    EXPECT_EQ(textsOf(made), QStringList({QStringLiteral("Photo: \uFFFC end\n"),
                                          QStringLiteral("Grey \uFFFC\n")}));
    // Each record numbers its own pictures from 1, and keeps the extension of the picture's kind.
    EXPECT_EQ(picturesOf(made), QList<QStringList>({{"Picture 1.png"}, {"Picture 1.jpg"}}));
    EXPECT_TRUE(m_presenter.alertMessages().isEmpty());

    m_presenter.answerSavePanel(std::nullopt);
    ImportCustomDelimitedController* sheet =
        importCustomDelimited(writeFile("pieces.rtf", fixture("pieces.rtf")));
    ASSERT_TRUE(sheet);
    sheet->delimiterTextView()->setPlainText("%%");
    sheet->okay();
    made = newestEditor();
    EXPECT_EQ(textsOf(made),
              QStringList({QStringLiteral("One \uFFFC"), QStringLiteral("Two \uFFFC")}));
    EXPECT_EQ(picturesOf(made), QList<QStringList>({{"Picture 1.png"}, {"Picture 2.jpg"}}));
    EXPECT_TRUE(m_presenter.alertMessages().isEmpty());
}

TEST_F(ImportSheetsTest, CustomDelimited_UnreadableOrEmptyFile_IsToldAndShowsNoSheet)
{
    for (const char* name : {"empty.txt", "broken.rtf"}) {
        m_presenter.clear();
        // The name decides the bytes: empty.txt is empty, and broken.rtf holds text that is not
        // RTF.
        const QString path =
            writeFile(name, QByteArray(name) == "empty.txt" ? QByteArray() : "not rtf at all");
        // No sheet comes up for either, and each gets the empty-or-wrong-format text.
        EXPECT_FALSE(importCustomDelimited(path)) << name;
        EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported}) << name;
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, EmptyOrWrongFormat) << name;
    }
}

// Contacts

TEST_F(ImportSheetsTest, Contacts_NewDatafile_NamedByTheFirstLineAndSaved)
{
    m_presenter.answerSavePanel(std::nullopt);
    // A file with no extension. The panel offers no file types, so any file can be chosen.
    ImportEntourageContactsController* sheet = importContacts(
        writeFile("export", "First\tLast\tPhone\tNotes\nAnn\tLee\t555\tlikes\ttea\nBo\n"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(m_presenter.openPanels().last().request.message, "Select a Contacts File to Import");
    EXPECT_TRUE(m_presenter.openPanels().last().request.fileTypes.isEmpty());
    // The first line names four columns.
    EXPECT_EQ(sheet->incomingFieldCount(), 4);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    EXPECT_EQ(fieldNames(made), QStringList({"First", "Last", "Phone", "Notes"}));
    // The first three values go into fields. From the fourth on, values go into the record's text,
    // tabs kept, so "likes\ttea" is text and Notes stays unset. "Bo" fills only the first field
    // and has empty text.
    EXPECT_EQ(rowsOf(made), QList<QStringList>({{"Ann", "Lee", "555", "<absent>"},
                                                {"Bo", "<absent>", "<absent>", "<absent>"}}));
    EXPECT_EQ(textsOf(made), QStringList({"likes\ttea", ""}));
    EXPECT_EQ(static_cast<DatafileDocument*>(made->document())->defaultDraftName(),
              "Entourage Contacts");
    // The contacts import proposes a fixed draft name and asks once to be saved.
    EXPECT_EQ(m_presenter.savePanels().size(), 1);

    // Only the names line: told, the blank record kept, and still saved.
    m_presenter.clear();
    m_presenter.answerSavePanel(std::nullopt);
    // Only the names line, so there are no records.
    sheet = importContacts(writeFile("names", "First\tLast\n"));
    ASSERT_TRUE(sheet);
    sheet->okay();
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
    // The blank record stays, and the save panel is still shown.
    EXPECT_EQ(textsOf(newestEditor()), QStringList({""}));
    EXPECT_EQ(m_presenter.savePanels().size(), 1);
}

TEST_F(ImportSheetsTest, Contacts_Append_OnlyIntoAsManyFieldsAndLeavesTheCurrentText)
{
    EditorWindowController* other = openFile(makeDatafile("two.nv3", {"a", "b"}, {{"x", "y"}}));
    // Three columns: the first two go into fields and the last into the text.
    ImportEntourageContactsController* sheet =
        importContacts(writeFile("c.txt", "A\tB\tC\nq\tr\ts\n"));
    ASSERT_TRUE(sheet);
    // Two fields are not enough for three columns, so append is disabled; cancelling leaves the
    // datafile as it was.
    EXPECT_FALSE(sheet->appendToCurrent()->isEnabled());
    sheet->cancel();
    EXPECT_EQ(rowsOf(other).size(), 1);

    EditorWindowController* editor =
        openFile(makeDatafile("three.nv3", {"a", "b", "c"}, {{"x", "y", "z"}}));
    sheet = importContacts(writeFile("c.txt", "A\tB\tC\nq\tr\ts\n"));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->appendToCurrent()->isEnabled());
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    // Into three fields, q and r fill the first two and the third stays unset; s becomes the text.
    // The saved record keeps its empty text.
    EXPECT_EQ(rowsOf(editor), QList<QStringList>({{"x", "y", "z"}, {"q", "r", "<absent>"}}));
    EXPECT_EQ(textsOf(editor), QStringList({"", "s"}));
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

TEST_F(ImportSheetsTest, Contacts_VCardFile_RefusedSayingWhatTheImportReads)
{
    // The file is known as a vCard by its contents, not its extension. The second case has
    // lower-case keywords after a leading blank line, under a .txt name.
    const std::pair<const char*, QByteArray> cases[] = {
        {"Ann Lee.vcf",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nN:Lee;Ann;;;\r\nTEL;TYPE=CELL:555\r\n"
         "END:VCARD\r\n"},
        {"contacts.txt", "\nbegin:vcard\nversion:2.1\nfn:Bo\nend:vcard\n"},
    };
    for (const auto& [name, bytes] : cases) {
        m_presenter.clear();
        // Refused before any sheet. The alert names the file and says what the import reads
        // instead.
        EXPECT_FALSE(importContacts(writeFile(name, bytes))) << name;
        ASSERT_EQ(m_presenter.alerts().size(), 1) << name;
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, NothingImported);
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  QString(name) + " is a vCard file. The contacts import reads tab-separated text: "
                                  "a first line that names the columns, then one line for each "
                                  "contact.");
    }
    // No maker call and no document open.
    EXPECT_EQ(m_datafilesMade, 0);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

// Folder of text files

TEST_F(ImportSheetsTest, TextFiles_Folder_TextAndRichFilesInNameOrderOnly)
{
    // The subfolder is never read. The .rtfd folder is read as one rich text file.
    QDir(m_dir.path()).mkpath("in/sub");
    QDir(m_dir.path()).mkpath("in/x.rtfd");
    const QByteArray rtf = "{\\rtf1\\ansi {\\b rich}}";
    writeFile("in/b.txt", "bee");
    writeFile("in/A.rtf", rtf);
    // An empty text file is still one record, with empty text.
    writeFile("in/c.TXT", "");
    writeFile("in/x.rtfd/TXT.rtf", "{\\rtf1\\ansi folder}");
    writeFile("in/empty.rtf", "{\\rtf1\\ansi }");
    // Extensions in any case.
    writeFile("in/d.Txt", "dee");
    writeFile("in/e.RTF", "{\\rtf1\\ansi upper}");
    // Files the import skips: another extension, a hidden file, and a file in the subfolder.
    for (const char* name : {"in/f.md", "in/.hidden.txt", "in/sub/g.txt"})
        writeFile(name, "never");
    m_presenter.answerSavePanel(std::nullopt);
    ImportTextFilesController* sheet = importFolder(m_dir.filePath("in"), false);
    ASSERT_TRUE(sheet);
    // The panel chooses folders only, does not resolve aliases, and prompts "Select".
    const OpenPanelRequest& panel = m_presenter.openPanels().last().request;
    EXPECT_EQ(panel.message, "Select a Folder of Text Files to Import");
    EXPECT_EQ(panel.prompt, "Select");
    EXPECT_TRUE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.canChooseFiles);
    EXPECT_FALSE(panel.resolvesAliases);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    // Seven files match, but six records come: empty.rtf, a rich file with no text, gives none,
    // while the empty c.TXT gives an empty one. The order is by name, and the .rtfd folder comes
    // last.
    EXPECT_EQ(textsOf(made), QStringList({"rich", "bee", "", "dee", "upper", "folder"}));
    const RichTextResult rich =
        RichText::fromRtfd(made->engine().recordAtCatalogIndex(0)->textRTFD());
    ASSERT_TRUE(rich.ok());
    EXPECT_TRUE(rich.document->begin().begin().fragment().charFormat().font().bold());
    EXPECT_TRUE(made->engine().recordAtCatalogIndex(1)->textRTFD().isEmpty());
    // The draft name is compared exactly as the import proposes it.
    EXPECT_EQ(static_cast<DatafileDocument*>(made->document())->defaultDraftName(),
              "Folder of FIles");
    EXPECT_EQ(m_presenter.savePanels().size(), 1);

    // Nothing to import: told, and no new datafile is made.
    m_presenter.clear();
    // Closed, so "no documents" below shows that the second import made nothing.
    made->document()->close();
    // A folder holding only a file of another extension.
    QDir(m_dir.path()).mkpath("none");
    writeFile("none/notes.md", "x");
    sheet = importFolder(m_dir.filePath("none"), false);
    ASSERT_TRUE(sheet);
    sheet->okay();
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

TEST_F(ImportSheetsTest, TextFiles_WithFileNames_TheNameGoesIntoTheFirstField)
{
    QDir(m_dir.path()).mkpath("in");
    writeFile("in/Acme.txt", "call back");
    // The name loses only its last extension, so "a.b.txt" gives "a.b".
    writeFile("in/a.b.txt", "dots");

    // A new datafile has the one field.
    m_presenter.answerSavePanel(std::nullopt);
    ImportTextFilesController* sheet = importFolder(m_dir.filePath("in"), true);
    ASSERT_TRUE(sheet);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    // A new datafile has only the one field, for the names.
    EXPECT_EQ(fieldNames(made), QStringList{"File Name"});
    // "a.b" comes before "Acme". In plain byte order "A" would sort before "a", so the name order
    // here is not byte order.
    EXPECT_EQ(rowsOf(made), QList<QStringList>({{"a.b"}, {"Acme"}}));
    EXPECT_EQ(static_cast<DatafileDocument*>(made->document())->defaultDraftName(),
              "Folder of Files");

    // Two fields: the name goes into the first, and the second stays unset.
    EditorWindowController* editor =
        openFile(makeDatafile("co.nv3", {"Company", "Phone"}, {{"Old", "1"}}));
    sheet = importFolder(m_dir.filePath("in"), true);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->appendToCurrent()->isEnabled());
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    EXPECT_EQ(rowsOf(editor),
              QList<QStringList>({{"Old", "1"}, {"a.b", "<absent>"}, {"Acme", "<absent>"}}));
    // Each file's contents become the record's text, after the saved record's empty text.
    EXPECT_EQ(textsOf(editor), QStringList({"", "dots", "call back"}));
}

TEST_F(ImportSheetsTest, TextFiles_FolderGoneBeforeImport_ToldWhyAndNothingMade)
{
    QDir(m_dir.path()).mkpath("gone");
    writeFile("gone/a.txt", "a");
    ImportTextFilesController* sheet = importFolder(m_dir.filePath("gone"), false);
    ASSERT_TRUE(sheet);
    // The folder is removed while the sheet is up, so the failure shows only at okay().
    ASSERT_TRUE(QDir(m_dir.filePath("gone")).removeRecursively());
    sheet->okay();
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, NothingImported);
    // The informative text names the path and the system's reason.
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Cannot read " + m_dir.filePath("gone") + ": No such file or directory");
    EXPECT_EQ(m_datafilesMade, 0);
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

TEST_F(ImportSheetsTest, TextFiles_FilesThatCannotBeRead_NamedWithWhy)
{
    // A text file of no text, and rich text that is none: each named, the rest imported,
    // and the new datafile left for the user to save once told.
    QDir(m_dir.path()).mkpath("in");
    writeFile("in/b.txt", "bee");
    // Bytes that are no text, written with an explicit length of 29 because they hold NULs.
    writeFile("in/c.txt",
              QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 29));
    // An .rtf file that holds plain words, not RTF.
    writeFile("in/d.rtf", "not rich text");
    ImportTextFilesController* sheet = importFolder(m_dir.filePath("in"), false);
    ASSERT_TRUE(sheet);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    // Only b.txt lands.
    EXPECT_EQ(textsOf(made), QStringList({"bee"}));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Some files in the folder were not imported.");
    // One line for each file not imported, in name order, each giving its reason.
    const QStringList lines = m_presenter.lastAlert().request.informativeText.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), "c.txt: It holds no text Norva can read.");
    EXPECT_TRUE(lines.at(1).startsWith("d.rtf: ")) << lines.at(1).toStdString();
    // Told of the skipped files, the new datafile is left edited for the user to save, with no
    // save panel.
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    EXPECT_TRUE(made->document()->isDocumentEdited());

    // None of them readable: told which, and nothing made.
    m_presenter.clear();
    // Without b.txt, neither file left can be read.
    ASSERT_TRUE(QFile::remove(m_dir.filePath("in/b.txt")));
    // The maker's count before this run, to show the run adds no call.
    const int made_before = m_datafilesMade;
    sheet = importFolder(m_dir.filePath("in"), false);
    ASSERT_TRUE(sheet);
    sheet->okay();
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, NothingImported);
    // The same two lines follow the nothing-imported message.
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(
        "c.txt: It holds no text Norva can read.\nd.rtf: "));
    EXPECT_EQ(m_datafilesMade, made_before);
}

// Bookmarks

TEST_F(ImportSheetsTest, Bookmarks_PropertyList_NewDatafileOfCategoryTitleURLSaved)
{
    // A bookmark whose title sits in its URIDictionary and whose address is its URLString, two
    // folders deep.
    const PlistDictionary leaf{{"URIDictionary", PlistDictionary{{"title", "Deep"}}},
                               {"URLString", "https://d.example/"}};
    // One layout of property list: an outer folder holding folder "A/B C" holding the deep
    // bookmark, then a bookmark at the top level.
    const PlistDictionary safari{
        {"Children",
         PlistArray{PlistDictionary{
                        {"Title", "Outer"},
                        {"Children", PlistArray{PlistDictionary{{"Title", "A/B C"},
                                                                {"Children", PlistArray{leaf}}}}}},
                    PlistDictionary{{"URIDictionary", PlistDictionary{{"title", "Top"}}},
                                    {"URLString", "https://t.example/"}}}}};

    m_presenter.answerSavePanel(std::nullopt);
    ImportBookmarksController* sheet = importBookmarks(
        writeFile("Bookmarks.plist", propertyListBytes(safari, PlistFormat::Binary)));
    ASSERT_TRUE(sheet);
    const OpenPanelRequest& panel = m_presenter.openPanels().last().request;
    EXPECT_EQ(panel.message, "Select a Bookmarks File to Import");
    EXPECT_EQ(panel.fileTypes, QStringList({"plist", "html"}));
    EXPECT_FALSE(panel.canChooseDirectories);
    // The panel starts in a folder that exists.
    EXPECT_EQ(QDir(panel.directory).exists(), true);
    // client() tells which layout the file was read as; the other layout's file below gives
    // another value.
    EXPECT_EQ(sheet->client(), 5);
    EXPECT_TRUE(sheet->namesInFirstRecord()->isHidden());
    // Bookmarks have no names line, and no datafile is open to append to.
    EXPECT_FALSE(sheet->appendToCurrent()->isEnabled());
    sheet->okay();
    EditorWindowController* made = newestEditor();
    EXPECT_EQ(fieldNames(made), QStringList({"Category", "Title", "URL"}));
    // The category joins the folder titles with " / ", so a slash inside a title, as in "A/B C",
    // stays as it is. A top-level bookmark has an empty category. The fields are Category, Title
    // and URL.
    EXPECT_EQ(rowsOf(made), QList<QStringList>({{"Outer / A/B C", "Deep", "https://d.example/"},
                                                {"", "Top", "https://t.example/"}}));
    EXPECT_EQ(static_cast<DatafileDocument*>(made->document())->defaultDraftName(), "Bookmarks");
    EXPECT_EQ(m_presenter.savePanels().size(), 1);

    // Another property list is read as the other layout: each folder followed by a blank.
    m_presenter.clear();
    // The other layout, whose bookmarks hold Title and URL directly; it is written as XML.
    const PlistDictionary camino{
        {"Children",
         PlistArray{PlistDictionary{
             {"Title", "F"},
             {"Children", PlistArray{PlistDictionary{{"Title", "In"}, {"URL", "i:"}}}}}}}};
    sheet = importBookmarks(writeFile("camino.plist", propertyListBytes(camino, PlistFormat::Xml)));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->client(), 6);
    sheet->okay();
    // The category "F " is the folder's title with a space after it.
    EXPECT_EQ(rowsOf(newestEditor()), QList<QStringList>({{"F ", "In", "i:"}}));
}

TEST_F(ImportSheetsTest, Bookmarks_Html_OnlyIntoThreeFields_MergedWithoutDuplicates)
{
    // HTML bookmarks: an H3 heading names the folder, and &amp; in an address is decoded to &.
    const QString html = writeFile(
        "bookmarks.html", "<DL><p>\n<DT><H3>News</H3>\n<DL><p>\n<DT><A "
                          "HREF=\"https://n.example/?a=1&amp;b=2\">Daily</A>\n"
                          "</DL><p>\n<DT><A HREF=\"https://x.example/\">X</A>\n</DL><p>\n");
    // A two-field datafile does not fit, and the placeholder shows.
    openFile(makeDatafile("two.nv3", {"a", "b"}, {{"x", "y"}}));
    ImportBookmarksController* sheet = importBookmarks(html);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->currentDatafileName()->text(), "<No suitable datafile open>");
    sheet->cancel();

    // Three fields fit. The saved record duplicates the HTML's "X" bookmark.
    EditorWindowController* editor =
        openFile(makeDatafile("links.nv3", {"c", "t", "u"}, {{"", "X", "https://x.example/"}}));
    sheet = importBookmarks(html);
    ASSERT_TRUE(sheet);
    // HTML is read with client 0, unlike either property list layout.
    EXPECT_EQ(sheet->client(), 0);
    EXPECT_TRUE(sheet->mergeIntoCurrent()->isEnabled());
    sheet->mergeIntoCurrent()->setChecked(true);
    sheet->okay();
    // Merging keeps the saved X and adds only Daily, whose category "News " has a trailing space.
    EXPECT_EQ(rowsOf(editor),
              QList<QStringList>({{"", "X", "https://x.example/"},
                                  {"News ", "Daily", "https://n.example/?a=1&b=2"}}));
    // No save panel and no new datafile.
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    EXPECT_EQ(m_datafilesMade, 0);
}

TEST_F(ImportSheetsTest, Bookmarks_FilesOfNoBookmark_TellTheUser)
{
    // Unreadable as either kind: told at once, no sheet.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("bplist00broken"),
                                    propertyListBytes(PlistArray{"a"}, PlistFormat::Xml)}) {
        // Empty bytes, a broken binary header, and a property list whose root is an array: none is
        // read as either kind.
        m_presenter.clear();
        EXPECT_FALSE(importBookmarks(writeFile("bad.plist", bytes)));
        EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, EmptyOrWrongFormat);
    }

    // A property list of no bookmark: told, and no datafile made for it.
    m_presenter.clear();
    // A readable property list with no bookmark in it: the sheet comes up, but okay() makes no
    // datafile.
    ImportBookmarksController* sheet = importBookmarks(
        writeFile("prefs.plist", propertyListBytes(PlistDictionary{{"Children", PlistArray{}}},
                                                   PlistFormat::Xml)));
    ASSERT_TRUE(sheet);
    sheet->okay();
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
    EXPECT_EQ(m_datafilesMade, 0);

    // A text of no bookmark: the new datafile is made first and keeps its blank record.
    m_presenter.clear();
    // HTML of no bookmark: the sheet comes up, and the new datafile is made before the import
    // finds nothing.
    sheet = importBookmarks(writeFile("notes.html", "<p>just a page</p>"));
    ASSERT_TRUE(sheet);
    sheet->okay();
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{NothingImported});
    EXPECT_EQ(m_datafilesMade, 1);
    // The blank record stays, and no save panel is shown.
    EXPECT_EQ(textsOf(newestEditor()), QStringList({""}));
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

namespace {

// The e-mail fields in order. value() finds a field by its position in this list, so a test
// datafile must have them in this order.
const QStringList EmailFields = {"Subject", "Date", "From",      "Reply to",
                                 "To",      "cc",   "File Name", "References"};

// E-mail import: mailbox files on the main thread and mail folders on a worker.
class ImportEmailSheetTest : public ImportSheetsTest {
protected:
    void TearDown() override
    {
        // A folder import leaves its worker on the shared sheet. Waiting for it here keeps a
        // running worker from reaching into the next test's set-up.
        if (QThread* worker = sheet()->importEmailThread()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, 10000));
        }
        ImportSheetsTest::TearDown();
    }

    // One controller, kept in a function-static, for every test of this fixture, so TearDown and
    // the helpers reach the same sheet and its worker.
    static ImportEmailSheetController* sheet()
    {
        static ImportEmailSheetController* shared =
            VKSheetController::controller<ImportEmailSheetController>();
        return shared;
    }

    // A datafile of the e-mail fields holding one record of the values.
    EditorWindowController* openDatafile(const QStringList& values)
    {
        // Values fewer than the fields leave the later fields unset, so {" Kept"} holds only a
        // Subject.
        return openFile(makeDatafile("Mail.nv3", EmailFields, {values}));
    }

    // The mailbox file chosen; whether the sheet came up.
    bool importFile(int client, const QString& path)
    {
        // The client number is handed to the sheet, and emailClient() gives it back.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        sheet()->importEmailFile(client, newDatafileMaker());
        return sheet()->window()->isVisible();
    }

    bool importFolder(const QString& path)
    {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        // Folder imports pass client 2.
        sheet()->importEmailFolder(2, newDatafileMaker());
        return sheet()->window()->isVisible();
    }

    static void waitForWorker()
    {
        // The worker of the last folder import. Its absence fails the test.
        QThread* worker = sheet()->importEmailThread();
        ASSERT_TRUE(worker);
        // After the worker finishes, pending events run so that anything it posted back to this
        // thread is done before the checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return worker->isFinished(); }, 10000));
        // Its last hop has run.
        QCoreApplication::processEvents();
    }

    static QString value(EditorWindowController* editor, qint64 index, const QString& field)
    {
        // The identifier is found by the field's position in EmailFields, then the record's value
        // is read under it.
        const PlistArray fields = editor->settings()->fields();
        const qsizetype position = EmailFields.indexOf(field);
        const QString identifier = fields.at(position).asDictionary()->stringForKey("Identifier");
        return editor->engine().recordAtCatalogIndex(index)->fields().stringForKey(identifier);
    }

    static QStringList column(EditorWindowController* editor, const QString& field)
    {
        // One field's value for each record, in catalog order.
        QStringList values;
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i)
            values.append(value(editor, i, field));
        return values;
    }

    QString fixture(const char* name) const
    {
        return QStringLiteral(NORVA_FIXTURES_DIR "/email/") + QLatin1String(name);
    }

    // A message file: its length line, the message and a trailer that is not the message.
    void writeEmlx(const QString& relativePath, const QByteArray& date, const QByteArray& subject)
    {
        // Headers for subject, date and sender, a blank line, then the body "<subject> body\n".
        const QByteArray message = "Subject: " + subject + "\nDate: " + date +
                                   "\nFrom: a@example.com\n\n" + subject + " body\n";
        // Makes the file's folders, however deep.
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(relativePath)).path());
        QFile file(m_dir.filePath(relativePath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The message's byte length on the first line, then the message, then a property list. The
        // import must stop at that length, so the list never joins the body.
        file.write(QByteArray::number(message.size()) + "\n" + message +
                   "<?xml version=\"1.0\"?>\n<plist><dict/></plist>\n");
    }

    QString writeMailFolder()
    {
        // Dates from 1 to 4 March, so newest first reads Newest, Middle, Oldest, Top.
        writeEmlx("Mail/Inbox.mbox/Messages/1.emlx", "Mon, 2 Mar 2026 09:00:00 +0000", "Oldest");
        writeEmlx("Mail/Inbox.mbox/Messages/2.emlx", "Wed, 4 Mar 2026 09:00:00 +0000", "Newest");
        writeEmlx("Mail/Work.mbox/Sub.mbox/Messages/3.emlx", "Tue, 3 Mar 2026 09:00:00 +0000",
                  "Middle");
        // A message right in the top folder, not in a mailbox.
        writeEmlx("Mail/Top.emlx", "Sun, 1 Mar 2026 09:00:00 +0000", "Top");
        // Not messages.
        writeEmlx("Mail/Inbox.mbox/Messages/4.partial.emlxpart", "Thu, 5 Mar 2026", "Part");
        // Files that must not be taken: a partial message, one under a hidden folder, and an
        // Info.plist.
        writeEmlx("Mail/.hidden/5.emlx", "Thu, 5 Mar 2026", "Hidden");
        writeEmlx("Mail/Inbox.mbox/Info.plist", "Thu, 5 Mar 2026", "Info");
        return m_dir.filePath("Mail");
    }

    // The newest editor only if the maker was called, else null. A test that opened a datafile of
    // its own must not use it.
    EditorWindowController* made() const { return m_datafilesMade ? newestEditor() : nullptr; }
};

} // namespace

TEST_F(ImportEmailSheetTest, MailboxFile_NewDatafile_NewestFirstAndSaved)
{
    // A mailbox file of three messages, read with client 4.
    ASSERT_TRUE(importFile(4, fixture("eudora.mbx")));
    EXPECT_EQ(m_presenter.openPanels().back().request.message, "Select a message File to Import");
    EXPECT_EQ(sheet()->currentDatafileName()->text(), "<No suitable datafile open>");
    EXPECT_FALSE(sheet()->appendToCurrent()->isEnabled());
    EXPECT_EQ(sheet()->emailClient(), 4);
    // A save path is answered: a mailbox file's new datafile is saved there at once.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Eudora.nv3")));
    sheet()->okay();

    ASSERT_TRUE(made());
    // The maker got the e-mail fields, "Message" as the text name, and "Email" as the draft name.
    EXPECT_EQ(m_madeWith, QStringList({EmailFields.join(','), "Message", "Email"}));
    // Records go newest first, and mailbox messages have no file name.
    EXPECT_EQ(column(made(), "Subject"), QStringList({"Newest", "Middle", "Oldest"}));
    EXPECT_EQ(made()->engine().recordAtCatalogIndex(0)->textString(), "third body");
    EXPECT_EQ(column(made(), "File Name"), QStringList({"", "", ""}));
    EXPECT_EQ(made()->engine().indexOfCurrentRecord(), 0);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("Eudora.nv3")));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(ImportEmailSheetTest, MailboxFile_AppendKeepsFileOrder_MergeStripsDuplicates)
{
    // A saved record dated before every message in the file.
    EditorWindowController* editor = openDatafile({" Kept", "Sun, 1 Mar 2026 09:00:00 +0000"});
    ASSERT_TRUE(importFile(6, fixture("mozilla.mbox")));
    EXPECT_TRUE(sheet()->appendToCurrent()->isEnabled());
    EXPECT_EQ(sheet()->currentDatafileName()->text(),
              editor->featureContext().host().windowTitle());
    sheet()->appendToCurrent()->setChecked(true);
    // Asks for the text only; the choice is kept for the next import.
    sheet()->importText()->setChecked(true);
    sheet()->okay();
    EXPECT_TRUE(sheet()->importTextOnly());
    // Appending keeps the order of the file after the saved record. All four records are selected.
    EXPECT_EQ(column(editor, "Subject"), QStringList({" Kept", "Oldest", "Newest", "Middle"}));
    EXPECT_EQ(editor->engine().catalog()->countSelected(), 4);

    ASSERT_TRUE(importFile(6, fixture("mozilla.mbox")));
    // The text-only box is still checked for the second import.
    EXPECT_TRUE(sheet()->importText()->isChecked());
    sheet()->mergeIntoCurrent()->setChecked(true);
    sheet()->okay();
    // Merging drops the three duplicates and leaves the whole datafile newest first, so the saved
    // record is last.
    EXPECT_EQ(column(editor, "Subject"), QStringList({"Newest", "Middle", "Oldest", " Kept"}));
    EXPECT_TRUE(editor->window()->isWindowModified());
}

TEST_F(ImportEmailSheetTest, MailboxFile_ManyMessages_TheRecordsOfOneByOne_AndAStopKeepsThoseBefore)
{
    // Several batches of plain, HTML, base64 and empty messages.
    QByteArray mailbox;
    // Four kinds of message in turn, by index % 4: plain text, quoted-printable HTML, base64 HTML,
    // and a message with headers only. With 700 messages, several batches are made.
    for (int index = 0; index < 700; ++index) {
        mailbox += "From - Tue Mar  3 10:00:00 2026\nSubject: M" + QByteArray::number(index) +
                   "\nDate: Tue, 3 Mar 2026 10:00:00 +0000\n";
        switch (index % 4) {
        case 0:
            mailbox += "Content-Type: text/plain\n\nplain " + QByteArray::number(index) + "\n";
            break;
        case 1:
            mailbox += "Content-Type: text/html; charset=utf-8\n"
                       "Content-Transfer-Encoding: quoted-printable\n\n"
                       "<html><body><b>caf=C3=A9</b> " +
                       QByteArray::number(index) + "</body></html>\n";
            break;
        case 2:
            mailbox += "Content-Type: text/html\nContent-Transfer-Encoding: base64\n\n" +
                       QByteArray("<p>encoded " + QByteArray::number(index) + "</p>").toBase64() +
                       "\n";
            break;
        default:
            mailbox += "No-Body: yes\n";
            break;
        }
        mailbox += "\n";
    }
    // One datafile for both passes. Each pass records its base count so it checks only its own
    // records.
    EditorWindowController* editor = openDatafile({" Kept"});
    for (const bool textOnly : {false, true}) {
        QList<ImportRecordSink::Record> expected;
        // Cuts the mailbox and makes each record one by one, as the batched import should, to give
        // the expected records.
        MailboxCutter cutter(mailbox, 6);
        while (const std::optional<QByteArrayView> message = cutter.next())
            expected.append(ImportEmailSheetController::recordFor(
                EmailMessage::createRecordFromMessage(message->toByteArray(), message->size(), 6,
                                                      QString(), textOnly),
                textOnly));
        // Seven hundred cut messages, so no message was lost to the separator lines.
        ASSERT_EQ(expected.size(), 700);

        qint64 base = editor->engine().catalog()->count();
        // The whole mailbox with no stop, appended into the datafile.
        EXPECT_EQ(ImportEmailSheetController::convertEmailFile(mailbox, 6, textOnly, false,
                                                               editor->featureContext(), {}),
                  700);
        ASSERT_EQ(editor->engine().catalog()->count(), base + 700);
        for (qint64 index = 0; index < 700; ++index) {
            const std::shared_ptr<RecordData> record =
                editor->engine().recordAtCatalogIndex(base + index);
            const ImportRecordSink::Record& want = expected[index];
            // Subject, text and rich text must match record for record, so a batch out of order or
            // a message slipped across fails at its index.
            ASSERT_EQ(value(editor, base + index, "Subject"), want.values.front()) << index;
            ASSERT_EQ(record->textString(), want.text.value_or(QString())) << index;
            // Plain text gets its RTFD from the sink.
            if (!want.rtfd.isEmpty()) {
                ASSERT_EQ(record->textRTFD(), want.rtfd) << index;
            }
        }

        // The stop seen after the 300th message, in the second batch.
        base = editor->engine().catalog()->count();
        // The stop is asked once per message. The 300th call returns true after its message was
        // made, so exactly 300 land, the last being M299, since subjects count from M0.
        int asked = 0;
        EXPECT_EQ(ImportEmailSheetController::convertEmailFile(mailbox, 6, textOnly, false,
                                                               editor->featureContext(),
                                                               [&asked] { return ++asked == 300; }),
                  300);
        EXPECT_EQ(editor->engine().catalog()->count(), base + 300);
        EXPECT_EQ(value(editor, base + 299, "Subject"), "M299");
    }
}

// A file that holds no message makes no datafile, and the user is told why.
TEST_F(ImportEmailSheetTest, MailboxFile_WithoutMessages_SaysWhyAndMakesNothing)
{
    // Three files the sheet accepts but okay() finds no message in.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"notes.txt", "no messages in here\n",
         "notes.txt holds no message: in a mailbox file each one begins with a line "
         "\u201CFrom \u2026\u201D."},
        {"empty.mbox", "", "Either the file was empty, or it had the wrong format."},
        {"image.mbox", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10", 24),
         "Either the file was empty, or it had the wrong format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_presenter.clear();
        // The sheet comes up for each; only okay() finds there is nothing to import.
        ASSERT_TRUE(importFile(5, writeFile(c.name, c.bytes)));
        sheet()->okay();
        // No datafile is made and no save panel is shown. A text file without a "From " line is
        // named with the reason, while empty or non-text bytes get the general one.
        EXPECT_FALSE(made());
        EXPECT_EQ(m_presenter.alertMessages(), QStringList({"No records were imported."}));
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, QString::fromUtf8(c.why));
        EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    }
}

TEST_F(ImportEmailSheetTest, MailFolder_EveryEmlxBelow_NewestFirstWhileEventsFlow)
{
    const QString folder = writeMailFolder();
    // The folder's name gives the draft name "Mail Email".
    ASSERT_TRUE(importFolder(folder));
    EXPECT_EQ(m_presenter.openPanels().back().request.message,
              "Select a Messages Folder to Import");
    EXPECT_EQ(sheet()->emailFolderName(), "Mail Email");
    int ticks = 0;
    // A zero-interval timer counts turns of this thread's event loop, so a positive count shows
    // events flowed while the worker read.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(0);
    // The sheet signals once for each message it imports.
    QSignalSpy imported(sheet(), &ImportEmailSheetController::messageImported);
    sheet()->okay();
    ASSERT_TRUE(made());
    waitForWorker();
    EXPECT_EQ(m_madeWith, QStringList({EmailFields.join(','), "Message", "Mail Email"}));
    // Messages from every depth, newest first, each carrying its own file's name.
    EXPECT_EQ(column(made(), "Subject"), QStringList({"Newest", "Middle", "Oldest", "Top"}));
    EXPECT_EQ(column(made(), "File Name"), QStringList({"2.emlx", "3.emlx", "1.emlx", "Top.emlx"}));
    // The body stops at the length line's count, with no trailer.
    EXPECT_EQ(made()->engine().recordAtCatalogIndex(0)->textString(), "Newest body\n");
    EXPECT_EQ(imported.size(), 4);
    EXPECT_GT(ticks, 0);
    // The progress panel closes when the worker ends.
    EXPECT_FALSE(made()->progressPanel()->isVisible());
    // Not saved, nothing said.
    EXPECT_TRUE(made()->document()->fileURL().isEmpty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(ImportEmailSheetTest, MailFolder_EscapeAfterTheSecond_KeepsTwoAndEndsTheProgress)
{
    // A saved record older than every message in the folder.
    EditorWindowController* editor = openDatafile({" Kept", "Sun, 1 Mar 2026 09:00:00 +0000"});
    ASSERT_TRUE(importFolder(writeMailFolder()));
    sheet()->appendToCurrent()->setChecked(true);
    // Context is the editor, so the call runs on its thread. When the count reaches two, Escape
    // goes to the datafile's window.
    QObject::connect(sheet(), &ImportEmailSheetController::messageImported, editor,
                     [editor](qint64 count) {
                         if (count == 2)
                             QTest::keyClick(editor->window(), Qt::Key_Escape);
                     });
    sheet()->okay();
    waitForWorker();
    // Disconnected, because the sheet is shared and the call holds this test's editor.
    QObject::disconnect(sheet(), &ImportEmailSheetController::messageImported, editor, nullptr);
    // Two messages kept with the saved record, newest first ahead of it, all selected. The
    // progress panel is closed and the window marked modified.
    EXPECT_EQ(editor->engine().catalog()->count(), 3);
    EXPECT_EQ(column(editor, "Subject"), QStringList({"Newest", "Oldest", " Kept"}));
    EXPECT_EQ(editor->engine().catalog()->countSelected(), 3);
    EXPECT_FALSE(editor->progressPanel()->isVisible());
    EXPECT_TRUE(editor->window()->isWindowModified());
}

TEST_F(ImportEmailSheetTest, MailFolder_WithoutMessageFiles_SaysSoAndMakesNothing)
{
    QDir(m_dir.path()).mkpath("Empty");
    // A folder with no message files in it.
    ASSERT_TRUE(importFolder(m_dir.filePath("Empty")));
    sheet()->okay();
    EXPECT_FALSE(made());
    // Nothing is made and no worker runs. The alert names the folder and says which files are
    // read.
    EXPECT_FALSE(sheet()->importEmailThread() && sheet()->importEmailThread()->isRunning());
    EXPECT_EQ(m_presenter.alertMessages(), QStringList({"No records were imported."}));
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              m_dir.filePath("Empty") +
                  " holds no message files that Norva reads: files whose names end in "
                  "\u201C.emlx\u201D.");
}

TEST_F(ImportEmailSheetTest, OutlookFolder_EveryFileDirectlyInIt)
{
    // Three fields of the e-mail layout are not needed; the subject is the one checked.
    EditorWindowController* editor = openDatafile({" Kept"});
    QDir(m_dir.path()).mkpath("Outlook/sub");
    // Lines end in CR. The first line is no header, and a blank line ends the headers.
    writeFile("Outlook/a.txt", "x\rSubject: One\rDate: Mon, 2 Mar 2026 09:00:00 +0000\r\rbody\r");
    // An empty file gives an empty record.
    writeFile("Outlook/b", "");
    writeFile("Outlook/sub/c.txt", "x\rSubject: Deeper\r\rbody\r");
    // What lies in the subfolder stays out; an empty file is an empty record.
    EXPECT_EQ(ImportEmailSheetController::convertOutlookEmailFolder(
                  m_dir.filePath("Outlook"), 9, false, false, editor->featureContext()),
              2);
    QStringList subjects = column(editor, "Subject");
    // Sorted, because the order of the folder's records is not checked.
    subjects.sort();
    EXPECT_EQ(subjects, QStringList({"", " Kept", "One"}));
}

TEST_F(ImportEmailSheetTest, MailboxFile_StoppedAfterTheSecond_KeepsTwoSelected)
{
    EditorWindowController* editor = openDatafile({" Kept"});
    // The same three-message mailbox as in the append test.
    QFile mailbox(fixture("mozilla.mbox"));
    ASSERT_TRUE(mailbox.open(QIODevice::ReadOnly));
    int asked = 0;
    // The stop comes true at its second call, so two messages are kept.
    EXPECT_EQ(ImportEmailSheetController::convertEmailFile(mailbox.readAll(), 6, true, false,
                                                           editor->featureContext(),
                                                           [&asked] { return ++asked == 2; }),
              2);
    // Kept in file order after the saved record.
    EXPECT_EQ(column(editor, "Subject"), QStringList({" Kept", "Oldest", "Newest"}));
    // All three records are selected, the first is current, and the window is marked modified.
    EXPECT_EQ(editor->engine().catalog()->countSelected(), 3);
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    EXPECT_TRUE(editor->window()->isWindowModified());
}
