// The mobile app's WiFi server as a real peer: a separate program announced by avahi in
// a private network (tests/support/in-private-network.sh). Outside it these skip.
#include "JourneyTestBase.h"

#include "SyncDatafileTesting.h"

#include "QtPresenter.h"
#include "SyncController.h"
#include "SynchronizationController.h"
#include "WiFiDiscovery.h"
#include "WiFiListRequestController.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTableView>

using namespace SyncDatafileTesting;

namespace {

// Fixture for syncs against a real peer server that serves datafiles from folders on this machine:
// the tests edit the peer's copy on disk to act as the phone, and read it back to see what the
// sync sent.
class WiFiPeerJourneyTest : public JourneyTestBase {
protected:
    void SetUp() override
    {
        // m_plus is the folder served by the server that takes .nv3 datafiles, and m_mobile the
        // one that takes .nvm datafiles; both come from the environment of the private network.
        m_plus = qEnvironmentVariable("NORVA_PEER_PLUS_FOLDER");
        m_mobile = qEnvironmentVariable("NORVA_PEER_MOBILE_FOLDER");
        // The skip comes before the base SetUp, so no application is launched when either folder
        // is unknown.
        if (m_plus.isEmpty() || m_mobile.isEmpty())
            GTEST_SKIP() << "runs only in the private network of in-private-network.sh";
        JourneyTestBase::SetUp();
    }

    void beforeLaunch() override
    {
        // Stores WiFiMethod under DefaultSynchMethodKey before launch, so saveAsNewSyncFile: and
        // synchronizeDatafiles: go over the network from the first command.
        m_defaults.setInteger(SyncController::WiFiMethod, SyncController::DefaultSynchMethodKey);
        m_localPath = m_dir.filePath("Cards.nv3");
        // Three records with the one field "Name"; the tests refer to them as recordId(1) to
        // recordId(3), with the values Ann, Bob and Cid.
        writeRecords(m_localPath, {"Name"}, {{"Ann", "a"}, {"Bob", "b"}, {"Cid", "c"}});
        // Any copy left by an earlier run is removed, so openAndPair's wait for the file to exist
        // can only be met by this run's upload.
        QFile::remove(QDir(m_plus).filePath("Cards.nv3"));
    }

    // Stores the server's name under the key WiFiDiscovery reads, so the sync goes to that
    // announced server.
    void useServer(const QString& name) { m_defaults.setObject(name, WiFiDiscovery::DefaultiPhoneNameKey); }

    // Until done, and then a moment for the window to be in front again.
    static bool waitFor(const std::function<bool()>& done)
    {
        // qWaitFor processes events while it polls the predicate, and returns false after 15 s
        // without it; the result is kept so the pause that follows does not hide a timeout.
        const bool happened = QTest::qWaitFor(done, 15000);
        QTest::qWait(100);
        return happened;
    }

    // The peer's file has changed since the bytes given.
    static bool changedFrom(const QString& path, const QByteArray& before)
    {
        // An empty read does not count as a change, so a copy that is missing or not yet written
        // does not end the wait.
        const QByteArray now = contentsOf(path);
        return !now.isEmpty() && now != before;
    }

    EditorWindowController* openAndPair()
    {
        // The server is chosen before the window opens, so the first command already goes to the
        // .nv3 server.
        useServer(QStringLiteral("Norva Mobile PLUS"));
        EditorWindowController* editor = openWithCommand(m_localPath);
        if (!editor)
            return nullptr;
        // EXPECT rather than ASSERT, because gtest's ASSERT can only return from functions that
        // return void; a failure here still marks the test failed.
        EXPECT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
        // The peer writes its copy only once the upload has come in whole, so the file's existence
        // marks the end of the pairing.
        EXPECT_TRUE(waitFor([&] { return QFile::exists(peerCopy()); }));
        return editor;
    }

    QString peerCopy() const { return QDir(m_plus).filePath("Cards.nv3"); }

    void changePeerCopy(const std::function<void(PlistDictionary& records)>& change)
    {
        // The peer's copy is read, the Records value taken from it is handed to the change, and
        // the whole top dictionary is written back, so Settings and Catalog are kept as the peer
        // had them.
        PlistDictionary top = readDatafile(peerCopy());
        PlistValue records = top.value("Records");
        change(*records.asDictionary());
        QFile file(peerCopy());
        // Truncate, so a shorter plist leaves none of the old file's bytes behind it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(writePropertyList(top, file, PlistFormat::Xml));
    }

    void editLocally(EditorWindowController* editor, const QString& id, const QString& value)
    {
        // Writes field F0 of the record as an Edit, the way the editor records a user's change;
        // Ctrl+S then saves it, so the file on disk carries the edit before the sync starts.
        editor->featureContext().changes().writeField(editor->engine().recordForIdentifier(id), "F0",
                                                      value, DatafileChanges::Kind::Edit);
        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    }

    // Downloaded copies still lying in the test folder; every sync is expected to remove its own.
    QStringList downloadsLeft() const { return downloadsLeftIn(m_dir.path()); }

    QString m_plus;
    QString m_mobile;
    QString m_localPath;
};

} // namespace

TEST_F(WiFiPeerJourneyTest, CreateThenSynchronizeBothSidesThenAConflictResolvedByDone)
{
    // After pairing, the peer holds the local datafile byte for byte.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    EXPECT_EQ(contentsOf(peerCopy()), contentsOf(m_localPath));

    // Changes on both sides.
    changePeerCopy([](PlistDictionary& records) { setValue(records, recordId(2), "Bob there"); });
    editLocally(editor, recordId(1), "Ann here");
    // The bytes from before the sync; the peer's copy changes only when the merged datafile is
    // uploaded, and that ends the wait below.
    QByteArray before = contentsOf(peerCopy());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(waitFor([&] { return changedFrom(peerCopy(), before); }));
    // A further pause before the local file is read, since the upload can be seen before the
    // window has finished with the sync.
    QTest::qWait(200);
    PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // Both ends hold the same records after the merge.
    EXPECT_EQ(readDatafile(peerCopy()).value("Records"), local.value("Records"));

    // The same record on both sides: the conflict window, and Done.
    changePeerCopy([](PlistDictionary& records) { setValue(records, recordId(3), "Cid there"); });
    editLocally(editor, recordId(3), "Cid here");
    before = contentsOf(peerCopy());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    // The conflict controller exists only while conflicts are open, so waiting for it waits for
    // the download and the merge.
    ASSERT_TRUE(waitFor([&] { return editor->syncController().synchronizationController() != nullptr; }));
    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    EXPECT_EQ(conflicts->creationMethod(), SyncController::WiFiMethod);
    // Marking the only record finished and pressing Done keeps the local value, as the check on
    // "Cid here" shows, and uploads the result.
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return changedFrom(peerCopy(), before); }));
    QTest::qWait(200);
    local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid here");
    EXPECT_EQ(readDatafile(peerCopy()).value("Records"), local.value("Records"));
    EXPECT_TRUE(downloadsLeft().isEmpty()) << downloadsLeft().join(' ').toStdString();
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('|').toStdString();
}

// The phone's copy changes while its server page is open and the conflicts are resolved:
// Done sends nothing and says so, and the next sync brings every record of the phone's to
// both ends.
TEST_F(WiFiPeerJourneyTest, PeersCopyChangedWhileConflictsOpen_NothingOfItIsLost)
{
    // Record 1 changes on both sides, so the sync stops at the conflict window.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changePeerCopy([](PlistDictionary& records) { setValue(records, recordId(1), "Ann there"); });
    editLocally(editor, recordId(1), "Ann here");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(waitFor([&] { return editor->syncController().synchronizationController() != nullptr; }));
    {
        // While the window is open, the peer's file is rewritten: record 3 changes and a new
        // flagged record is added, entered both in Records and in Catalog.
        PlistDictionary top = readDatafile(peerCopy());
        setValue(*top.value("Records").asDictionary(), recordId(3), "Cid on the phone");
        top.value("Records").asDictionary()->insert(
            "NEW-PHONE", PlistDictionary{{"RecordIdentifier", "NEW-PHONE"},
                                         {"Fields", PlistDictionary{{"F0", "Gus"}}},
                                         {"NeedsSync", true}});
        top.value("Catalog").asArray()->append(PlistDictionary{
            {"Identifier", "NEW-PHONE"}, {"CurrentlySelected", true}, {"PreviouslySelected", true}});
        QFile file(peerCopy());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(writePropertyList(top, file, PlistFormat::Xml));
    }
    // These bytes are what Done must leave on the peer, since it sends nothing once it sees the
    // copy changed.
    const QByteArray written = contentsOf(peerCopy());
    // Cleared, so only the alert that Done raises is counted.
    m_presenter.clear();

    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !m_presenter.alerts().isEmpty(); }));
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"The sync file was changed during the synchronization."});
    // Nothing was uploaded over the phone's new copy.
    EXPECT_EQ(contentsOf(peerCopy()), written);
    PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    // The local edit of record 1 stays flagged, so it is still due to go to the peer.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});

    m_presenter.clear();
    // The next sync downloads the rewritten copy; record 1 conflicts again, and record 3 and
    // NEW-PHONE come across with no conflict of their own.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(waitFor([&] { return editor->syncController().synchronizationController() != nullptr; }));
    conflicts = editor->syncController().synchronizationController();
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(1)});
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return changedFrom(peerCopy(), written); }));
    QTest::qWait(200);
    local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    // Bob was changed on neither side, so it keeps the value it was written with.
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid on the phone");
    EXPECT_EQ(valueIn(local, "NEW-PHONE"), "Gus");
    // After the upload no record is flagged any more.
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(readDatafile(peerCopy()).value("Records"), local.value("Records"));
    EXPECT_TRUE(downloadsLeft().isEmpty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('|').toStdString();
}

TEST_F(WiFiPeerJourneyTest, FieldsThatDoNotMatch_ThePeerGetsItsOwnBytesBack)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // A datafile with two fields, "Name" and "Phone", against the one field of the local datafile.
    const QString other = m_dir.filePath("other.nv3");
    writeRecords(other, {"Name", "Phone"}, {{"Zed", "1", "z"}});
    QFile::remove(peerCopy());
    ASSERT_TRUE(QFile::copy(other, peerCopy()));
    const QByteArray theirs = contentsOf(peerCopy());
    // The peer gets back the same bytes, so a change of contents cannot end the wait; its
    // modification time is watched instead.
    const QDateTime written = QFileInfo(peerCopy()).lastModified();
    // A short pause, so the rewrite can carry a later modification time than the one just read.
    QTest::qWait(20);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(peerCopy()).lastModified() != written; }));
    // The peer's copy is put back unchanged, and the user is told the fields differ.
    EXPECT_EQ(contentsOf(peerCopy()), theirs);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The field structure of the selected datafile does not match.");
    EXPECT_TRUE(downloadsLeft().isEmpty());
}

TEST_F(WiFiPeerJourneyTest, AMobileDatafileGoesTo8088_ADesktopOneIsRefusedThere)
{
    // A .nvm datafile, the kind that the server serving m_mobile takes.
    const QString pocket = m_dir.filePath("Pocket.nvm");
    writeRecords(pocket, {"Name"}, {{"Ann", "a"}});
    QFile::remove(QDir(m_mobile).filePath("Pocket.nvm"));
    // This name picks the other announced server, which stores into m_mobile.
    useServer(QStringLiteral("Norva Mobile"));
    EditorWindowController* mobile = openWithCommand(pocket);
    ASSERT_TRUE(mobile);
    ASSERT_TRUE(chooseMenuItem(mobile->window(), "saveAsNewSyncFile:"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(QDir(m_mobile).filePath("Pocket.nvm")); }));
    EXPECT_EQ(contentsOf(QDir(m_mobile).filePath("Pocket.nvm")), contentsOf(pocket));

    // The stored name still points at that server, so this .nv3 datafile is offered to it and
    // refused.
    EditorWindowController* desktop = openWithCommand(m_localPath);
    ASSERT_TRUE(desktop);
    ASSERT_TRUE(chooseMenuItem(desktop->window(), "saveAsNewSyncFile:"));
    ASSERT_TRUE(waitFor([&] { return !m_presenter.alerts().isEmpty(); }));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Incorrect Datafile Type");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "An nv3 datafile cannot be synced to Norva Mobile.\nIt requires Norva Mobile PLUS.");
    // The refusal comes before any upload, so the server's folder gets no copy.
    EXPECT_FALSE(QFile::exists(QDir(m_mobile).filePath("Cards.nv3")));
}

TEST_F(WiFiPeerJourneyTest, TheListShowsThePeersThreeDatafiles_DownloadOpensTheChosenOne)
{
    // The folder is emptied so the list holds exactly the three files written below.
    for (const QFileInfo& file : QDir(m_plus).entryInfoList(QDir::Files))
        QFile::remove(file.filePath());
    // Written in the order Gamma, alpha, Beta; the list is expected as alpha, Beta, Gamma, ordered
    // without regard to case.
    for (const QString& title : {QStringLiteral("Gamma"), QStringLiteral("alpha"), QStringLiteral("Beta")})
        writeRecords(QDir(m_plus).filePath(title + ".nv3"), {"Name"}, {{title, "t"}});
    useServer(QStringLiteral("Norva Mobile PLUS"));
    // No editor is open in this test, so the command goes to whatever window is active.
    ASSERT_TRUE(chooseMenuItem(QApplication::activeWindow(), "startWiFiListRequest:"));
    WiFiListRequestController* list = nullptr;
    // The list window is found through its controller among all top-level widgets; the last match
    // wins if several are found.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<WiFiListRequestController*>(WindowController::controllerForWindow(window)))
            list = found;
    ASSERT_TRUE(list);
    QAbstractItemModel* rows = list->listTable()->model();
    // The rows arrive after the server answers; on a timeout the alerts tell why.
    ASSERT_TRUE(waitFor([&] { return rows->rowCount() == 3; })) << m_presenter.alertMessages().join('|').toStdString();
    QStringList shown;
    for (int row = 0; row < rows->rowCount(); ++row)
        shown.append(rows->index(row, 0).data().toString());
    EXPECT_EQ(shown, QStringList({"alpha", "Beta", "Gamma"}));

    // Row 1 of the sorted list is "Beta".
    list->listTable()->selectRow(1);
    QTest::mouseClick(list->downloadButton(), Qt::LeftButton);
    const QString stored = m_dir.filePath("Beta.nv3");
    // The download is stored in the test folder under its own name and opened as a document; the
    // wait ends once the document controller holds it.
    ASSERT_TRUE(waitFor([&] { return DocumentController::shared().documentForURL(QUrl::fromLocalFile(stored)); }));
    EXPECT_EQ(contentsOf(stored), contentsOf(QDir(m_plus).filePath("Beta.nv3")));
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('|').toStdString();
}

// The phone rewrites the copy it serves, from its own settings (without what this datafile
// keeps of its last copy) and with its own edits flagged: its copy is taken as this
// datafile's own, its flagged edit taken over and nothing else, as ever.
TEST_F(WiFiPeerJourneyTest, PhoneRewritesItsCopy_OnlyItsFlaggedEditIsTakenOver)
{
    // Each rewrite drops SyncCopyDigests from the peer's Settings and keeps every other key, so
    // the phone's copy carries none of what this datafile recorded of its last copy.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const auto rewriteAsThePhone =
        [&](const std::function<void(PlistDictionary & records)>& change) {
            PlistDictionary top = readDatafile(peerCopy());
            PlistValue settings = top.value("Settings");
            settings.asDictionary()->remove("SyncCopyDigests");
            PlistValue records = top.value("Records");
            change(*records.asDictionary());
            QFile file(peerCopy());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_TRUE(writePropertyList(top, file, PlistFormat::Xml));
        };
    // The sync's end is seen as a change of the peer's bytes, which the upload of the merged
    // datafile brings.
    const auto synchronize = [&] {
        const QByteArray before = contentsOf(peerCopy());
        ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
        ASSERT_TRUE(waitFor([&] { return changedFrom(peerCopy(), before); }));
        QTest::qWait(200);
    };
    const auto statusLine = [&] {
        // The status bar's current message; an empty string if the window is not a QMainWindow.
        auto* window = qobject_cast<QMainWindow*>(editor->window());
        return window ? window->statusBar()->currentMessage() : QString();
    };

    rewriteAsThePhone(
        [](PlistDictionary& records) { setValue(records, recordId(2), "Bob phone"); });
    editLocally(editor, recordId(1), "Ann here");
    synchronize();
    // Only record 2, changed on the phone, is taken over; the local edit of record 1 is sent, not
    // counted.
    EXPECT_EQ(statusLine(), "Synchronized. Records taken over: 1, added: 0, deleted: 0.");
    // Unflagged there and changed here: this datafile's edit goes to the phone.
    rewriteAsThePhone([](PlistDictionary&) {});
    editLocally(editor, recordId(3), "Cid here");
    synchronize();
    // Nothing is taken over this time, and the edit made here on record 3 does not conflict with
    // the phone's unflagged copy.
    EXPECT_EQ(statusLine(), "Synchronized. Records taken over: 0, added: 0, deleted: 0.");
    // No conflict window was opened.
    EXPECT_FALSE(editor->syncController().synchronizationController());

    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob phone");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid here");
    // The peer ends with the same records as the local datafile.
    EXPECT_EQ(readDatafile(peerCopy()).value("Records"), local.value("Records"));
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
}

// The datafile is removed on the phone while the conflicts are resolved: Done sends the
// merged datafile as a new copy, and says so.
TEST_F(WiFiPeerJourneyTest, PeersCopyRemovedWhileConflictsOpen_SentAgainAndSaidSo)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // Record 2 changes only on the peer, and record 1 on both sides, so the sync stops at the
    // conflict window.
    changePeerCopy([](PlistDictionary& records) {
        setValue(records, recordId(1), "Ann there");
        setValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, recordId(1), "Ann here");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(waitFor([&] { return editor->syncController().synchronizationController() != nullptr; }));
    // The peer's copy is removed while the window is open.
    ASSERT_TRUE(QFile::remove(peerCopy()));

    {
        // As the program's own presenter shows it.
        QtPresenter onScreen;
        // The program's own presenter shows a real QMessageBox, so its text and a screenshot can
        // be checked.
        Presenter::setShared(&onScreen);
        // The guard puts the test presenter back when the block ends, even when an ASSERT returns
        // from the test early.
        const auto restore = qScopeGuard([this] { Presenter::setShared(&m_presenter); });
        SynchronizationController* conflicts = editor->syncController().synchronizationController();
        QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
        QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(waitFor(
            [&] { return (box = editor->window()->findChild<QMessageBox*>()) && box->isVisible(); }));
        EXPECT_EQ(box->text(), "Norva Mobile no longer held \"Cards.nv3\".");
        EXPECT_EQ(box->informativeText(),
                  "Its copy there was removed after it was downloaded, so this datafile was sent "
                  "to Norva Mobile as a new copy. Remove it there again if it should go.");
        // The screenshot goes to the folder in NORVA_SHOTS, or to the system's temporary folder
        // when that is unset.
        box->grab().save(qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath()) +
                         "/wifi-copy-sent-anew.png");
        // The box's first button dismisses it.
        box->buttons().value(0)->click();
        QTest::qWait(50);
    }
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // Record 3 changed on neither side and keeps its first value.
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid");
    EXPECT_TRUE(flagged(local).isEmpty());
    // Done wrote the merged datafile to the peer as a new copy.
    ASSERT_TRUE(QFile::exists(peerCopy()));
    EXPECT_EQ(readDatafile(peerCopy()).value("Records"), local.value("Records"));
    EXPECT_TRUE(downloadsLeft().isEmpty());
}
