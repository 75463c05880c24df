// A user's journeys through Dropbox sync against a fake service on 127.0.0.1: signing in
// in the browser, synchronising a datafile with its copy in the Dropbox folder, creating
// that copy, and every way a transfer fails without costing a record.
#include "JourneyTestBase.h"
#include "SyncRecordsTesting.h"

#include "Application.h"
#include "DBClientsManager.h"
#include "DatafileDocument.h"
#include "DropboxClient.h"
#include "DropboxSyncController.h"
#include "FakeDropboxServer.h"
#include "PreferencesController.h"
#include "PreferencesToolbarController.h"
#include "SyncChoiceSheetController.h"
#include "SyncController.h"
#include "SynchronizationController.h"
#include "SystemLog.h"
#include "Toolbar.h"
#include "ToolbarItem.h"
#include "TransferDeadline.h"
#include "URLEventManager.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialog>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QPushButton>
#include <QToolBar>

#include <sys/time.h>
#include <ctime>

namespace {

// Drives the whole program through Dropbox sync journeys against a fake service, starting each
// test from a three-record datafile and a program whose Dropbox endpoints, app key and token file
// all point into the test folder. The fixture's helpers act only as a user would: menu commands,
// Ctrl+S, buttons and keys on the sheets. Another helper rewrites the copy held by the fake as a
// second machine would, and others wait for the progress sheet to close. Subclasses add browser
// sign-in through a second start, a parameterised table of transfer failures, a build without a
// usable key, and two copies of one datafile sharing a single copy in Dropbox. Almost every wait
// first counts the fake's requests to a route and then waits for that count to grow, so it reacts
// only to traffic caused after the count was taken.
const QString appKey = QStringLiteral("abcdefghij12345");
// The batch finish route is where an upload is committed. Most tests compare its request count
// before and after an action, so a grown count means the copy in Dropbox was replaced, or at least
// that replacing it was attempted.
const QString finishRoute = QStringLiteral("/2/files/upload_session/finish_batch_v2");
// Upper bound for the polling waits. QTest::qWaitFor returns as soon as its condition holds, so
// this only limits how long a journey that hangs takes to fail.
constexpr int waitMilliseconds = 15000;

// Builds the identifiers of the fixture's records from their position: the number is padded to
// twelve decimal digits, so recordId(3) gives 00000000-0000-4000-8000-000000000003. The assertions
// show that the rows written in beforeLaunch get numbers 1, 2 and 3 in order. For example,
// recordId(2) keeps "Bob" when nothing changes it.
QString recordId(int number)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

// The fixture every journey shares. Each test gets a freshly launched program talking to
// m_dropbox, and every helper reaches the sync code through the open editor window rather than by
// calling it directly.
class DropboxSyncJourneyTest : public JourneyTestBase {
protected:
    // Runs before the program starts, so Dropbox is already stored as the default sync method when
    // the program reads its defaults. The local datafile gets one field, Name, and the three rows
    // Ann, Bob and Cid, which recordId numbers 1 to 3.
    void beforeLaunch() override
    {
        m_defaults.setInteger(SyncController::DropboxMethod, SyncController::DefaultSynchMethodKey);
        m_localPath = m_dir.filePath("My Cards.nv3");
        writeRecords(m_localPath, {"Name"}, {{"Ann", "a"}, {"Bob", "b"}, {"Cid", "c"}});
    }

    // Points every Dropbox endpoint at the fake's base address and keeps the token file inside the
    // test folder. It also hands over the app key, which the redirect scheme db-abcdefghij12345 is
    // built from. The instance channel listens on a path in the test folder; handOver sets
    // XDG_RUNTIME_DIR to that same folder for the second start. A failed listen is only recorded,
    // and the launch goes on.
    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options;
        options.dropboxAppKey = appKey;
        options.dropboxEndpoints = DropboxEndpoints::allAt(m_dropbox.base());
        options.dropboxTokenPath = tokenPath();
        auto channel = std::make_unique<InstanceChannel>();
        EXPECT_TRUE(channel->listen(m_dir.filePath("norva-instance")));
        options.instanceChannel = std::move(channel);
        return options;
    }

    // Undoes the global hooks a test may have set. The chunk size is reset before the base
    // tear-down, and the clients manager's configuration is cleared after it, so no later test
    // inherits either.
    void TearDown() override
    {
        DropboxClient::setChunkSizeForTesting(0);
        JourneyTestBase::TearDown();
        DBClientsManager::configure({});
    }

    // The failure tests check whether this file still exists to learn whether the next sync will
    // ask for a fresh sign-in.
    QString tokenPath() const { return m_dir.filePath("config/Norva/dropbox-token.json"); }

    // Signed in before: a token pair on disk that the service takes.
    void signIn() { m_dropbox.signInAt(tokenPath()); }

    // Returns the whole file, or an empty array when the file cannot be opened. Tests compare the
    // result with the fake's copy to show that both ends hold the same bytes.
    static QByteArray bytesOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The copy in the Dropbox folder, changed by the function as another machine would.
    void changeDropboxCopy(
        const std::function<void(PlistDictionary& records, PlistDictionary& settings)>& change)
    {
        // Forwards to the three-argument form and drops the catalog, for changes that touch only
        // records or settings.
        changeDropboxCopy([&](PlistDictionary& records, PlistArray&, PlistDictionary& settings) {
            change(records, settings);
        });
    }
    void changeDropboxCopy(const std::function<void(PlistDictionary& records, PlistArray& catalog,
                                                    PlistDictionary& settings)>& change)
    {
        // The copy is round-tripped through a scratch file because readDatafile reads from a path.
        // The fake's bytes are written out and parsed, the change is applied, and the whole top
        // dictionary is written back as an XML property list into the fake's file map. The scratch
        // file is then removed.
        const QString scratch = m_dir.filePath("scratch/copy.nv3");
        QDir().mkpath(QFileInfo(scratch).absolutePath());
        {
            QFile file(scratch);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(m_dropbox.files.value("/My Cards.nv3"));
        }
        PlistDictionary top = readDatafile(scratch);
        PlistValue records = top.value("Records");
        PlistValue catalog = top.value("Catalog");
        PlistValue settings = top.value("Settings");
        change(*records.asDictionary(), *catalog.asArray(), *settings.asDictionary());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(writePropertyList(top, buffer, PlistFormat::Xml));
        // Replacing the entry is how a write from another machine is imitated. The
        // concurrent-write test asserts that the fake's revision for the path changes when this
        // happens.
        m_dropbox.files["/My Cards.nv3"] = buffer.data();
        QFile::remove(scratch);
    }

    // Writes field F0 of the numbered record as a user edit, then saves with Ctrl+S. The change is
    // then on disk and the record flagged before any sync starts; the tests expect flagged() to
    // list it until an upload succeeds.
    void editLocally(EditorWindowController* editor, int number, const QString& value)
    {
        editor->featureContext().changes().writeField(
            editor->engine().recordForIdentifier(recordId(number)), "F0", value,
            DatafileChanges::Kind::Edit);
        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    }

    // Datafile ▸ Save As New Sync File, creating the copy in the Dropbox folder.
    EditorWindowController* openAndCreate()
    {
        // Returns nullptr only when the datafile does not open. A failed creation is reported by
        // the EXPECTs below but still returns the editor, so callers that ASSERT only on the
        // pointer carry on.
        EditorWindowController* editor = openWithCommand(m_localPath);
        if (!editor)
            return nullptr;
        // Counted before the menu command, so the wait below ends on this upload rather than an
        // earlier one.
        const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
        EXPECT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; }, waitMilliseconds));
        // Waiting for the sheet as well hands the caller an idle window, not one still finishing
        // its handling of the finish reply.
        EXPECT_TRUE(settled(editor));
        return editor;
    }

    // Datafile ▸ Synchronize.
    void synchronize(EditorWindowController* editor)
    {
        // Only issues the command. Each caller waits for its own end, which may be an upload, an
        // alert or a conflict window.
        ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    }

    // The transfers over: no progress sheet, nothing waiting.
    static bool settled(EditorWindowController* editor)
    {
        // Events are processed on each poll so the sheet gets the chance to close. The result is
        // true when the window has no progress panel or it is hidden, and false once
        // waitMilliseconds has passed without that.
        return QTest::qWaitFor(
            [editor] {
                QCoreApplication::processEvents();
                return (!editor->progressPanel() || !editor->progressPanel()->isVisible());
            },
            waitMilliseconds);
    }

    // Waits until the progress sheet went and came no more for a moment.
    void waitForTheEnd(EditorWindowController* editor, const std::function<bool()>& done)
    {
        // The done condition often becomes true while the program is still handling a reply. The
        // 50 ms of event processing afterwards lets a sheet that reopens show up before settled is
        // asked.
        ASSERT_TRUE(QTest::qWaitFor(done, waitMilliseconds));
        QTest::qWait(50);
        ASSERT_TRUE(settled(editor));
    }

    // Temporary downloads left beside the datafiles.
    QStringList temporaryDownloads() const
    {
        // Lists only plain files directly in the test folder: any .nv3 or .nvm file there besides
        // the datafile counts as left behind. Files inside tmp, laptop or scratch are never
        // listed.
        QStringList left = QDir(m_dir.path()).entryList({"*.nv3", "*.nvm"}, QDir::Files);
        left.removeAll("My Cards.nv3");
        return left;
    }

    // Gives the newest alert's title and text joined by " / ", the same form DropboxFailure::alert
    // uses. When no alert was shown the result is empty, which matches a failure that expects
    // none.
    QString lastAlertText() const
    {
        if (m_presenter.alerts().isEmpty())
            return {};
        const AlertRequest& alert = m_presenter.alerts().last().request;
        return alert.messageText + " / " + alert.informativeText;
    }

    // The fake service. Its files map stands for the Dropbox folder, keyed by path, and its
    // request log is what the waits count.
    FakeDropboxServer m_dropbox;
    // The datafile written in beforeLaunch, in the test folder itself; temporaryDownloads excludes
    // it by this name.
    QString m_localPath;
    // Watches the tmp folder, where the transfer-folder test finds the syncs' norva-sync folders.
    // The tests expect it to be empty whenever no sync is running.
    ScopedTemporaryFolder m_temporary{m_dir.filePath("tmp")};
};

} // namespace

TEST_F(DropboxSyncJourneyTest, Create_WithoutASyncID_TheCopyHasNoneThenTheDatafileGetsOne)
{
    signIn();
    ScopedLogCapture log;
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    // Creation uploads the copy under the datafile's own name at the root of the Dropbox folder.
    const QByteArray copy = m_dropbox.files.value("/My Cards.nv3");
    ASSERT_FALSE(copy.isEmpty());
    const QString scratch = m_dir.filePath("copy.plist");
    {
        QFile file(scratch);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(copy);
    }
    // The uploaded copy carries an empty SyncID, while the local datafile gets a 36-character one,
    // the length of a UUID in text form. The local file has nothing flagged and the document is
    // not edited, so the new ID was saved.
    EXPECT_EQ(readDatafile(scratch).value("Settings").asDictionary()->stringForKey("SyncID"), "");
    const QString syncID =
        readDatafile(m_localPath).value("Settings").asDictionary()->stringForKey("SyncID");
    EXPECT_EQ(syncID.size(), 36);
    EXPECT_TRUE(flagged(readDatafile(m_localPath)).isEmpty());
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    // Log lines are matched as whole strings, including the two trailing newlines.
    EXPECT_TRUE(log.lines().contains("Call Upload\n\n"));
    EXPECT_TRUE(log.lines().contains("Call to `/upload_session/finish_batch/check` succeeded"));
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("File successfully uploaded from %1 on local machine to "
                       "/My Cards.nv3 in Dropbox.")
            .arg(m_localPath)));
    // Creation neither downloads nor opens a browser page, and once signed in from the token file
    // no redirect handler stays installed.
    EXPECT_TRUE(m_dropbox.requestsTo("/2/files/download").isEmpty());
    EXPECT_TRUE(m_presenter.openedUrls().isEmpty());
    EXPECT_FALSE(URLEventManager::shared().hasEventHandler());
}

TEST_F(DropboxSyncJourneyTest, Sync_ChangesOnBothSides_MergedAndTheLocalFileUploadedUnderItsName)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    // Record 2 is changed there and record 3 here, so the merge needs no choice from the user.
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, 3, "Cid here");
    ScopedLogCapture log;
    // Counted after the edit's save and the change to the copy, so only this sync's upload ends
    // the wait.
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });

    const FakeDropboxServer::Request download = m_dropbox.requestsTo("/2/files/download").last();
    // The download names the copy by its path in the dropbox-api-arg header, JSON on one line.
    EXPECT_EQ(download.headers.value("dropbox-api-arg"), R"({"path":"/My Cards.nv3"})");
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid here");
    EXPECT_TRUE(flagged(local).isEmpty());
    // Byte equality shows that the merged local file itself was uploaded under the same name.
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    EXPECT_TRUE(temporaryDownloads().isEmpty());
    EXPECT_TRUE(log.lines().contains("Call Download\n\n"));
    // The merge does not leave the downloaded copy open as a second document.
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << lastAlertText().toStdString();
}

TEST_F(DropboxSyncJourneyTest, Sync_ConflictResolvedByDone_Uploads)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    // Both sides change record 1, so the sync must stop and offer it.
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(1), "Ann there");
    });
    editLocally(editor, 1, "Ann here");
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    // The wait is for the conflict controller to appear, not for the sheet to close, because the
    // sync pauses there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->syncController().synchronizationController() != nullptr; },
        waitMilliseconds));
    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    EXPECT_EQ(conflicts->creationMethod(), SyncController::DropboxMethod);
    EditorWindowController* remote = editor->syncController().remoteWindowController();
    ASSERT_TRUE(remote);
    // A temporary name means nothing to the user: the window is named after this datafile.
    EXPECT_TRUE(remote->window()->windowTitle().startsWith("My Cards"));
    EXPECT_TRUE(remote->window()->windowTitle().endsWith("-REMOTE"));
    // Nothing has been committed while the conflict waits.
    EXPECT_EQ(m_dropbox.requestsTo(finishRoute).size(), finished);

    // Marking the record finished and then pressing Done keeps the local version, Ann here, and
    // only then starts the upload.
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    EXPECT_TRUE(temporaryDownloads().isEmpty());
}

// Another machine writes the copy in Dropbox again while the conflicts are resolved. Done
// uploads an update of the revision downloaded, which the service refuses: nothing of that
// machine's is lost, the user is told, and the next sync takes it over.
TEST_F(DropboxSyncJourneyTest, CopyWrittenElsewhereWhileConflictsOpen_NothingOfItIsLost)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(1), "Ann there");
    });
    editLocally(editor, 1, "Ann here");
    qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->syncController().synchronizationController() != nullptr; },
        waitMilliseconds));
    // The revision the sync downloaded, captured while the conflict is still open. The second
    // change below gives the copy a newer revision, which the ASSERT_NE confirms.
    const QString downloaded = m_dropbox.revisionOf("/My Cards.nv3");
    // A second machine changes record 3 and adds a new flagged record to both Records and Catalog,
    // so losing the copy would lose work nobody else holds.
    changeDropboxCopy([](PlistDictionary& records, PlistArray& catalog, PlistDictionary&) {
        setRemoteValue(records, recordId(3), "Cid elsewhere");
        records.insert("NEW-ELSEWHERE", PlistDictionary{{"RecordIdentifier", "NEW-ELSEWHERE"},
                                                        {"Fields", PlistDictionary{{"F0", "Gus"}}},
                                                        {"NeedsSync", true}});
        catalog.append(PlistDictionary{{"Identifier", "NEW-ELSEWHERE"},
                                       {"CurrentlySelected", true},
                                       {"PreviouslySelected", true}});
    });
    const QByteArray written = m_dropbox.files.value("/My Cards.nv3");
    ASSERT_NE(m_dropbox.revisionOf("/My Cards.nv3"), downloaded);

    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });

    // Digs out the commit of the first batch entry. Its mode must be an update of the downloaded
    // revision, which is what allows the service to refuse a write against a newer copy.
    const QJsonObject commit = QJsonDocument::fromJson(m_dropbox.requestsTo(finishRoute).last().body)
                                   .object()
                                   .value("entries")
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value("commit")
                                   .toObject();
    EXPECT_EQ(commit["mode"].toObject(),
              (QJsonObject{{".tag", "update"}, {"update", downloaded}}));
    // The other machine's bytes are still there untouched.
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), written);
    EXPECT_EQ(lastAlertText().section(" / ", 0, 0),
              "The sync file was changed during the synchronization.");
    EXPECT_EQ(m_presenter.alerts().size(), 1) << lastAlertText().toStdString();
    EXPECT_EQ(qobject_cast<QMainWindow*>(editor->window())->statusBar()->currentMessage(),
              "Synchronization stopped: the sync file was changed meanwhile. Synchronize again.");
    PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    // Record 1 stays flagged, so the next sync still sends the choice made here.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_TRUE(temporaryDownloads().isEmpty());
    EXPECT_TRUE(m_temporary.contents().isEmpty());

    // The next sync: the same conflict, and then both ends hold every record.
    m_presenter.clear();
    finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->syncController().synchronizationController() != nullptr; },
        waitMilliseconds));
    conflicts = editor->syncController().synchronizationController();
    // Record 1 is still changed on both sides and comes back as the one conflict. Record 3 and the
    // new record come over without being offered.
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(1)});
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });
    local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    // Record 2 was changed nowhere, so it keeps the fixture's value.
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid elsewhere");
    EXPECT_EQ(valueIn(local, "NEW-ELSEWHERE"), "Gus");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << lastAlertText().toStdString();
}

TEST_F(DropboxSyncJourneyTest, Sync_ConflictsCancelled_NothingUploadedAndTheDownloadGone)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(1), "Ann there");
    });
    editLocally(editor, 1, "Ann here");
    // The copy's bytes before the sync; Cancel must leave them exactly as they are.
    const QByteArray before = m_dropbox.files.value("/My Cards.nv3");
    synchronize(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->syncController().synchronizationController() != nullptr; },
        waitMilliseconds));
    // Downloaded among the temporary files (a folder of the sync's own, locked while it
    // lives), never among the user's datafiles.
    EXPECT_EQ(m_temporary.contents().size(), 3);
    // None of the downloaded files sit beside the user's datafile.
    EXPECT_TRUE(temporaryDownloads().isEmpty());
    QTest::mouseClick(editor->syncController().synchronizationController()->cancelButton(),
                      Qt::LeftButton);
    // Cancelling from the conflict window involves no transfer, so a short pause is enough before
    // checking that nothing went up and the temporary folder is empty.
    QTest::qWait(100);
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), before);
    EXPECT_TRUE(m_temporary.contents().isEmpty());
}

TEST_F(DropboxSyncJourneyTest, Sync_FieldMismatch_UploadsNothing)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    // The copy's settings gain a field F9 that the local datafile lacks, so the two field
    // structures differ.
    changeDropboxCopy([](PlistDictionary&, PlistDictionary& settings) {
        PlistValue fields = settings.value("Fields");
        fields.asArray()->append(
            PlistDictionary{{"Identifier", "F9"}, {"Name", "More"}, {"Width", 150.0}});
    });
    const QByteArray before = m_dropbox.files.value("/My Cards.nv3");
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    waitForTheEnd(editor, [&] { return !m_presenter.alerts().isEmpty(); });
    EXPECT_EQ(m_presenter.alerts().last().request.informativeText,
              "The field structure of the selected datafile does not match.");
    // No finish request follows the alert, and the copy keeps its bytes.
    EXPECT_EQ(m_dropbox.requestsTo(finishRoute).size(), finished);
    EXPECT_TRUE(m_dropbox.requestsTo("/2/files/upload_session/start").size() == finished);
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), before);
    EXPECT_TRUE(temporaryDownloads().isEmpty());
}

// An upload that does not finish costs no edit: the edit made here stays flagged on disk,
// so that when another machine changes the same record in the copy there, the next sync
// offers the conflict instead of taking the other version over.
TEST_F(DropboxSyncJourneyTest, UploadRefused_ThenTheSameRecordChangedThere_TheNextSyncOffersTheConflict)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, 1, "Ann here");
    // The finish route answers 503 with the body "down". The download, merge and save all succeed,
    // and only the commit fails.
    m_dropbox.script(finishRoute, {503, "down"});
    synchronize(editor);
    waitForTheEnd(editor, [&] { return !m_presenter.alerts().isEmpty(); });

    // The merge is kept, the edit still to be sent; the copy there as it was.
    PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // The merge, with Bob there, is kept on disk, and only record 1 is still flagged. The save
    // left the document clean.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // Now the other machine changes record 1 too. Because it is still flagged here, the next sync
    // must offer the conflict instead of taking Ann there.
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(1), "Ann there");
    });
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->syncController().synchronizationController() != nullptr; },
        waitMilliseconds));
    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(1)});
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });

    local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // Record 3 was changed nowhere and keeps the fixture's Cid.
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    EXPECT_TRUE(m_temporary.contents().isEmpty());
}

TEST_F(DropboxSyncJourneyTest, QuitDuringTheUpload_TheMergeAndTheFlagOfTheEditHereAreOnDisk)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    changeDropboxCopy([](PlistDictionary&, PlistDictionary& settings) {
        // The copy carries a tombstone for record 3, so the merge deletes that record here.
        settings.insert("DeletedRecords", PlistArray{recordId(3)});
    });
    editLocally(editor, 1, "Ann here");
    // A record deleted here: its tombstone is kept too.
    editor->featureContext().changes().removeRecords(
        {editor->engine().recordForIdentifier(recordId(2))});
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    const QByteArray before = m_dropbox.files.value("/My Cards.nv3");
    // Silent means the fake takes the upload start and never answers, which holds the sync in its
    // upload phase for as long as the test needs.
    FakeDropboxServer::Scripted silent;
    silent.silent = true;
    m_dropbox.script("/2/files/upload_session/start", silent);
    const qsizetype started = m_dropbox.requestsTo("/2/files/upload_session/start").size();
    synchronize(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_dropbox.requestsTo("/2/files/upload_session/start").size() > started; },
        waitMilliseconds));

    // While the copy is on its way the datafile on disk holds the merge without the marks;
    // they wait beside it.
    const QString marksPath = DatafileDocument::syncMarksPath(m_localPath);
    // While the upload is pending, the datafile shows no flags; the sidecar lists record 1 alone
    // under NeedsSync.
    EXPECT_TRUE(flagged(readDatafile(m_localPath)).isEmpty());
    ASSERT_TRUE(QFile::exists(marksPath));
    EXPECT_EQ(readDatafile(marksPath).value("NeedsSync"), PlistValue(PlistArray{recordId(1)}));

    // The sheet leaves the window to Quit and Close: nothing blocks it, its menus offer them
    // (and nothing that would change the datafile), and the keys work from the sheet too.
    QDialog* sheet = editor->progressPanel();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // No application-modal window is open, so the menus below stay reachable while the sheet is
    // up.
    EXPECT_FALSE(QGuiApplication::modalWindow());
    activate(editor->window());
    EXPECT_TRUE(enabledInMenus(editor->window(), "quit:"));
    EXPECT_TRUE(enabledInMenus(editor->window(), "performClose:"));
    // Save and Add Record are disabled, so nothing can change the datafile under the running
    // transfer.
    EXPECT_FALSE(enabledInMenus(editor->window(), "saveDocument:"));
    EXPECT_FALSE(enabledInMenus(editor->window(), "addRecord:"));
    activate(sheet);
    // Quit and Close ask first; Cancel leaves the transfer going, a second Quit stops it.
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    // Ctrl+W and Ctrl+Q pressed on the sheet each raise the same question, with Cancel answered in
    // advance. The first button names the action, as "Stop and Close" and "Stop and Quit" show.
    for (const auto& [key, button] : {std::pair{Qt::Key_W, "Stop and Close"},
                                      std::pair{Qt::Key_Q, "Stop and Quit"}}) {
        m_presenter.clear();
        m_presenter.answerAlertWithButton("Cancel");
        QTest::keyClick(sheet, key, Qt::ControlModifier);
        ASSERT_FALSE(m_presenter.alerts().isEmpty()) << button;
        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  "“My Cards.nv3” is being synchronized.");
        EXPECT_EQ(m_presenter.lastAlert().request.buttons,
                  (QStringList{QString::fromLatin1(button), "Cancel"}));
    }
    // The window's close box asks the same.
    m_presenter.clear();
    m_presenter.answerAlertWithButton("Cancel");
    editor->window()->close();
    ASSERT_FALSE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(m_presenter.lastAlert().request.buttons, (QStringList{"Stop and Close", "Cancel"}));
    // After the three Cancels the window is still open, the program has not begun to terminate,
    // and the transfer still runs.
    EXPECT_TRUE(editor->window()->isVisible());
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_TRUE(editor->syncController().transferring());
    // The answer is set before the key press, so the alert that Ctrl+Q raises is answered with the
    // stopping button, and the program quits.
    m_presenter.answerAlertWithButton("Stop and Quit");
    QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitting.count() == 1; }, waitMilliseconds));

    // After the quit the sidecar is gone and the flag of record 1 is back in the datafile.
    // DeletedRecords holds both tombstones: record 2 from here, record 3 from the copy. The copy
    // in Dropbox is unchanged.
    EXPECT_FALSE(QFile::exists(marksPath));
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    // Record 3 is absent, as the copy's tombstone required.
    EXPECT_EQ(valueIn(local, recordId(3)), "<no record>");
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_EQ(local.value("Settings").asDictionary()->value("DeletedRecords"),
              PlistValue(PlistArray{recordId(2), recordId(3)}));
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), before);
}

// A sync's transfer folder holds a whole copy of the datafile. Another start of the
// program leaves the folder of a sync that runs, and removes one its program left behind.
TEST_F(DropboxSyncJourneyTest, TransferFolders_ARunningSyncsKept_OneLeftBehindRemovedAtStart)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    editLocally(editor, 1, "Ann here");
    const QString temporary = m_dir.filePath("tmp");
    // A folder named like a transfer folder, holding a full copy of the datafile, with no running
    // program behind it.
    const QString left = temporary + "/norva-sync-Gone01";
    ASSERT_TRUE(QDir().mkpath(left));
    {
        QFile copy(left + "/My Cards.nv3");
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(bytesOf(m_localPath));
    }
    // Left an hour ago, by a program from before the folders had their owner's lock.
    const QByteArray leftPath = QFile::encodeName(left);
    // Sets both the access time and the modification time 3600 seconds back. The test then expects
    // the cleanup to remove this folder.
    const struct timeval anHourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(leftPath.constData(), anHourAgo), 0);
    FakeDropboxServer::Scripted silent;
    silent.silent = true;
    // The upload start never answers, so this test's own sync stays running with its transfer
    // folder in place.
    m_dropbox.script("/2/files/upload_session/start", silent);
    const qsizetype started = m_dropbox.requestsTo("/2/files/upload_session/start").size();
    synchronize(editor);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_dropbox.requestsTo("/2/files/upload_session/start").size() > started; },
        waitMilliseconds));
    const QStringList before =
        QDir(temporary).entryList({"norva-sync-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Two folders: the one left behind and the running sync's own.
    ASSERT_EQ(before.size(), 2);

    // Called as another start of the program would call it. The running sync's folder must survive
    // and the old one must go.
    SyncController::removeAbandonedTransferFolders();

    const QStringList after =
        QDir(temporary).entryList({"norva-sync-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after.front(), "norva-sync-Gone01");
    EXPECT_TRUE(editor->syncController().transferring());
    // Cancelling lets the running sync remove its own folder, so tmp ends empty.
    QTest::mouseClick(editor->progressCancelButton(), Qt::LeftButton);
    ASSERT_TRUE(settled(editor));
    EXPECT_TRUE(m_temporary.contents().isEmpty());
}

// The sheet's Cancel and Escape stop a transfer at once, with nothing more to come from
// it: a download changes neither file, an upload leaves the merge here with its edit still
// flagged. A second sync beside a running one is refused, and nothing is left behind.
TEST_F(DropboxSyncJourneyTest, CancelDuringDownloadOrUpload_StopsAtOnceAndLosesNothing)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, 1, "Ann here");
    // Each case silences one route so the sync hangs there. The download is stopped with the
    // Cancel button, the upload start with Escape.
    struct Case {
        const char* route;
        bool escape;
    };
    for (const Case& c : {Case{"/2/files/download", false},
                          Case{"/2/files/upload_session/start", true}}) {
        SCOPED_TRACE(c.route);
        const bool download = QString::fromLatin1(c.route) == "/2/files/download";
        m_presenter.clear();
        const QByteArray localBefore = bytesOf(m_localPath);
        const QByteArray remoteBefore = m_dropbox.files.value("/My Cards.nv3");
        FakeDropboxServer::Scripted silent;
        silent.silent = true;
        m_dropbox.script(c.route, silent);
        const qsizetype sent = m_dropbox.requestsTo(c.route).size();
        synchronize(editor);
        // Both conditions are needed: the request must have reached the fake and the Cancel button
        // must be showing, or the cancel could come before the sheet exists.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return m_dropbox.requestsTo(c.route).size() > sent &&
                       editor->progressCancelButton()->isVisible();
            },
            waitMilliseconds));

        // A second sync is refused, chosen from the menu or reached otherwise while the
        // menu has it off.
        if (!chooseMenuItem(editor->window(), "synchronizeDatafiles:"))
            editor->syncController().synchronizeDatafiles();
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  "This datafile is being synchronized already. Wait until that ends, or "
                  "cancel it.");
        // The refused sync sent nothing: only the one hanging request was added.
        EXPECT_EQ(m_dropbox.requestsTo(c.route).size(), sent + 1);

        // Not among the temporary files, which this test watches.
        editor->progressPanel()->grab().save(
            qEnvironmentVariable("NORVA_SHOTS", m_dir.path()) +
            (download ? "/dropbox-downloading.png" : "/dropbox-uploading-cancel.png"));
        // Timed from the key or click. Settling must take under 2000 ms, although the silent
        // request would never answer on its own.
        QElapsedTimer clock;
        clock.start();
        if (c.escape)
            QTest::keyClick(editor->progressPanel(), Qt::Key_Escape);
        else
            QTest::mouseClick(editor->progressCancelButton(), Qt::LeftButton);
        ASSERT_TRUE(settled(editor));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_FALSE(editor->syncController().transferring());
        // Nothing comes of it later.
        QTest::qWait(300);
        // The one alert is the refusal of the second sync, since alerts were cleared at the start
        // of the case; cancelling adds none, even 300 ms later.
        EXPECT_EQ(m_presenter.alerts().size(), 1) << lastAlertText().toStdString();
        auto* window = qobject_cast<QMainWindow*>(editor->window());
        EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), remoteBefore);
        EXPECT_TRUE(m_temporary.contents().isEmpty());
        EXPECT_TRUE(temporaryDownloads().isEmpty());
        const PlistDictionary local = readDatafile(m_localPath);
        EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
        EXPECT_EQ(flagged(local), QStringList{recordId(1)});
        // A cancelled download leaves the local file byte for byte as it was. A cancelled upload
        // has already saved the merge, so Bob there is kept here while the copy there is
        // unchanged.
        if (download) {
            EXPECT_EQ(bytesOf(m_localPath), localBefore);
            EXPECT_EQ(window->statusBar()->currentMessage(),
                      "Synchronization cancelled: neither file was changed.");
        } else {
            EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
            EXPECT_EQ(window->statusBar()->currentMessage(),
                      "Upload cancelled: the changes made here are kept for the next sync.");
        }
        EXPECT_FALSE(editor->document()->isDocumentEdited());
    }

    // The next sync, left alone, completes: the same in both places.
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    synchronize(editor);
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    EXPECT_TRUE(m_temporary.contents().isEmpty());
}

TEST_F(DropboxSyncJourneyTest, Create_ThreeProgressReports_AdvanceTheBarByThreeSteps)
{
    // A datafile of about 100 KB, sent in three pieces.
    QList<QStringList> rows;
    // Fifty rows, each with a 2000-character second value, give a file of roughly 100 KB, which
    // the assertion below requires to exceed three 32768-byte reports.
    for (int i = 0; i < 50; ++i)
        rows.append({QStringLiteral("Name %1").arg(i), QString(2000, QLatin1Char('t'))});
    writeRecords(m_localPath, {"Name"}, rows);
    signIn();
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    // As the upload finds it: saved by this program.
    editor->document()->updateChangeCount(Document::ChangeType::Done);
    editor->document()->saveDocument();
    // Measured after the program's own save, so it is the size the upload reads.
    const qint64 size = QFileInfo(m_localPath).size();
    ASSERT_GT(size, 3 * 32768);
    // The copy also holds what it is, record by record: a few bytes each.
    DropboxClient::setChunkSizeForTesting((size + 2048) / 3);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    // The sheet as the user sees it while the pieces go.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !m_dropbox.requestsTo("/2/files/upload_session/append_v2").isEmpty(); },
        waitMilliseconds));
    // The screenshot is taken only if the sheet is still up when the first append arrives.
    if (editor->progressPanel()->isVisible())
        editor->progressPanel()->grab().save(qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath()) +
                                             "/dropbox-uploading.png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_dropbox.requestsTo(finishRoute).isEmpty(); },
                                waitMilliseconds));
    ASSERT_TRUE(settled(editor));
    EXPECT_EQ(m_dropbox.requestsTo("/2/files/upload_session/append_v2").size(), 3);
    const qint64 uploaded = m_dropbox.files.value("/My Cards.nv3").size();
    // The copy must need the third chunk, or the count of three appends would mean nothing.
    ASSERT_GT(uploaded, 2 * ((size + 2048) / 3));
    QProgressBar* bar = editor->progressBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), uploaded);
    // The maximum is the uploaded size, but the expected value is 1 + 3 * 32768 = 98305. The bar's
    // final value follows the three reports rather than the byte count.
    EXPECT_EQ(bar->value(), 1 + 3 * 32768);
    // The message of the last report, in whole kilobytes.
    EXPECT_EQ(editor->progressPanel()->findChild<QLabel*>()->text(),
              QStringLiteral("Uploaded %1 of %1 KB.").arg(uploaded / 1024));
}

// The redirect of the browser's sign-in, handed over by a second start of the program.
class DropboxSignInJourneyTest : public DropboxSyncJourneyTest {
protected:
    // Paired before, on another machine.
    void beforeLaunch() override
    {
        // Rewrites the datafile with SyncID PAIRED-ELSEWHERE. After sign-in the sync therefore
        // downloads and merges, as the single download request checked by the test shows.
        DropboxSyncJourneyTest::beforeLaunch();
        writeRecords(m_localPath, {"Name"}, {{"Ann", "a"}, {"Bob", "b"}, {"Cid", "c"}},
                     PlistDictionary{{"SyncID", "PAIRED-ELSEWHERE"}});
    }

    // Datafile ▸ Synchronize without a token: the page opened in the browser, by query.
    QUrlQuery beginSignIn(EditorWindowController* editor)
    {
        // Exactly one more URL must be opened, the authorize page, because no token exists yet.
        const qsizetype opened = m_presenter.openedUrls().size();
        synchronize(editor);
        EXPECT_EQ(m_presenter.openedUrls().size(), opened + 1);
        // The empty check keeps a failed expectation above from crashing the test when no URL was
        // opened.
        return m_presenter.openedUrls().isEmpty() ? QUrlQuery()
                                                  : QUrlQuery(m_presenter.openedUrls().last());
    }

    // "norva --dropbox-redirect URL", as the desktop starts it.
    void handOver(const QString& url)
    {
        // Starts the executable as a second instance carrying the redirect URL. The offscreen
        // platform lets it run without a display, and XDG_RUNTIME_DIR names the test folder where
        // the running instance listens. It gets 30 seconds to exit, and an exit code other than 0
        // prints its stderr.
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_dir.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        process.start(NORVA_EXECUTABLE, {"--dropbox-redirect", url});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
};

TEST_F(DropboxSignInJourneyTest, NoToken_BrowserSignInThenTheRedirectSynchronises)
{
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    // The fake gets the local bytes as the copy, so the sync that follows sign-in has something to
    // download.
    m_dropbox.files["/My Cards.nv3"] = bytesOf(m_localPath);
    const QUrlQuery query = beginSignIn(editor);
    // The authorize page uses PKCE with S256, asks for an offline token, and redirects to the
    // scheme built from the app key.
    EXPECT_EQ(m_presenter.openedUrls().last().path(), "/oauth2/authorize");
    EXPECT_EQ(query.queryItemValue("client_id"), appKey);
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(query.queryItemValue("token_access_type"), "offline");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              "db-abcdefghij12345://2/token");
    EXPECT_TRUE(URLEventManager::shared().hasEventHandler());
    // Nothing has reached the fake yet: opening the page is the only step before the redirect
    // arrives.
    EXPECT_TRUE(m_dropbox.requests().isEmpty());

    ScopedLogCapture log;
    // The fake will accept code-1 at the token route.
    m_dropbox.setAuthorizationCode("code-1");
    handOver("db-abcdefghij12345://2/token?code=code-1&state=" + query.queryItemValue("state"));
    waitForTheEnd(editor, [&] { return !m_dropbox.requestsTo(finishRoute).isEmpty(); });
    const QUrlQuery exchange = m_dropbox.requestsTo("/oauth2/token").value(0).form();
    // The verifier sent in the token exchange must hash to the challenge on the authorize page,
    // which ties both halves of the flow to one sign-in.
    EXPECT_EQ(FakeDropboxServer::challengeOf(exchange.queryItemValue("code_verifier")),
              query.queryItemValue("code_challenge"));
    EXPECT_TRUE(log.lines().contains("Success! User is logged into Dropbox.\n\n"));
    EXPECT_EQ(m_dropbox.requestsTo("/2/files/download").size(), 1);
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    // The token was saved, which is why the second sync below opens no page.
    EXPECT_TRUE(QFile::exists(tokenPath()));

    // Signed in now: nothing opened the second time.
    const qsizetype opened = m_presenter.openedUrls().size();
    synchronize(editor);
    // Two finishes: the sync after sign-in and this one.
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() == 2; });
    EXPECT_EQ(m_presenter.openedUrls().size(), opened);
}

TEST_F(DropboxSignInJourneyTest, RedirectsThatStartNothing)
{
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    m_dropbox.files["/My Cards.nv3"] = bytesOf(m_localPath);
    QUrlQuery query = beginSignIn(editor);
    ScopedLogCapture log;
    // Not a sign-in redirect at all.
    URLEventManager::shared().handleURL("https://example.org/2/token?code=x");
    EXPECT_TRUE(log.lines().isEmpty());
    // Another page's state: an error, and no token asked for.
    URLEventManager::shared().handleURL("db-abcdefghij12345://2/token?code=x&state=forged");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith("Error: "));
    // The user said no in the browser.
    URLEventManager::shared().handleURL("db-abcdefghij12345://2/token?error=access_denied&state=" +
                                        query.queryItemValue("state"));
    // An error=access_denied redirect with the real state is logged as a cancel by the user.
    EXPECT_EQ(log.lines().last(), "Authorization flow was manually canceled by user!");
    QTest::qWait(100);
    // None of the three redirects sent any request, and no sheet stayed open.
    EXPECT_TRUE(m_dropbox.requests().isEmpty());
    EXPECT_FALSE(editor->progressPanel() && editor->progressPanel()->isVisible());

    // A second attempt after the cancelled one signs in afresh.
    query = beginSignIn(editor);
    m_dropbox.setAuthorizationCode("code-2");
    URLEventManager::shared().handleURL("db-abcdefghij12345://2/token?code=code-2&state=" +
                                        query.queryItemValue("state"));
    waitForTheEnd(editor, [&] { return !m_dropbox.requestsTo(finishRoute).isEmpty(); });
}

// How each failure ends: the copy in the Dropbox folder as it was, the sheet closed, the
// user told, and the records changed here still flagged for the next sync.
struct DropboxFailure {
    // The test name's suffix, and all that PrintTo prints.
    const char* name;
    // May name a temporary folder in which nothing can be made.
    std::function<void(FakeDropboxServer&, QString& temporaryFolder)> arrange;
    QString alert; // "title / text"; empty: none
    // True only where the failure should drop the token, so that the next sync opens the sign-in
    // page again.
    bool signInNextTime = false;
};

// Lets googletest name a failing parameter by its name field.
void PrintTo(const DropboxFailure& failure, std::ostream* stream)
{
    *stream << failure.name;
}

class DropboxFailureJourneyTest : public DropboxSyncJourneyTest,
                                  public ::testing::WithParamInterface<DropboxFailure> {};

TEST_P(DropboxFailureJourneyTest, EndsCleanly)
{
    const DropboxFailure& failure = GetParam();
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    editLocally(editor, 2, "Bob here");
    QString folder;
    // arrange may script the fake, remove the copy, or name a folder through its second argument.
    failure.arrange(m_dropbox, folder);
    const QByteArray before = m_dropbox.files.value("/My Cards.nv3");
    // The named folder is created as a plain file in the test folder and TMPDIR is pointed at it,
    // so no temporary folder can be made inside it.
    if (!folder.isEmpty()) {
        // A file where the folder should be: nothing can be made in it.
        QFile blocker(m_dir.filePath(folder));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", blocker.fileName().toLocal8Bit());
    }
    const qsizetype requests = m_dropbox.requests().size();
    ScopedLogCapture log;
    synchronize(editor);
    // With no alert expected, the end is any new request plus a log line; otherwise it is the
    // first alert.
    waitForTheEnd(editor, [&] {
        return failure.alert.isEmpty()
                   ? m_dropbox.requests().size() > requests && !log.lines().isEmpty()
                   : !m_presenter.alerts().isEmpty();
    });
    // The extra 200 ms let a late second alert appear before lastAlertText is compared.
    QTest::qWait(200);
    EXPECT_EQ(lastAlertText(), failure.alert);
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), before);
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob here");
    EXPECT_EQ(flagged(local), QStringList{recordId(2)});
    EXPECT_TRUE(temporaryDownloads().isEmpty());
    EXPECT_TRUE(m_temporary.contents().isEmpty());
    // The token survives every failure except the refused refresh.
    EXPECT_EQ(QFile::exists(tokenPath()), !failure.signInNextTime);
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);

    // A second sync after the failure must settle within 100 ms of waiting plus settled's limit.
    // It opens the sign-in page only where the token was dropped.
    const qsizetype opened = m_presenter.openedUrls().size();
    synchronize(editor);
    QTest::qWait(100);
    EXPECT_TRUE(settled(editor));
    EXPECT_EQ(m_presenter.openedUrls().size(), opened + (failure.signInNextTime ? 1 : 0));
    // Resets the deadline allowance that silentAt sets to 500.
    TransferDeadline::setAllowanceForTesting(0);
}

// A service that takes a request and never answers it, within a short deadline.
void silentAt(FakeDropboxServer& server, const QString& route)
{
    // Shortens the transfer deadline so that a never-answered request fails well inside
    // waitMilliseconds.
    TransferDeadline::setAllowanceForTesting(500);
    FakeDropboxServer::Scripted silent;
    silent.silent = true;
    server.script(route, silent);
}

// What a failed upload adds: the user's changes are safe.
const QString keptForTheNextSync =
    "\n\nThe copy in Dropbox was not replaced. The changes made here are kept and go to "
    "Dropbox with the next sync.\n\n";

// One run of EndsCleanly per entry, each named by its name field through the last lambda.
INSTANTIATE_TEST_SUITE_P(
    Failures, DropboxFailureJourneyTest,
    ::testing::Values(
        DropboxFailure{
            "NotFound",
            [](FakeDropboxServer& server, QString&) { server.files.remove("/My Cards.nv3"); },
            "Could not download from Dropbox / Dropbox holds no copy of this datafile. To give "
            "Dropbox one, choose Datafile \u25b8 Save As New Sync File with Dropbox as the sync "
            "method.\n\nDropbox Error: Route-specific error\nInvalid path: not_found"},
        DropboxFailure{"RefreshRefused",
                       [](FakeDropboxServer& server, QString&) {
                           // Access tokens expire and the refresh is refused, so no new token can
                           // be had; signInNextTime is therefore true.
                           server.expireAccessTokens();
                           server.setRefusesRefresh(true);
                       },
                       "Could not download from Dropbox / Dropbox no longer accepts Norva's "
                       "sign-in. Synchronize again to sign in anew.\n\nDropbox Error: Generic "
                       "request error\nAuth error (401): expired_access_token/",
                       true},
        DropboxFailure{
            "FinishFailureEntry",
            [](FakeDropboxServer& server, QString&) {
                // HTTP 200 whose only batch entry is a failure: the request succeeds, but nothing
                // is stored.
                server.script(
                    "/2/files/upload_session/finish_batch_v2",
                    {200,
                     R"({"entries":[{".tag":"failure","failure":{".tag":"lookup_failed"}}]})"});
            },
            "Could not upload to Dropbox / Dropbox refused to store the datafile." +
                keptForTheNextSync + "Dropbox Error: lookup_failed"},
        DropboxFailure{"FinishRequestFailed",
                       [](FakeDropboxServer& server, QString&) {
                           // The finish request itself fails with 503 and the body "down", which
                           // appears in the error line.
                           server.script("/2/files/upload_session/finish_batch_v2", {503, "down"});
                       },
                       "Could not upload to Dropbox / Dropbox could not answer just now. Try "
                       "again later." +
                           keptForTheNextSync + "Dropbox Error: Internal server error (503): down"},
        DropboxFailure{"DroppedMidAppend",
                       [](FakeDropboxServer& server, QString&) {
                           // Scripted so that the append's connection closes before the reply is
                           // complete, as the expected message says.
                           server.script("/2/files/upload_session/append_v2", {200, {}, true});
                       },
                       "Could not upload to Dropbox / Norva could not reach Dropbox. Check the "
                       "connection to the Internet, then try again." +
                           keptForTheNextSync +
                           "Dropbox Error: Client error: The connection closed before the reply "
                           "was complete."},
        DropboxFailure{"SilentDownload",
                       [](FakeDropboxServer& server, QString&) {
                           // The download never answers; past the shortened deadline the sync
                           // gives up before any upload.
                           silentAt(server, "/2/files/download");
                       },
                       "Could not download from Dropbox / Dropbox stopped answering, so the "
                       "transfer was given up.\n\nDropbox Error: Generic request error\n"
                       "Client error: The service took too long to answer."},
        DropboxFailure{"SilentUploadStart",
                       [](FakeDropboxServer& server, QString&) {
                           silentAt(server, "/2/files/upload_session/start");
                       },
                       "Could not upload to Dropbox / Dropbox stopped answering, so the transfer "
                       "was given up." +
                           keptForTheNextSync +
                           "Dropbox Error: Client error: The service took too long to answer."},
        DropboxFailure{"SilentFinish",
                       [](FakeDropboxServer& server, QString&) {
                           silentAt(server, "/2/files/upload_session/finish_batch_v2");
                       },
                       "Could not upload to Dropbox / Dropbox stopped answering, so the transfer "
                       "was given up." +
                           keptForTheNextSync +
                           "Dropbox Error: Client error: The service took too long to answer."},
        DropboxFailure{"TemporaryFolderUnmade",
                       [](FakeDropboxServer&, QString& folder) { folder = "not a folder"; },
                       "Could not download from Dropbox / The download could not be stored on "
                       "this computer: no temporary folder could be made."}),
    [](const ::testing::TestParamInfo<DropboxFailure>& info) {
        // The name becomes the test's suffix, for example
        // Failures/DropboxFailureJourneyTest.EndsCleanly/NotFound.
        return std::string(info.param.name);
    });

TEST_F(DropboxSyncJourneyTest, ExpiredToken_RefreshedAndTheSyncGoesThrough)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    editLocally(editor, 2, "Bob here");
    // Only the access token expires. The refresh succeeds, so exactly one token request is made
    // and the sync finishes without an alert.
    m_dropbox.expireAccessTokens();
    synchronize(editor);
    // Two finishes, counting the one from creation.
    waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() == 2; });
    EXPECT_EQ(m_dropbox.requestsTo("/oauth2/token").size(), 1);
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
    EXPECT_TRUE(flagged(readDatafile(m_localPath)).isEmpty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << lastAlertText().toStdString();
}

// A build without a key offers Dropbox nowhere and says why.
class NoDropboxKeyJourneyTest : public DropboxSyncJourneyTest {
protected:
    // Keeps everything else from the base options, so only the key differs.
    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options = DropboxSyncJourneyTest::launchOptions();
        // A key the program does not take as one.
        options.dropboxAppKey = "not a key";
        return options;
    }
};

TEST_F(NoDropboxKeyJourneyTest, DropboxOffEverywhereWithTheReason)
{
    EXPECT_FALSE(m_assembly->mainController().canUseDropbox());
    EXPECT_FALSE(SyncController::canUseDropbox());
    // The stored default has gone back to asking each time, although beforeLaunch set Dropbox.
    EXPECT_EQ(m_defaults.integerForKey(SyncController::DefaultSynchMethodKey),
              SyncController::AskEachTime);

    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    // The choice sheet is found as the topmost controller of its type.
    auto* sheet = VKSheetController::topmostController<SyncChoiceNewSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->dropboxButton()->isEnabled());
    EXPECT_EQ(sheet->dropboxButton()->toolTip(),
              "This copy of Norva was built without Dropbox support.");
    sheet->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath()) +
                                 "/dropbox-choice-without-key.png");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

    ASSERT_TRUE(chooseMenuItem(editor->window(), "startPreferences:"));
    PreferencesController* preferences = nullptr;
    // Preferences opens its own top-level window, and its controller is found by walking the
    // top-level widgets.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found =
                dynamic_cast<PreferencesController*>(WindowController::controllerForWindow(window)))
            preferences = found;
    ASSERT_TRUE(preferences);
    Toolbar* toolbar = preferences->preferencesToolbarController().toolbar();
    // Clicks the toolbar button of the Special pane; the window title then confirms the switch.
    for (ToolbarItem* item : toolbar->items())
        if (item->itemIdentifier() == "Special")
            QTest::mouseClick(toolbar->toolBar()->widgetForAction(item->buttonAction()),
                              Qt::LeftButton);
    ASSERT_EQ(preferences->window()->windowTitle(), "Special");
    QAbstractButton* dropbox =
        preferences->specialControls().syncMethodMatrix->button(SyncController::DropboxMethod);
    // The Dropbox choice in the sync method group is disabled and gives the same tooltip as the
    // choice sheet.
    EXPECT_FALSE(dropbox->isEnabled());
    EXPECT_EQ(dropbox->toolTip(), "This copy of Norva was built without Dropbox support.");
}

TEST_F(DropboxSyncJourneyTest, WithAKey_DropboxIsOfferedWithoutATip)
{
    // With a valid key the default from beforeLaunch stays Dropbox and the unavailability tooltip
    // is empty.
    EXPECT_TRUE(m_assembly->mainController().canUseDropbox());
    EXPECT_EQ(m_defaults.integerForKey(SyncController::DefaultSynchMethodKey),
              SyncController::DropboxMethod);
    EXPECT_TRUE(SyncController::dropboxUnavailableToolTip().isEmpty());
}

// A paired datafile copied to a laptop, both synchronising with the one copy in Dropbox:
// each finds there what the other wrote, and a record both changed is offered.
TEST_F(DropboxSyncJourneyTest, TwoCopiesOfOneDatafile_EachTakesOverTheOthersEdits)
{
    signIn();
    EditorWindowController* desk = openAndCreate();
    ASSERT_TRUE(desk);
    const QString laptopPath = m_dir.filePath("laptop/My Cards.nv3");
    QDir().mkpath(QFileInfo(laptopPath).absolutePath());
    // The laptop file is a byte copy taken after creation, so it carries the same SyncID as the
    // desk's file.
    ASSERT_TRUE(QFile::copy(m_localPath, laptopPath));
    EditorWindowController* laptop = openWithCommand(laptopPath);
    ASSERT_TRUE(laptop);
    // An empty value means a sync without an edit. The wait ends on an upload or on a conflict
    // being offered.
    const auto editAndSync = [&](EditorWindowController* editor, int number, const QString& value) {
        activate(editor->window());
        if (!value.isEmpty())
            editLocally(editor, number, value);
        const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
        synchronize(editor);
        waitForTheEnd(editor, [&] {
            return m_dropbox.requestsTo(finishRoute).size() > finished ||
                   editor->syncController().synchronizationController();
        });
    };
    // Writes the fake's copy to a scratch file and checks records 1 onward in all three files,
    // none of them flagged.
    const auto expectEverywhere = [&](const QStringList& values) {
        const QString copyPath = m_dir.filePath("scratch/copy.nv3");
        QDir().mkpath(QFileInfo(copyPath).absolutePath());
        QFile copy(copyPath);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write(m_dropbox.files.value("/My Cards.nv3"));
        copy.close();
        for (const QString& path : {m_localPath, laptopPath, copyPath}) {
            const PlistDictionary datafile = readDatafile(path);
            for (qsizetype index = 0; index < values.size(); ++index)
                EXPECT_EQ(valueIn(datafile, recordId(int(index) + 1)), values[index])
                    << path.toStdString() << " record " << index + 1;
            EXPECT_TRUE(flagged(datafile).isEmpty()) << path.toStdString();
        }
    };

    editAndSync(desk, 1, "Ann desk");
    editAndSync(laptop, 2, "Bob laptop");
    // The desk syncs once more to take over the laptop's edit.
    editAndSync(desk, 0, QString());
    expectEverywhere({"Ann desk", "Bob laptop", "Cid"});

    editAndSync(desk, 3, "Cid desk");
    // Record 3 was changed on both machines, so the laptop's sync stops with a conflict instead of
    // uploading.
    editAndSync(laptop, 3, "Cid laptop");
    SynchronizationController* conflicts = laptop->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(3)});
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    // Counted before Done, so the wait ends on the upload that Done starts.
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    waitForTheEnd(laptop, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });
    editAndSync(desk, 0, QString());
    expectEverywhere({"Ann desk", "Bob laptop", "Cid laptop"});
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << lastAlertText().toStdString();
}

namespace {

// A paired datafile and a copy of it on a laptop, both synchronising with the one copy in
// Dropbox; each file read record by record.
class DropboxTwoCopiesJourneyTest : public DropboxSyncJourneyTest {
protected:
    // Only the laptop folder is made here; each test puts its own file into it.
    void beforeLaunch() override
    {
        DropboxSyncJourneyTest::beforeLaunch();
        m_laptopPath = m_dir.filePath("laptop/My Cards.nv3");
        QDir().mkpath(QFileInfo(m_laptopPath).absolutePath());
    }

    EditorWindowController* openLaptop()
    {
        activate(&m_assembly->startWindow());
        return openWithCommand(m_laptopPath);
    }

    // Synchronize in the window, until the copy is uploaded or a conflict is offered.
    void syncIn(EditorWindowController* editor)
    {
        activate(editor->window());
        const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
        synchronize(editor);
        waitForTheEnd(editor, [&] {
            return m_dropbox.requestsTo(finishRoute).size() > finished ||
                   editor->syncController().synchronizationController();
        });
    }

    // The one record offered, the copy's version beside it; the local record made what the
    // user wants, finished, and Done, until the upload.
    void resolveOffered(EditorWindowController* editor, int number, const QString& there,
                        const QString& chosen)
    {
        // Checks that exactly this record is offered and that the remote window shows the copy's
        // version. If the current local record differs from the chosen value, the value is written
        // there. Finished and Done follow, and the upload ends the wait.
        SynchronizationController* conflicts = editor->syncController().synchronizationController();
        ASSERT_TRUE(conflicts);
        EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(number)});
        EditorWindowController* remote = editor->syncController().remoteWindowController();
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->engine().currentRecord()->fields().stringForKey("F0"), there);
        if (editor->engine().currentRecord()->fields().stringForKey("F0") != chosen)
            editor->featureContext().changes().writeField(editor->engine().currentRecord(), "F0",
                                                          chosen, DatafileChanges::Kind::Edit);
        QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
        const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
        QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
        waitForTheEnd(editor, [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; });
    }

    // The first field of each record in both datafiles and the copy, none flagged.
    void expectEverywhere(const QStringList& values)
    {
        const QString copyPath = m_dir.filePath("scratch/copy.nv3");
        QDir().mkpath(QFileInfo(copyPath).absolutePath());
        QFile copy(copyPath);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write(m_dropbox.files.value("/My Cards.nv3"));
        copy.close();
        for (const QString& path : {m_localPath, m_laptopPath, copyPath}) {
            const PlistDictionary datafile = readDatafile(path);
            // Unlike the lambda in the earlier test, this one also checks the number of records,
            // so a record lost or duplicated anywhere fails.
            EXPECT_EQ(datafile.value("Records").asDictionary()->size(), values.size())
                << path.toStdString();
            for (qsizetype index = 0; index < values.size(); ++index)
                EXPECT_EQ(valueIn(datafile, recordId(int(index) + 1)), values[index])
                    << path.toStdString() << " record " << index + 1;
            EXPECT_TRUE(flagged(datafile).isEmpty()) << path.toStdString();
        }
    }

    QString m_laptopPath;
};

} // namespace

// The copy in Dropbox written by a program that keeps the settings as it found them: it
// carries the laptop's digests, and its records changed without a flag are still taken over,
// or offered where the laptop changed them too.
TEST_F(DropboxTwoCopiesJourneyTest, CopyKeepingTheseDigestsChangedUnflagged_TakenOverOrOffered)
{
    signIn();
    EditorWindowController* desk = openAndCreate();
    ASSERT_TRUE(desk);
    ASSERT_TRUE(QFile::copy(m_localPath, m_laptopPath));
    EditorWindowController* laptop = openLaptop();
    ASSERT_TRUE(laptop);
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        // Changed without a NeedsSync flag, as a program that keeps the laptop's digests would
        // write them.
        setRemoteValueUnflagged(records, recordId(1), "Ann script");
        setRemoteValueUnflagged(records, recordId(2), "Bob script");
    });

    activate(laptop->window());
    editLocally(laptop, 2, "Bob laptop");
    syncIn(laptop);
    // Record 1, changed only there, is taken over without being offered.
    EXPECT_EQ(laptop->engine().recordForIdentifier(recordId(1))->fields().stringForKey("F0"),
              "Ann script");
    // Record 2, changed on both sides, is offered, and the laptop keeps its own value.
    resolveOffered(laptop, 2, "Bob script", "Bob laptop");
    syncIn(desk);
    // The desk now takes the laptop's upload over without a conflict.
    EXPECT_FALSE(desk->syncController().synchronizationController());
    expectEverywhere({"Ann script", "Bob laptop", "Cid"});
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << lastAlertText().toStdString();
}

// Both computers changed one record before either synchronised with digests: the second is
// offered the first's version, and after its choice the datafiles and the copy agree. Then
// the same when only the second has no digests yet.
TEST_F(DropboxTwoCopiesJourneyTest, BothChangedARecordBeforeDigests_OfferedAndThenAllAgree)
{
    signIn();
    for (const QString& path : {m_localPath, m_laptopPath}) {
        QFile::remove(path);
        // Both datafiles and the copy start from one fixture synchronised before digests existed.
        ASSERT_TRUE(QFile::copy(syncedBeforeDigestsFixture(), path));
        // Set to owner read and write, so the program can save the copied fixture.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    m_dropbox.files["/My Cards.nv3"] = bytesOf(syncedBeforeDigestsFixture());
    // The twelve first-field values in record order: index 8 is record 9 and index 9 is record 10.
    QStringList cities = {"Aberdeen", "Bergen", "Cadiz", "Dijon", "Essen", "Faro",
                          "Genoa",    "Hull",   "Cork",  "Oslo",  "Kiel",  "Lyon"};
    EditorWindowController* desk = openWithCommand(m_localPath);
    ASSERT_TRUE(desk);
    EditorWindowController* laptop = openLaptop();
    ASSERT_TRUE(laptop);
    activate(desk->window());
    editLocally(desk, 9, "Cork-A3");
    activate(laptop->window());
    editLocally(laptop, 9, "Cork-B5");

    // The laptop is offered the fixture's Cork and keeps Cork-B5. The desk then sees Cork-B5 in
    // the copy against its own Cork-A3 and takes Cork-B5. A final laptop sync brings in the desk's
    // upload without a conflict.
    syncIn(laptop);
    resolveOffered(laptop, 9, "Cork", "Cork-B5");
    syncIn(desk);
    resolveOffered(desk, 9, "Cork-B5", "Cork-B5");
    syncIn(laptop);
    EXPECT_FALSE(laptop->syncController().synchronizationController());
    cities[8] = "Cork-B5";
    expectEverywhere(cities);

    // The laptop has digests now, the desk's are taken away as a program without them
    // would leave its datafile.
    activate(desk->window());
    // Removing SyncCopyDigests leaves the desk's settings as a program without digests would.
    desk->settings()->setObject(PlistValue(), QStringLiteral("SyncCopyDigests"));
    editLocally(desk, 10, "Oslo-A");
    activate(laptop->window());
    editLocally(laptop, 10, "Oslo-X");
    // The laptop, which has digests, uploads Oslo-X without a conflict. The desk, which has none,
    // is offered it.
    syncIn(laptop);
    EXPECT_FALSE(laptop->syncController().synchronizationController());
    syncIn(desk);
    resolveOffered(desk, 10, "Oslo-X", "Oslo-X");
    syncIn(laptop);
    cities[9] = "Oslo-X";
    expectEverywhere(cities);
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << lastAlertText().toStdString();
}

// The service refuses the whole batch as a write conflict: the copy there changed after the
// download. Said as such, and nothing of either side is lost.
TEST_F(DropboxSyncJourneyTest, WholeBatchRefusedAsAConflict_SaysTheCopyChangedAndKeepsEverything)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, 1, "Ann here");
    const QByteArray before = m_dropbox.files.value("/My Cards.nv3");
    // A 409 path conflict for the whole batch rather than a failure in one entry.
    m_dropbox.script(finishRoute,
                     {409, R"({"error_summary":"path/conflict/file/..","error":{".tag":"path",)"
                           R"("path":{".tag":"conflict","conflict":{".tag":"file"}}}})"});
    m_presenter.clear();
    synchronize(editor);
    waitForTheEnd(editor, [&] { return !m_presenter.alerts().isEmpty(); });

    // Exactly one alert, with the changed-meanwhile title.
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"The sync file was changed during the synchronization."});
    EXPECT_EQ(qobject_cast<QMainWindow*>(editor->window())->statusBar()->currentMessage(),
              "Synchronization stopped: the sync file was changed meanwhile. Synchronize again.");
    EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), before);
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid");
    // The merge with Bob there is saved, and the local edit stays flagged for the next sync.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(m_temporary.contents().isEmpty());
}

// A download that tells no revision gives the upload nothing to be refused by: the copy
// there is read again and compared, byte for byte, with the one merged before it is
// replaced. Changed, gone or unreadable, it stays as it is and the user is told.
TEST_F(DropboxSyncJourneyTest, DownloadWithoutARevision_TheCopyThereComparedBeforeItIsReplaced)
{
    signIn();
    EditorWindowController* editor = openAndCreate();
    ASSERT_TRUE(editor);
    // From here on downloads carry no revision, so the upload cannot be made conditional on one.
    m_dropbox.sendsRevisions = false;
    struct Case {
        const char* name;
        // What happens to the copy there while the conflict waits.
        std::function<void()> meanwhile;
        QStringList alerts;
        bool replaced;
    };
    // Each case names what happens to the copy while the conflict is open, the alert titles
    // expected, and whether the copy is then replaced.
    const QList<Case> cases{
        {"unchanged", [] {}, {}, true},
        {"changed",
         [this] {
             changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
                 setRemoteValue(records, recordId(3), "Cid elsewhere");
             });
         },
         {"The sync file was changed during the synchronization."},
         false},
        {"gone", [this] { m_dropbox.files.remove("/My Cards.nv3"); },
         {"The sync file was removed during the synchronization."}, false},
        {"unreadable", [this] { m_dropbox.script("/2/files/download", {503, "down"}); },
         {"Could not upload to Dropbox"}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The gone case removes the copy, so a later case rebuilds it from the local file before
        // changing it.
        if (!m_dropbox.files.contains("/My Cards.nv3"))
            m_dropbox.files["/My Cards.nv3"] = bytesOf(m_localPath);
        // Records 1 and 2 change there and record 1 also changes here, so every case opens a
        // conflict.
        changeDropboxCopy([](PlistDictionary& records, PlistDictionary&) {
            setRemoteValue(records, recordId(1), "Ann there");
            setRemoteValue(records, recordId(2), "Bob there");
        });
        // The case name goes into the edit, so each case's local value differs from the one
        // before.
        editLocally(editor, 1, QStringLiteral("Ann here, %1").arg(test.name));
        synchronize(editor);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return editor->syncController().synchronizationController() != nullptr; },
            waitMilliseconds));
        test.meanwhile();
        const QByteArray there = m_dropbox.files.value("/My Cards.nv3");
        const qsizetype downloads = m_dropbox.requestsTo("/2/files/download").size();
        const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
        m_presenter.clear();
        SynchronizationController* conflicts = editor->syncController().synchronizationController();
        QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
        QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
        waitForTheEnd(editor, [&] {
            return m_dropbox.requestsTo(finishRoute).size() > finished ||
                   !m_presenter.alerts().isEmpty();
        });

        // Read again before anything is sent.
        EXPECT_EQ(m_dropbox.requestsTo("/2/files/download").size(), downloads + 1);
        EXPECT_EQ(m_presenter.alertMessages(), test.alerts);
        if (QString::fromLatin1(test.name) == "unreadable") {
            EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(
                "Dropbox did not tell which version of the copy it sent, and the copy there "
                "could not be read again to compare, so it was not replaced: it may hold changes "
                "made elsewhere since. The changes made here are kept and go to Dropbox with the "
                "next sync.\n\nDropbox could not answer just now."))
                << m_presenter.lastAlert().request.informativeText.toStdString();
        }
        const PlistDictionary local = readDatafile(m_localPath);
        EXPECT_EQ(valueIn(local, recordId(1)), QStringLiteral("Ann here, %1").arg(test.name));
        EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
        EXPECT_FALSE(editor->document()->isDocumentEdited());
        EXPECT_TRUE(m_temporary.contents().isEmpty()) << m_temporary.contents().join(' ').toStdString();
        // Only the unchanged copy is replaced by the merge, which clears every flag.
        if (test.replaced) {
            EXPECT_TRUE(flagged(local).isEmpty());
            EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), bytesOf(m_localPath));
            continue;
        }
        // In every other case nothing is committed, record 1 stays flagged, and the copy is as the
        // meanwhile step left it.
        EXPECT_EQ(m_dropbox.requestsTo(finishRoute).size(), finished);
        EXPECT_EQ(flagged(local), QStringList{recordId(1)});
        EXPECT_EQ(m_dropbox.files.value("/My Cards.nv3"), there);
        // The gone case leaves empty bytes. Otherwise the copy still holds the other machine's
        // records, and the changed case also keeps Cid elsewhere.
        if (!there.isEmpty()) {
            const QString scratch = m_dir.filePath("there.nv3");
            QFile file(scratch);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(there);
            file.close();
            const PlistDictionary copy = readDatafile(scratch);
            EXPECT_EQ(valueIn(copy, recordId(1)), "Ann there");
            EXPECT_EQ(valueIn(copy, recordId(2)), "Bob there");
            if (QString::fromLatin1(test.name) == "changed") {
                EXPECT_EQ(valueIn(copy, recordId(3)), "Cid elsewhere");
            }
        }
    }
}
