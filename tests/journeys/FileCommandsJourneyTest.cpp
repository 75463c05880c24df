// A user's journeys through the File and Edit menus of the program as main() runs it.
#include "JourneyTestBase.h"

#include "ActionRouter.h"
#include "Application.h"
#include "EditorTableController.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "InstanceChannel.h"
#include "ProgressPanel.h"
#include "RXTableView.h"
#include "SystemLog.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Identifiers the tests look up in saved datafiles: the two field identifiers are keys under a
// record's "Fields" or in the settings' field definitions, and alice and bob are record keys under
// "Records" and the "Identifier" values of catalog entries.
const QString nameField = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const QString phoneField = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3302");
const QString alice = QStringLiteral("A1A1A1A1-0000-4000-8000-000000000001");
const QString bob = QStringLiteral("B2B2B2B2-0000-4000-8000-000000000002");

// The value under the keys, one level of dictionary after another; null when any is absent.
PlistValue valueAt(const PlistDictionary& dictionary, const QStringList& keys)
{
    // The walk starts from the whole dictionary, so an empty key list returns the dictionary
    // itself. Each key must find a dictionary at the level above it, or the result is a null
    // value. For example, {"Records", alice} returns the value stored under alice in the file's
    // Records.
    PlistValue value = dictionary;
    for (const QString& key : keys) {
        const PlistDictionary* level = value.asDictionary();
        if (!level)
            return {};
        value = level->value(key);
    }
    return value;
}

// A fixture that adds two typing helpers to the journey base. Through the base it also reaches
// m_presenter, which records panels and alerts and answers them with preset buttons, m_dir, which
// holds the copied fixtures, and m_assembly, the running program.
class FileCommandsJourneyTest : public JourneyTestBase {
protected:
    // Clicks the List View's cell and types into it.
    static void typeIntoListCell(EditorWindowController* editor, int row, int column,
                                 const QString& text)
    {
        // Clicking the centre of the cell must leave a FieldCellEditor holding focus. Ctrl+A then
        // selects whatever the cell held, so the typed text replaces it instead of being appended
        // to it.
        RXTableView* list = editor->tableController()->listTableView();
        const QRect cell = list->visualRect(list->model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QWidget* cellEditor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<FieldCellEditor*>(cellEditor));
        QTest::keyClick(cellEditor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cellEditor, text);
    }

    static void typeIntoText(EditorWindowController* editor, const QString& text)
    {
        // The cursor goes to the end first, so the typed text is appended to the record's text.
        // The save test depends on this when it expects the stored TextString plus " and more".
        FreeformTextView* view = editor->freeformTextView();
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        QTest::keyClicks(view, text);
    }
};

} // namespace

TEST_F(FileCommandsJourneyTest, OpenEditAFieldAndTheTextSave_TheFileHoldsBothEditsAndNothingElse)
{
    // The fixture is copied so the test can write to it freely, and it is read before opening so
    // the saved file can be compared against the exact original.
    const QString path = copyFixture("good.nv3");
    const PlistDictionary before = readDatafile(path);

    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // Opening goes through the Open panel. The request must point at the datafiles folder and
    // offer both datafile and template types, in this order.
    ASSERT_EQ(m_presenter.openPanels().size(), 1);
    const OpenPanelRequest& panel = m_presenter.openPanels().first().request;
    EXPECT_EQ(panel.title, "Open");
    EXPECT_EQ(panel.directory, QFileInfo(m_dir.path()).canonicalFilePath()); // the datafiles folder
    EXPECT_EQ(panel.nameFilters,
              QStringList({"Norva datafiles (*.nv3 *.nvm)", "Norva templates (*.zlabel *.zenv)",
                           "All files (*)"}));
    EXPECT_EQ(panel.fileTypes, QStringList({"nv3", "nvm", "zlabel", "zenv"}));
    // The record shown after opening is bob's, so row 0 of the List View edits bob's name field.
    // That is where "Robert Jones" is expected after the save.
    ASSERT_EQ(editor->engine().currentRecord()->identifier(), bob);
    typeIntoListCell(editor, 0, 0, "Robert Jones");
    typeIntoText(editor, " and more");
    EXPECT_TRUE(editor->window()->isWindowModified());

    // Ctrl+S must save in place without any alert. If an alert appears, its text is printed with
    // the failure.
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_FALSE(editor->window()->isWindowModified());
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('\n').toStdString();

    const PlistDictionary after = readDatafile(path);
    // Opening shows every record, the stored selection one revert away: the order stays.
    const auto identifiers = [](const PlistDictionary& datafile) {
        QStringList listed;
        const PlistValue catalog = datafile.value("Catalog");
        for (const PlistValue& entry : *catalog.asArray())
            listed.append(*entry.asDictionary()->value("Identifier").asString());
        return listed;
    };
    EXPECT_EQ(identifiers(after), identifiers(before));
    const PlistValue recordsBeforeValue = before.value("Records");
    const PlistValue recordsAfterValue = after.value("Records");
    const PlistDictionary* recordsBefore = recordsBeforeValue.asDictionary();
    const PlistDictionary* recordsAfter = recordsAfterValue.asDictionary();
    ASSERT_TRUE(recordsBefore && recordsAfter);
    // The same number of records before and after means no record was added or dropped. The loop
    // below then checks each one by key.
    ASSERT_EQ(recordsAfter->size(), recordsBefore->size());
    // Keys a save may change besides the user's edits: the stamps of editing and viewing.
    const QStringList stamps{"RecordModifiedDate", "RecordModifiedBy", "RecordViewedDate",
                             "RecordViewedBy", "NeedsSync", "TextRTFD"};
    for (const PlistDictionary::Entry& entry : *recordsBefore) {
        // Both sides are deep-copied, so the keys removed below leave the read datafiles
        // untouched.
        PlistDictionary original = entry.value.asDictionary()->deepCopy();
        const PlistValue writtenValue = recordsAfter->value(entry.key);
        PlistDictionary written = writtenValue.asDictionary()->deepCopy();
        // Only bob's record was edited. Its name field and its text must hold the edits and be
        // marked NeedsSync, and then both edited keys are removed so that everything else in it
        // must compare equal to the original.
        if (entry.key == bob) {
            const PlistValue fields = written.value("Fields");
            EXPECT_EQ(fields.asDictionary()->value(nameField),
                      PlistValue("Robert Jones"));
            EXPECT_EQ(written.value("TextString"),
                      PlistValue(*original.value("TextString").asString() + " and more"));
            EXPECT_EQ(written.value("NeedsSync"), PlistValue(true));
            for (const char* edited : {"Fields", "TextString"}) {
                original.remove(edited);
                written.remove(edited);
            }
        }
        // The stamps are removed from every record, bob's included, because a save may rewrite
        // them. Whatever remains must be byte-for-byte the same value.
        for (const QString& stamp : stamps) {
            original.remove(stamp);
            written.remove(stamp);
        }
        EXPECT_EQ(PlistValue(written), PlistValue(original)) << entry.key.toStdString();
    }
}

TEST_F(FileCommandsJourneyTest, CloseAnEditedDatafile_AsksAndDoesWhatTheUserChose)
{
    // Each button in the save question is paired with whether the document should close and
    // whether the file on disk should change.
    const struct {
        const char* button;
        bool closes;
        bool fileChanges;
    } cases[] = {
        {"Don’t Save", true, false},
        {"Save", true, true},
        {"Cancel", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Every case gets its own file, named from its outcome as closes*2+fileChanges. Don't Save
        // gives close-2, Save gives close-3 and Cancel gives close-0, so no case reuses another's
        // file.
        const QString path = copyFixture("good.nv3", QStringLiteral("close-%1.nv3").arg(c.closes * 2 + c.fileChanges));
        const QByteArray original = contentsOf(path);
        EditorWindowController* editor = openWithCommand(path);
        ASSERT_TRUE(editor);
        typeIntoText(editor, "x");
        // A QPointer turns null once the document object is deleted. That is how the test sees
        // whether the close really happened.
        QPointer<Document> document = editor->document();

        // Clearing first means the single alert counted below comes from this close. The answer is
        // set before Ctrl+W because the question is asked during the key press.
        m_presenter.clear();
        m_presenter.answerAlertWithButton(QString::fromUtf8(c.button));
        QTest::keyClick(editor->window(), Qt::Key_W, Qt::ControlModifier);
        // Closed windows and documents are deleted later. Sending the deferred deletes now lets
        // the QPointer see the deletion before the checks run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        ASSERT_EQ(m_presenter.alerts().size(), 1);
        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  QStringLiteral("Do you want to save the changes made to the document “%1”?")
                      .arg(QFileInfo(path).fileName()));
        EXPECT_EQ(document.isNull(), c.closes);
        EXPECT_EQ(contentsOf(path) != original, c.fileChanges);
        // After Cancel the document is still open, so it is closed directly. This leaves the next
        // case starting with no datafile open.
        if (document)
            document->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The start window is made active again, so the next case's open command starts from it.
        activate(&m_assembly->startWindow());
    }
}

TEST_F(FileCommandsJourneyTest, OpenASecondFromAnEditorThenQuit_AsksForTheEditedOneAndLeavesNoLockFile)
{
    const QString first = copyFixture("shared.nv3", "first.nv3");
    const QString second = copyFixture("shared.nv3", "second.nv3");
    EditorWindowController* firstEditor = openWithCommand(first);
    ASSERT_TRUE(firstEditor);
    // Each open datafile holds a lock file beside it while it is open.
    EXPECT_TRUE(QFile::exists(first + ".lock"));
    EditorWindowController* secondEditor = openWithCommand(second);
    ASSERT_TRUE(secondEditor);
    EXPECT_EQ(DocumentController::shared().documents().size(), 2u);
    EXPECT_EQ(m_assembly->mainController().openDatafileCount(), 2);
    EXPECT_TRUE(QFile::exists(second + ".lock"));

    // Only the second datafile is edited, so quitting must ask exactly one question, about
    // second.nv3, and must not ask about the first.
    typeIntoText(secondEditor, "edited");
    const QString edited = secondEditor->engine().currentRecord()->identifier();
    // willTerminate fires once the quit goes through, and the spy counts it.
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Save");
    QTest::keyClick(secondEditor->window(), Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"Do you want to save the changes made to the document “second.nv3”?"});
    EXPECT_EQ(quitting.count(), 1);
    // After the quit, no document remains, the main controller counts none and has seen the last
    // datafile close, and both lock files are gone.
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_EQ(m_assembly->mainController().openDatafileCount(), 0);
    EXPECT_TRUE(m_assembly->mainController().lastDatafileClosing());
    EXPECT_FALSE(QFile::exists(first + ".lock"));
    EXPECT_FALSE(QFile::exists(second + ".lock"));
    // The edited record is found by the identifier captured before the quit, and its saved text
    // must end with what was typed.
    const PlistValue records = readDatafile(second).value("Records");
    const PlistValue record = records.asDictionary()->value(edited);
    EXPECT_TRUE(record.asDictionary()->value("TextString").asString()->endsWith("edited"));
}

TEST_F(FileCommandsJourneyTest, QuitCancelledAtTheSaveQuestion_KeepsEverythingOpen)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    typeIntoText(editor, "edited");
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    m_presenter.answerAlertWithButton("Cancel");
    // Quit is chosen from the menu by its selector. Cancel at the question must stop it, so
    // willTerminate never fires and the edit is still pending.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "quit:"));
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
    EXPECT_TRUE(editor->document()->isDocumentEdited());
}

TEST_F(FileCommandsJourneyTest, SaveAsThenRevertAfterAnEdit)
{
    const QString path = copyFixture("good.nv3");
    const QString copy = m_dir.filePath("copy.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // The record's text before any edit. Reverting must land on this text plus the part that Save
    // As stored.
    const QString text = editor->engine().currentRecord()->textString();

    typeIntoText(editor, " kept");
    // The save panel's answer is preset to copy.nv3 in the same folder. Ctrl+Shift+S is Save As,
    // which must show exactly one panel.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(m_presenter.savePanels().size(), 1);
    EXPECT_EQ(editor->document()->fileURL(), QUrl::fromLocalFile(copy));
    // After Save As the document and its window follow the copy. The "[*]" is Qt's placeholder for
    // the modified marker in a window title.
    EXPECT_EQ(editor->window()->windowTitle(), "copy.nv3[*]");
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    typeIntoText(editor, " dropped");
    // Revert goes back to the copy's saved contents, dropping " dropped" and keeping " kept". The
    // original file must never have received either edit.
    m_presenter.answerAlertWithButton("Revert");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "revertDocumentToSaved:"));
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_EQ(editor->freeformTextView()->plainText(), text + " kept");
    EXPECT_FALSE(contentsOf(path).contains("kept"));
}

TEST_F(FileCommandsJourneyTest, MenuWalk_EveryCommandEnabledExactlyWhenItCanRun)
{
    EditorWindowController* editor = openWithCommand(copyFixture("good.nv3"));
    ASSERT_TRUE(editor);
    QWidget* window = editor->window();
    // Shows the menus so their items are validated, then lists the enabled selectors in the order
    // given here. The expected lists below are built in that same order, because the comparison
    // depends on it.
    const auto enabledItems = [&] {
        showMenusOf(window);
        QStringList enabled;
        for (const char* selector :
             {"newDatafile:", "openDocument:", "performClose:", "closeAllOpenDatafiles:",
              "saveDocument:", "saveDocumentAs:", "revertDocumentToSaved:", "quit:",
              "undo:", "redo:", "cut:", "copy:", "paste:", "selectAll:", "startFindAndReplace:",
              "startMultiFileFind:", "startPreferences:"}) {
            QAction* item = menuItem(window, selector);
            EXPECT_TRUE(item) << selector;
            if (item && item->isEnabled())
                enabled.append(selector);
        }
        return enabled;
    };
    // The commands enabled with focus in the table and nothing edited. Revert and the editing
    // commands are absent from this list.
    const QStringList always{"newDatafile:",         "openDocument:",       "performClose:",
                             "closeAllOpenDatafiles:", "saveDocument:",     "saveDocumentAs:",
                             "quit:",                "startFindAndReplace:", "startMultiFileFind:",
                             "startPreferences:"};

    // Focus in the table, nothing edited.
    editor->tableController()->listTableView()->setFocus();
    EXPECT_EQ(enabledItems(), always);

    // Text typed into the text area, part of it selected.
    typeIntoText(editor, "abc");
    // Moving left two places with the anchor kept selects the last two typed characters, which
    // enables Cut and Copy.
    QTextCursor cursor = editor->freeformTextView()->textCursor();
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    editor->freeformTextView()->setTextCursor(cursor);
    QStringList expected = always;
    // Each insertion keeps the walk's order. Revert goes just before Quit, and undo, cut, copy,
    // paste and selectAll go before startFindAndReplace in that sequence. Redo stays disabled
    // because nothing has been undone.
    expected.insert(expected.indexOf("quit:"), "revertDocumentToSaved:");
    for (const char* editing : {"undo:", "cut:", "copy:", "paste:", "selectAll:"})
        expected.insert(expected.indexOf("startFindAndReplace:"), editing);
    // Text on the clipboard makes Paste available while the text view has focus.
    QApplication::clipboard()->setText("clip");
    EXPECT_EQ(enabledItems(), expected);

    // No item is enabled that nobody would perform.
    for (QAction* top : window->findChild<QMenuBar*>()->actions()) {
        if (!top->menu())
            continue;
        for (QAction* item : top->menu()->actions()) {
            const QString selector = m_assembly->mainController().menus().binding().selectorFor(item);
            if (!selector.isEmpty() && item->isEnabled()) {
                EXPECT_TRUE(ActionRouter::targetForAction(selector, ActionRouter::firstResponder()))
                    << selector.toStdString();
            }
        }
    }
}

TEST_F(FileCommandsJourneyTest, ClosingTheStartWindowWithNoDatafileOpen_Quits)
{
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    // With no datafile open, closing the start window must quit the program by itself.
    m_assembly->startWindow().close();
    EXPECT_EQ(quitting.count(), 1);
}

TEST_F(FileCommandsJourneyTest, SaveAfterAnotherProgramChangedTheFile_AsksBeforeReplacingIt)
{
    const QString path = copyFixture("good.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    typeIntoText(editor, " mine");
    // Another program rewrites the file meanwhile.
    const QByteArray theirs = contentsOf(path) + "\n";
    {
        // The block closes the file, so the other program's bytes are on disk before the save
        // checks them. The trailing newline guarantees the contents differ.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
    }

    // Cancel at the warning must leave the other program's bytes in place and the datafile still
    // edited.
    m_presenter.answerAlertWithButton("Cancel");
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The file “good.nv3” has been changed by another application since you opened or "
              "saved it.");
    EXPECT_EQ(m_presenter.lastAlert().request.buttons, QStringList({"Save Anyway", "Cancel"}));
    EXPECT_EQ(contentsOf(path), theirs);
    EXPECT_TRUE(editor->document()->isDocumentEdited());

    // Save Anyway replaces the file with this program's contents and clears the edited state.
    m_presenter.answerAlertWithButton("Save Anyway");
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(contentsOf(path).contains(" mine"));
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // Our own save is no change by another program.
    typeIntoText(editor, " again");
    // The next save must not mistake the file this program just wrote for a change by another
    // program, so no alert may appear.
    m_presenter.clear();
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_TRUE(contentsOf(path).contains(" again"));
}

TEST_F(FileCommandsJourneyTest, ASecondStart_HandsItsFilesToTheRunningNorva)
{
    // The assembly of this test listens as main() makes it listen.
    m_assembly.reset();
    // The assembly is rebuilt and launched with a channel that already listens, as main() does,
    // and processing events lets start-up finish.
    m_assembly = std::make_unique<ApplicationAssembly>();
    const QString channel = m_dir.filePath("instance");
    auto listening = std::make_unique<InstanceChannel>();
    ASSERT_TRUE(listening->listen(channel));
    ApplicationAssembly::LaunchOptions options;
    options.instanceChannel = std::move(listening);
    m_assembly->launch(std::move(options));
    QCoreApplication::processEvents();

    const QString path = copyFixture("good.nv3");
    // -1 marks "no answer yet". The hand-over runs on its own thread, and qWaitFor keeps this
    // thread's event loop running so the listening channel can receive the files and reply, for up
    // to 5000 ms.
    std::atomic<int> handedOver{-1};
    std::thread secondStart([&] { handedOver = InstanceChannel::handOver(channel, {path}); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return handedOver != -1; }, 5000));
    secondStart.join();
    // A result of 1 means the running program took the file, and it must now have a document for
    // that file.
    EXPECT_EQ(handedOver, 1);
    EXPECT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(path)));

    // Nobody listens elsewhere: the second start opens the files itself.
    EXPECT_FALSE(InstanceChannel::handOver(m_dir.filePath("nobody"), {path}));
}

TEST_F(FileCommandsJourneyTest, FilesHandedOverWhileStarting_OpenOnceStartUpIsOver)
{
    // Unlike the test above, no events are processed after launch, so start-up is still unfinished
    // when files arrive.
    m_assembly.reset();
    m_assembly = std::make_unique<ApplicationAssembly>();
    auto listening = std::make_unique<InstanceChannel>();
    ASSERT_TRUE(listening->listen(m_dir.filePath("instance")));
    // A raw pointer is taken before the unique_ptr moves into the options, so the test can still
    // emit the channel's signal itself.
    InstanceChannel* channel = listening.get();
    const QString early = copyFixture("good.nv3");
    const QString later = copyFixture("good.nv3", "later.nv3");
    ApplicationAssembly::LaunchOptions options;
    options.instanceChannel = std::move(listening);
    m_assembly->launch(std::move(options));

    // Start-up has not registered the defaults the window reads, nor built the menus.
    Q_EMIT channel->filesReceived({early});
    // A hand-over during start-up must not open the file at once. It must open once the pending
    // events are processed, and only once, leaving one document.
    EXPECT_FALSE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(early)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(early)));
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);

    // From then on a hand-over opens at once.
    Q_EMIT channel->filesReceived({later});
    // Once start-up is over, a hand-over opens its file during the emit itself, with no event
    // processing needed.
    EXPECT_TRUE(DocumentController::shared().documentForURL(QUrl::fromLocalFile(later)));
    EXPECT_EQ(DocumentController::shared().documents().size(), 2u);
}

TEST_F(FileCommandsJourneyTest, BinaryDatafileWithValuesXmlCannotHold_SavesLeavingThemOutAndOpensAgain)
{
    // Each a binary datafile holding a null or a UID outside a record's fields.
    const struct {
        // Each case gives the fixture, the part named in the single log line, and a check run on
        // the datafile as saved.
        const char* file;
        const char* part; // where the log line says they were
        std::function<void(const PlistDictionary& saved)> check;
    } cases[] = {
        {"null-setting.nv3", "Settings",
         [](const PlistDictionary& saved) {
             const PlistValue settings = saved.value("Settings");
             EXPECT_FALSE(settings.asDictionary()->contains("SyncID"));
             EXPECT_FALSE(settings.asDictionary()->contains("LaterSetting"));
             // A setting the program does not know belongs to the file all the same.
             EXPECT_EQ(settings.asDictionary()->value("KeptSetting"), PlistValue("kept"));
         }},
        {"uid-in-field-definitions.nv3", "Settings",
         [](const PlistDictionary& saved) {
             // The field definitions must come back as exactly two dictionaries holding only these
             // keys and values, with the UID left out.
             const PlistValue fields = valueAt(saved, {"Settings", "Fields"});
             ASSERT_EQ(fields.asArray()->size(), 2);
             EXPECT_EQ(PlistValue(fields.asArray()->at(0)),
                       PlistValue(PlistDictionary{{"Identifier", nameField}, {"Name", "Name"}}));
             EXPECT_EQ(PlistValue(fields.asArray()->at(1)),
                       PlistValue(PlistDictionary{
                           {"Identifier", phoneField}, {"Name", "Phone"}, {"Width", 120.5}}));
         }},
        {"uid-in-catalog-entry.nv3", "Catalog",
         [](const PlistDictionary& saved) {
             // Opening shows every record and keeps the stored selection one revert away:
             // Alice's, read as its default, is that she was not selected.
             const PlistValue catalog = saved.value("Catalog");
             // Both catalog entries must remain, in order, with alice's left-out value saved as
             // false.
             ASSERT_EQ(catalog.asArray()->size(), 2);
             EXPECT_EQ(PlistValue(catalog.asArray()->at(0)),
                       PlistValue(PlistDictionary{{"Identifier", alice},
                                                  {"CurrentlySelected", true},
                                                  {"PreviouslySelected", false}}));
             EXPECT_EQ(PlistValue(catalog.asArray()->at(1)),
                       PlistValue(PlistDictionary{{"Identifier", bob},
                                                  {"CurrentlySelected", true},
                                                  {"PreviouslySelected", true}}));
         }},
        {"uid-in-record-key.nv3", "Records",
         [](const PlistDictionary& saved) {
             // The keys that held a UID are gone from both records. Their other keys are covered
             // when the file opens again below.
             EXPECT_FALSE(valueAt(saved, {"Records", alice}).asDictionary()->contains("LaterKey"));
             EXPECT_FALSE(valueAt(saved, {"Records", bob}).asDictionary()->contains("OtherKey"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = copyFixture(c.file);
        // The presenter is cleared and a new log capture begins for every case, so alerts and log
        // lines from one fixture never count toward the next.
        m_presenter.clear();
        ScopedLogCapture log;
        EditorWindowController* editor = openWithCommand(path);
        ASSERT_TRUE(editor);
        // The record is identified before the edit, so it can be found again after the file is
        // reopened.
        const QString edited = editor->engine().currentRecord()->identifier();
        typeIntoText(editor, " and more");

        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('\n').toStdString();
        EXPECT_FALSE(editor->document()->isDocumentEdited());
        QTest::keyClick(editor->window(), Qt::Key_W, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(DocumentController::shared().documents().empty());
        // Exactly one "cannot store" line must be logged per case, naming the part the values were
        // in. That line appears even when the saved result is only checked after reopening.
        EXPECT_EQ(log.lines().filter("cannot store"),
                  QStringList{QStringLiteral("The datafile holds values it cannot store (null or "
                                             "UID) in \"%1\"; they are not used.")
                                  .arg(c.part)})
            << log.lines().join('\n').toStdString();

        // What was saved opens again, the edit kept, without a word.
        activate(&m_assembly->startWindow());
        // A fresh capture for the second open. The file as saved must open with no alert and no
        // log line at all.
        ScopedLogCapture reopening;
        editor = openWithCommand(path);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('\n').toStdString();
        EXPECT_TRUE(reopening.lines().isEmpty()) << reopening.lines().join('\n').toStdString();
        // The edit is looked up through the datafile's records by identifier, so it is found
        // whichever record the window shows.
        EXPECT_TRUE(editor->datafileDocument()->datafileRecords()->recordForIdentifier(edited)->textString().endsWith(" and more"));
        c.check(readDatafile(path));
        // The document is closed and the start window activated again, so the next case opens from
        // the same state.
        editor->document()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        activate(&m_assembly->startWindow());
    }
}

TEST_F(FileCommandsJourneyTest, ASettingOfTheWrongKindWhileTheWindowIsOpen_IsLoggedOnce)
{
    const QString path = m_dir.filePath("sync-number.nv3");
    // A datafile is written whose SyncID setting is the number 42 where a string is read.
    writeRecords(path, {"Name"}, {{"Alice", "text"}}, PlistDictionary{{"SyncID", 42}});
    ScopedLogCapture log;
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // The window validates its commands over and over while it is open.
    for (int turn = 0; turn < 5; ++turn) {
        showMenusOf(editor->window());
        QTest::qWait(50);
    }
    typeIntoText(editor, " more");
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(log.lines().filter("SyncID"),
              QStringList{"The setting \"SyncID\" does not hold a string; using its default."});
    // The value is the file's, and stays in it.
    EXPECT_EQ(valueAt(readDatafile(path), {"Settings", "SyncID"}), PlistValue(42));
}

// A datafile the user did not change keeps its bytes and its modification time through
// an open and a quit (backups and sync tools see no change). One changed is still asked
// about: QuitCancelledAtTheSaveQuestion_KeepsEverythingOpen.
TEST_F(FileCommandsJourneyTest, OpenedAndQuit_AnUnchangedDatafileIsNotWrittenUnderWindowManager)
{
    // The file is first saved by this program so it holds everything the program stores. A later
    // open then has nothing to add that would justify a write.
    const QString path = copyFixture("good.nv3");
    // Saved by this program first, with all it stores, then closed.
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    typeIntoText(editor, " saved");
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(editor->document()->isDocumentEdited());
    QTest::keyClick(editor->window(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(DocumentController::shared().documents().empty());
    activate(&m_assembly->startWindow());
    // Far enough back that a new write cannot share its time.
    const QDateTime back = QDateTime::currentDateTime().addSecs(-3600);
    {
        // The modification time is moved an hour back, and the file must be opened for writing to
        // set it. Any write during the journey would then show as a newer time.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(back, QFileDevice::FileModificationTime));
    }
    const QByteArray saved = contentsOf(path);

    editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // The window manager places and decorates the window meanwhile, as it does for a user.
    QTest::qWait(1500);
    // The 1500 ms wait before this lets the window manager place and decorate the window. A resize
    // or move must not mark the datafile edited.
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "quit:"));
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    // No question is asked at quit, and both the bytes and the moved-back modification time are
    // unchanged.
    EXPECT_EQ(contentsOf(path), saved);
    EXPECT_EQ(QFileInfo(path).lastModified(), back);
}

// A save that takes a while (the disk slowed here, as a datafile of a gigabyte takes it):
// its progress shows as the imports' does, the window goes on answering, keys typed into
// it change nothing meanwhile, and Cancel leaves the file as it was and the datafile edited.
TEST_F(FileCommandsJourneyTest, LongSave_ShowsItsProgressTheWindowAnswers_CancelKeepsTheFile)
{
    const QString path = copyFixture("good.nv3");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    const QByteArray before = contentsOf(path);
    typeIntoText(editor, " edited");
    const QString typed = editor->freeformTextView()->plainText();
    // Every save after this waits 1500 ms before replacing the file. Ctrl+S below returns only
    // when the save ends, so the timers fire during the save itself.
    SafeFileWriter::setDelayBeforeReplacingForTesting(1500);

    struct Run {
        bool cancel;
        const char* trace;
    };
    // The same file is saved twice: first cancelled, then let through. The second run still has
    // the edit pending because the cancel kept it.
    for (const Run& run : {Run{true, "cancelled"}, Run{false, "saved"}}) {
        SCOPED_TRACE(run.trace);
        m_presenter.clear();
        // The event loop's answers to a timer while the save runs.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longestWait = 0;
        // A 20 ms timer records the longest gap between its firings. A gap under 300 ms shows the
        // event loop kept running while the save waited.
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestWait = std::max(longestWait, clock.elapsed() - last);
            last = clock.elapsed();
        });
        QString shown;
        // At 900 ms, inside the 1500 ms delay, a key is typed into the window, and the visible
        // progress panel's message is read. In the cancelling run, Escape is pressed on the panel.
        QTimer::singleShot(900, [&] {
            // A key typed into the window, as the user would while waiting.
            QTest::keyClick(editor->window()->windowHandle(), Qt::Key_X);
            // Only a visible ProgressPanel counts, so a hidden one left from an earlier save is
            // ignored.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* panel = qobject_cast<ProgressPanel*>(window);
                    panel && panel->isVisible()) {
                    shown = panel->message();
                    if (run.cancel)
                        QTest::keyClick(panel, Qt::Key_Escape);
                }
        });
        clock.start();
        tick.start();
        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
        tick.stop();

        EXPECT_EQ(shown, "Saving “good.nv3”...");
        EXPECT_LT(longestWait, 300);
        EXPECT_TRUE(m_presenter.alerts().isEmpty())
            << m_presenter.alertMessages().join('\n').toStdString();
        // The X typed during the save must not reach the text, in either run.
        EXPECT_EQ(editor->freeformTextView()->plainText(), typed);
        if (run.cancel) {
            // A cancelled save leaves the file byte-for-byte as it was before the edit, and the
            // datafile stays edited.
            EXPECT_EQ(contentsOf(path), before);
            EXPECT_TRUE(editor->document()->isDocumentEdited());
        } else {
            EXPECT_FALSE(editor->document()->isDocumentEdited());
            EXPECT_TRUE(QString::fromUtf8(contentsOf(path)).contains(" edited"));
        }
    }
}
