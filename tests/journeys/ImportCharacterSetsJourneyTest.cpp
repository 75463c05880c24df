// File ▸ Import ▸ Mozilla Mail… and CSV… of files in the character sets senders write and
// labelled as they label them, through the program as main() assembles it; each value compared
// with what Python's email, csv and codecs read back from the same bytes (the fixtures' script).
#include "JourneyTestBase.h"

#include "ImportCSVSheetController.h"
#include "ImportCharacterSetChooser.h"
#include "ImportEmailSheetController.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStringDecoder>

namespace {

const QString Fixtures = QStringLiteral(NORVA_FIXTURES_DIR "/sets-as-sent/");

QJsonObject expected()
{
    QFile file(Fixtures + "expected.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QList<QStringList> recordsOf(const QJsonValue& records)
{
    QList<QStringList> list;
    for (const QJsonValue& record : records.toArray()) {
        QStringList values;
        for (const QJsonValue& value : record.toArray())
            values.append(value.toString());
        list.append(values);
    }
    return list;
}

class ImportCharacterSetsJourneyTest : public JourneyTestBase {
protected:
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }

    bool chooseImport(const char* selector, const QString& path)
    {
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        return chooseMenuItem(QApplication::activeWindow(), selector);
    }

    static EditorWindowController* newestEditor()
    {
        const std::vector<Document*>& documents = DocumentController::shared().documents();
        return documents.empty() ? nullptr
                                 : static_cast<EditorWindowController*>(
                                       documents.back()->windowControllers().front().get());
    }

    static QList<QStringList> recordsOf(EditorWindowController* editor)
    {
        QList<QStringList> records;
        for (qint64 index = 0; index < editor->engine().catalog()->count(); ++index) {
            QStringList values;
            const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(index);
            for (const PlistValue& field : editor->settings()->fields())
                values.append(record->fields().stringForKey(
                    field.asDictionary()->stringForKey("Identifier")));
            records.append(values);
        }
        return records;
    }

    // The next import starts from the start window again.
    void closeAndStartOver(EditorWindowController* made)
    {
        made->document()->close();
        activate(&m_assembly->startWindow());
    }
};

} // namespace

// Each text part in the set its own header declares, a label read as the superset its senders
// mean, one character outside the set marked and the rest kept, UTF-8 first with no label.
TEST_F(ImportCharacterSetsJourneyTest, MozillaMail_PartsLabelledAsSendersDo_ReadAsTheyMeantThem)
{
    const QJsonArray messages = expected().value("mail").toArray();
    ASSERT_EQ(messages.size(), 9);
    // HTML kept last: the sheet is pooled and keeps the choice for the next import.
    for (const bool textOnly : {true, false}) {
        SCOPED_TRACE(textOnly ? "plain text only" : "HTML kept");
        ASSERT_TRUE(chooseImport("importMozillaMail:", Fixtures + "mail-sets.mbox"));
        auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
        ASSERT_TRUE(sheet);
        (textOnly ? sheet->importText() : sheet->importHTML())->setChecked(true);
        m_presenter.answerSavePanel(
            QUrl::fromLocalFile(m_dir.filePath(textOnly ? "Text.nv3" : "Html.nv3")));
        QTest::keyClick(sheet->window(), Qt::Key_Return);

        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        QMap<QString, QString> texts;
        for (qint64 index = 0; index < made->engine().catalog()->count(); ++index) {
            const std::shared_ptr<RecordData> record = made->engine().recordAtCatalogIndex(index);
            texts.insert(recordsOf(made).value(index).value(0), record->textString().trimmed());
        }
        ASSERT_EQ(texts.size(), messages.size());
        for (const QJsonValue& message : messages) {
            const QString subject = message["subject"].toString();
            EXPECT_EQ(texts.value(subject), message[textOnly ? "textOnly" : "html"].toString())
                << subject.toStdString();
        }
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        made->window()->grab().save(shots() + "/mail-sets-" + (textOnly ? "text" : "html") +
                                    ".png");
        closeAndStartOver(made);
    }
}

// Thai and Vietnamese code pages read in their own sets, from two lines to forty rows; where
// the bytes are too few to tell, the chooser offers the set, chosen.
TEST_F(ImportCharacterSetsJourneyTest, ImportCSV_ThaiAndVietnamese_ReadInTheirOwnSets)
{
    const struct {
        const char* file;
        const char* charset;
        const char* item;
    } cases[] = {
        {"thai-cp874-2-lines.csv", "windows-874", "Thai (Windows-874)"},
        {"thai-iso8859_11-3-rows.csv", "windows-874", "Thai (Windows-874)"},
        {"thai-tis_620-40-rows.csv", "windows-874", "Thai (Windows-874)"},
        {"vietnamese-cp1258-2-lines.csv", "windows-1258", "Vietnamese (Windows-1258)"},
        {"vietnamese-cp1258-40-rows.csv", "windows-1258", "Vietnamese (Windows-1258)"},
    };
    QMap<QString, QList<QStringList>> written;
    for (const QJsonValue& text : expected().value("texts").toArray())
        written.insert(text["file"].toString(), ::recordsOf(text["records"]));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(chooseImport("importCSV:", Fixtures + c.file));
        auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
        ASSERT_TRUE(sheet);
        ImportCharacterSetChooser* chooser = sheet->characterSet();
        if (chooser->isVisible()) {
            EXPECT_EQ(chooser->chosenCharset(), c.charset);
            EXPECT_EQ(chooser->charsets()->currentText(), c.item);
            EXPECT_EQ(chooser->preview()->toPlainText().section(u'\n', 0, 0),
                      written.value(c.file).value(0).join(u','));
        }
        sheet->window()->grab().save(shots() + "/import-" + QString::fromUtf8(c.file) + ".png");
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        EXPECT_EQ(recordsOf(made), written.value(c.file));
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        closeAndStartOver(made);
    }
}

// A word too short to tell its set: the chooser offers Thai and Vietnamese with the others, and
// the one chosen reads the file (Vietnamese composed).
TEST_F(ImportCharacterSetsJourneyTest, ImportCSV_AWordTooShortToTell_ChosenThaiOrVietnamese)
{
    const struct {
        const char* file;
        QByteArray bytes;
        const char* charset;
        const char* item;
        QString word;
    } cases[] = {
        {"thai-word.csv", "\xe4\xb7\xc2", "windows-874", "Thai (Windows-874)",
         QStringLiteral("\u0e44\u0e17\u0e22")},
        {"vietnamese-word.csv", "Vi\xea\xf2t", "windows-1258", "Vietnamese (Windows-1258)",
         QStringLiteral("Vi\u1ec7t")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(chooseImport("importCSV:", writeFile(c.file, c.bytes)));
        auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
        ASSERT_TRUE(sheet);
        ImportCharacterSetChooser* chooser = sheet->characterSet();
        ASSERT_TRUE(chooser->isVisible());
        const int item = chooser->charsets()->findData(QByteArray(c.charset));
        ASSERT_GE(item, 0);
        EXPECT_EQ(chooser->charsets()->itemText(item), c.item);
        chooser->charsets()->setCurrentIndex(item);
        EXPECT_EQ(chooser->preview()->toPlainText(), c.word);
        sheet->window()->grab().save(shots() + "/import-" + QString::fromUtf8(c.file) + ".png");
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        EXPECT_EQ(recordsOf(made), QList<QStringList>({{c.word}}));
        closeAndStartOver(made);
    }
}

// Two exports glued together: the UTF-8 stays UTF-8, only the bytes that are not UTF-8 are read
// in the other set, and the chooser says so with the lines it read that way.
TEST_F(ImportCharacterSetsJourneyTest, ImportCSV_UTF8WithAWindows1252Line_ReadsEachInItsSet)
{
    const QString file = QStringLiteral("utf8-with-a-cp1252-line.csv");
    QList<QStringList> records;
    for (const QJsonValue& text : expected().value("texts").toArray()) {
        if (text["file"].toString() == file)
            records = ::recordsOf(text["records"]);
    }
    ASSERT_EQ(records.size(), 4);
    ASSERT_TRUE(chooseImport("importCSV:", Fixtures + file));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    ImportCharacterSetChooser* chooser = sheet->characterSet();
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->charsets()->currentText(), "UTF-8, other lines Western (Windows-1252)");
    EXPECT_EQ(chooser->preview()->toPlainText(),
              "Line 4, not UTF-8: " + records.value(3).join(u','));
    sheet->window()->grab().save(shots() + "/import-" + file + ".png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(recordsOf(made), records);
    closeAndStartOver(made);

    // Read whole in the other set, the user's choice, when the UTF-8 was the mistake.
    ASSERT_TRUE(chooseImport("importCSV:", Fixtures + file));
    sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    chooser = sheet->characterSet();
    const int western = chooser->charsets()->findData(QByteArray("windows-1252"));
    ASSERT_GE(western, 0);
    chooser->charsets()->setCurrentIndex(western);
    EXPECT_EQ(chooser->preview()->toPlainText().section(u'\n', 1, 1),
              "J\u00c3\u00bcrgen,K\u00c3\u00b6ln");
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(recordsOf(made).value(3), records.value(3));
    EXPECT_EQ(recordsOf(made).value(1), QStringList({"J\u00c3\u00bcrgen", "K\u00c3\u00b6ln"}));
}

// A bank's statement: a title line, then values between semicolons with decimal commas.
TEST_F(ImportCharacterSetsJourneyTest, ImportCSV_TitleLineBeforeSemicolons_ReadWithSemicolons)
{
    const QString file = QStringLiteral("bank-title-line.csv");
    QList<QStringList> records;
    for (const QJsonValue& text : expected().value("texts").toArray()) {
        if (text["file"].toString() == file)
            records = ::recordsOf(text["records"]);
    }
    ASSERT_EQ(records.size(), 5);
    ASSERT_TRUE(chooseImport("importCSV:", Fixtures + file));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->delimiterNote()->isVisible());
    sheet->window()->grab().save(shots() + "/import-" + file + ".png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    // The title line holds one value; its record's other fields are empty.
    QList<QStringList> padded = records;
    while (padded[0].size() < records[1].size())
        padded[0].append(QString());
    EXPECT_EQ(recordsOf(made), padded);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

namespace {

const QString MailText = QStringLiteral(NORVA_FIXTURES_DIR "/mail-text/");

QJsonObject mailTextExpected()
{
    QFile file(MailText + "expected.json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

QList<QStringList> mailTextRecords(const QString& file)
{
    for (const QJsonValue& text : mailTextExpected().value("texts").toArray()) {
        if (text["file"].toString() == file)
            return recordsOf(text["records"]);
    }
    return {};
}

} // namespace

// Parts in UTF-16 and UTF-32, the charset parameter as RFC 2231 and 2045 write it, a Subject of
// raw bytes and 8-bit text with no set declared: each message as Python reads it, in silence.
TEST_F(ImportCharacterSetsJourneyTest, MozillaMail_TextAsSendersWriteIt_ReadAsPythonReadsIt)
{
    const QJsonArray messages = mailTextExpected().value("mail").toArray();
    ASSERT_EQ(messages.size(), 9);
    ASSERT_TRUE(chooseImport("importMozillaMail:", MailText + "mail-text.mbox"));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    sheet->importText()->setChecked(true);
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Mail text.nv3")));
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    // The sheet is pooled: the next import finds HTML kept, as it starts.
    sheet->importHTML()->setChecked(true);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    QMap<QString, QString> texts;
    const QList<QStringList> records = recordsOf(made);
    for (qint64 index = 0; index < made->engine().catalog()->count(); ++index) {
        const std::shared_ptr<RecordData> record = made->engine().recordAtCatalogIndex(index);
        texts.insert(records.value(index).value(0), record->textString().trimmed());
    }
    ASSERT_EQ(texts.size(), messages.size());
    for (const QJsonValue& message : messages) {
        const QString subject = message["subject"].toString();
        ASSERT_TRUE(texts.contains(subject)) << subject.toStdString();
        EXPECT_EQ(texts.value(subject), message["text"].toString()) << subject.toStdString();
    }
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    made->window()->grab().save(shots() + "/mail-text.png");
    closeAndStartOver(made);
}

// Mac Cyrillic: where Windows-1251 reads the file as well, neither is taken for certain and the
// chooser offers Mac Cyrillic, which, chosen, reads it as Python does; where Mac Cyrillic reads
// it better, it is read so at once.
TEST_F(ImportCharacterSetsJourneyTest, ImportCSV_MacCyrillic_OfferedWhereNotCertain)
{
    const QString alike = QStringLiteral("mac-cyrillic-alike.csv");
    QList<QStringList> records = mailTextRecords(alike);
    ASSERT_EQ(records.size(), 2);
    ASSERT_TRUE(chooseImport("importCSV:", MailText + alike));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    ImportCharacterSetChooser* chooser = sheet->characterSet();
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->chosenCharset(), "windows-1251");
    const int mac = chooser->charsets()->findData(QByteArray("x-mac-cyrillic"));
    ASSERT_GE(mac, 0);
    EXPECT_EQ(chooser->charsets()->itemText(mac), "Cyrillic (Mac OS Cyrillic)");
    chooser->charsets()->setCurrentIndex(mac);
    EXPECT_EQ(chooser->preview()->toPlainText().section(u'\n', 0, 0), records.value(0).join(u','));
    sheet->window()->grab().save(shots() + "/import-" + alike + ".png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(recordsOf(made), records);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    closeAndStartOver(made);

    const QString contacts = QStringLiteral("mac-cyrillic.csv");
    records = mailTextRecords(contacts);
    ASSERT_EQ(records.size(), 5);
    ASSERT_TRUE(chooseImport("importCSV:", MailText + contacts));
    sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    if (sheet->characterSet()->isVisible()) {
        EXPECT_EQ(sheet->characterSet()->chosenCharset(), "x-mac-cyrillic");
    }
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(recordsOf(made), records);
    closeAndStartOver(made);
}

// A UTF-8 export with lines added in Windows-1251: those lines read whole in Windows-1251,
// which the chooser names with them.
TEST_F(ImportCharacterSetsJourneyTest, ImportCSV_UTF8WithCyrillicLines_ReadsThoseLinesInTheirSet)
{
    const QString file = QStringLiteral("utf8-with-cp1251-lines.csv");
    const QList<QStringList> records = mailTextRecords(file);
    ASSERT_EQ(records.size(), 5);
    ASSERT_TRUE(chooseImport("importCSV:", MailText + file));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    ImportCharacterSetChooser* chooser = sheet->characterSet();
    ASSERT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->charsets()->currentText(), "UTF-8, other lines Cyrillic (Windows-1251)");
    // The other sets that read those lines are offered with the UTF-8 too.
    QStringList otherLines;
    for (int item = 0; item < chooser->charsets()->count(); ++item) {
        if (chooser->charsets()->itemText(item).startsWith("UTF-8, other lines"))
            otherLines.append(chooser->charsets()->itemText(item));
    }
    EXPECT_TRUE(otherLines.contains("UTF-8, other lines Cyrillic (KOI8-R)"))
        << otherLines.join(u'|').toStdString();
    EXPECT_EQ(chooser->preview()->toPlainText(),
              "Line 4, not UTF-8: " + records.value(3).join(u',') +
                  "\nLine 5, not UTF-8: " + records.value(4).join(u','));
    // Another set chosen for those lines reads them, and only them, in it.
    const int guess = chooser->charsets()->currentIndex();
    chooser->charsets()->setCurrentIndex(
        chooser->charsets()->findText("UTF-8, other lines Cyrillic (KOI8-R)"));
    QFile bytes(MailText + file);
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = bytes.readAll().split('\n');
    QStringDecoder koi8("KOI8-R");
    EXPECT_EQ(chooser->preview()->toPlainText(),
              "Line 4, not UTF-8: " + QString(koi8.decode(lines.value(3))).trimmed() +
                  "\nLine 5, not UTF-8: " + QString(koi8.decode(lines.value(4))).trimmed());
    chooser->charsets()->setCurrentIndex(guess);
    sheet->window()->grab().save(shots() + "/import-" + file + ".png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(recordsOf(made), records);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    closeAndStartOver(made);
}
