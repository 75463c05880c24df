// File ▸ Import ▸ Bookmarks…, Entourage Contacts…, Custom-Delimited Text… and Folder of Text
// Files… on files as other programs write them, through the program as main() assembles it:
// each record compared with what the writing program reads back.
#include "JourneyTestBase.h"

#include "ImportBookmarksController.h"
#include "ImportCSVSheetController.h"
#include "ImportCustomDelimitedController.h"
#include "ImportEntourageContactsController.h"
#include "ImportSheetBase.h"
#include "ImportTextFilesController.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Fixture paths are this directory plus a file name, so the trailing slash is needed. The wanted
// values for every fixture sit in expected.json in the same directory, keyed by the fixture's file
// name.
const QString Fixtures = QStringLiteral(NORVA_FIXTURES_DIR "/other-programs/");

// Uses JourneyTestBase's m_presenter to script panel answers and record alerts, m_assembly for the
// assembled program, and m_dir as a scratch directory. Each test opens one import, answers its
// panels, and compares the newest document's records.
class ImportOtherProgramsJourneyTest : public JourneyTestBase {
protected:
    // Screenshots go to the directory named by NORVA_SHOTS when it is set, otherwise into the
    // test's scratch directory.
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }

    // File ▸ Import ▸ the item in the window in front, the file chosen in the panel.
    bool chooseImport(const char* selector, const QString& path)
    {
        // The open panel's answer is queued before the item is chosen, so the import finds the
        // file already picked when it asks for one.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        // Emitting aboutToShow lets the Import menu update its items, as opening it by hand would,
        // before one is chosen by selector.
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        // With no active window, the menu choice goes to the start window instead.
        QWidget* front = QApplication::activeWindow();
        return chooseMenuItem(front ? front : &m_assembly->startWindow(), selector);
    }

    // Each call reads the list afresh, so a count taken before an import can be compared with one
    // taken after.
    static std::vector<Document*> documents() { return DocumentController::shared().documents(); }

    // Returns null when nothing is open, which the tests assert against. Otherwise it returns the
    // first window controller of the last document in the list, taken to be the one the import
    // just made.
    static EditorWindowController* newestEditor()
    {
        const std::vector<Document*> open = documents();
        return open.empty() ? nullptr
                            : static_cast<EditorWindowController*>(
                                  open.back()->windowControllers().front().get());
    }

    // Each record's field values in field order, then its text.
    static QList<QStringList> recordsOf(EditorWindowController* editor)
    {
        QList<QStringList> records;
        // One row per record, in catalog order.
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i) {
            const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(i);
            QStringList values;
            // Column order follows the settings' field order, and values are looked up by
            // Identifier, not Name. For a datafile with two fields, a row reads {first field,
            // second field, text}.
            for (const PlistValue& field : editor->settings()->fields())
                values.append(record->fields().stringForKey(
                    field.asDictionary()->stringForKey("Identifier")));
            // The text is always the last column, which is why tests append QString() for an empty
            // text or use takeLast/constLast to reach it.
            values.append(record->textString());
            records.append(values);
        }
        return records;
    }

    static QJsonValue expected(const QString& file)
    {
        QFile json(Fixtures + "expected.json");
        // EXPECT_TRUE only records a failure and carries on; a file that did not open then gives
        // an empty document, and value() returns undefined for the key.
        EXPECT_TRUE(json.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(json.readAll()).object().value(file);
    }

    // Flattens one JSON array of strings; nested arrays are passed in one element at a time, as
    // the tests do.
    static QStringList strings(const QJsonValue& array)
    {
        QStringList list;
        for (const QJsonValue& value : array.toArray())
            list.append(value.toString());
        return list;
    }
};

} // namespace

// Lower-case tags whose headings hold their names directly, as browsers export them.
TEST_F(ImportOtherProgramsJourneyTest, Bookmarks_LowerCaseTags_EachHeadingNamesItsCategory)
{
    ASSERT_TRUE(chooseImport("importBookmarks:", Fixtures + "bookmarks-lower-case.html"));
    auto* sheet = VKSheetController::topmostController<ImportBookmarksController>();
    ASSERT_TRUE(sheet);
    // Confirming the sheet asks where to save the new datafile, so the save panel's answer must be
    // queued before Return is pressed.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Bookmarks.nv3")));
    // Return presses the sheet's default button.
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    QList<QStringList> wanted;
    for (const QJsonValue& bookmark : expected("bookmarks-lower-case.html").toArray())
        wanted.append(strings(bookmark) << QString());
    EXPECT_EQ(recordsOf(made), wanted);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    made->window()->grab().save(shots() + "/import-bookmarks-lower-case.png");
}

// Quoted tab-separated values, a street over two lines: one contact a record, the quotes
// gone. A field takes the street's lines joined by a blank, as CSV… does; the text keeps them.
TEST_F(ImportOtherProgramsJourneyTest, Contacts_QuotedValuesOverTwoLines_OneRecordEach)
{
    ASSERT_TRUE(chooseImport("importEntourageContacts:", Fixtures + "contacts-quoted.txt"));
    auto* sheet = VKSheetController::topmostController<ImportEntourageContactsController>();
    ASSERT_TRUE(sheet);
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Contacts.nv3")));
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    // Row 0 of the expected array holds the field names; each later row is one contact, with its
    // text last.
    const QJsonArray rows = expected("contacts-quoted.txt").toArray();
    QStringList names;
    // Field names are compared here by Name, whereas recordsOf reads values by Identifier.
    for (const PlistValue& field : made->settings()->fields())
        names.append(field.asDictionary()->stringForKey("Name"));
    EXPECT_EQ(names, strings(rows.at(0)));
    QList<QStringList> wanted;
    for (qsizetype row = 1; row < rows.size(); ++row) {
        QStringList values = strings(rows.at(row));
        // The text is taken out before newlines are replaced, so only fields turn "a\nb" into "a
        // b", while the text keeps its line break.
        const QString text = values.takeLast();
        for (QString& value : values)
            value.replace(u'\n', u' ');
        // Each contact has one value fewer than the datafile has fields, so the last field stays
        // empty and an empty value sits between the values and the text.
        wanted.append(values << QString() << text);
    }
    EXPECT_EQ(recordsOf(made), wanted);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    made->window()->grab().save(shots() + "/import-contacts-quoted.png");
}

TEST_F(ImportOtherProgramsJourneyTest, Contacts_CommaSeparated_SaysItLooksLikeCSV)
{
    ASSERT_TRUE(chooseImport("importEntourageContacts:", Fixtures + "contacts-comma.csv"));
    // The sheet may still exist but be hidden, so the check is on whether it is both present and
    // visible.
    EXPECT_FALSE(VKSheetController::topmostController<ImportEntourageContactsController>() &&
                 VKSheetController::topmostController<ImportEntourageContactsController>()
                     ->window()
                     ->isVisible());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "contacts-comma.csv looks like a CSV file: its first line holds commas and no tab. "
              "File ▸ Import ▸ CSV… reads it.");
    // A refused file opens no datafile at all.
    EXPECT_TRUE(documents().empty());
}

// A European spreadsheet's contacts, quoted values between semicolons: refused in words that
// name the import that reads it, which then gives one record a contact.
TEST_F(ImportOtherProgramsJourneyTest, Contacts_SemicolonSeparated_SaysItLooksLikeCSVWhichReadsIt)
{
    // The same file goes through two imports in turn. The first import's alert stays in the
    // presenter's list, so the count at the end is still one.
    const QString file = QStringLiteral(NORVA_FIXTURES_DIR "/delimited/contacts-semicolons.csv");
    ASSERT_TRUE(chooseImport("importEntourageContacts:", file));
    auto* refused = VKSheetController::topmostController<ImportEntourageContactsController>();
    EXPECT_FALSE(refused && refused->window()->isVisible());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "contacts-semicolons.csv looks like a CSV file: its first line holds semicolons and "
              "no tab. File ▸ Import ▸ CSV… reads it.");
    EXPECT_TRUE(documents().empty());

    ASSERT_TRUE(chooseImport("importCSV:", file));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    // Ticking this makes the first line supply the field names (Vorname, Nachname, E-Mail) rather
    // than a record, so two records remain.
    sheet->namesInFirstRecord()->setChecked(true);
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    QStringList names;
    for (const PlistValue& field : made->settings()->fields())
        names.append(field.asDictionary()->stringForKey("Name"));
    EXPECT_EQ(names, QStringList({"Vorname", "Nachname", "E-Mail"}));
    EXPECT_EQ(recordsOf(made), QList<QStringList>({{"Anna", "M\u00fcller", "anna@example.de", ""},
                                                   {"Jonas", "Weber", "jonas@example.de", ""}}));
    // Still the single refusal alert, so the CSV import itself raised none.
    EXPECT_EQ(m_presenter.alerts().size(), 1);
}

// An export that quotes nothing, whose first note begins with a quotation mark: each line is
// its contact, the mark kept; no note takes the contacts after it.
TEST_F(ImportOtherProgramsJourneyTest, Contacts_NoteBeginningWithAMark_TakesNoOtherContact)
{
    ASSERT_TRUE(chooseImport("importEntourageContacts:",
                             QStringLiteral(NORVA_FIXTURES_DIR
                                            "/delimited/contacts-tab-leading-quote.txt")));
    auto* sheet = VKSheetController::topmostController<ImportEntourageContactsController>();
    ASSERT_TRUE(sheet);
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Friends.nv3")));
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    // The note lands in the text column with its opening mark. Three rows staying three records
    // shows the mark opened no quoted value that ran on.
    EXPECT_EQ(recordsOf(made), QList<QStringList>({{"Ann", "Lee", "", "\"Best friend"},
                                                   {"Bo", "Ng", "", "neighbour"},
                                                   {"Cy", "Ray", "", "the boss"}}));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

// A Return typed in the delimiter matches the file's line end, whichever it is.
TEST_F(ImportOtherProgramsJourneyTest, CustomDelimited_ReturnInTheDelimiter_MatchesEveryLineEnd)
{
    // Each case's bytes are written to a file of its name. In the RTF case, \line and \par are the
    // line ends the import sees.
    const struct {
        const char* name;
        QByteArray bytes;
        // The line end inside the second piece, as it stays.
        const char* inner;
    } cases[] = {
        {"crlf.txt", "one\r\n%%\r\ntwo\r\nlines\r\n%%\r\nthree", "\r\n"},
        {"cr.txt", "one\r%%\rtwo\rlines\r%%\rthree", "\r"},
        {"soft.rtf", "{\\rtf1\\ansi one\\line %%\\line two\\par lines\\line %%\\line three}", "\n"},
    };
    for (const auto& test : cases) {
        ASSERT_TRUE(chooseImport("importCustomDelimited:", writeFile(test.name, test.bytes)));
        auto* sheet = VKSheetController::topmostController<ImportCustomDelimitedController>();
        ASSERT_TRUE(sheet) << test.name;
        // The sheet keeps the delimiter typed last.
        sheet->delimiterTextView()->clear();
        sheet->delimiterTextView()->setFocus();
        QTest::keyClick(sheet->delimiterTextView(), Qt::Key_Return);
        QTest::keyClicks(sheet->delimiterTextView(), "%%");
        QTest::keyClick(sheet->delimiterTextView(), Qt::Key_Return);
        // Answering with no URL leaves the new datafile unsaved, but it stays open for
        // newestEditor to find.
        m_presenter.answerSavePanel(std::nullopt);
        sheet->okay();
        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made) << test.name;
        QStringList texts;
        for (const QStringList& record : recordsOf(made))
            texts.append(record.constLast());
        // For crlf.txt the delimiter matches "\r\n%%\r\n" twice, which splits the file into "one",
        // "two\r\nlines" and "three".
        EXPECT_EQ(texts, QStringList({"one", "two" + QLatin1String(test.inner) + "lines", "three"}))
            << test.name;
    }
    // Alerts are checked once after all three cases, so an alert in any case fails the test.
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(ImportOtherProgramsJourneyTest, CustomDelimited_DelimitersOnly_SaysSoAndMakesNothing)
{
    // The file holds only the delimiter, ended by \n, \r\n and \r in turn, so every piece between
    // delimiters is empty.
    ASSERT_TRUE(chooseImport("importCustomDelimited:", writeFile("marks.txt", "%%\n%%\r\n%%\r")));
    auto* sheet = VKSheetController::topmostController<ImportCustomDelimitedController>();
    ASSERT_TRUE(sheet);
    sheet->delimiterTextView()->clear();
    // With no leading Return here, the %% at the very start of the file matches too.
    QTest::keyClicks(sheet->delimiterTextView(), "%%");
    QTest::keyClick(sheet->delimiterTextView(), Qt::Key_Return);
    sheet->okay();
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"No records were imported."});
    EXPECT_TRUE(documents().empty());
    // No save panel was asked for, since there was nothing to save.
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

// An upper-case RTF is read as any rich text; a name not in UTF-8 is named among the files
// left out.
TEST_F(ImportOtherProgramsJourneyTest, FolderOfTextFiles_OddlyNamedFiles_ReadOrNamed)
{
    QDir(m_dir.path()).mkpath("letters");
    writeFile("letters/LETTER.RTF", "{\\rtf1\\ansi Dear Sir}");
    writeFile("letters/note.Txt", "a note");
    // The name is built as raw bytes. 0xE9 on its own is not valid UTF-8, so the file is created
    // with POSIX open rather than through a QString name.
    const QByteArray latin1Name = QFile::encodeName(m_dir.filePath("letters/")) + "caf\xe9.txt";
    const int fd = ::open(latin1Name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Writes the six bytes of "coffee"; a short write fails the test.
    ASSERT_EQ(::write(fd, "coffee", 6), 6);
    ::close(fd);

    // The folder itself answers the open panel.
    ASSERT_TRUE(chooseImport("importFolderOfTextFilesWithFileNames:", m_dir.filePath("letters")));
    auto* sheet = VKSheetController::topmostController<ImportTextFilesController>();
    ASSERT_TRUE(sheet);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    QList<QStringList> records = recordsOf(made);
    for (QStringList& record : records)
        record.last() = record.last().trimmed();
    // Each record has the file name without its extension as its field and the file's text as its
    // text. The RTF control words do not appear, which shows the upper-case .RTF was read as rich
    // text.
    EXPECT_EQ(records, QList<QStringList>({{"LETTER", "Dear Sir"}, {"note", "a note"}}));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, ImportSheetBase::FilesLeftOutMessage);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              QStringLiteral("caf\ufffd.txt: Its name is not written in UTF-8, so it cannot be "
                             "opened by name. Rename it, then import it again."));
    // Screenshot of the resulting window, saved under shots().
    made->window()->grab().save(shots() + "/import-folder-odd-names.png");
}
