// A user's journeys through the commands on a whole datafile: merging another one,
// the clone window, showing the file, saving as the other kind and splitting.
#include "JourneyTestBase.h"

#include "BasicViewModel.h"
#include "CombineFilesSheetController.h"
#include "EditorTableController.h"
#include "FreeformTextView.h"
#include "NamedPipe.h"

#include <QElapsedTimer>
#include <QRadioButton>

namespace {

// Fixture for the commands that act on a whole datafile. Its tests queue the presenter's answers
// for panels and alerts before the click or command that raises them.
class DatafileOperationsJourneyTest : public JourneyTestBase {
protected:
    // qEnvironmentVariable falls back to the system temp folder when NORVA_SHOTS is unset, so
    // every run saves its screenshots somewhere.
    static QString shots() { return qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath()); }

    // Counts records by reading the file back from disk rather than the open document, so it
    // checks what was written. It expects the top-level "Catalog" value to be an array.
    static qsizetype recordCount(const QString& path)
    {
        return readDatafile(path).value("Catalog").asArray()->size();
    }
};

} // namespace

// Append on a copy of the same five records adds all five, because plain appending does not
// compare records. Merging the same file again with duplicates removed takes the catalog from 10
// to 15 and back down to 5.
TEST_F(DatafileOperationsJourneyTest, MergeDatafiles_ChosenHowThenWhich_AddsAndTells)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const QString other = copyFixture("five.nv3", "other.nv3");

    ASSERT_TRUE(chooseMenuItem(editor->window(), "mergeDatafiles:"));
    // The sheet pointer is kept and used again for the second merge, so the controller outlives
    // one showing of its sheet.
    auto* sheet = VKSheetController::topmostController<CombineFilesSheetController>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->window()->isVisible());
    sheet->window()->grab().save(shots() + "/combine-files.png");
    QTest::mouseClick(sheet->modeButton(CombineFilesSheetController::Append), Qt::LeftButton);
    // The panel answer is queued after the mode is picked and before OK is clicked, because the OK
    // click is what raises the open panel.
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(other)});
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);

    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Added 5 new record(s).");
    // The 5 records already in the window plus the 5 merged make 10. The document is marked
    // edited, though nothing is saved.
    EXPECT_EQ(editor->engine().catalog()->count(), 10);
    EXPECT_TRUE(editor->document()->isDocumentEdited());

    // The same again, duplicates removed: nothing is new.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "mergeDatafiles:"));
    QTest::mouseClick(sheet->modeButton(CombineFilesSheetController::AppendThenRemoveDuplicates),
                      Qt::LeftButton);
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(other)});
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No new records were added.");
    // 10 records plus the 5 merged again make 15; removing duplicates leaves the 5 distinct ones,
    // which is why the count falls below the 10 it had.
    EXPECT_EQ(editor->engine().catalog()->count(), 5);
    editor->window()->grab().save(shots() + "/after-merge.png");
}

// The merge refuses a named pipe before reading it. The OK click returns within a second, the pipe
// is never opened for reading, and exactly one alert appears. The catalog and the edited flag stay
// as they were, and the sheet still merges afterwards.
TEST_F(DatafileOperationsJourneyTest, MergeDatafiles_ANamedPipeChosen_IsRefusedAtOnce)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const QString other = copyFixture("five.nv3", "other.nv3");
    // Opened for reading, it would wait for a writer that never comes.
    const NamedPipe pipe(m_dir.filePath("pipe.nv3"));
    ASSERT_TRUE(pipe.made());

    ASSERT_TRUE(chooseMenuItem(editor->window(), "mergeDatafiles:"));
    auto* sheet = VKSheetController::topmostController<CombineFilesSheetController>();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->modeButton(CombineFilesSheetController::Append), Qt::LeftButton);
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(pipe.path())});
    QElapsedTimer took;
    took.start();
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    // A read that blocked on the pipe would hold the click far past this 1000 ms bound.
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_FALSE(pipe.readerWaited());
    // Exactly one alert: the refusal is the only message the user sees.
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Cannot merge \"pipe.nv3\"");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The file could not be read: it is not a regular file.");
    QWidget* progress = editor->featureContext().progress().progressPanel();
    // The progress panel may never have been made, so both a null panel and a hidden one pass.
    EXPECT_FALSE(progress && progress->isVisible()) << "the progress sheet is left up";
    EXPECT_EQ(editor->engine().catalog()->count(), 5);
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // The window goes on answering: the next merge, of a datafile, is made.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "mergeDatafiles:"));
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(other)});
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Added 5 new record(s).");
    EXPECT_EQ(editor->engine().catalog()->count(), 10);
}

// A datafile cut short is named damaged, not counted as one of no fields; a value another
// program stored as a number comes over as its text, and the window it is open in shows it.
TEST_F(DatafileOperationsJourneyTest, MergeDatafiles_DamagedOrHoldingANumber_SaidOrShown)
{
    EditorWindowController* editor = openWithCommand(copyFixture("five.nv3"));
    ASSERT_TRUE(editor);
    const QString damaged = copyFixtureOf("merge", "damaged.nv3");
    const QString numbers = copyFixtureOf("merge", "number-value.nv3");

    ASSERT_TRUE(chooseMenuItem(editor->window(), "mergeDatafiles:"));
    auto* sheet = VKSheetController::topmostController<CombineFilesSheetController>();
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->modeButton(CombineFilesSheetController::Append), Qt::LeftButton);
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(damaged)});
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Cannot merge \"damaged.nv3\"");
    // Only the start of the informative text is fixed, because the part in parentheses varies. The
    // full text is printed when the check fails.
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(
        "The file is not a datafile or is damaged ("))
        << m_presenter.lastAlert().request.informativeText.toStdString();
    QWidget* progress = editor->featureContext().progress().progressPanel();
    EXPECT_FALSE(progress && progress->isVisible());
    EXPECT_EQ(editor->engine().catalog()->count(), 5);
    // A failed merge leaves the count at 5 and the document unedited.
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    ASSERT_TRUE(chooseMenuItem(editor->window(), "mergeDatafiles:"));
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(numbers)});
    QTest::mouseClick(sheet->okayButton(), Qt::LeftButton);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Added 5 new record(s).");
    ASSERT_EQ(editor->engine().catalog()->count(), 10);
    // The key of the first field is the "Identifier" entry of the first dictionary in the
    // settings' fields. Catalog index 5 is the first merged record, because indices 0 to 4 hold
    // the original five.
    const QString firstField = *editor->settings()->fields().at(0).asDictionary()->find("Identifier")->asString();
    EXPECT_EQ(editor->engine().recordAtCatalogIndex(5)->fields().stringForKey(firstField), "42");

    // Opened, the number is shown, and shown unchanged it stays the number it was.
    EditorWindowController* opened = openWithCommand(numbers);
    ASSERT_TRUE(opened);
    BasicViewModel* basic = opened->tableController()->basicViewModel();
    const QModelIndex shown = basic->index(0, BasicViewModel::ValueColumn);
    EXPECT_EQ(basic->data(shown, Qt::DisplayRole).toString(), "42");
    EXPECT_EQ(basic->data(shown, Qt::EditRole).toString(), "42");
    // Writing back the same text that is shown must neither turn the number into a string nor mark
    // the document edited; the next two checks cover both.
    basic->setData(shown, "42", Qt::EditRole);
    EXPECT_TRUE(opened->engine().currentRecord()->fields().find(firstField)->isNumber());
    EXPECT_FALSE(opened->document()->isDocumentEdited());
}

// The clone is a second window controller on the same document. It is titled with "-CLONE" after
// the file name, its text is read-only, and its commands that change the file are off. Show in the
// file manager passes the opened path to the presenter.
TEST_F(DatafileOperationsJourneyTest, CloneWindow_AndShowInFileManager_FromTheFileMenu)
{
    const QString path = copyFixture("five.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "openCloneWindow:"));
    // Both windows share one document, so the clone is the last of its two controllers.
    ASSERT_EQ(editor->document()->windowControllers().size(), 2);
    auto* clone = static_cast<EditorWindowController*>(
        editor->document()->windowControllers().back().get());
    EXPECT_TRUE(clone->window()->windowTitle().startsWith("five.nv3-CLONE"));
    EXPECT_TRUE(clone->freeformTextView()->isReadOnly());
    clone->window()->grab().save(shots() + "/clone.png");
    // The clone changes nothing: its commands that would are off.
    activate(clone->window());
    showMenusOf(clone->window());
    EXPECT_FALSE(menuItem(clone->window(), "splitDatafile:")->isEnabled());
    EXPECT_FALSE(menuItem(clone->window(), "mergeDatafiles:")->isEnabled());

    ASSERT_TRUE(chooseMenuItem(editor->window(), "revealInFinder:"));
    EXPECT_EQ(m_presenter.revealedPaths(), QStringList({path}));
}

TEST_F(DatafileOperationsJourneyTest, SaveAsMobileThenSplit_NewFilesOpenAndNothingIsLost)
{
    const QString path = copyFixture("five.nv3", "People.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);

    // Split in half: records 3 to 5 go into their own file, the rest stays, saved.
    const QString half = m_dir.filePath("Half.nv3");
    // Both answers are queued before the command runs: first the alert's button, then the save
    // panel for the new file.
    m_presenter.answerAlertWithButton("Split in half");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(half));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "splitDatafile:"));
    // Five records split as 3 in the new file and 2 kept in the original, so the odd record goes
    // to the new half.
    EXPECT_EQ(recordCount(half), 3);
    EXPECT_EQ(recordCount(path), 2);
    // The new half is also opened as a document of its own.
    ASSERT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(half)));

    // The rest as a mobile datafile; the desktop one closes.
    activate(editor->window());
    const QString mobile = m_dir.filePath("People.nvm");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(mobile));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsOtherFormatDatafile:"));
    // The suggested name keeps the base name and swaps the extension: People.nv3 becomes
    // People.nvm.
    EXPECT_EQ(m_presenter.savePanels().back().request.nameFieldValue, "People.nvm");
    EXPECT_EQ(recordCount(mobile), 2);
    // Closed objects are destroyed only when the posted DeferredDelete events run, so those events
    // are flushed before checking that the desktop document is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));
    Document* opened = DocumentController::shared().documentForURL(QUrl::fromLocalFile(mobile));
    ASSERT_TRUE(opened);
    opened->windowControllers().front()->window()->grab().save(shots() + "/mobile.png");
}
