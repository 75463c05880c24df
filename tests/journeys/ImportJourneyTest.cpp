// File ▸ Import ▸ CSV…, Tab-Delimited Text…, Custom-Delimited Text…, Entourage Contacts…, both
// Folder of Text Files items, Bookmarks… and the mail items, through the program as main()
// assembles it: the panel and the sheet answered as a user would, the report seen as a user sees
// it.
#include "JourneyTestBase.h"

#include "DatafileChanges.h"
#include "EditorTableController.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "ImportBookmarksController.h"
#include "ImportCSVSheetController.h"
#include "ImportCharacterSetChooser.h"
#include "ImportCustomDelimitedController.h"
#include "ImportEmailSheetController.h"
#include "ImportEntourageContactsController.h"
#include "ImportFileWork.h"
#include "ImportSheetBase.h"
#include "ImportTabDelimitedSheetController.h"
#include "ImportTextFilesController.h"
#include "MemoryReserve.h"
#include "ProgressPanel.h"
#include "QtPresenter.h"
#include "RXTableView.h"
#include "RichText.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimeZone>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files the user may not read stay unreadable to a test run as root: every thread of the
// program, the import's long-lived worker too, acts as a user who is not root meanwhile.
class WithoutReadingPastPermissions {
public:
    WithoutReadingPastPermissions() : m_lowered(::geteuid() == 0 && ::seteuid(65534) == 0) {}
    ~WithoutReadingPastPermissions()
    {
        if (m_lowered)
            static_cast<void>(::seteuid(0));
    }

private:
    bool m_lowered;
};

// The address space a process may take, in bytes, from /proc.
qint64 addressSpaceInUse()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    return status.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Escape on the progress panel the moment one that offers to stop is shown, once, while it
// lives: the work is asked to stop before it has begun, however quick it would be.
class StopOnPanel : public QObject {
public:
    StopOnPanel() { QApplication::instance()->installEventFilter(this); }
    ~StopOnPanel() override { QApplication::instance()->removeEventFilter(this); }
    // The message of the panel stopped; empty before.
    const QString& stoppedPanel() const { return m_message; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* panel = qobject_cast<ProgressPanel*>(watched);
        if (m_message.isEmpty() && event->type() == QEvent::Show && panel &&
            !panel->cancelButton()->isHidden()) {
            m_message = panel->message();
            QTest::keyClick(panel, Qt::Key_Escape);
        }
        return false;
    }

private:
    QString m_message;
};

const QList<std::pair<QString, QString>> EmailFields = {
    {"S", "Subject"}, {"D", "Date"}, {"F", "From"},      {"R", "Reply to"},
    {"T", "To"},      {"C", "cc"},   {"N", "File Name"}, {"E", "References"}};

class ImportJourneyTest : public JourneyTestBase {
protected:
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }

    // File ▸ Import ▸ the item, in the window in front, with the file chosen in the panel
    // (none: the panel is cancelled).
    bool chooseImport(const char* selector, const QString& path = QString())
    {
        if (!path.isEmpty())
            m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        return chooseMenuItem(QApplication::activeWindow(), selector);
    }

    // File ▸ Import ▸ CSV… of the file, its first record taken as the fields' names, in a new
    // datafile: that datafile's window, or nullptr.
    EditorWindowController* importCSVWithNames(const QString& path)
    {
        if (!chooseImport("importCSV:", path))
            return nullptr;
        auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
        if (!sheet)
            return nullptr;
        sheet->namesInFirstRecord()->setChecked(true);
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        return newestEditor();
    }

    static EditorWindowController* newestEditor()
    {
        const std::vector<Document*>& documents = DocumentController::shared().documents();
        return documents.empty() ? nullptr
                                 : static_cast<EditorWindowController*>(
                                       documents.back()->windowControllers().front().get());
    }

    // The first field of every record shown.
    static QStringList subjectsOf(EditorWindowController* editor)
    {
        QStringList subjects;
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i)
            subjects.append(valuesOfRecord(editor, i).value(0));
        return subjects;
    }

    // The alert said nothing was imported, and why.
    void expectNothingImported(const QString& why)
    {
        ASSERT_FALSE(m_presenter.alerts().isEmpty());
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText, why);
    }

    static QStringList valuesOfRecord(EditorWindowController* editor, qint64 index)
    {
        QStringList values;
        const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(index);
        for (const PlistValue& field : editor->settings()->fields())
            values.append(
                record->fields().stringForKey(field.asDictionary()->stringForKey("Identifier")));
        return values;
    }
};

} // namespace

TEST_F(ImportJourneyTest, ImportCSV_AfterACancelledPanel_MakesANewEditedDatafile)
{
    const QString csv =
        writeFile("Contacts.csv", "Name,Phone\nAnn,\"555, ext 1\"\n\"Bo \"\"B\"\"\",556\n");
    // The first attempt is cancelled in the panel: nothing happens.
    ASSERT_TRUE(chooseImport("importCSV:"));
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_EQ(m_presenter.openPanels().size(), 1);

    ASSERT_TRUE(chooseImport("importCSV:", csv));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    sheet->namesInFirstRecord()->setChecked(true);
    EXPECT_EQ(sheet->currentDatafileName()->text(), "<No suitable datafile open>");
    sheet->window()->grab().save(shots() + "/import-csv-sheet.png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->engine().catalog()->count(), 2);
    EXPECT_EQ(valuesOfRecord(made, 0), QStringList({"Ann", "555, ext 1"}));
    EXPECT_EQ(valuesOfRecord(made, 1), QStringList({"Bo \"B\"", "556"}));
    EXPECT_EQ(EditorWindowController::mainEditor(), made);
    // Edited and unsaved, as its title shows.
    EXPECT_TRUE(made->window()->isWindowModified());
    EXPECT_TRUE(made->document()->fileURL().isEmpty());
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());

    // Closing it asks first.
    activate(made->window());
    m_presenter.answerAlertWithButton(QStringLiteral("Cancel"));
    QTest::keyClick(made->window(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_TRUE(m_presenter.lastAlert().request.messageText.startsWith(
        "Do you want to save the changes made to the document"));
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
}

// Files a Turkish, a Czech and a spreadsheet user has: a long file reads in its own set
// without a question; a row or a word shows its first lines in the set guessed, for the user
// to change; semicolons are read as such and the sheet says so.
TEST_F(ImportJourneyTest, ImportCSV_CodePagesAndSemicolons_TheSheetShowsHowTheFileReads)
{
    const QString fixtures = QStringLiteral(NORVA_FIXTURES_DIR "/code-pages/");
    struct Case {
        const char* file;
        bool asks;
        bool semicolons;
        QStringList firstRecord;
    };
    const Case cases[] = {
        {"turkish-40-rows.csv", false, false, {"Ad", "Soyad", "\u015eehir"}},
        {"turkish-istanbul.csv", true, false, {"Kad\u0131k\u00f6y", "\u0130stanbul"}},
        {"czech-word.csv", true, false, {"D\u011b\u010d\u00edn"}},
        {"czech-3-rows.csv", false, false, {"Jm\u00e9no", "P\u0159\u00edjmen\u00ed", "M\u011bsto"}},
        {"libreoffice-semicolon.csv", false, true, {"Name", "City", "Note"}},
        {"semicolon-cp1250.csv", true, true, {"Imi\u0119", "Cena"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(chooseImport("importCSV:", fixtures + c.file));
        auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->characterSet()->isVisible(), c.asks);
        EXPECT_EQ(sheet->delimiterNote()->isVisible(), c.semicolons);
        if (c.asks) {
            EXPECT_EQ(sheet->characterSet()->preview()->toPlainText().section(u'\n', 0, 0),
                      c.firstRecord.join(c.semicolons ? u';' : u','));
        }
        sheet->window()->grab().save(shots() + "/import-" + QString::fromUtf8(c.file) + ".png");
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        EXPECT_EQ(valuesOfRecord(made, 0), c.firstRecord);
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        // The next file starts from the start window again.
        made->document()->close();
        activate(&m_assembly->startWindow());
    }
}

// A bank's statement whose title lines hold two values and every line ends with a semicolon:
// the names line gives the fields, the closing semicolon none, and nothing is malformed.
TEST_F(ImportJourneyTest, ImportCSV_TitleLinesAndClosingSemicolons_FieldsOfTheNamesLine)
{
    ASSERT_TRUE(chooseImport("importCSV:", QStringLiteral(NORVA_FIXTURES_DIR
                                                          "/delimited/csv-titles-trailing-delimiter.csv")));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->delimiterNote()->isVisible());
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->settings()->fields().size(), 3);
    ASSERT_EQ(made->engine().catalog()->count(), 5);
    EXPECT_EQ(valuesOfRecord(made, 0), QStringList({"Konto", "DE12 3456", ""}));
    EXPECT_EQ(valuesOfRecord(made, 2), QStringList({"Buchungstag", "Text", "Betrag"}));
    EXPECT_EQ(valuesOfRecord(made, 4), QStringList({"05.03.", "Gehalt", "2.950,00"}));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(ImportJourneyTest, ImportCSV_IntoTheDatafileInFront_ReportsTheMalformedLines)
{
    EditorWindowController* editor = openWithCommand(
        writeDatafile("Phones.nv3", {{"N", "Name"}, {"P", "Phone"}}, {{"Cy", "557", ""}}));
    ASSERT_TRUE(editor);
    const QString csv = writeFile("more.csv", "Dee,558\nEd\nFi,559,extra\n");
    ASSERT_TRUE(chooseImport("importCSV:", csv));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->currentDatafileName()->text(), editor->featureContext().host().windowTitle());
    sheet->appendToCurrent()->setChecked(true);

    // The report as the user sees it, on the datafile's window.
    QtPresenter shown;
    Presenter::setShared(&shown);
    sheet->okay();
    Presenter::setShared(&m_presenter);
    QMessageBox* report = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            report = editor->window()->findChild<QMessageBox*>();
            return report && report->isVisible();
        },
        3000));
    EXPECT_EQ(report->text(), "The imported file contained some malformed data.");
    EXPECT_TRUE(report->informativeText().endsWith("\n\nLines: 2, 3"));
    report->grab().save(shots() + "/import-csv-report.png");
    editor->window()->grab().save(shots() + "/import-csv-appended.png");
    report->accept();

    EXPECT_EQ(editor->engine().catalog()->count(), 4);
    EXPECT_EQ(valuesOfRecord(editor, 3), QStringList({"Fi", "559 <EXTRA FIELD> extra"}));
    EXPECT_EQ(valuesOfRecord(editor, 2), QStringList({"Ed", "<MISSING FIELD>"}));
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
}

TEST_F(ImportJourneyTest, ImportCSV_FilesOtherProgramsWrote_ImportTheirValues)
{
    // A DOS end-of-file mark once refused the whole file; a short Windows-1252 one read
    // in another code page.
    const struct {
        const char* file;
        QList<QStringList> records;
    } cases[] = {
        {"dos-eof.csv", {{"Ann", "Leeds"}, {"Bo", "York"}}},
        {"cp1252-spanish.csv", {{"ni\u00f1o", "Pe\u00f1a"}, {"Jos\u00e9", "Mu\u00f1oz"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EditorWindowController* made = importCSVWithNames(
            QStringLiteral(NORVA_FIXTURES_DIR "/written-by-python/") + QString::fromUtf8(c.file));
        ASSERT_TRUE(made);
        QList<QStringList> records;
        for (qint64 i = 0; i < made->engine().catalog()->count(); ++i)
            records.append(valuesOfRecord(made, i));
        EXPECT_EQ(records, c.records);
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        made->window()->grab().save(shots() + "/import-" + QString::fromUtf8(c.file) + ".png");
        // The next file starts from the start window again.
        made->document()->close();
        activate(&m_assembly->startWindow());
    }
}

// A program that does not quote wrote a word in marks at a value's start: every line after it
// is still a record. A mark that never closes refuses the file, naming its line.
TEST_F(ImportJourneyTest, ImportCSV_QuotedWordInAnUnquotedValue_EveryLineStaysARecord)
{
    const QString folder = QStringLiteral(NORVA_FIXTURES_DIR "/written-by-python/");
    EditorWindowController* made = importCSVWithNames(folder + "unquoted-1000.csv");
    ASSERT_TRUE(made);
    QStringList names;
    for (const PlistValue& field : made->settings()->fields())
        names.append(field.asDictionary()->stringForKey("Name"));
    EXPECT_EQ(names, QStringList({"Name", "Text", "Number"}));
    ASSERT_EQ(made->engine().catalog()->count(), 999);
    EXPECT_EQ(valuesOfRecord(made, 499), QStringList({"P500", "Hello she said", "500"}));
    EXPECT_EQ(valuesOfRecord(made, 500), QStringList({"P501", "plain", "501"}));
    EXPECT_EQ(valuesOfRecord(made, 699), QStringList({"P700", "say \"hi\"", "700"}));
    EXPECT_EQ(valuesOfRecord(made, 998), QStringList({"P999", "plain", "999"}));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    made->window()->grab().save(shots() + "/import-unquoted-1000.png");
    made->document()->close();
    activate(&m_assembly->startWindow());

    ASSERT_TRUE(chooseImport("importCSV:", folder + "unclosed-mark.csv"));
    EXPECT_FALSE(VKSheetController::topmostController<ImportCSVSheetController>());
    expectNothingImported("unclosed-mark.csv does not have the correct CSV format.\n\nThe "
                          "quotation mark opened on line 3 is never closed.");
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

// What spreadsheets write: a "sep=" line naming the delimiter, and semicolons beside amounts
// whose decimal mark is the comma, a comma in the names line too.
TEST_F(ImportJourneyTest, ImportCSV_SpreadsheetConventions_ReadWithTheirDelimiter)
{
    const QString folder = QStringLiteral(NORVA_FIXTURES_DIR "/written-by-python/");
    const struct {
        const char* file;
        bool semicolons;
        QStringList names;
        QStringList firstRecord;
    } cases[] = {
        {"sep-semicolon.csv", true, {"Name", "Betrag, EUR", "Ort"}, {"Ann", "1,5", "K\u00f6ln"}},
        {"sep-comma-bom.csv", false, {"Name", "City"}, {"Ann", "Leeds"}},
        {"libreoffice-amounts.csv", true, {"Name", "Betrag, EUR", "Ort"},
         {"Ann", "1,5", "K\u00f6ln"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(chooseImport("importCSV:", folder + QString::fromUtf8(c.file)));
        auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->delimiterNote()->isVisible(), c.semicolons);
        sheet->namesInFirstRecord()->setChecked(true);
        sheet->window()->grab().save(shots() + "/import-" + QString::fromUtf8(c.file) + ".png");
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        QStringList names;
        for (const PlistValue& field : made->settings()->fields())
            names.append(field.asDictionary()->stringForKey("Name"));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(valuesOfRecord(made, 0), c.firstRecord);
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        made->document()->close();
        activate(&m_assembly->startWindow());
    }
}

TEST_F(ImportJourneyTest, ImportCSV_MoreRecordsThanGoInAtOnce_KeepTheirOrder)
{
    // Values over two lines everywhere, so that the text is cut into pieces inside records
    // too; more records than go in at once, so that they go in slices after the names row.
    const qsizetype count = ImportRecordSink::AtOnce + 1;
    QByteArray text = "Number,Note\n";
    for (qsizetype row = 0; row < count; ++row)
        text += QByteArray::number(row) + ",\"a\nb" + QByteArray::number(row % 7) + "\"\n";
    EditorWindowController* made = importCSVWithNames(writeFile("many.csv", text));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->engine().catalog()->count(), count);
    for (const qsizetype row :
         {qsizetype(0), ImportRecordSink::SliceSize - 1, ImportRecordSink::SliceSize, count - 1})
        EXPECT_EQ(valuesOfRecord(made, row),
                  QStringList({QString::number(row), "a b" + QString::number(row % 7)}));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

// Records whose values repeat each other share their text once read: one changed in its cell
// changes alone, and the file saved and opened again holds every record's own value.
TEST_F(ImportJourneyTest, ImportCSV_RepeatedValues_OneEditedInItsCell_TheOthersKeepTheirs)
{
    EditorWindowController* made =
        importCSVWithNames(writeFile("states.csv", "Name,State\nAnn,Ohio\nBob,Ohio\nCy,Ohio\n"));
    ASSERT_TRUE(made);
    ASSERT_EQ(made->engine().catalog()->count(), 3);

    // Bob's state, clicked and typed into as the user does.
    RXTableView* table = made->tableController()->currentTableView();
    int stateColumn = -1;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        if (table->model()->headerData(column, Qt::Horizontal).toString() == "State")
            stateColumn = column;
    }
    ASSERT_GE(stateColumn, 0);
    const QRect cell = table->visualRect(table->model()->index(1, stateColumn));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    FieldCellEditor* editor = table->cellEditor();
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, " River");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(subjectsOf(made), QStringList({"Ann", "Bob", "Cy"}));
    for (const auto& [record, state] :
         {std::pair{0, "Ohio"}, std::pair{1, "Ohio River"}, std::pair{2, "Ohio"}})
        EXPECT_EQ(valuesOfRecord(made, record).value(1), state) << record;

    const QString path = m_dir.filePath("states.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(path));
    activate(made->window());
    QTest::keyClick(made->window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(path); }, 5000));
    QTest::keyClick(made->window(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(DocumentController::shared().documents().empty());
    activate(&m_assembly->startWindow());
    EditorWindowController* reopened = openWithCommand(path);
    ASSERT_TRUE(reopened);
    for (const auto& [record, values] :
         {std::pair{0, QStringList{"Ann", "Ohio"}}, std::pair{1, QStringList{"Bob", "Ohio River"}},
          std::pair{2, QStringList{"Cy", "Ohio"}}})
        EXPECT_EQ(valuesOfRecord(reopened, record), values) << record;
}

TEST_F(ImportJourneyTest, MozillaMail_WrittenWithCrLf_KeepsEveryBody)
{
    ASSERT_TRUE(
        chooseImport("importMozillaMail:", NORVA_FIXTURES_DIR "/written-by-python/crlf.mbox"));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Windows Email.nv3")));
    QTest::keyClick(sheet->window(), Qt::Key_Return);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    QStringList texts;
    for (qint64 i = 0; i < made->engine().catalog()->count(); ++i)
        texts.append(made->engine().recordAtCatalogIndex(i)->textString().trimmed());
    texts.sort();
    EXPECT_EQ(texts, QStringList({"first body\nwith two lines", "second body"}));
    EXPECT_EQ(subjectsOf(made).size(), 2);
    EXPECT_FALSE(subjectsOf(made).join(u' ').contains(u'\r'));
    made->window()->grab().save(shots() + "/import-crlf-mailbox.png");
}

TEST_F(ImportJourneyTest, ImportTabDelimited_NewDatafile_AsksWhereToSaveIt)
{
    m_presenter.answerSavePanel(std::nullopt);
    ASSERT_TRUE(
        chooseImport("importTabDelimited:", writeFile("list.tab", "Name\tPhone\nAnn\t1\n")));
    auto* sheet = VKSheetController::topmostController<ImportTabDelimitedSheetController>();
    ASSERT_TRUE(sheet);
    sheet->namesInFirstRecord()->setChecked(true);
    sheet->okay();
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(valuesOfRecord(made, 0), QStringList({"Ann", "1"}));
    EXPECT_EQ(m_presenter.savePanels().size(), 1);
}

TEST_F(ImportJourneyTest, ImportCustomDelimited_TypedDelimiter_AppendsTextsAfterACancelledSheet)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("Notes.nv3", {{"T", "Topic"}}, {{"old", "kept"}}));
    ASSERT_TRUE(editor);
    const QString file = writeFile("notes.txt", "first\n--second\n--");
    ASSERT_TRUE(chooseImport("importCustomDelimited:", file));
    auto* sheet = VKSheetController::topmostController<ImportCustomDelimitedController>();
    ASSERT_TRUE(sheet);
    sheet->cancel();
    EXPECT_EQ(editor->engine().catalog()->count(), 1);

    ASSERT_TRUE(chooseImport("importCustomDelimited:", file));
    sheet = VKSheetController::topmostController<ImportCustomDelimitedController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);
    QTest::keyClicks(sheet->delimiterTextView(), "--");
    sheet->window()->grab().save(shots() + "/import-custom-sheet.png");
    sheet->okay();
    ASSERT_EQ(editor->engine().catalog()->count(), 3);
    EXPECT_EQ(editor->engine().recordAtCatalogIndex(1)->textString(), "first\n");
    EXPECT_EQ(editor->engine().recordAtCatalogIndex(2)->textString(), "second\n");
    EXPECT_EQ(valuesOfRecord(editor, 2), QStringList({""}));
    EXPECT_TRUE(editor->window()->isWindowModified());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(ImportJourneyTest, ImportEntourageContacts_NewDatafile_SavedWhereTheUserSays)
{
    const QString saved = m_dir.filePath("Contacts.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    ASSERT_TRUE(
        chooseImport("importEntourageContacts:",
                     writeFile("contacts.txt", "First\tLast\tNotes\nAnn\tLee\tvip\ttea\n")));
    auto* sheet = VKSheetController::topmostController<ImportEntourageContactsController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->namesInFirstRecord()->isHidden());
    sheet->window()->grab().save(shots() + "/import-contacts-sheet.png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(valuesOfRecord(made, 0), QStringList({"Ann", "Lee", ""}));
    EXPECT_EQ(made->engine().recordAtCatalogIndex(0)->textString(), "vip\ttea");
    EXPECT_EQ(EditorWindowController::mainEditor(), made);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(made->window()->isWindowModified());
}

TEST_F(ImportJourneyTest, ImportFolderOfTextFiles_BothItems_AppendAfterACancelledPanel)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("Firms.nv3", {{"C", "Company"}}, {{"Old", ""}}));
    ASSERT_TRUE(editor);
    QDir(m_dir.path()).mkpath("letters");
    writeFile("letters/Acme.txt", "dear Acme");
    ASSERT_TRUE(chooseImport("importFolderOfTextFiles:"));
    EXPECT_EQ(editor->engine().catalog()->count(), 1);

    for (const char* selector :
         {"importFolderOfTextFiles:", "importFolderOfTextFilesWithFileNames:"}) {
        ASSERT_TRUE(chooseImport(selector, m_dir.filePath("letters"))) << selector;
        auto* sheet = VKSheetController::topmostController<ImportTextFilesController>();
        ASSERT_TRUE(sheet) << selector;
        sheet->appendToCurrent()->setChecked(true);
        sheet->window()->grab().save(shots() + "/import-folder-sheet.png");
        sheet->okay();
    }
    ASSERT_EQ(editor->engine().catalog()->count(), 3);
    EXPECT_EQ(valuesOfRecord(editor, 1), QStringList({""}));
    EXPECT_EQ(valuesOfRecord(editor, 2), QStringList({"Acme"}));
    EXPECT_EQ(editor->engine().recordAtCatalogIndex(2)->textString(), "dear Acme");
    EXPECT_TRUE(editor->window()->isWindowModified());
}

// A rich-text file whose list paragraph ends again in a table cell is imported as any other.
TEST_F(ImportJourneyTest, ImportFolderOfTextFiles_ListParagraphInACell_IsImported)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("Notes.nv3", {{"C", "Company"}}, {{"Old", ""}}));
    ASSERT_TRUE(editor);
    QDir(m_dir.path()).mkpath("cells");
    writeFile("cells/Cell.rtf", "{\\rtf1\\ls1 a\\cell}");
    ASSERT_TRUE(chooseImport("importFolderOfTextFiles:", m_dir.filePath("cells")));
    auto* sheet = VKSheetController::topmostController<ImportTextFilesController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    ASSERT_EQ(editor->engine().catalog()->count(), 2);
    const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(1);
    EXPECT_EQ(record->textString().trimmed(), "a");
    const RichTextResult rich = RichText::fromRtfd(record->textRTFD());
    ASSERT_TRUE(rich.ok());
    EXPECT_EQ(RichText::plainText(*rich.document).trimmed(), "a");
}

TEST_F(ImportJourneyTest, ImportBookmarks_HtmlFile_NewDatafileSavedAfterACancelledSheet)
{
    const QString html = writeFile(
        "bookmarks.html",
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks</H1>\n<DL><p>\n"
        "<DT><H3>Work</H3>\n<DL><p>\n<DT><A HREF=\"https://w.example/?a=1&amp;b=2\">Wiki</A>\n"
        "</DL><p>\n<DT><A HREF=\"https://n.example/\">News</A>\n</DL><p>\n");
    ASSERT_TRUE(chooseImport("importBookmarks:", html));
    auto* sheet = VKSheetController::topmostController<ImportBookmarksController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(m_presenter.openPanels().last().request.message, "Select a Bookmarks File to Import");
    sheet->cancel();
    EXPECT_TRUE(DocumentController::shared().documents().empty());

    const QString saved = m_dir.filePath("Bookmarks.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    ASSERT_TRUE(chooseImport("importBookmarks:", html));
    sheet = VKSheetController::topmostController<ImportBookmarksController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->createNew()->isChecked());
    EXPECT_FALSE(sheet->appendToCurrent()->isEnabled());
    sheet->window()->grab().save(shots() + "/import-bookmarks-sheet.png");
    QTest::keyClick(sheet->window(), Qt::Key_Return);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    ASSERT_EQ(made->engine().catalog()->count(), 2);
    EXPECT_EQ(valuesOfRecord(made, 0),
              QStringList({"Work ", "Wiki", "https://w.example/?a=1&b=2"}));
    EXPECT_EQ(valuesOfRecord(made, 1), QStringList({"", "News", "https://n.example/"}));
    EXPECT_EQ(EditorWindowController::mainEditor(), made);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(m_presenter.savePanels().last().request.nameFieldValue.left(9), "Bookmarks");
    made->window()->grab().save(shots() + "/import-bookmarks-datafile.png");
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(ImportJourneyTest, MozillaMail_AfterACancelledPanel_MakesANewSavedDatafile)
{
    ASSERT_TRUE(chooseImport("importMozillaMail:"));
    EXPECT_TRUE(DocumentController::shared().documents().empty());

    ASSERT_TRUE(chooseImport("importMozillaMail:", NORVA_FIXTURES_DIR "/email/mozilla.mbox"));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->emailClient(), 6);
    EXPECT_TRUE(sheet->createNew()->isChecked());
    EXPECT_TRUE(sheet->importHTML()->isChecked());
    sheet->window()->grab().save(shots() + "/import-email-sheet.png");
    const QString saved = m_dir.filePath("Mozilla Email.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    QTest::keyClick(sheet->window(), Qt::Key_Return);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(subjectsOf(made), QStringList({"Newest", "Middle", "Oldest"}));
    EXPECT_EQ(made->settings()->fields().size(), 8);
    EXPECT_EQ(EditorWindowController::mainEditor(), made);
    EXPECT_TRUE(QFileInfo::exists(saved));
    made->window()->grab().save(shots() + "/import-email-records.png");
}

TEST_F(ImportJourneyTest, MozillaMail_EscapeWhileTheCountMoves_KeepsTheMessagesBeforeAndSaves)
{
    // Many blocks of messages, made ahead of the one being added.
    QByteArray mailbox;
    constexpr int MessageCount = 3000;
    for (int index = 0; index < MessageCount; ++index)
        mailbox += "From - Tue Mar  3 10:00:00 2026\nSubject: M" + QByteArray::number(index) +
                   "\nDate: " +
                   QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc())
                       .addSecs(index * 60)
                       .toString(Qt::RFC2822Date)
                       .toLatin1() +
                   "\nContent-Type: text/html\n\n<html><body><b>" + QByteArray::number(index) +
                   "</b></body></html>\n\n";
    ASSERT_TRUE(chooseImport("importMozillaMail:", writeFile("large.mbox", mailbox)));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    const QString saved = m_dir.filePath("Stopped.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));

    // Escape once the panel shows the count, which it does between messages.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        EditorWindowController* editor = newestEditor();
        QDialog* panel = editor ? editor->progressPanel() : nullptr;
        const auto* label = panel && panel->isVisible() ? panel->findChild<QLabel*>() : nullptr;
        if (!label || !label->text().startsWith("Importing...  "))
            return;
        shown.append(label->text());
        watch.stop();
        panel->grab().save(shots() + "/import-email-progress.png");
        QTest::keyClick(panel, Qt::Key_Escape);
    });
    watch.start(0);
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    watch.stop();

    ASSERT_EQ(shown.size(), 1);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    const QStringList subjects = subjectsOf(made);
    ASSERT_GE(subjects.size(), 1);
    EXPECT_LT(subjects.size(), MessageCount);
    // The messages up to the one after the count shown, newest first.
    const qint64 countShown =
        shown.front().mid(QStringLiteral("Importing...  ").size()).toLongLong();
    EXPECT_EQ(subjects.size(), countShown);
    QStringList expected;
    for (qsizetype index = subjects.size() - 1; index >= 0; --index)
        expected.append("M" + QString::number(index));
    EXPECT_EQ(subjects, expected);
    EXPECT_EQ(made->engine().catalog()->countSelected(), subjects.size());
    EXPECT_EQ(made->engine().indexOfCurrentRecord(), 0);
    EXPECT_FALSE(made->progressPanel() && made->progressPanel()->isVisible());
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    made->window()->grab().save(shots() + "/import-email-stopped.png");
}

// A mailbox of one message whose body is one line longer than a text shown at once: the
// message is kept whole, in the record and in the datafile written, and the record shown as
// the import ends goes on going in.
TEST_F(ImportJourneyTest, MozillaMail_OneMessageOfOneLongLine_IsKeptWhole)
{
    const QByteArray body = QByteArray("word ").repeated(200'000);
    ASSERT_TRUE(chooseImport("importMozillaMail:",
                             writeFile("line.mbox", "From ann@example.org Mon Jan  5 10:00:00 "
                                                    "2015\nFrom: ann@example.org\nSubject: One "
                                                    "line\n\n" +
                                                        body)));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    const QString saved = m_dir.filePath("Line.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    QTest::keyClick(sheet->window(), Qt::Key_Return);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(subjectsOf(made), QStringList({"One line"}));
    EXPECT_EQ(made->engine().recordAtCatalogIndex(0)->textString(), QString::fromLatin1(body));
    EXPECT_TRUE(contentsOf(saved).contains(body));
    // Its paragraph is too long to lay out: the start alone is shown, read-only, with a
    // sentence saying so; the window never lays out more.
    FreeformTextView* text = made->freeformTextView();
    EXPECT_TRUE(QTest::qWaitFor([text] { return !text->isLoading(); }, 10000));
    EXPECT_TRUE(text->isShownInPart());
    EXPECT_FALSE(text->partShownNote().isEmpty());
    EXPECT_EQ(text->paragraphTooLong(), body.size());
    EXPECT_TRUE(text->isReadOnly());
    const QString shown = RichText::plainText(*text->loadedDocument());
    EXPECT_TRUE(QString::fromLatin1(body).startsWith(shown));
    EXPECT_LE(shown.size(), 2 * FreeformTextView::StartShown);
    EXPECT_EQ(text->plainText(), QString::fromLatin1(body));
    // Left and shown again, then saved, the text is kept whole.
    made->engine().loadRecordAtIndex(0);
    QTest::keyClick(made->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(made->engine().recordAtCatalogIndex(0)->textString(), QString::fromLatin1(body));
    EXPECT_TRUE(contentsOf(saved).contains(body));
    EXPECT_FALSE(made->datafileDocument()->isDocumentEdited());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

// Mailboxes as mail programs store them, written by Python's email and mailbox modules: a
// Content-Length body with a paragraph "From ...", base64 lines ending or starting with a
// blank, messages without a blank line between them. Each message comes in whole, as
// Python reads it.
TEST_F(ImportJourneyTest, MozillaMail_LayoutsMailProgramsStore_EveryMessageAsPythonReadsIt)
{
    const QString folder = QStringLiteral(NORVA_FIXTURES_DIR "/mailbox-layouts/");
    QHash<QString, QJsonArray> expected;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(contentsOf(folder + "expected.json")).array())
        expected.insert(entry["file"].toString(), entry["records"].toArray());
    for (const char* file :
         {"content-length.mbox", "base64-blanks.mbox", "no-blank-lines-small.mbox"}) {
        SCOPED_TRACE(file);
        m_presenter.clear();
        ASSERT_TRUE(chooseImport("importMozillaMail:", folder + file));
        auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
        ASSERT_TRUE(sheet);
        m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath(file) + ".nv3"));
        QTest::keyClick(sheet->window(), Qt::Key_Return);

        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        QStringList records;
        for (qint64 i = 0; i < made->engine().catalog()->count(); ++i) {
            QString text = made->engine().recordAtCatalogIndex(i)->textString();
            while (text.endsWith(u'\n'))
                text.chop(1);
            records.append(valuesOfRecord(made, i).value(0) + " | " + text);
        }
        QStringList want;
        for (const QJsonValue& record : expected.value(file))
            want.append(record[0].toString() + " | " + record[1].toString());
        ASSERT_FALSE(want.isEmpty());
        records.sort();
        want.sort();
        EXPECT_EQ(records, want);
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        made->window()->grab().save(shots() + "/import-" + file + ".png");
    }
}

TEST_F(ImportJourneyTest, EveryMailboxItem_AppendsItsProgramsMessages)
{
    EditorWindowController* editor = openWithCommand(writeDatafile("Mail.nv3", EmailFields, {}));
    ASSERT_TRUE(editor);
    const struct {
        const char* selector;
        QByteArray mailbox;
        QStringList subjects;
    } items[] = {
        {"importEntourageMail:",
         "From ???@??? a\rSubject: Entourage\r\rbody\r\rFrom ???@??? b\rSubject: Two\r\rbody\r",
         {"Entourage", "Two"}},
        {"importEudoraMail:",
         "From ???@??? a\rSubject: Eudora\r\r<x-html>body</x-html>\r",
         {"Eudora"}},
        {"importMailsmithMail:", "From ???@??? a\nSubject: Mailsmith\n\nbody\n", {"Mailsmith"}},
        {"importNetscapeMail:",
         "From - a\rSubject: Netscape\r\rbody\rFrom - b\rSubject: N2\r\rx\r",
         {"Netscape", "N2"}},
        {"importPowerMail:", "From ???@??? a\rSubject: PowerMail\r\rbody\r", {"PowerMail"}},
    };
    QStringList expected = subjectsOf(editor);
    for (const auto& item : items) {
        // The window manager's part: the window is active again once the progress is gone.
        activate(editor->window());
        ASSERT_TRUE(chooseImport(item.selector, writeFile("box", item.mailbox))) << item.selector;
        auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
        ASSERT_TRUE(sheet) << item.selector;
        EXPECT_TRUE(sheet->appendToCurrent()->isEnabled()) << item.selector;
        sheet->appendToCurrent()->setChecked(true);
        sheet->okay();
        expected += item.subjects;
        EXPECT_EQ(subjectsOf(editor), expected) << item.selector;
    }
    EXPECT_TRUE(editor->window()->isWindowModified());
}

TEST_F(ImportJourneyTest, MailFolders_ImportsOnAWorker_NewestFirst)
{
    for (const auto& [path, date] :
         {std::pair{"Mail/A.mbox/Messages/1.emlx", "Mon, 2 Mar 2026 09:00:00 +0000"},
          std::pair{"Mail/B.mbox/Messages/2.emlx", "Wed, 4 Mar 2026 09:00:00 +0000"}}) {
        const QByteArray message = QByteArray("Subject: ") + path + "\nDate: " + date + "\n\nhi\n";
        QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(path)).path());
        writeFile(path, QByteArray::number(message.size()) + "\n" + message + "<plist/>\n");
    }
    ASSERT_TRUE(chooseImport("importNewAppleMail:", m_dir.filePath("Mail")));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    sheet->importText()->setChecked(true);
    sheet->okay();
    ASSERT_TRUE(sheet->importEmailThread());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->importEmailThread()->isFinished(); }, 10000));
    QCoreApplication::processEvents();
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(subjectsOf(made),
              QStringList({"Mail/B.mbox/Messages/2.emlx", "Mail/A.mbox/Messages/1.emlx"}));
    EXPECT_EQ(made->engine().recordAtCatalogIndex(0)->textString(), "hi\n");
    EXPECT_EQ(made->datafileDocument()->defaultDraftName(), "Mail Email");
}

// Files a user may take for a mailbox: a letter, an image, a download cut short. Each says
// why nothing came in, and no datafile is made or saved.
TEST_F(ImportJourneyTest, MozillaMail_OfFilesWithoutMessages_SaysWhyAndMakesNothing)
{
    const QString fixtures = QStringLiteral(NORVA_FIXTURES_DIR "/scripts-and-mail/");
    const QString wrongFormat = "Either the file was empty, or it had the wrong format.";
    const struct {
        QString path;
        QString why;
    } cases[] = {
        {writeFile("letter.txt", "Dear Ann,\n\nthank you for the flowers.\n\nBo\n"),
         "letter.txt holds no message: in a mailbox file each one begins with a line "
         "\u201CFrom \u2026\u201D."},
        {writeFile("picture.mbox", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10", 20)),
         wrongFormat},
        {fixtures + "truncated.mbox.gz", wrongFormat},
        // A saved message: "From " in the middle of a line opens no message.
        {NORVA_FIXTURES_DIR "/mailbox-layouts/from-mid-line.eml",
         "from-mid-line.eml holds no message: in a mailbox file each one begins with a line "
         "\u201CFrom \u2026\u201D."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        m_presenter.clear();
        ASSERT_TRUE(chooseImport("importMozillaMail:", c.path));
        auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
        ASSERT_TRUE(sheet);
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        expectNothingImported(c.why);
        EXPECT_TRUE(DocumentController::shared().documents().empty());
        EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    }

    // A message that is one HTML part, in each transfer encoding, comes in converted.
    ASSERT_TRUE(chooseImport("importMozillaMail:", fixtures + "html-parts.mbox"));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Html.nv3")));
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    ASSERT_EQ(made->engine().catalog()->count(), 4);
    for (qint64 index = 0; index < 4; ++index)
        EXPECT_EQ(made->engine().recordAtCatalogIndex(index)->textString().trimmed(),
                  QStringLiteral("Caf\u00e9 & cr\u00e8me"))
            << valuesOfRecord(made, index).value(0).toStdString();
    made->window()->grab().save(shots() + "/import-email-html-parts.png");
}

// A folder of no message files of the kind read here, empty or kept by another program, or
// one gone before the sheet's OK: told why, nothing made.
TEST_F(ImportJourneyTest, MailFolders_EmptyMaildirOrVanished_SayWhyAndMakeNothing)
{
    const QString noMessageFiles = QStringLiteral(
        " holds no message files that Norva reads: files whose names end in \u201C.emlx\u201D.");
    QDir(m_dir.path()).mkpath("Empty");
    // The Maildir Python's mailbox module made: its message in new/, cur/ and tmp/ empty.
    const QString maildir = m_dir.filePath("Maildir");
    for (const char* sub : {"cur", "new", "tmp"})
        ASSERT_TRUE(QDir(maildir).mkpath(sub));
    const QDir written(QStringLiteral(NORVA_FIXTURES_DIR "/scripts-and-mail/maildir/new"));
    for (const QString& name : written.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(written.filePath(name), maildir + "/new/" + name));
    for (const QString& folder : {m_dir.filePath("Empty"), maildir}) {
        SCOPED_TRACE(folder.toStdString());
        m_presenter.clear();
        ASSERT_TRUE(chooseImport("importNewAppleMail:", folder));
        auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
        ASSERT_TRUE(sheet);
        QTest::keyClick(sheet->window(), Qt::Key_Return);
        expectNothingImported(folder + noMessageFiles);
        EXPECT_TRUE(DocumentController::shared().documents().empty());
    }

    const QString gone = m_dir.filePath("Gone");
    QDir(m_dir.path()).mkpath("Gone/Inbox.mbox");
    writeFile("Gone/Inbox.mbox/1.emlx", "20\nSubject: Hi\n\nbody\n");
    m_presenter.clear();
    ASSERT_TRUE(chooseImport("importNewAppleMail:", gone));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    expectNothingImported("Cannot read " + gone + ": No such file or directory");
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

// The folder removed while its messages come in: those read stay, and the user is told how
// many were not read and which.
TEST_F(ImportJourneyTest, MailFolders_RemovedMidImport_SaysHowManyWereNotRead)
{
    constexpr int FileCount = 30;
    constexpr int ReadBefore = 5;
    QDir(m_dir.path()).mkpath("Mail/Inbox.mbox");
    for (int index = 1; index <= FileCount; ++index) {
        const QByteArray message = "Subject: M" + QByteArray::number(index) +
                                   "\nDate: Mon, 2 Mar 2026 09:" + QByteArray::number(10 + index) +
                                   ":00 +0000\n\nhi\n";
        writeFile(QStringLiteral("Mail/Inbox.mbox/%1.emlx").arg(index, 2, 10, QChar(u'0')),
                  QByteArray::number(message.size()) + "\n" + message);
    }
    ASSERT_TRUE(chooseImport("importNewAppleMail:", m_dir.filePath("Mail")));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    // The worker waits while the window takes each message in: the folder goes then.
    const QMetaObject::Connection removing = QObject::connect(
        sheet, &ImportEmailSheetController::messageImported, sheet, [this](qint64 count) {
            if (count == ReadBefore)
                QDir(m_dir.filePath("Mail")).removeRecursively();
        });
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    ASSERT_TRUE(sheet->importEmailThread());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->importEmailThread()->isFinished(); }, 10000));
    QCoreApplication::processEvents();
    QObject::disconnect(removing);

    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(subjectsOf(made), QStringList({"M5", "M4", "M3", "M2", "M1"}));
    EXPECT_FALSE(made->progressPanel() && made->progressPanel()->isVisible());
    EXPECT_TRUE(made->document()->fileURL().isEmpty());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Some files in the folder were not imported.");
    QStringList lines = {"25 of the 30 message files could not be read:"};
    for (int index = ReadBefore + 1; index <= ReadBefore + 10; ++index)
        lines.append(
            QStringLiteral("%1.emlx: No such file or directory").arg(index, 2, 10, QChar(u'0')));
    lines.append("and 15 more");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, lines.join(u'\n'));
    made->window()->grab().save(shots() + "/import-mail-folder-removed.png");
}

// A bookmark file that names its character set is read in it.
TEST_F(ImportJourneyTest, Bookmarks_DeclaringTheirSet_ReadInIt)
{
    ASSERT_TRUE(chooseImport("importBookmarks:",
                             NORVA_FIXTURES_DIR "/scripts-and-mail/bookmarks-windows-1255.html"));
    auto* sheet = VKSheetController::topmostController<ImportBookmarksController>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->characterSet()->isVisible());
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Hebrew.nv3")));
    QTest::keyClick(sheet->window(), Qt::Key_Return);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    ASSERT_EQ(made->engine().catalog()->count(), 2);
    EXPECT_EQ(valuesOfRecord(made, 0),
              QStringList({QStringLiteral("\u05d7\u05d3\u05e9\u05d5\u05ea "),
                           QStringLiteral("\u05e9\u05dc\u05d5\u05dd"), "https://example.org/0"}));
    made->window()->grab().save(shots() + "/import-bookmarks-hebrew.png");
}

TEST_F(ImportJourneyTest, UnreadableFiles_SayTheSystemsReason_AndMakeNoDatafile)
{
    // A CSV the user may not read.
    const QString locked = writeFile("locked.csv", "Name\nAnn\n");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    {
        const WithoutReadingPastPermissions asAUser;
        ASSERT_TRUE(chooseImport("importCSV:", locked));
    }
    expectNothingImported("Cannot read " + locked + ": Permission denied");
    EXPECT_FALSE(VKSheetController::topmostController<ImportCSVSheetController>());
    EXPECT_TRUE(DocumentController::shared().documents().empty());

    // A named pipe answers only when something writes to it: refused at once.
    const QString pipe = m_dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(chooseImport("importCSV:", pipe));
    expectNothingImported(pipe + " is not a file.");
    EXPECT_TRUE(DocumentController::shared().documents().empty());

    // A mailbox gone between the panel and the sheet: the sheet's OK makes no datafile.
    const QString box = writeFile("gone.mbox", "From - a\nSubject: Hi\n\nbody\n");
    ASSERT_TRUE(chooseImport("importMozillaMail:", box));
    auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QFile::remove(box));
    sheet->okay();
    expectNothingImported("Cannot read " + box + ": No such file or directory");
    EXPECT_TRUE(DocumentController::shared().documents().empty());

    // A folder of text files gone between the panel and the sheet: the same.
    QDir(m_dir.path()).mkpath("letters");
    writeFile("letters/a.txt", "dear Ann");
    ASSERT_TRUE(chooseImport("importFolderOfTextFiles:", m_dir.filePath("letters")));
    auto* folderSheet = VKSheetController::topmostController<ImportTextFilesController>();
    ASSERT_TRUE(folderSheet);
    ASSERT_TRUE(QDir(m_dir.filePath("letters")).removeRecursively());
    folderSheet->okay();
    expectNothingImported("Cannot read " + m_dir.filePath("letters") +
                          ": No such file or directory");
    EXPECT_TRUE(DocumentController::shared().documents().empty());

    // A folder with a file the user may not read: the others imported, that one named.
    QDir(m_dir.path()).mkpath("notes");
    writeFile("notes/a.txt", "first");
    const QString secret = writeFile("notes/b.txt", "secret");
    writeFile("notes/c.txt", "third");
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0), 0);
    // The folders on the way open to every user, as a home's are.
    for (const QString& folder : {m_dir.path(), m_dir.filePath("notes")})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_TRUE(chooseImport("importFolderOfTextFiles:", m_dir.filePath("notes")));
    folderSheet = VKSheetController::topmostController<ImportTextFilesController>();
    ASSERT_TRUE(folderSheet);
    {
        const WithoutReadingPastPermissions asAUser;
        folderSheet->okay();
    }
    ASSERT_TRUE(newestEditor());
    QStringList texts;
    for (qint64 i = 0; i < newestEditor()->engine().catalog()->count(); ++i)
        texts.append(newestEditor()->engine().recordAtCatalogIndex(i)->textString());
    EXPECT_EQ(texts, QStringList({"first", "third"}));
    ASSERT_FALSE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Some files in the folder were not imported.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, "b.txt: Permission denied");
    newestEditor()->document()->close();
    ASSERT_TRUE(DocumentController::shared().documents().empty());
    QCoreApplication::processEvents();
    activate(&m_assembly->startWindow());

    // The program goes on: a readable file imports.
    ASSERT_TRUE(chooseImport("importCSV:", writeFile("fine.csv", "Name\nAnn\n")));
    auto* csv = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(csv);
    csv->okay();
    ASSERT_TRUE(newestEditor());
    EXPECT_EQ(subjectsOf(newestEditor()), QStringList({"Name", "Ann"}));
}

// The import sheet shown, of whichever importer.
static ImportSheetBase* shownImportSheet()
{
    const std::initializer_list<ImportSheetBase*> sheets{
        VKSheetController::topmostController<ImportCSVSheetController>(),
        VKSheetController::topmostController<ImportTabDelimitedSheetController>(),
        VKSheetController::topmostController<ImportCustomDelimitedController>(),
        VKSheetController::topmostController<ImportEntourageContactsController>(),
        VKSheetController::topmostController<ImportTextFilesController>(),
        VKSheetController::topmostController<ImportBookmarksController>()};
    for (ImportSheetBase* sheet : sheets)
        if (sheet && sheet->window()->isVisible())
            return sheet;
    return nullptr;
}

// Enough lines that reading and parsing them outlasts the first look at the panel.
static QByteArray manyLines(const QByteArray& first, const QByteArray& line)
{
    return first + line.repeated(300'000);
}

TEST_F(ImportJourneyTest, EveryFileImport_StoppedWhileReading_ShowsNoSheetAndMakesNothing)
{
    const QByteArray bookmarks =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks</H1>\n<DL><p>\n" +
        QByteArray("<DT><A HREF=\"https://e.example/\">E</A>\n").repeated(100'000) + "</DL><p>\n";
    const QList<std::pair<const char*, QString>> cases{
        {"importCSV:", writeFile("big.csv", manyLines("Name,City\n", "Ann,Leeds\n"))},
        {"importTabDelimited:", writeFile("big.tab", manyLines("Name\tCity\n", "Ann\tLeeds\n"))},
        {"importCustomDelimited:", writeFile("big.txt", manyLines("", "piece--"))},
        {"importEntourageContacts:",
         writeFile("contacts.txt", manyLines("First\tNotes\n", "Ann\tvip\n"))},
        {"importBookmarks:", writeFile("big.html", bookmarks)},
    };
    for (const auto& [selector, path] : cases) {
        const StopOnPanel stopper;
        ASSERT_TRUE(chooseImport(selector, path)) << selector;
        EXPECT_EQ(stopper.stoppedPanel(), "Reading...") << selector;
        EXPECT_FALSE(shownImportSheet()) << selector;
        EXPECT_TRUE(m_presenter.alerts().isEmpty()) << selector;
        EXPECT_TRUE(DocumentController::shared().documents().empty()) << selector;
    }
}

TEST_F(ImportJourneyTest, ImportsStoppedAfterTheSheet_AddNothingAndLeaveNoNewDatafile)
{
    EditorWindowController* current =
        openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}, {"C", "City"}}, {{"Ann", ""}}));
    ASSERT_TRUE(current);
    QDir(m_dir.path()).mkpath("letters");
    for (int k = 0; k < 3000; ++k)
        writeFile(QString("letters/%1.txt").arg(k), "dear " + QByteArray::number(k));
    const QByteArray bookmarks =
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<H1>Bookmarks</H1>\n<DL><p>\n" +
        QByteArray("<DT><A HREF=\"https://e.example/\">E</A>\n").repeated(300'000) + "</DL><p>\n";
    struct Case {
        const char* selector;
        QString path;
        bool append;
    };
    const QList<Case> cases{
        {"importTabDelimited:", writeFile("big.tab", manyLines("", "Bo\tYork\n")), false},
        {"importTabDelimited:", m_dir.filePath("big.tab"), true},
        {"importEntourageContacts:",
         writeFile("contacts.txt", manyLines("First\tCity\n", "Bo\tYork\n")), false},
        {"importCustomDelimited:", writeFile("big.txt", manyLines("", "piece--")), true},
        {"importFolderOfTextFiles:", m_dir.filePath("letters"), false},
        {"importBookmarks:", writeFile("big.html", bookmarks), false},
    };
    for (const Case& test : cases) {
        activate(current->window());
        ASSERT_TRUE(chooseImport(test.selector, test.path)) << test.selector;
        ImportSheetBase* sheet = shownImportSheet();
        ASSERT_TRUE(sheet) << test.selector;
        if (test.append)
            sheet->appendToCurrent()->setChecked(true);
        if (auto* custom = qobject_cast<ImportCustomDelimitedController*>(sheet))
            custom->delimiterTextView()->setPlainText("--");
        const StopOnPanel stopper;
        sheet->okay();
        EXPECT_EQ(stopper.stoppedPanel(), "Importing...") << test.selector;
        EXPECT_EQ(DocumentController::shared().documents().size(), 1u) << test.selector;
        QStringList shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle().startsWith("Untitled"))
                shown.append(window->windowTitle());
        EXPECT_TRUE(shown.isEmpty()) << test.selector << " " << shown.join(',').toStdString();
        EXPECT_EQ(subjectsOf(current), QStringList({"Ann"})) << test.selector;
        EXPECT_FALSE(current->window()->isWindowModified()) << test.selector;
        EXPECT_TRUE(m_presenter.alerts().isEmpty()) << test.selector;
    }
}

TEST_F(ImportJourneyTest, ImportTabDelimited_StoppedWhileAdding_KeepsTheSlicesAlreadyIn)
{
    m_presenter.answerSavePanel(std::nullopt);
    ASSERT_TRUE(chooseImport("importTabDelimited:",
                             writeFile("many.tab", QByteArray("Bo\tYork\n").repeated(150'000))));
    ImportSheetBase* sheet = shownImportSheet();
    ASSERT_TRUE(sheet);
    // Escape on the datafile's progress sheet once the first slice is in.
    QString stoppedAt;
    QTimer stopper;
    stopper.setInterval(0);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            const QList<QLabel*> labels =
                dialog ? dialog->findChildren<QLabel*>() : QList<QLabel*>();
            if (dialog && dialog->isVisible() && !labels.isEmpty() &&
                labels.constFirst()->text().startsWith("Importing...  ")) {
                stopper.stop();
                stoppedAt = labels.constFirst()->text();
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
        }
    });
    stopper.start();
    sheet->okay();
    EXPECT_EQ(stoppedAt, "Importing...  25000");
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->engine().catalog()->count(), ImportRecordSink::SliceSize);
    EXPECT_EQ(valuesOfRecord(made, 0), QStringList({"Bo", "York"}));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

// Run in a child process of its own, whose address space is then lowered: the import runs
// out of memory in there and nowhere else, be it for its values or for its worker.
TEST_F(ImportJourneyTest, ImportCSV_OutOfMemory_EndsWithAMessageAndKeepsTheOtherDatafile)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer maps its shadow memory beyond any lowered address space, and ends
    // the process when an allocation fails rather than failing the allocation.
    GTEST_SKIP() << "the address space cannot be lowered under AddressSanitizer";
#endif
    if (qEnvironmentVariableIsEmpty("NORVA_LOWERED_MEMORY_CHILD")) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("NORVA_LOWERED_MEMORY_CHILD", "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ImportJourneyTest.ImportCSV_OutOfMemory_"
                     "EndsWithAMessageAndKeepsTheOtherDatafile"});
        // This program keeps answering while it waits, as a running one does.
        const bool ended =
            QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60'000);
        if (!ended)
            child.kill();
        ASSERT_TRUE(ended) << child.readAll().toStdString();
        const std::string output = child.readAll().toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(child.exitCode(), 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return;
    }

    EditorWindowController* other =
        openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}}, {{"Ann", ""}}));
    ASSERT_TRUE(other);
    // An edit not saved yet: it must outlive the import.
    other->featureContext().changes().writeField(other->engine().recordAtCatalogIndex(0), "N",
                                                 "Ann edited", DatafileChanges::Kind::Edit);
    ASSERT_TRUE(other->window()->isWindowModified());
    // About 64 MB of text, which takes several times that to hold as records.
    QByteArray rows = "Name,City,Notes\n";
    const QByteArray row = "Somebody Someone,Somewhere Else," + QByteArray(60, 'n') + "\n";
    rows += row.repeated(64 * 1024 * 1024 / row.size());
    const QString big = writeFile("big.csv", rows);
    rows = QByteArray();

    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
    rlimit lowered = kept;
    // Room for the threads Qt paints with, not for the file's records.
    lowered.rlim_cur = rlim_t(addressSpaceInUse() + 256 * 1024 * 1024);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    activate(other->window());
    ASSERT_TRUE(chooseImport("importCSV:", big));
    if (auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>())
        sheet->okay();
    expectNothingImported("There was not enough memory to import big.csv.");
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);

    // Still answering, within the same limit: a small file imports into the datafile.
    activate(other->window());
    ASSERT_TRUE(chooseImport("importCSV:", writeFile("small.csv", "Bo\n")));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);
    sheet->okay();
    setrlimit(RLIMIT_AS, &kept);
    EXPECT_EQ(subjectsOf(other), QStringList({"Ann edited", "Bo"}));
    EXPECT_TRUE(other->window()->isWindowModified());
}

TEST_F(ImportJourneyTest, ReadingPanel_StandsOverTheWindowInFrontUnderWindowManager)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "placement is the window manager's";
    EditorWindowController* current =
        openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}}, {{"Ann"}}));
    ASSERT_TRUE(current);
    QWidget* window = current->window();
    // Away from the middle of the screen and from its top left, where a panel nobody
    // placed would land anyway.
    const QRect available = window->screen()->availableGeometry();
    window->resize(520, 420);
    window->move(available.right() - 560, available.bottom() - 480);
    QTest::qWait(400);

    QRect panelFrame;
    QTimer::singleShot(600, [&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* panel = qobject_cast<ProgressPanel*>(shown); panel && panel->isVisible()) {
                panelFrame = panel->frameGeometry();
                QTest::keyClick(panel, Qt::Key_Escape);
            }
    });
    QElapsedTimer bound;
    bound.start();
    const ImportFileWork::Outcome outcome =
        ImportFileWork::runStoppable("Reading...", [&](const std::atomic<bool>& stop) {
            while (!stop && bound.elapsed() < 5000)
                QThread::msleep(5);
        });
    EXPECT_EQ(outcome, ImportFileWork::Outcome::Stopped);
    ASSERT_FALSE(panelFrame.isNull());
    const QPoint offset = panelFrame.center() - window->frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 40) << panelFrame.x() << "," << panelFrame.y();
}

// Memory runs out late, as the records go into the datafile: the records already in are
// taken out again, the window answering meanwhile, and the message says why.
TEST_F(ImportJourneyTest, OutOfMemoryAsTheRecordsGoIn_TheWindowAnswersUntilTheMessage)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}, {"C", "City"}}, {{"Ann", ""}}));
    ASSERT_TRUE(editor);
    const QString csv =
        writeFile("rows.csv", QByteArray("Somebody Someone,Somewhere Else\n").repeated(600'000));
    ASSERT_TRUE(chooseImport("importCSV:", csv));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);

    // Once half the records are in, the reserve is given back, as a failed allocation
    // would; the event loop's answers to a timer from then until the message.
    QElapsedTimer clock;
    QList<qint64> answers;
    bool told = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!answers.isEmpty() && !told)
            answers.append(clock.elapsed());
        told = told || !m_presenter.alerts().isEmpty();
        if (answers.isEmpty() && editor->engine().catalog()->count() > 300'000) {
            clock.start();
            answers.append(0);
            MemoryReserve::release();
        }
    });
    watch.start(10);
    sheet->okay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, 60000));
    watch.stop();
    ASSERT_FALSE(answers.isEmpty());
    qint64 longestWait = 0;
    for (qsizetype i = 1; i < answers.size(); ++i)
        longestWait = std::max(longestWait, answers[i] - answers[i - 1]);
    // Taken out in one go, the 300,000 records held the window for 450-500 ms on a quiet
    // machine; the bound leaves room for one busy with other work.
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' checks make each slice about three times as long.
    const qint64 longestAllowed = 1000;
#else
    const qint64 longestAllowed = 400;
#endif
    EXPECT_LT(longestWait, longestAllowed) << "to the message: " << answers.back() << " ms";
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "There was not enough memory to import rows.csv.");
    EXPECT_EQ(editor->engine().catalog()->count(), 1);
}

template <typename Sheet> ImportSheetBase* shownSheet()
{
    return VKSheetController::topmostController<Sheet>();
}

// Every import that adds its records a slice at a time, and the mail folder's worker, run out
// of memory once their first records are in: the records go again, the datafile made for
// them goes, the message names the file, and another datafile keeps its unsaved edit.
TEST_F(ImportJourneyTest, EveryImport_OutOfMemoryAsTheRecordsGoIn_EndsWithTheMessage)
{
    constexpr int Count = 150'000;
    const auto repeated = [](const QByteArray& head, const std::function<QByteArray(int)>& item) {
        QByteArray bytes = head;
        for (int index = 0; index < Count; ++index)
            bytes += item(index);
        return bytes;
    };
    const QString csv = writeFile("rows.csv", repeated("Name,City\n", [](int index) {
                                      return "Ann " + QByteArray::number(index) + ",York\n";
                                  }));
    const QString tab = writeFile("rows.tab", repeated("Name\tCity\n", [](int index) {
                                      return "Ann " + QByteArray::number(index) + "\tYork\n";
                                  }));
    const QString notes = writeFile("notes.txt", repeated({}, [](int index) {
                                        return "note " + QByteArray::number(index) + "%%";
                                    }));
    const QString contacts = writeFile("contacts.txt", repeated("First\tLast\n", [](int index) {
                                           return "Ann\tLee " + QByteArray::number(index) + "\n";
                                       }));
    const QString bookmarks = writeFile(
        "bookmarks.html", repeated("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n", [](int index) {
            return "<DT><A HREF=\"https://e.example/" + QByteArray::number(index) + "\">Page</A>\n";
        }));
    const QString mailbox =
        writeFile("box.mbox", repeated({}, [](int index) {
                      return "From - a\nSubject: M" + QByteArray::number(index) + "\n\nbody\n\n";
                  }));
    // A folder of message files, made into records on a worker and added as they come.
    for (int index = 0; index < 4000; ++index) {
        const QString path = QString("Mail/A.mbox/Messages/%1.emlx").arg(index);
        if (index == 0)
            QDir(m_dir.path()).mkpath(QFileInfo(m_dir.filePath(path)).path());
        const QByteArray message = "Subject: M" + QByteArray::number(index) + "\n\nhi\n";
        writeFile(path, QByteArray::number(message.size()) + "\n" + message + "<plist/>\n");
    }
    struct Case {
        const char* selector;
        ImportSheetBase* (*sheet)();
        QString path;
        // Records in when memory runs out.
        qint64 inWhenOut = 30'000;
    };
    const Case cases[] = {
        {"importCSV:", &shownSheet<ImportCSVSheetController>, csv},
        {"importTabDelimited:", &shownSheet<ImportTabDelimitedSheetController>, tab},
        {"importCustomDelimited:", &shownSheet<ImportCustomDelimitedController>, notes},
        {"importEntourageContacts:", &shownSheet<ImportEntourageContactsController>, contacts},
        {"importBookmarks:", &shownSheet<ImportBookmarksController>, bookmarks},
        {"importMozillaMail:", &shownSheet<ImportEmailSheetController>, mailbox},
        {"importNewAppleMail:", &shownSheet<ImportEmailSheetController>, m_dir.filePath("Mail"), 1},
    };

    EditorWindowController* kept =
        openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}}, {{"Ann", ""}}));
    ASSERT_TRUE(kept);
    kept->featureContext().changes().writeField(kept->engine().recordAtCatalogIndex(0), "N",
                                                "Ann edited", DatafileChanges::Kind::Edit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        m_presenter.clear();
        activate(kept->window());
        ASSERT_TRUE(chooseImport(c.selector, c.path));
        ImportSheetBase* sheet = c.sheet();
        ASSERT_TRUE(sheet);
        sheet->createNew()->setChecked(true);
        if (auto* custom = dynamic_cast<ImportCustomDelimitedController*>(sheet))
            custom->delimiterTextView()->setPlainText("%%");
        // The reserve given back as a failed allocation gives it back, once the new
        // datafile holds some of the records.
        bool released = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            EditorWindowController* made = newestEditor();
            if (!released && made && made != kept &&
                made->engine().catalog()->count() > c.inWhenOut) {
                released = true;
                MemoryReserve::release();
            }
        });
        watch.start(5);
        sheet->okay();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 60000));
        watch.stop();
        EXPECT_TRUE(released);
        EXPECT_EQ(m_presenter.alertMessages(), QStringList{"No records were imported."});
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  "There was not enough memory to import " + QFileInfo(c.path).fileName() + ".");
        EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
        EXPECT_EQ(kept->engine().recordAtCatalogIndex(0)->fields().stringForKey("N"), "Ann edited");
        EXPECT_TRUE(kept->window()->isWindowModified());
    }
}

// Memory runs out late in a large import: the records go again a slice at a time, each slice
// as quick however many records the datafile holds, so that the window answers within a fifth
// of a second until the message.
TEST_F(ImportJourneyTest, OutOfMemoryLateInALargeImport_TheWindowAnswersWithinAFifthOfASecond)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}, {"C", "City"}}, {{"Ann", ""}}));
    ASSERT_TRUE(editor);
    const QString csv =
        writeFile("rows.csv", QByteArray("Somebody Someone,Somewhere Else\n").repeated(1'500'000));
    ASSERT_TRUE(chooseImport("importCSV:", csv));
    auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
    ASSERT_TRUE(sheet);
    sheet->appendToCurrent()->setChecked(true);

    // The reserve given back once 1,200,000 records are in; the event loop's answers to a
    // timer from the first record taken out until the message.
    QElapsedTimer clock;
    QList<qint64> answers;
    qint64 most = 0;
    bool released = false;
    bool told = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const qint64 count = editor->engine().catalog()->count();
        told = told || !m_presenter.alerts().isEmpty();
        if (!answers.isEmpty() && !told)
            answers.append(clock.elapsed());
        if (!released && count > 1'200'000) {
            released = true;
            MemoryReserve::release();
        }
        if (answers.isEmpty() && released && count < most) {
            clock.start();
            answers.append(0);
        }
        most = std::max(most, count);
    });
    watch.start(10);
    sheet->okay();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, 120000));
    watch.stop();
    ASSERT_FALSE(answers.isEmpty());
    qint64 longestWait = 0;
    for (qsizetype i = 1; i < answers.size(); ++i)
        longestWait = std::max(longestWait, answers[i] - answers[i - 1]);
        // Each slice took 400 ms once it looked over every record of the datafile, and takes 50 ms
        // now on a quiet machine.
#if defined(__SANITIZE_ADDRESS__)
    const qint64 longestAllowed = 600;
#else
    const qint64 longestAllowed = 200;
#endif
    EXPECT_LT(longestWait, longestAllowed) << "to the message: " << answers.back() << " ms";
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "There was not enough memory to import rows.csv.");
    EXPECT_EQ(editor->engine().catalog()->count(), 1);
}
