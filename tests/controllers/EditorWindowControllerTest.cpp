/*
 * Tests for the editor window controller: which record a datafile opens to and how the older
 * open-to-last setting is converted, lock files on shared datafiles, size warnings, closing a
 * window that has a clone, record information and progress, and how the freeform text view stores
 * text, turns read-only and handles links. Each test writes a three-record datafile with
 * makeDatafile, opens it through the base fixture's open(), and then drives the controller or its
 * engine directly. Alerts are collected by m_presenter rather than shown, so tests read their
 * titles and texts back from it. Tests that loop over cases clear m_documents between passes.
 */
#include "EditorWindowController.h"
#include "RecordDataTesting.h"

#include "EditorTableController.h"
#include "EditorTestBase.h"

#include "FreeformTextView.h"
#include "RichText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace {

class EditorWindowControllerTest : public EditorTestBase {
protected:
    // A datafile of three records, written to the temporary folder.
    QString makeDatafile(const std::function<void(DatafileSettingsData&)>& configure = {})
    {
        // Records carry only freeform text First, Second and Third, so which record is current can
        // be read back from its text.
        DatafileDocument document;
        for (const char* text : {"First", "Second", "Third"}) {
            auto record = std::make_shared<RecordData>();
            record->setTextString(text, RecordDataTesting::key());
            document.datafileRecords()->setRecord(record, record->identifier());
            document.datafileCatalog()->insertIdentifierAtEnd(record->identifier());
        }
        // configure runs after the records are added and before the save, so its settings are
        // written into the file.
        if (configure)
            configure(*document.datafileSettings());
        // Every call writes People.nv3 in m_dir; the lock file test derives its lock's name from
        // this path.
        const QString path = m_dir.filePath("People.nv3");
        EXPECT_TRUE(document.saveToURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType,
                                       Document::SaveOperation::SaveTo));
        return path;
    }

    // Keeps the event loop running for the given time instead of sleeping, so timers and queued
    // alerts can fire; each pass processes events for at most 20 ms.
    static void wait(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
};

} // namespace

TEST_F(EditorWindowControllerTest, RecordToOpen_FollowsTheSettingAndConvertsTheOlderOne)
{
    struct Case {
        const char* name;
        std::optional<qint64> openToRecord;
        bool openToLastRecord;
        QString mostRecent; // "B" stands for the second record's identifier
        QString shownText;
        qint64 storedOpenToRecord;
    };
    // openToRecord 3 opens the first record, 4 the last and 5 the most recent; any other value,
    // such as 17, opens the first and is kept. Without it, the older openToLastRecord flag is
    // converted to 4 or 3.
    const Case cases[] = {
        {"first", 3, false, {}, "First", 3},
        {"last", 4, false, {}, "Third", 4},
        {"most recent", 5, false, "B", "Second", 5},
        {"most recent, none stored", 5, false, "", "First", 5},
        {"most recent, gone", 5, false, "NO-SUCH-RECORD", "First", 5},
        {"anything else", 17, false, {}, "First", 17},
        {"older: last", std::nullopt, true, {}, "Third", 4},
        {"older: first", std::nullopt, false, {}, "First", 3},
    };
    for (const Case& c : cases) {
        const QString path = makeDatafile([&](DatafileSettingsData& settings) {
            if (c.openToRecord)
                settings.setOpenToRecord(*c.openToRecord);
            settings.setOpenToLastRecord(c.openToLastRecord);
        });
        DatafileDocument* document = open(path);
        EditorWindowController* editor = editorOf(document);
        // The most recent record is stored after opening, so recordToOpen() is asked again and its
        // answer loaded.
        if (c.mostRecent == "B") {
            document->datafileSettings()->setMostRecentRecord(
                editor->engine().catalog()->selectedIdentifierAtIndex(1));
            editor->engine().loadRecordAtIndex(editor->recordToOpen());
        } else if (!c.mostRecent.isNull()) {
            document->datafileSettings()->setMostRecentRecord(c.mostRecent);
            editor->engine().loadRecordAtIndex(editor->recordToOpen());
        }
        ASSERT_TRUE(editor->engine().currentRecord()) << c.name;
        EXPECT_EQ(editor->engine().currentRecord()->textString(), c.shownText) << c.name;
        EXPECT_EQ(document->datafileSettings()->openToRecord(), c.storedOpenToRecord) << c.name;
        // Documents are closed and deferred deletes flushed before the next case writes the same
        // file again.
        m_documents.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EditorWindowControllerTest, LockFile_SecondOpeningIsReadOnlyAndOnlyTheFirstRemovesIt)
{
    // Network sharing is set so that opening writes path.lock.
    const QString path =
        makeDatafile([](DatafileSettingsData& settings) { settings.setNetworkShared(true); });
    const QString lockPath = path + ".lock";

    DatafileDocument* first = open(path);
    EXPECT_TRUE(first->lockedOnOpening());
    EXPECT_FALSE(first->openedReadOnly());
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
    // The lock holds the opening program's path in UTF-8.
    EXPECT_EQ(lock.readAll(), QCoreApplication::applicationFilePath().toUtf8());
    lock.close();

    // A second opening in the same process finds the lock and opens read-only without locking.
    DatafileDocument* second = open(path);
    EXPECT_FALSE(second->lockedOnOpening());
    EXPECT_TRUE(second->openedReadOnly());
    // Shown shortly after the window; a loaded machine may take longer.
    QElapsedTimer shown;
    shown.start();
    while (m_presenter.alerts().empty() && shown.elapsed() < 5000)
        wait(20);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "This datafile is locked.");
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.contains(
        "drag \"People.nv3.lock\" to the trash"));

    // Only the document that took the lock deletes it when it closes.
    first->close();
    EXPECT_FALSE(QFile::exists(lockPath));
    QFile stale(lockPath); // a lock left by a machine that stopped
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    // The read-only document leaves in place a lock it did not take.
    second->close();
    EXPECT_TRUE(QFile::exists(lockPath));
}

TEST_F(EditorWindowControllerTest, SizeWarning_TitlesAtTheBoundaries)
{
    const QString path = makeDatafile();
    DatafileDocument* document = open(path);
    struct Case {
        qint64 size;
        QString title;
    };
    // 1 GB is 1,073,741,824 bytes: one byte less gives no alert, exactly 1 GB warns, up to 1.5 GB
    // (1,610,612,736) the title says over 1 GB, and one byte more says over 1.5 GB.
    const Case cases[] = {
        {1'073'741'823, QString()},
        {1'073'741'824, "This datafile is over 1 GB in size."},
        {1'610'612'736, "This datafile is over 1 GB in size."},
        {1'610'612'737, "This datafile is over 1.5 GB in size."},
    };
    for (const Case& c : cases) {
        m_presenter.clear();
        // The size comes from the hook instead of the file on disk, so any size can be tried.
        EditorWindowController::setFileSizeForTesting([&](const QString&) { return c.size; });
        editorOf(document)->warnWhenTooLarge();
        if (c.title.isNull()) {
            EXPECT_TRUE(m_presenter.alerts().isEmpty()) << c.size;
        } else {
            ASSERT_EQ(m_presenter.alerts().size(), 1) << c.size;
            EXPECT_EQ(m_presenter.lastAlert().request.messageText, c.title);
        }
    }
}

TEST_F(EditorWindowControllerTest, Close_AWindowWithAClone_ClosesTheCloneFirst)
{
    DatafileDocument* document = open(makeDatafile());
    auto clone = std::make_unique<EditorWindowController>();
    // Marked as a clone before it is added to the document and prepared.
    clone->setIsClone(true);
    EditorWindowController* cloneEditor = clone.get();
    document->addWindowController(std::move(clone));
    cloneEditor->prepare();
    ASSERT_EQ(document->windowControllers().size(), 2u);
    EXPECT_TRUE(editorOf(document)->hasClone());

    // Closing the main window closes its clone first, leaving one controller.
    EXPECT_TRUE(editorOf(document)->windowShouldClose());
    EXPECT_EQ(document->windowControllers().size(), 1u);

    // While a template is counted as open, the window refuses to close.
    editorOf(document)->incrementOpenTemplateCount();
    EXPECT_FALSE(editorOf(document)->windowShouldClose());
}

TEST_F(EditorWindowControllerTest, StatusAndRecordInformation)
{
    DatafileDocument* document = open(makeDatafile());
    EditorWindowController* editor = editorOf(document);
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 0);
    editor->goToNextRecord();
    EXPECT_EQ(editor->engine().indexOfCurrentRecord(), 1);
    EXPECT_EQ(editor->addressBlockText(), "Second"); // the whole text from line 1
    editor->engine().currentRecord()->setFields(PlistDictionary{{"F", "abc"}}, RecordDataTesting::key());
    // 6 + 3: Second is 6 characters of text and the field value abc adds 3.
    EXPECT_EQ(EditorWindowController::recordSize(*editor->engine().currentRecord()), 6 + 3);
    const QStringList info = editor->recordInfo();
    // Seven lines of information, the last one the record's size.
    ASSERT_EQ(info.size(), 7);
    EXPECT_EQ(info.at(6), "9 Bytes");
    // Up to 1000 stays in bytes; above it the size is divided by 1000 and shown with six decimals,
    // so 1001 gives 1.001000 KB and 2,500,000 gives 2.500000 MB.
    EXPECT_EQ(EditorWindowController::recordSizeText(1'000), "1000 Bytes");
    EXPECT_EQ(EditorWindowController::recordSizeText(1'001), "1.001000 KB");
    EXPECT_EQ(EditorWindowController::recordSizeText(2'500'000), "2.500000 MB");

    editor->startMailProgressPanel("Importing");
    // A count of 0 goes first; then 1 step of 4 gives 25 percent.
    editor->incrementMailProgressPanel("No files", 0);
    editor->incrementMailProgressPanel("One of four", 4);
    EXPECT_EQ(editor->progressBar()->value(), 25);
    editor->endIndeterminateProgressPanel();
}

TEST_F(EditorWindowControllerTest, FreeformText_EditedAndLeft_IsStoredAsPlainAndRichText)
{
    DatafileDocument* document = open(makeDatafile());
    EditorWindowController* editor = editorOf(document);
    FreeformTextView* view = editor->freeformTextView();
    const std::shared_ptr<RecordData> first = editor->engine().currentRecord();
    ASSERT_EQ(view->plainText(), "First");
    EXPECT_FALSE(document->isDocumentEdited());

    // The user types a line and makes the first word bold.
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    view->setTextCursor(cursor);
    // Sent as key events so the view takes them as typed input.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QCoreApplication::sendEvent(view, &enter);
    for (const QChar character : QString("more")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QCoreApplication::sendEvent(view, &key);
    }
    // Positions 0 to 5 cover the word First.
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    EXPECT_TRUE(editor->engine().currentRecordDirty());
    EXPECT_TRUE(document->isDocumentEdited());

    // Leaving the record is what stores its text, as plain text and as RTFD.
    editor->goToNextRecord();

    EXPECT_EQ(editor->engine().currentRecord()->textString(), "Second");
    EXPECT_EQ(view->plainText(), "Second");
    EXPECT_EQ(first->textString(), "First\nmore");
    const RichTextResult stored = RichText::fromRtfd(first->textRTFD());
    ASSERT_TRUE(stored.ok()) << stored.error->toStdString();
    EXPECT_EQ(RichText::plainText(*stored.document), "First\nmore");
    const QTextBlock firstLine = stored.document->begin();
    EXPECT_EQ(firstLine.begin().fragment().text(), "First");
    EXPECT_EQ(firstLine.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    // Bold only on First; the typed second line keeps normal weight.
    EXPECT_NE(firstLine.next().begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // Coming back shows the rich text as stored.
    editor->engine().goBackOneRecord();
    EXPECT_EQ(editor->engine().currentRecord(), first);
    EXPECT_EQ(view->plainText(), "First\nmore");
    EXPECT_EQ(view->document()->begin().begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(EditorWindowControllerTest, FreeformText_RefusesEditsWhileLockedSyncingOrInAClone)
{
    DatafileDocument* document = open(makeDatafile());
    EditorWindowController* editor = editorOf(document);
    FreeformTextView* view = editor->freeformTextView();
    EXPECT_FALSE(view->isReadOnly());
    // Record 1 locked: moving to it makes the view read-only, and moving on to record 2 clears
    // that.
    editor->engine().recordAtIndex(1)->setRecordLocked(true);
    editor->goToNextRecord();
    EXPECT_TRUE(view->isReadOnly());
    editor->goToNextRecord();
    EXPECT_FALSE(view->isReadOnly());
    // Syncing blocks edits for as long as it lasts.
    editor->setNowSyncing(true);
    EXPECT_TRUE(view->isReadOnly());
    editor->setNowSyncing(false);
    EXPECT_FALSE(view->isReadOnly());

    auto clone = std::make_unique<EditorWindowController>();
    clone->setIsClone(true);
    EditorWindowController* cloneEditor = clone.get();
    document->addWindowController(std::move(clone));
    cloneEditor->prepare();
    // A clone's freeform view is read-only as soon as it is prepared.
    EXPECT_TRUE(cloneEditor->freeformTextView()->isReadOnly());
}

namespace {

// The linked runs of a text and where they lead.
QList<QPair<QString, QString>> linksOf(const QTextDocument& document)
{
    // Each anchor fragment in document order, as its text and its href.
    QList<QPair<QString, QString>> links;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                links.append({it.fragment().text(), it.fragment().charFormat().anchorHref()});
        }
    }
    return links;
}

} // namespace

TEST_F(EditorWindowControllerTest, FreeformLinks_FoundOnLoad_StoredAsLinksNotAsTheirLook)
{
    QString recordLink;
    const QString path = makeDatafile();
    DatafileDocument* document = open(path);
    EditorWindowController* editor = editorOf(document);
    editor->engine().setCanSaveChanges(true);
    const std::shared_ptr<RecordData> first = editor->engine().currentRecord();
    const std::shared_ptr<RecordData> second = editor->engine().recordAtIndex(1);
    first->setTextString("see www.example.com. or ann@example.org, http://h/a[1] or bob@host\n"
                         "uuid://" +
                         second->identifier(), RecordDataTesting::key());
    editor->engine().loadCurrentRecord();

    using Links = QList<QPair<QString, QString>>;
    const Links expected = {
        {"www.example.com", "http://www.example.com"},
        {"ann@example.org", "mailto:ann@example.org"},
        {"http://h/a[1]", "http://h/a[1]"},
        {"uuid://" + second->identifier(), "uuid://" + second->identifier()},
    };
    EXPECT_EQ(linksOf(*editor->freeformTextView()->document()), expected);
    // Links found on loading do not mark the record dirty.
    EXPECT_FALSE(editor->engine().currentRecordDirty());

    // A text left as shown is stored as it was, without them.
    editor->goToNextRecord();
    // No RTFD is stored, since the only rich formatting came from finding links.
    EXPECT_TRUE(first->textRTFD().isEmpty());
    editor->engine().goBackOneRecord();

    // Once the text was edited, stored as links; the underline and colour are only how they
    // are shown.
    QTextCursor(editor->freeformTextView()->document()).insertText(QStringLiteral(" "));
    editor->goToNextRecord();
    const RichTextResult stored = RichText::fromRtfd(first->textRTFD());
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(linksOf(*stored.document), expected);
    const QTextCharFormat format = stored.document->begin().begin().fragment().charFormat();
    EXPECT_FALSE(format.fontUnderline());

    editor->engine().goBackOneRecord();
    // With automatic links off, the same plain text loads with none; the RTFD is cleared first so
    // that nothing stored brings links back.
    editor->settings()->setAutomaticallyEnableLinks(false);
    first->setTextRTFD({}, RecordDataTesting::key());
    editor->engine().loadCurrentRecord();
    EXPECT_TRUE(linksOf(*editor->freeformTextView()->document()).isEmpty());
}

TEST_F(EditorWindowControllerTest, FreeformLinks_ClickedFollowedOrReported_RemovedFromASelection)
{
    DatafileDocument* document = open(makeDatafile());
    EditorWindowController* editor = editorOf(document);
    editor->engine().setCanSaveChanges(true);
    FreeformTextView* view = editor->freeformTextView();
    const std::shared_ptr<RecordData> second = editor->engine().recordAtIndex(1);
    // The record link starts at 0, and the file link follows after a space.
    editor->engine().currentRecord()->setTextString("uuid://" + second->identifier() + " file:///nowhere", RecordDataTesting::key());
    editor->engine().loadCurrentRecord();

    // A plain click puts the caret there; a Ctrl+click on the record link shows that
    // record and enters it in the history.
    const std::shared_ptr<RecordData> first = editor->engine().currentRecord();
    QTextCursor cursor(view->document());
    cursor.setPosition(3);
    // Just right of position 3, inside the record link.
    const QPoint onLink = view->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onLink);
    EXPECT_EQ(editor->engine().currentRecord(), first);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, onLink);
    EXPECT_EQ(editor->engine().currentRecord(), second);
    // The followed record is entered last in the viewed-record history.
    EXPECT_EQ(editor->engine().viewedRecordList().last(), second->identifier());

    // A file that cannot be opened is reported; so is a link no program opens.
    m_presenter.setOpensUrls(false);
    EXPECT_TRUE(editor->clickedOnLink("file:///nowhere"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Could not find the file at:");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "/nowhere\n\nYou should update the link or remove it.");
    EXPECT_TRUE(editor->clickedOnLink("http://www.example.com"));
    ASSERT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The link \u201chttp://www.example.com\u201d could not be opened.");

    // Remove Links takes the link off the selection only, as the user's edit.
    editor->engine().goBackOneRecord();
    view->setFocus();
    // Without a selection there is nothing to remove a link from.
    EXPECT_FALSE(editor->validateAction("removeLink:"));
    cursor = QTextCursor(view->document());
    cursor.setPosition(0);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    EXPECT_TRUE(editor->validateAction("removeLink:"));
    EXPECT_TRUE(editor->performAction("removeLink:"));
    EXPECT_EQ(linksOf(*view->document()),
              (QList<QPair<QString, QString>>{
                  {second->identifier().mid(3), "uuid://" + second->identifier()},
                  {"file:///nowhere", "file:///nowhere"}}));
    EXPECT_TRUE(editor->engine().currentRecordDirty());
}

TEST_F(EditorWindowControllerTest, Mode_ABasicViewWithoutFieldsOpensAsTheListView)
{
    const struct {
        bool withField;
        QString storedMode;
        QString shownMode;
    } cases[] = {{false, "Basic", "List"}, {true, "Basic", "Basic"}, {false, "List", "List"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedMode.toStdString() + (c.withField ? " with a field" : ""));
        DatafileDocument* document = open(makeDatafile([&](DatafileSettingsData& settings) {
            settings.setMode(c.storedMode);
            if (c.withField)
                settings.setFields(PlistArray{PlistDictionary{{"Identifier", "F"}, {"Name", "Name"}}});
        }));
        EditorWindowController* editor = editorOf(document);
        EditorTableController& tables = *editor->tableController();
        EXPECT_EQ(tables.currentTableView(),
                  c.shownMode == "List" ? tables.listTableView() : tables.basicTableView());
        // The stored mode is changed to List too, not only the table shown.
        EXPECT_EQ(editor->settings()->mode(), c.shownMode);
        m_documents.clear();
    }
}
