// A user's journeys through printing: the current record, every selected record, the
// selected text and the List View, to PDF files read back with poppler's tools, and Page
// Setup.
#include "JourneyTestBase.h"

#include "BasicPrintView.h"
#include "EditorPrintController.h"
#include "EditorTableController.h"
#include "FreeformTextView.h"
#include "PdfReader.h"
#include "PrintMarginsSheetController.h"
#include "RXTableView.h"
#include "TablePrintView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>

namespace {

// Fixture for the print journeys: the journey base plus two helpers, one for typing into the
// freeform text and one for placing each PDF in the test's own directory.
class PrintJourneyTest : public JourneyTestBase {
protected:
    // Focuses the view first so the key clicks land in it, and moves to the end so the typing
    // appends: record 2's text "2" becomes "2 more". The keys reach the editor as typed and are
    // not saved, so a later print shows the view's text as it stands.
    static void typeIntoText(EditorWindowController* editor, const QString& text)
    {
        FreeformTextView* view = editor->freeformTextView();
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, text);
    }

    // Output files go in the test's directory, where the checks read them back.
    QString pdfPath(const QString& name) const { return m_dir.filePath(name); }
};

} // namespace

TEST_F(PrintJourneyTest, PrintWithCtrlP_TheShownRecordAsTypedWithItsHeaderToAPdfFile)
{
    // Every journey opens the five-record fixture through the open command; record n has "Name: n"
    // and the freeform text "n".
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    // Ctrl+' must leave index 1, the second record, current before anything is typed; the PDF
    // checks below depend on it.
    QTest::keyClick(editor->window(), Qt::Key_Apostrophe, Qt::ControlModifier);
    ASSERT_EQ(editor->engine().indexOfCurrentRecord(), 1);
    typeIntoText(editor, " more");

    // The answer is scripted before Ctrl+P because the job runs as soon as the margins sheet is
    // dismissed: the panel is accepted and the output goes to record.pdf.
    m_presenter.answerPrintJob(true, pdfPath("record.pdf"));
    QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
    // The margins sheet first: 72 points are an inch.
    auto* sheet = VKSheetController::topmostController<PrintMarginsSheetController>();
    ASSERT_TRUE(sheet);
    // The sheet shows inches, so "1" is the stored 72 points.
    EXPECT_EQ(sheet->marginsTopField()->text(), "1");
    // Nothing prints while the sheet is up; the job starts only when the sheet is accepted with
    // OK.
    EXPECT_TRUE(m_presenter.printJobs().isEmpty());
    // Ticking record numbers here adds the "Record number: 2" line and is kept in the datafile's
    // settings, as checked below.
    sheet->printRecordNumbersCheck()->setChecked(true);
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);

    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // The job asks for the print panel, proposes the datafile's name without its extension, and
    // runs on the editor's window.
    EXPECT_TRUE(m_presenter.printJobs()[0].request.showsPrintPanel);
    EXPECT_EQ(m_presenter.printJobs()[0].request.fileNameProposal, "five");
    EXPECT_EQ(m_presenter.printJobs()[0].window, editor->window());
    EXPECT_EQ(PdfReader::pageCount(pdfPath("record.pdf")), 1);
    const QString text = PdfReader::text(pdfPath("record.pdf"));
    // Index 1 prints as record number 2: the numbers count from one.
    EXPECT_TRUE(text.contains("Record number: 2")) << text.toStdString();
    EXPECT_TRUE(text.contains("Name: 2")) << text.toStdString();
    EXPECT_TRUE(editor->settings()->basicViewPrintRecordNumbers());
    EXPECT_TRUE(text.contains("2 more")) << text.toStdString();
    // The header line: the datafile's name at the left, the page number at the right.
    EXPECT_TRUE(text.contains(QRegularExpression("five\\.nv3 .* Page 1"))) << text.toStdString();
}

TEST_F(PrintJourneyTest, PrintCurrentRecord_FromTheFileMenu_WithoutTheHeaderWhenTurnedOff)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    // Header off, and the margins sheet hidden so the menu item prints at once with no sheet to
    // dismiss.
    editor->settings()->setBasicViewPrintHeader(false);
    editor->settings()->setHideMargins(true);
    m_presenter.answerPrintJob(true, pdfPath("plain.pdf"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printCurrentRecord:"));

    EXPECT_EQ(PdfReader::pageCount(pdfPath("plain.pdf")), 1);
    const QString text = PdfReader::text(pdfPath("plain.pdf"));
    EXPECT_TRUE(text.contains("Name: 1")) << text.toStdString();
    // No "Page 1" anywhere shows the header line was left out.
    EXPECT_FALSE(text.contains("Page 1")) << text.toStdString();
}

namespace {

// Notes the progress sheet's message as each print job starts.
class ProgressNotingPresenter : public ScriptedPresenter {
public:
    // Keeps the editor so that each job can look at its progress panel at the moment the job is
    // run.
    explicit ProgressNotingPresenter(EditorWindowController* editor) : m_editor(editor) {}

    // Notes the message first, or an empty string when the panel is hidden or has no label, then
    // hands the job on unchanged, so the scripted answers and the recorded jobs work as they do in
    // the base presenter.
    void runPrintOperation(const PrintOperationRequest& request, QWidget* window,
                           std::function<void(const PrintOperationResult&)> didRun) override
    {
        const QLabel* message = m_editor->progressPanel()->findChild<QLabel*>();
        messages.append(m_editor->progressPanel()->isVisible() && message ? message->text()
                                                                           : QString());
        ScriptedPresenter::runPrintOperation(request, window, std::move(didRun));
    }

    // One entry per job, in the order the jobs ran.
    QStringList messages;

private:
    EditorWindowController* m_editor;
};

// Reads the text a job would print from its view's text storage; the result is empty when the
// job's view is not a BasicPrintView.
QString printedText(const ScriptedPresenter::ShownPrintJob& job)
{
    auto* view = dynamic_cast<BasicPrintView*>(job.request.view.get());
    return view ? view->textStorage().toPlainText() : QString();
}

} // namespace

TEST_F(PrintJourneyTest, OnePerPage_OnePanelAJobEachRecordWithProgress_ToOnePdfFile)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    // From here the noting presenter answers; the answer below is scripted on it, not on
    // m_presenter.
    ProgressNotingPresenter presenter(editor);
    Presenter::setShared(&presenter);
    presenter.answerPrintJob(true, pdfPath("each.pdf"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllIndividualBasicViewRecords:"));
    auto* sheet = VKSheetController::topmostController<PrintMarginsSheetController>();
    ASSERT_TRUE(sheet);
    // okay() accepts the sheet directly, the same as clicking its OK button.
    sheet->okay();

    // One job per record: five.
    ASSERT_EQ(presenter.printJobs().size(), 5);
    for (int i = 0; i < 5; ++i) {
        // Only the first job shows the panel, yet all five jobs end up in the one file named in
        // the single scripted answer.
        EXPECT_EQ(presenter.printJobs()[i].request.showsPrintPanel, i == 0);
        // Each job runs on the progress panel, not on the editor's window.
        EXPECT_EQ(presenter.printJobs()[i].window, editor->progressPanel());
        // Job i prints record i + 1; job 0 starts with "Name: 1\n".
        EXPECT_TRUE(printedText(presenter.printJobs()[i]).startsWith(QStringLiteral("Name: %1\n").arg(i + 1)));
    }
    // The first job starts while the panel still says "Preparing...", and each later job starts
    // once the panel names its record, 2 to 5; no message ever names record 1.
    EXPECT_EQ(presenter.messages, QStringList({"Preparing...", "Printing record# 2", "Printing record# 3",
                                               "Printing record# 4", "Printing record# 5"}));
    // The panel is gone once the last job is done.
    EXPECT_FALSE(editor->progressPanel()->isVisible());
    // One file, each record from a page of its own.
    EXPECT_EQ(PdfReader::pageCount(pdfPath("each.pdf")), 5);
    // Pages count from one, so page 4 holds the fourth record.
    EXPECT_TRUE(PdfReader::text(pdfPath("each.pdf"), 4).contains("Name: 4"));
}

TEST_F(PrintJourneyTest, OnePerPage_ACancelledPanelEndsAll_ALaterFailureIsPassedBy)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    editor->settings()->setHideMargins(true);
    // Only one answer is scripted: the panel is cancelled.
    m_presenter.answerPrintJob(false);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllIndividualBasicViewRecords:"));
    // A cancelled first panel ends the whole run: one job, not five, and no progress left on
    // screen.
    EXPECT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_FALSE(editor->progressPanel()->isVisible());

    // Drops the jobs recorded so far, so the count below covers the second run alone.
    m_presenter.clear();
    // The first job is accepted and the second answered false; the jobs after it have no scripted
    // answer.
    m_presenter.answerPrintJob(true);
    m_presenter.answerPrintJob(false);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllIndividualBasicViewRecords:"));
    // All five jobs still run: a failure after the first panel does not end the run.
    ASSERT_EQ(m_presenter.printJobs().size(), 5);
    // The third job still prints the third record.
    EXPECT_TRUE(printedText(m_presenter.printJobs()[2]).startsWith("Name: 3"));
    EXPECT_FALSE(editor->progressPanel()->isVisible());
}

TEST_F(PrintJourneyTest, OneAfterAnother_TheSelectedRecordsSeparatedByARule)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    editor->settings()->setHideMargins(true);
    editor->settings()->setBasicViewPrintBoldFieldNames(true);
    // Omitting the second and fourth selected records leaves records 1, 3 and 5 to print.
    const QStringList all = editor->engine().catalog()->selectedIdentifiers();
    editor->engine().catalog()->omitIdentifier(all[1], true);
    editor->engine().catalog()->omitIdentifier(all[3], true);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllContinuousBasicViewRecords:"));

    // All the records go into one job behind one print panel.
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_TRUE(m_presenter.printJobs()[0].request.showsPrintPanel);
    // Two newlines, a rule of 50 hyphens and two newlines: 2 + 50 + 2 = 54 characters.
    const QString separator = "\n\n" + QString(50, '-') + "\n\n";
    EXPECT_EQ(separator.size(), 54);
    // Each record prints its field lines (an empty Phone), a blank line, the freeform text label
    // and its text, which in this fixture is the record's number.
    const QString record = "Name: %1\nPhone: \n\nFreeform Text Area:\n%1";
    // The separator comes only between records, never before the first or after the last.
    EXPECT_EQ(printedText(m_presenter.printJobs()[0]),
              record.arg(1) + separator + record.arg(3) + separator + record.arg(5));
    // The names of the third record printed are bold, where its text now begins.
    auto* view = dynamic_cast<BasicPrintView*>(m_presenter.printJobs()[0].request.view.get());
    QTextCursor cursor(&view->textStorage());
    // Where the third printed record, record 5, begins in the printed text.
    const int third = int(printedText(m_presenter.printJobs()[0]).lastIndexOf("Name: 5"));
    // A cursor's char format is that of the character before it: third + 2 reads the "a" of
    // "Name", bold, and third + 7 reads "5", the value, which is not.
    cursor.setPosition(third + 2);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    cursor.setPosition(third + 7);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
    // Tab stops from the widest name on, over the whole text.
    const QList<QTextOption::Tab> tabs = cursor.blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 5);
    // Only the step between the first two stops is checked, against
    // PrintableView::documentTabPosition(10).
    EXPECT_NEAR(tabs[1].position - tabs[0].position, PrintableView::documentTabPosition(10), 1e-9);
}

TEST_F(PrintJourneyTest, PrintSelectedText_AsTyped_AnEmptySelectionBeeps)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    FreeformTextView* text = editor->freeformTextView();
    // Clears any selection, so the first print finds nothing selected.
    text->setFocus();
    QTextCursor cursor = text->textCursor();
    cursor.clearSelection();
    text->setTextCursor(cursor);
    // The menu item can still be chosen with nothing selected; all it does then is beep.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSelection:"));
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_TRUE(m_presenter.printJobs().isEmpty());

    // The typing is not saved, so the printed text shows the selection is taken from the view.
    typeIntoText(editor, " typed, not saved");
    text->selectAll();
    m_presenter.answerPrintJob(true, pdfPath("selection.pdf"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printSelection:"));
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // Only the selection prints: the record's "1" and what was typed after it.
    EXPECT_EQ(printedText(m_presenter.printJobs()[0]), "1 typed, not saved");
    const QString printed = PdfReader::text(pdfPath("selection.pdf"));
    EXPECT_TRUE(printed.contains("1 typed, not saved")) << printed.toStdString();
    // The header setting is never turned off in this test, yet a selection prints with no header
    // line.
    EXPECT_FALSE(printed.contains("Page 1"));
}

TEST_F(PrintJourneyTest, Failures_MarginsTooLargeAlertAndPrintNothing_AnUnwritableFileIsNamed)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    settings->setHideMargins(true);
    // Together 800 points of margin, more than a Letter page's 792 points of height; hideMargins
    // sends the print straight on with no sheet to change them.
    settings->setBasicViewPrintTopMargin(400);
    settings->setBasicViewPrintBottomMargin(400);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printCurrentRecord:"));
    // Nothing prints; a single alert explains why.
    EXPECT_TRUE(m_presenter.printJobs().isEmpty());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "The margins are too large for the paper.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Make the margins smaller and print again.");
    // One per page says so before it starts.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllIndividualBasicViewRecords:"));
    EXPECT_TRUE(m_presenter.printJobs().isEmpty());
    // The progress panel may not exist yet, hence the null guard before asking whether it is
    // visible.
    EXPECT_FALSE(editor->progressPanel() && editor->progressPanel()->isVisible());
    ASSERT_EQ(m_presenter.alerts().size(), 2);

    // 72 + 400 = 472 points now fits, so only the output path can fail.
    settings->setBasicViewPrintTopMargin(72);
    // The "missing" directory is never created, so the PDF cannot be written.
    const QString unwritable = m_dir.filePath("missing/record.pdf");
    m_presenter.answerPrintJob(true, unwritable);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printCurrentRecord:"));
    ASSERT_EQ(m_presenter.alerts().size(), 3);
    // The alert names the path that failed, and no partial file is left at it.
    EXPECT_TRUE(m_presenter.lastAlert().request.messageText.contains(unwritable));
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(PrintJourneyTest, PageSetup_KeepsPaperAndOrientationForTheViewAndMarksTheSettings)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    // Stored settings that cannot be read give way to the document's own.
    settings->setObject(PlistValue(QByteArray("not a print info")),
                        DatafileSettingsData::BasicViewPrintInfoKey);
    // Clears the change flag so the check below shows that Page Setup alone set it.
    settings->setDatafileSettingsDidChange(false);
    PrintInfo landscape;
    // A4 in landscape: 842 points wide, 595 high.
    landscape.setPaperName("iso-a4");
    landscape.setPaperSize(QSizeF(842, 595));
    landscape.setOrientation(PrintInfo::Orientation::Landscape);
    m_presenter.answerPageLayout(landscape);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "runPageLayout:"));

    ASSERT_EQ(m_presenter.pageLayouts().size(), 1);
    // The panel opens on a default PrintInfo, since the stored bytes cannot be read.
    EXPECT_EQ(m_presenter.pageLayouts()[0].printInfo, PrintInfo());
    ASSERT_TRUE(settings->basicViewPrintInfo());
    // The choice is kept for the Basic View only, and the datafile's settings are marked as
    // changed.
    EXPECT_EQ(*settings->basicViewPrintInfo(), landscape);
    EXPECT_FALSE(settings->listViewPrintInfo());
    EXPECT_TRUE(settings->datafileSettingsDidChange());

    // The next print is on that paper.
    settings->setHideMargins(true);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printCurrentRecord:"));
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // The stored paper size reaches the next print request.
    EXPECT_EQ(m_presenter.printJobs()[0].request.printInfo.paperSize(), QSizeF(842, 595));

    // A cancelled Page Setup keeps them; with view changes not counting, nothing is marked.
    m_defaults.setBool(true, "GeneralNoUpdateForViewChanges");
    settings->setDatafileSettingsDidChange(false);
    // No answer stands for a cancelled Page Setup.
    m_presenter.answerPageLayout(std::nullopt);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "runPageLayout:"));
    // The second panel opens on the landscape info stored by the first.
    EXPECT_EQ(m_presenter.pageLayouts()[1].printInfo, landscape);
    m_presenter.answerPageLayout(PrintInfo());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "runPageLayout:"));
    // Accepting a default PrintInfo replaces the landscape one, yet with the default above on the
    // settings stay unmarked.
    EXPECT_EQ(*settings->basicViewPrintInfo(), PrintInfo());
    EXPECT_FALSE(settings->datafileSettingsDidChange());

    // In the List View, the List View's.
    settings->setMode("List");
    m_presenter.answerPageLayout(landscape);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "runPageLayout:"));
    ASSERT_TRUE(settings->listViewPrintInfo());
    EXPECT_EQ(*settings->listViewPrintInfo(), landscape);
    EXPECT_EQ(*settings->basicViewPrintInfo(), PrintInfo());
}

TEST_F(PrintJourneyTest, MarginsSheet_CancelStillPrints_HidingItSkipsItNextTime)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    // 144 points: two inches.
    settings->setBasicViewPrintTopMargin(144);

    // Cancel keeps the sheet's values and goes on to the print panel.
    QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
    auto* sheet = VKSheetController::topmostController<PrintMarginsSheetController>();
    ASSERT_TRUE(sheet);
    // Types five inches, then cancels.
    sheet->marginsTopField()->setText("5");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // Cancel still goes on to print: one job.
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // The job uses the stored 144 points, not the 5 inches typed into the sheet.
    EXPECT_EQ(m_presenter.printJobs()[0].request.printInfo.topMargin(), 144);
    EXPECT_EQ(settings->basicViewPrintTopMargin(), 144.0f);
    // The header-and-footer default reads true after a cancel.
    EXPECT_TRUE(m_defaults.boolForKey(EditorPrintController::PrintHeaderAndFooterKey));

    // Ticking the box hides the sheet from then on.
    QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
    sheet = VKSheetController::topmostController<PrintMarginsSheetController>();
    ASSERT_TRUE(sheet);
    // Header off and hide ticked, then OK.
    sheet->printHeaderCheck()->setChecked(false);
    sheet->hideThisDialogCheck()->setChecked(true);
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    // OK saves both boxes into the datafile's settings, marks them changed, and the app's
    // header-and-footer default follows the header box.
    EXPECT_TRUE(settings->hideMargins());
    EXPECT_FALSE(settings->basicViewPrintHeader());
    EXPECT_TRUE(settings->datafileSettingsDidChange());
    EXPECT_FALSE(m_defaults.boolForKey(EditorPrintController::PrintHeaderAndFooterKey));
    // OK prints as well: a second job.
    ASSERT_EQ(m_presenter.printJobs().size(), 2);

    // With the sheet hidden, Ctrl+P prints at once: no sheet and a third job.
    QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(VKSheetController::topmostController<PrintMarginsSheetController>());
    EXPECT_EQ(m_presenter.printJobs().size(), 3);
}

namespace {

// 45 people in the List View: a name, a city and a note; the columns 250, 200 and 200
// points wide, so that on Letter paper between inch margins (468 points) the name and the
// city share a page and the note takes one of its own.
QList<QStringList> listedPeople()
{
    QList<QStringList> people;
    // Rows are in field order: name, city, note, from "Person 1" to "Person 45". In widths, 250 +
    // 200 = 450 fits in 468, but the note's 200 more would make 650, so it goes to a page of its
    // own.
    for (int person = 1; person <= 45; ++person)
        people.append({QStringLiteral("Person %1").arg(person), QStringLiteral("City %1").arg(person),
                       QStringLiteral("Note %1").arg(person)});
    return people;
}

// The fields passed to writeDatafile, in the same order as the values of each row from
// listedPeople.
const QList<std::pair<QString, QString>> personFields{{"N", "Name"}, {"C", "City"}, {"O", "Note"}};

} // namespace

TEST_F(PrintJourneyTest, PrintListView_ATableInBandsOfRowsAndGroupsOfColumns_ToAPdfFile)
{
    EditorWindowController* editor = openWithCommand(writeDatafile("people.nv3", personFields, listedPeople()));
    ASSERT_TRUE(editor);
    RXTableView* table = editor->tableController()->listTableView();
    // The widths that split the table into a name-and-city group and a note group.
    table->setColumnWidth(0, 250);
    table->setColumnWidth(1, 200);
    table->setColumnWidth(2, 200);

    // Where the pictures of a run go, to be looked at.
    const QString pdf = QDir(qEnvironmentVariable("NORVA_SHOTS", m_dir.path())).filePath("list.pdf");
    m_presenter.answerPrintJob(true, pdf);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
    // The List View's own margins; the record print's text options are not its.
    auto* sheet = VKSheetController::topmostController<PrintMarginsSheetController>();
    ASSERT_TRUE(sheet);
    // The List View's own margins: a top of 0.5 inch (36 points) and a left of 1 inch.
    EXPECT_EQ(sheet->marginsTopField()->text(), "0.5");
    EXPECT_EQ(sheet->marginsLeftField()->text(), "1");
    // Record numbers mean nothing in a table, so that box is off.
    EXPECT_FALSE(sheet->printRecordNumbersCheck()->isEnabled());
    EXPECT_TRUE(sheet->printHeaderCheck()->isChecked());
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);

    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_EQ(m_presenter.printJobs()[0].window, editor->window());
    // No scaling unless Page Setup stored some.
    EXPECT_EQ(m_presenter.printJobs()[0].request.printInfo.scalingFactor(), 1.0);
    auto* view = dynamic_cast<TablePrintView*>(m_presenter.printJobs()[0].request.view.get());
    ASSERT_TRUE(view);
    const qint64 rows = view->rowsPerPage();
    ASSERT_GT(rows, 0);
    // Bands are rows rounded up: with 40 rows a page, (45 + 39) / 40 = 2 bands.
    const int bands = int((45 + rows - 1) / rows);
    ASSERT_GE(bands, 2);
    // Each band takes two pages: one for the name-and-city group and one for the note group.
    EXPECT_EQ(PdfReader::pageCount(pdf), 2 * bands);

    // Band 1 in its two column groups, then band 2.
    const QString first = PdfReader::text(pdf, 1);
    // Page 1 has the column titles and the first row of the first group.
    EXPECT_TRUE(first.contains(QRegularExpression("Name +City"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression("Person 1 +City 1\\b"))) << first.toStdString();
    EXPECT_FALSE(first.contains("Note")) << first.toStdString();
    // The header line is on the table's pages too.
    EXPECT_TRUE(first.contains(QRegularExpression("people\\.nv3 .* Page 1"))) << first.toStdString();
    const QString second = PdfReader::text(pdf, 2);
    EXPECT_TRUE(second.contains("Note")) << second.toStdString();
    // The note group's page has no Name title of its own.
    EXPECT_FALSE(second.contains("Name")) << second.toStdString();
    // A newline or a space after "Note 1", so that "Note 10" to "Note 19" cannot match.
    EXPECT_TRUE(second.contains("Note 1\n") || second.contains("Note 1 ")) << second.toStdString();
    const QString third = PdfReader::text(pdf, 3);
    // Page 3 starts the second band with the next record, Person rows + 1.
    EXPECT_TRUE(third.contains(QStringLiteral("Person %1").arg(rows + 1))) << third.toStdString();
    // The last band: the last records, then empty ruled rows.
    const QString last = PdfReader::text(pdf, 2 * bands - 1);
    EXPECT_TRUE(last.contains("Person 45")) << last.toStdString();
    // Rows are counted from zero: the last page ends at row 44, the 45th record.
    EXPECT_EQ(view->pages().last().firstRow, (bands - 1) * rows);
    EXPECT_EQ(view->pages().last().lastRow, 44);

    // The sheet's values are the List View's from now on.
    EXPECT_FLOAT_EQ(editor->settings()->listViewPrintTopMargin(), 36.0f);
    EXPECT_TRUE(editor->settings()->datafileSettingsDidChange());
}

TEST_F(PrintJourneyTest, PrintListView_NotOneRowFits_TheMarginsAlertAndNoPrint)
{
    EditorWindowController* editor = openWithCommand(writeDatafile("people.nv3", personFields, listedPeople()));
    ASSERT_TRUE(editor);
    editor->settings()->setHideMargins(true);
    // 700 + 80 = 780 points leaves 12 of the page's 792, and not one row fits in them.
    editor->settings()->setListViewPrintTopMargin(700);
    editor->settings()->setListViewPrintBottomMargin(80);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
    EXPECT_TRUE(m_presenter.printJobs().isEmpty());
    // One alert, and nothing prints.
    EXPECT_EQ(m_presenter.alertMessages(), QStringList({"The margins are too large for the paper."}));
}

TEST_F(PrintJourneyTest, PrintListView_WithoutFields_TheRecordsOneAfterAnother)
{
    // No fields: each record is only its freeform text.
    EditorWindowController* editor =
        openWithCommand(writeDatafile("texts.nv3", {}, {{"first text"}, {"second text"}}));
    ASSERT_TRUE(editor);
    editor->settings()->setHideMargins(true);
    // Off in the menu: there is no table to print.
    EXPECT_FALSE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
    // Run directly, the action prints the records one after another, joined by the same separator
    // the Basic View uses.
    editor->performAction("printAllListViewRecords:");
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    EXPECT_EQ(printedText(m_presenter.printJobs()[0]),
              "first text" + EditorPrintController::recordSeparator() + "second text");
}

namespace {

constexpr double Letter = 792;     // points high
constexpr double LetterWide = 612; // points wide

// Whether a box of the page lies between the margins (half a point of rounding allowed).
bool insideMargins(const QRectF& box, double top, double left, double bottom, double right)
{
    return !box.isEmpty() && box.left() >= left - 0.5 && box.right() <= LetterWide - right + 0.5 &&
           box.top() >= top - 0.5 && box.bottom() <= Letter - bottom + 0.5;
}

// Whether a part of a page drawn at 2 pixels a point holds anything but white paper.
bool marked(const QImage& page, const QRectF& points)
{
    // A strip of (80, y, 100, 2) points becomes 200 by 4 pixels. toAlignedRect rounds outward, and
    // the intersection keeps the loop on the image; an empty one returns false.
    const QRect pixels =
        QRectF(points.topLeft() * 2, points.size() * 2).toAlignedRect() & page.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (qGray(page.pixel(x, y)) < 230)
                return true;
    return false;
}

} // namespace

TEST_F(PrintJourneyTest, PageHeader_InsideTheMarginsAboveTheBody_OfARecordAndOfTheTable)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    settings->setHideMargins(true);
    settings->setBasicViewPrintHeader(true);
    // Uneven margins, so that each side's check is distinct.
    settings->setBasicViewPrintTopMargin(90);
    settings->setBasicViewPrintLeftMargin(72);
    settings->setBasicViewPrintBottomMargin(72);
    settings->setBasicViewPrintRightMargin(54);
    m_presenter.answerPrintJob(true, pdfPath("record.pdf"));
    // The sheet is hidden, so Ctrl+P prints at once.
    QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(m_presenter.printJobs().size(), 1);

    QList<PdfReader::Word> words = PdfReader::words(pdfPath("record.pdf"), 1);
    // An empty box when the word is missing; insideMargins then fails.
    QRectF title = PdfReader::wordBox(words, "five.nv3");
    QRectF page = PdfReader::wordBox(words, "Page");
    EXPECT_TRUE(insideMargins(title, 90, 72, 72, 54)) << title.x() << "," << title.y();
    EXPECT_TRUE(insideMargins(page, 90, 72, 72, 54)) << page.right() << "," << page.y();
    // "Page 1" ends at the right margin, the body starts below the header line.
    EXPECT_GT(page.right(), LetterWide - 54 - 40);
    const QRectF name = PdfReader::wordBox(words, "Name:");
    // The body starts below both header words and at the left margin, within 1.5 points.
    EXPECT_GE(name.top(), std::max(title.bottom(), page.bottom())) << name.y();
    EXPECT_NEAR(name.left(), 72, 1.5);

    // The List View's table on its own margins, after the record.
    const QString people = writeDatafile("people.nv3", personFields, listedPeople());
    // A second editor, on the table; m_presenter keeps the record's job, so two jobs in all.
    editor = openWithCommand(people);
    ASSERT_TRUE(editor);
    settings = editor->settings();
    settings->setHideMargins(true);
    settings->setListViewPrintHeader(true);
    settings->setListViewPrintTopMargin(36);
    settings->setListViewPrintLeftMargin(36);
    settings->setListViewPrintBottomMargin(36);
    settings->setListViewPrintRightMargin(36);
    m_presenter.answerPrintJob(true, pdfPath("table.pdf"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
    ASSERT_EQ(m_presenter.printJobs().size(), 2);
    for (int number : {1, 2}) {
        words = PdfReader::words(pdfPath("table.pdf"), number);
        title = PdfReader::wordBox(words, "people.nv3");
        page = PdfReader::wordBox(words, "Page");
        EXPECT_TRUE(insideMargins(title, 36, 36, 36, 36))
            << number << ": " << title.x() << "," << title.y();
        EXPECT_TRUE(insideMargins(page, 36, 36, 36, 36))
            << number << ": " << page.x() << "," << page.y();
        // Each page shows one column group, so its first title is either Name or Note.
        QRectF column = PdfReader::wordBox(words, "Name");
        if (column.isEmpty())
            column = PdfReader::wordBox(words, "Note");
        ASSERT_FALSE(column.isEmpty()) << number;
        EXPECT_GE(column.top(), std::max(title.bottom(), page.bottom())) << number;
    }
}

TEST_F(PrintJourneyTest, PrintListView_RulesEndAtTheLastShownColumnAndAtTheLastRecord)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("people.nv3", personFields, listedPeople()));
    ASSERT_TRUE(editor);
    RXTableView* table = editor->tableController()->listTableView();
    table->setColumnWidth(0, 250);
    table->setColumnWidth(1, 200);
    table->setColumnWidth(2, 200);
    const std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    settings->setHideMargins(true);
    settings->setListViewPrintHeader(false);
    settings->setListViewPrintTopMargin(36);
    // A left and right margin of 72 leave the 468 points the column widths were chosen for.
    settings->setListViewPrintLeftMargin(72);
    settings->setListViewPrintBottomMargin(36);
    settings->setListViewPrintRightMargin(72);
    const QString pdf = pdfPath("rules.pdf");
    m_presenter.answerPrintJob(true, pdf);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    auto* view = dynamic_cast<TablePrintView*>(m_presenter.printJobs()[0].request.view.get());
    ASSERT_TRUE(view);
    const qint64 rows = view->rowsPerPage();
    const int bands = int((45 + rows - 1) / rows);
    ASSERT_GE(bands, 2);
    ASSERT_EQ(PdfReader::pageCount(pdf), 2 * bands);
    // The row height, used to find where the rules must end.
    const double rowHeight = editor->tableController()->listViewRowHeight();

    // Right of the last column printed, the paper stays white: no column without a title
    // where the Freeform Text Area's would be.
    const double groupWidths[] = {450, 200};
    for (int group = 0; group < 2; ++group) {
        const QImage image = PdfReader::pageImage(pdf, 1 + group, 144);
        ASSERT_FALSE(image.isNull());
        const double right = 72 + groupWidths[group];
        // A 2-point strip across that edge, one row high from just below the top margin, must hold
        // the rule.
        EXPECT_TRUE(marked(image, QRectF(right - 1, 40, 2, rowHeight))) << group;
        // From 2 points right of the edge to the paper's edge, 720 points down from the top
        // margin, the paper is white.
        EXPECT_FALSE(marked(image, QRectF(right + 2, 36, LetterWide - right - 2, Letter - 72)))
            << group;
    }
    // Below the last record the paper stays white too, on both pages of the last band;
    // a full page is ruled to its last row.
    const qint64 lastRows = 45 - (bands - 1) * rows;
    ASSERT_LT(lastRows, rows);
    for (int number : {2 * bands - 1, 2 * bands}) {
        const QImage image = PdfReader::pageImage(pdf, number, 144);
        ASSERT_FALSE(image.isNull());
        // Header off, so the table starts at the 36-point margin: the title row, then lastRows
        // rows, then the closing rule.
        const double end = 36 + double(lastRows + 1) * rowHeight;
        // The strip x 80 to 180 crosses the closing rule.
        EXPECT_TRUE(marked(image, QRectF(80, end - 1, 100, 2))) << number;
        EXPECT_FALSE(marked(image, QRectF(0, end + 2, LetterWide, Letter - 36 - end - 2)))
            << number;
    }
    // A full page closes its rule after the title row and all rows of the band.
    const double fullEnd = 36 + double(rows + 1) * rowHeight;
    EXPECT_TRUE(marked(PdfReader::pageImage(pdf, 1, 144), QRectF(80, fullEnd - 1, 100, 2)));
}

TEST_F(PrintJourneyTest, PrintListView_AFullPageKeepsItsLastRowAboveTheBottomMargin)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("people.nv3", personFields, listedPeople()));
    ASSERT_TRUE(editor);
    const std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    const double rowHeight = editor->tableController()->listViewRowHeight();
    // A frame of 30 and a half rows: the title row and 30 rows would run past it.
    const double bottom = Letter - 36 - 30.55 * rowHeight;
    // Run without the header and with it, since the header takes part of the frame.
    for (const bool header : {false, true}) {
        settings->setHideMargins(true);
        settings->setListViewPrintHeader(header);
        settings->setListViewPrintTopMargin(36);
        // The setter takes a float.
        settings->setListViewPrintBottomMargin(float(bottom));
        const QString pdf = pdfPath(header ? "header.pdf" : "plain.pdf");
        m_presenter.answerPrintJob(true, pdf);
        ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
        auto* view =
            dynamic_cast<TablePrintView*>(m_presenter.printJobs().last().request.view.get());
        ASSERT_TRUE(view);
        const qint64 rows = view->rowsPerPage();
        ASSERT_GT(rows, 0);
        // Every word on page 1 ends above the bottom margin, with half a point allowed.
        for (const PdfReader::Word& word : PdfReader::words(pdf, 1))
            EXPECT_LE(word.box.bottom(), Letter - bottom + 0.5)
                << header << " " << word.text.toStdString();
        // No record is lost between the bands.
        EXPECT_TRUE(PdfReader::text(pdf, 1).contains(QStringLiteral("Person %1 ").arg(rows)))
            << header;
        // The page whose first row, counted from zero, is rows is the second band's first page;
        // its position plus one is used as its PDF page number.
        const auto secondBand =
            std::find_if(view->pages().cbegin(), view->pages().cend(),
                         [&](const TablePrintView::Page& page) { return page.firstRow == rows; });
        ASSERT_NE(secondBand, view->pages().cend());
        const int next = int(secondBand - view->pages().cbegin()) + 1;
        EXPECT_TRUE(PdfReader::text(pdf, next).contains(QStringLiteral("Person %1 ").arg(rows + 1)))
            << header;
    }
}

TEST_F(PrintJourneyTest, PageScaling_StoredInThePrintSettings_ShrinksAndEnlargesTheRecord)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const std::shared_ptr<DatafileSettingsData> settings = editor->settings();
    settings->setHideMargins(true);
    settings->setBasicViewPrintHeader(true);
    settings->setBasicViewPrintTopMargin(72);
    settings->setBasicViewPrintLeftMargin(72);
    // The boxes of the body's first word and of the header's "Page".
    struct Printed {
        QRectF name;
        QRectF page;
    };
    // The sheet is hidden, so each call prints at once and reads page 1 of its own file.
    const auto print = [&](const QString& file) {
        m_presenter.answerPrintJob(true, pdfPath(file));
        QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
        const QList<PdfReader::Word> words = PdfReader::words(pdfPath(file), 1);
        return Printed{PdfReader::wordBox(words, "Name:"), PdfReader::wordBox(words, "Page")};
    };
    const Printed natural = print("natural.pdf");
    ASSERT_FALSE(natural.name.isEmpty());
    PrintInfo printInfo;
    // The scaling is kept in the Basic View's print info, and the next print picks it up.
    printInfo.setScalingFactor(0.5);
    settings->setBasicViewPrintInfo(printInfo);
    const Printed half = print("half.pdf");
    printInfo.setScalingFactor(2.0);
    settings->setBasicViewPrintInfo(printInfo);
    const Printed twice = print("twice.pdf");
    printInfo.setScalingFactor(1.0);
    settings->setBasicViewPrintInfo(printInfo);
    const Printed again = print("again.pdf");

    // Widths follow the scale: half at 0.5, double at 2 in width and in height; back at 1, as at
    // first.
    EXPECT_NEAR(half.name.width() / natural.name.width(), 0.5, 0.05);
    EXPECT_NEAR(twice.name.width() / natural.name.width(), 2.0, 0.1);
    EXPECT_NEAR(twice.name.height() / natural.name.height(), 2.0, 0.1);
    EXPECT_NEAR(again.name.width(), natural.name.width(), 0.1);
    // The text starts at the margins at every size; the header keeps its own.
    for (const Printed& printed : {half, twice, again}) {
        // The body keeps its place at every scale, and the header word keeps its height, unscaled.
        EXPECT_NEAR(printed.name.left(), natural.name.left(), 1.0);
        EXPECT_NEAR(printed.name.top(), natural.name.top(), 1.0);
        EXPECT_NEAR(printed.page.height(), natural.page.height(), 0.1);
    }
}

TEST_F(PrintJourneyTest, PageSetupA4_TheListViewPrintsOnA4Paper)
{
    EditorWindowController* editor =
        openWithCommand(writeDatafile("people.nv3", personFields, listedPeople()));
    ASSERT_TRUE(editor);
    // List mode, so Page Setup stores the List View's print info.
    editor->settings()->setMode("List");
    PrintInfo a4;
    a4.setPaperName("iso-a4");
    // A4 upright: 595 by 842 points.
    a4.setPaperSize(QSizeF(595, 842));
    m_presenter.answerPageLayout(a4);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "runPageLayout:"));

    const QString pdf = pdfPath("list-a4.pdf");
    m_presenter.answerPrintJob(true, pdf);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "printAllListViewRecords:"));
    auto* sheet = VKSheetController::topmostController<PrintMarginsSheetController>();
    ASSERT_TRUE(sheet);
    // hideMargins is not set here, so the sheet must be accepted first.
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    ASSERT_EQ(m_presenter.printJobs().size(), 1);
    // pdfinfo reports the paper of the written file.
    EXPECT_TRUE(PdfReader::run(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Page size:\\s+595 x 842 pts"))));
    EXPECT_TRUE(PdfReader::text(pdf).contains("Person 1"));
}

// A record over several pages: each line is on one page alone, so that searching and
// copying the PDF finds every word once.
TEST_F(PrintJourneyTest, RecordOverSeveralPages_EachWordOnceInTheTextLayer)
{
    QStringList words;
    // 1200 words of equal length, the number padded to four digits: 7 gives "w0007".
    for (int n = 1; n <= 1200; ++n)
        words.append(QStringLiteral("w%1").arg(n, 4, 10, QLatin1Char('0')));
    const QString path = m_dir.filePath("long.nv3");
    // One record: the name "Ann" and the 1200 words after it, with the margins sheet hidden in its
    // stored settings so Ctrl+P prints at once.
    writeRecords(path, {"Name"}, {{"Ann", words.join(' ')}},
                 PlistDictionary{{"HideMargins", true}});
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    m_presenter.answerPrintJob(true, pdfPath("long.pdf"));
    QTest::keyClick(editor->window(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(m_presenter.printJobs().size(), 1);

    const int pages = PdfReader::pageCount(pdfPath("long.pdf"));
    // Long enough to run over at least three pages.
    ASSERT_GE(pages, 3);
    // Counts each word over every page of the file.
    QMap<QString, int> found;
    for (int page = 1; page <= pages; ++page)
        for (const PdfReader::Word& word : PdfReader::words(pdfPath("long.pdf"), page))
            ++found[word.text];
    QStringList twice;
    for (const QString& word : words) {
        EXPECT_TRUE(found.contains(word)) << word.toStdString();
        // Collects each word seen more than once, so that a failure lists them all.
        if (found.value(word) > 1)
            twice.append(word);
    }
    EXPECT_TRUE(twice.isEmpty()) << twice.join(' ').toStdString();
    // The name is printed once, not again on later pages.
    EXPECT_EQ(found.value("Ann"), 1);
}
