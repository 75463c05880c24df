// A user's journeys through synchronisation with the mobile app over the network: the
// app's server found on a scripted network and answering on this machine's loopback.
#include "JourneyTestBase.h"

#include "SyncDatafileTesting.h"

#include "Application.h"
#include "DatafileDocument.h"
#include "EditorSearchController.h"
#include "FakeMobileServer.h"
#include "FindBoxView.h"
#include "HttpExchange.h"
#include "MultipartUploadBody.h"
#include "PortNumberSheetController.h"
#include "QtPresenter.h"
#include "SyncController.h"
#include "SynchronizationController.h"
#include "TransferDeadline.h"
#include "WiFiDiscovery.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>

using namespace SyncDatafileTesting;

namespace {

// FilePartStart ends the header of the part that carries the file, and BodyEnd closes the whole
// body; filePart cuts the file bytes out between them.
const QByteArray FilePartStart = "Content-Type: application/octet-stream\r\n\r\n";
const QByteArray BodyEnd = "\r\n--0xKhTmLbOuNdArY--\r\n";

// The file bytes of an upload's body.
QByteArray filePart(const QByteArray& request)
{
    // The bytes between the file part's header and the closing boundary. For a body ending in
    // "...octet-stream\r\n\r\nXYZ\r\n--0xKhTmLbOuNdArY--\r\n", from points at X and the length is
    // the body's size minus BodyEnd's size minus from, which gives "XYZ".
    const QByteArray body = FakeHttpServer::bodyOf(request);
    const qsizetype start = body.indexOf(FilePartStart);
    // A body that does not look like an upload gives a marker text rather than empty bytes, so a
    // comparison with a file fails and shows what came instead.
    if (start < 0 || !body.endsWith(BodyEnd))
        return QByteArray("<not an upload>");
    const qsizetype from = start + FilePartStart.size();
    return body.mid(from, body.size() - BodyEnd.size() - from);
}

// What an upload of the file under the name is, byte for byte.
QByteArray uploadOf(const QString& name, const QByteArray& file)
{
    // The expected body of an upload: a first part with a fixed text, then the file's part, both
    // under the same disposition and file name, closed by BodyEnd.
    const QByteArray disposition =
        "Content-Disposition: form-data; name=\"upload\"; filename=\"" + name.toUtf8() + "\"\r\n";
    return "--0xKhTmLbOuNdArY\r\n" + disposition + "Joe Doe\r\n--0xKhTmLbOuNdArY\r\n" + disposition +
           FilePartStart + file + BodyEnd;
}

// Fixture whose mobile app is a FakeServiceBrowser network announcing a FakeHttpServer on the
// loopback; each test scripts the server's answers per path and reads back the requests it
// recorded, in order.
class WiFiSyncJourneyTest : public JourneyTestBase {
protected:
    void beforeLaunch() override
    {
        // WiFi is made the default sync method before launch, so the menu commands go over the
        // network.
        m_defaults.setInteger(SyncController::WiFiMethod, SyncController::DefaultSynchMethodKey);
        m_localPath = m_dir.filePath("My Cards.nv3");
        writeRecords(m_localPath, {"Name"}, {{"Ann", "a"}, {"Bob", "b"}, {"Cid", "c"}});
        // The fake browser is installed before launch, so discovery sees its network from the
        // start; m_network stays valid until uninstall in TearDown.
        m_network = &FakeServiceBrowser::install();
        // The server announced as the app, listening on port 8080.
        m_server = listenOn(8080);
    }

    void TearDown() override
    {
        // The reply cap goes back to 0, the value the cases without a cap use, so a cap set by one
        // test does not carry over to the next.
        HttpExchange::setMaxReplySizeForTesting(0);
        JourneyTestBase::TearDown();
        FakeServiceBrowser::uninstall();
    }

    std::unique_ptr<FakeHttpServer> listenOn(quint16 port) { return listenAsMobileApp(*m_network, port); }

    // Datafile ▸ Save As New Sync File, up to the upload's answer.
    EditorWindowController* openAndPair()
    {
        EditorWindowController* editor = openWithCommand(m_localPath);
        if (!editor)
            return nullptr;
        // The upload is a POST to "/", answered 200 OK.
        m_server->answer(QStringLiteral("/"), {200, "OK"});
        EXPECT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
        // The upload is the first and only request so far.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));
        settle();
        // The pairing gave the datafile a Sync ID of 36 characters, the length of a UUID written
        // with hyphens.
        EXPECT_EQ(editor->featureContext().settings()->syncID().size(), 36)
            << m_presenter.alertMessages().join('|').toStdString();
        return editor;
    }

    // requestsAfter counts every request since pairing. A sync without a conflict fetches the copy
    // twice and uploads once, so after pairing's single upload it waits for 4; a sync that stops
    // at conflicts waits for 2.
    void synchronize(EditorWindowController* editor, qsizetype requestsAfter)
    {
        ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
        // EXPECT, so a short count is reported while the test goes on to its own checks.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() >= requestsAfter; }, 5000));
        settle();
    }

    // A short pause for the window to finish what the last reply set off.
    static void settle() { QTest::qWait(50); }

    // The app's copy: what it was last given, changed.
    QByteArray peerCopy(const std::function<void(PlistDictionary& records)>& change)
    {
        // Starts from the file in the last request, so the last request must be an upload;
        // otherwise read.ok() fails.
        const QByteArray given = filePart(m_server->requests().back());
        const PlistReadResult read = readPropertyList(given);
        EXPECT_TRUE(read.ok());
        PlistDictionary top = read.value.asDictionary()->deepCopy();
        PlistValue records = top.value("Records");
        change(*records.asDictionary());
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(writePropertyList(top, buffer, PlistFormat::Xml));
        // Returns XML bytes for the server to serve as the app's copy.
        return buffer.data();
    }

    void editLocally(EditorWindowController* editor, const QString& id, const QString& value)
    {
        // The edit is only written to the document, not saved; each test answers the prompt to
        // save that the sync raises, or saves itself.
        editor->featureContext().changes().writeField(editor->engine().recordForIdentifier(id), "F0",
                                                      value, DatafileChanges::Kind::Edit);
    }

    QStringList downloadsLeft() const { return downloadsLeftIn(m_dir.path()); }

    static bool progressShown(EditorWindowController* editor)
    {
        return editor->progressPanel() && editor->progressPanel()->isVisible();
    }

    static QString statusLine(EditorWindowController* editor)
    {
        auto* window = qobject_cast<QMainWindow*>(editor->window());
        return window ? window->statusBar()->currentMessage() : QString();
    }

    // A peer that takes the request and never answers: none of its reply comes in a test's time.
    static FakeHttpServer::Response frozen() { return {200, "never", 0, false, 3600000}; }

    // Once the peer holds the request and the sheet shows the message, the user stops it:
    // a click on Cancel, or Escape. The send waits in its own loop, so this runs on a timer.
    void stopWhenWaiting(EditorWindowController* editor, const QString& message,
                         qsizetype requestsHeld, bool escape)
    {
        // The timer is parented to the window and polls every 20 ms; it acts only once the server
        // holds requestsHeld requests, HttpExchange is waiting, and the panel shows a visible
        // Cancel under the given message.
        auto* poll = new QTimer(editor->window());
        QObject::connect(poll, &QTimer::timeout, poll, [=, this] {
            QPushButton* cancel = editor->progressCancelButton();
            if (m_server->requests().size() < requestsHeld || !HttpExchange::isWaiting() ||
                !progressShown(editor) || !cancel || !cancel->isVisible() ||
                editor->progressPanel()->findChild<QLabel*>()->text() != message)
                return;
            // Deleted before it acts, so the stop is given once; m_cancelOffered tells the test's
            // wait that it happened.
            poll->deleteLater();
            m_cancelOffered = true;
            if (escape)
                QTest::keyClick(editor->progressPanel(), Qt::Key_Escape);
            else
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        poll->start(20);
    }

    QString m_localPath;
    bool m_cancelOffered = false;
    FakeServiceBrowser::Network* m_network = nullptr;
    std::unique_ptr<FakeHttpServer> m_server;
};

} // namespace

TEST_F(WiFiSyncJourneyTest, SaveAsNewSyncFile_UploadsTheSavedDatafileUnderItsName)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The first request is the pairing upload.
    const QByteArray& upload = m_server->requests().front();
    EXPECT_TRUE(upload.startsWith("POST / HTTP/1.1\r\n")) << upload.left(40).constData();
    EXPECT_EQ(FakeHttpServer::headerOf(upload, "Content-Type"), "multipart/form-data; boundary=0xKhTmLbOuNdArY");
    const QByteArray saved = contentsOf(m_localPath);
    EXPECT_EQ(FakeHttpServer::bodyOf(upload), uploadOf("My Cards.nv3", saved));
    // The body is sent whole with its length stated, and not in chunks.
    EXPECT_EQ(FakeHttpServer::headerOf(upload, "Content-Length").toLongLong(), FakeHttpServer::bodyOf(upload).size());
    EXPECT_TRUE(FakeHttpServer::headerOf(upload, "Transfer-Encoding").isEmpty());
    // The Sync ID is saved into the local file as well as held in the settings.
    EXPECT_EQ(readDatafile(m_localPath).value("Settings").asDictionary()->stringForKey("SyncID").size(), 36);
    EXPECT_FALSE(progressShown(editor));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    // Named as the edition the datafile's kind goes to.
    EXPECT_EQ(statusLine(editor), "Sync file saved to Norva Mobile PLUS.");
    // One server: no choice, nothing remembered.
    EXPECT_FALSE(m_defaults.stringForKey(WiFiDiscovery::DefaultiPhoneNameKey));
}

// A new sync file of a datafile paired already carries the records' flags, and the datafile
// is neither changed nor saved: the flags stay its own until a sync sends the edits.
TEST_F(WiFiSyncJourneyTest, SaveAsNewSyncFile_Paired_TheCopyCarriesTheFlagsAndTheDatafileStays)
{
    // The edit is saved before the new sync file is made, so the datafile on disk carries the flag
    // of record 2.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    editLocally(editor, recordId(2), "Bob here");
    editor->datafileDocument()->saveDocument();
    const QByteArray saved = contentsOf(m_localPath);
    // Answers the question about replacing the copy this datafile is paired with.
    m_presenter.answerAlertWithButton("Save As New");

    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 2; }, 5000));
    settle();

    const PlistReadResult copy = readPropertyList(filePart(m_server->requests().back()));
    ASSERT_TRUE(copy.ok());
    // The copy's only flagged record is record 2, and its records equal those on disk.
    EXPECT_EQ(flagged(*copy.value.asDictionary()), QStringList{recordId(2)});
    EXPECT_EQ(copy.value.asDictionary()->value("Records"), readDatafile(m_localPath).value("Records"));
    // Making the copy neither wrote the local file nor left the document edited.
    EXPECT_EQ(contentsOf(m_localPath), saved);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_EQ(statusLine(editor), "Sync file saved to Norva Mobile PLUS.");
}

TEST_F(WiFiSyncJourneyTest, Synchronize_ChangesOnBothSides_TheAppGetsTheMergedDatafile)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The app's copy is the last upload with record 2 changed there.
    const QByteArray theirs = peerCopy([](PlistDictionary& records) { setValue(records, recordId(2), "Bob there"); });
    // The datafile's path on the server: a double slash, then the name with its space written as
    // %20.
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, theirs});
    editLocally(editor, recordId(1), "Ann here");
    // Answers the prompt to save the unsaved edit, whose text is checked below.
    m_presenter.answerAlertWithButton("Save Changes");

    synchronize(editor, 4);

    // The app's copy asked for again before it is replaced: still the one merged.
    ASSERT_EQ(m_server->requestedPaths(),
              (QStringList{"/", "//My%20Cards.nv3", "//My%20Cards.nv3", "/"}));
    EXPECT_TRUE(m_server->requests()[1].startsWith("GET //My%20Cards.nv3 HTTP/1.1\r\n"));
    EXPECT_TRUE(m_server->requests()[2].startsWith("GET //My%20Cards.nv3 HTTP/1.1\r\n"));
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // The upload carries the local file as merged and saved.
    EXPECT_EQ(filePart(m_server->requests()[3]), contentsOf(m_localPath));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Save changes or Revert to previously saved state before proceeding?"});
    EXPECT_FALSE(progressShown(editor));
    EXPECT_TRUE(downloadsLeft().isEmpty()) << downloadsLeft().join(' ').toStdString();
    // The downloaded copy was not left open as a document.
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);

    // A second sync after the first: the app's copy is now the same.
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, filePart(m_server->requests()[3])});
    synchronize(editor, 7);
    EXPECT_EQ(m_server->requestedPaths().size(), 7);
    EXPECT_EQ(valueIn(readDatafile(m_localPath), recordId(2)), "Bob there");
    EXPECT_TRUE(downloadsLeft().isEmpty());
}

TEST_F(WiFiSyncJourneyTest, Synchronize_RepliesThatBringNoDatafile)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The pairing upload's file bytes, a datafile the server can serve back.
    const QByteArray good = filePart(m_server->requests().front());
    // The app lacks the datafile: nothing to merge, and the user is told what to do.
    const QString NotHeld = QStringLiteral("Norva Mobile does not hold \"My Cards.nv3\".");
    const QString NotHeldInformative =
        QStringLiteral("Nothing was synchronized. To give Norva Mobile a copy of this datafile, "
                       "choose Save As New "
                       "Sync File... with Norva Mobile as the sync method.");
    // Each case gives the server's answer to the download, a reply cap (0 for none), the alert
    // expected (empty for none) and how many uploads the sync makes.
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        qint64 cap;
        QString alert;
        QString informative;
        int uploads;
    };
    // Only the first case, a 500 carrying a datafile, is followed by an upload and no alert; every
    // other case ends in an alert with nothing sent back.
    const Case cases[] = {
        {"500 with the datafile", {500, good}, 0, QString(), QString(), 1},
        {"zero bytes", {200, ""}, 0, "Download Failed", "Norva Mobile sent no datafile.", 0},
        {"File not found", {200, "File not found"}, 0, NotHeld, NotHeldInformative, 0},
        {"File not found, 404", {404, "File not found"}, 0, NotHeld, NotHeldInformative, 0},
        {"no marker",
         {200, "<plist><dict/></plist>"},
         0,
         "Download Failed",
         "Norva Mobile sent no datafile.",
         0},
        {"over the cap",
         {200, good},
         100,
         "Download Failed",
         "The transfer could not be completed.\n\nDescription = The reply could not be taken "
         "in.\n\nReason = "
         "The reply is too large.\n\nCode = 299",
         0},
    };
    for (const Case& c : cases) {
        m_presenter.clear();
        m_server->answer(QStringLiteral("//My%20Cards.nv3"), c.response);
        // The cap of 100 bytes is smaller than the datafile, which gives the "too large" reply.
        HttpExchange::setMaxReplySizeForTesting(c.cap);
        // Requests are counted from here, so each case looks only at what its own sync asked for.
        const qsizetype before = m_server->requests().size();
        synchronize(editor, before + 1);
        settle();
        // Uploads are counted as requests to "/" among the case's own paths.
        const QStringList paths = m_server->requestedPaths().mid(before);
        EXPECT_EQ(paths.count("/"), c.uploads) << c.name;
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(m_presenter.alerts().isEmpty()) << c.name << " " << m_presenter.alertMessages().join('|').toStdString();
        } else {
            ASSERT_EQ(m_presenter.alerts().size(), 1) << c.name;
            EXPECT_EQ(m_presenter.alerts().front().request.messageText, c.alert) << c.name;
            EXPECT_EQ(m_presenter.alerts().front().request.informativeText, c.informative) << c.name;
        }
        EXPECT_FALSE(progressShown(editor)) << c.name;
        EXPECT_TRUE(downloadsLeft().isEmpty()) << c.name;
        // No case undoes the pairing: the Sync ID on disk is still 36 characters.
        EXPECT_EQ(readDatafile(m_localPath).value("Settings").asDictionary()->stringForKey("SyncID").size(), 36) << c.name;
    }
}

TEST_F(WiFiSyncJourneyTest, Synchronize_ServerRefuses_DownloadFailedWithItsThreeLines)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // With the server gone, the connection to its port is refused.
    m_server.reset();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Download Failed");
    // A sentence first, the detail after it.
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(
        "Norva Mobile PLUS did not accept the connection. Make sure its WiFi Server page is "
        "open.\n\nDescription = "));
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.endsWith(
        "\n\nReason = The server refused the connection.\n\nCode = 1"))
        << m_presenter.lastAlert().request.informativeText.toStdString();
    EXPECT_FALSE(progressShown(editor));
}

TEST_F(WiFiSyncJourneyTest, Synchronize_APeerDrippingItsReply_FailsAtTheDeadlineInWords)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // A byte every 100 ms, well within the silence allowed: the whole would take minutes.
    m_server->answer(QStringLiteral("//My%20Cards.nv3"),
                     {200, filePart(m_server->requests().front()), 0, false, 100});
    // The whole transfer is allowed 1000 ms, so it is given up long before the reply could end.
    TransferDeadline::setAllowanceForTesting(1000);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 10000));
    // The allowance goes back to 0 once the alert has come.
    TransferDeadline::setAllowanceForTesting(0);
    // The failure comes within the 10 s wait, not after the minutes the whole reply would take.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Download Failed");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Norva Mobile PLUS stopped answering, so the transfer was given up.\n\n"
              "Description = The server took too long to answer.\n\n"
              "Reason = It sent no whole reply in time.\n\nCode = 4");
    EXPECT_FALSE(progressShown(editor));
}

TEST_F(WiFiSyncJourneyTest, Synchronize_UploadRefusedAfterAGoodDownload_StaysPairedWithTheChangesFlagged)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The Sync ID from before the sync, which the failure must not change.
    const QString syncID = readDatafile(m_localPath).value("Settings").asDictionary()->stringForKey("SyncID");
    // A default stored under the path with "-sync" appended; it must be kept after the failed
    // upload.
    m_defaults.setObject(QStringLiteral("somewhere"), m_localPath + "-sync");
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, filePart(m_server->requests().front())});
    editLocally(editor, recordId(3), "Cid here");
    m_presenter.answerAlertWithButton("Save Changes");
    // The fourth field is set in the upload's answer, which the alert below reports as a
    // connection ended before the transfer was complete.
    m_server->answer(QStringLiteral("/"), {200, "", 0, true});

    synchronize(editor, 3);
    // The save prompt is the first alert, so the failure is the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_presenter.alerts().size() == 2; }, 5000));

    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Connection Failed");
    // What happened, then that the pairing and the changes are kept, then the detail.
    const QString informative = m_presenter.lastAlert().request.informativeText;
    EXPECT_TRUE(informative.startsWith(
        "Norva Mobile PLUS ended the connection before the transfer was complete.\n\n"
        "This datafile stays paired with its copy in Norva Mobile PLUS. The changes made here "
        "are kept and go there with the next sync.\n\nDescription = "))
        << informative.toStdString();
    EXPECT_TRUE(informative.contains("\n\nReason = "));
    EXPECT_TRUE(informative.contains("\n\nCode = "));
    EXPECT_EQ(statusLine(editor), "Upload failed: the changes made here are kept for the next sync.");
    const PlistDictionary disk = readDatafile(m_localPath);
    EXPECT_EQ(disk.value("Settings").asDictionary()->stringForKey("SyncID"), syncID);
    // Record 3 is still flagged, so its edit goes with the next sync.
    EXPECT_EQ(flagged(disk), QStringList{recordId(3)});
    EXPECT_EQ(valueIn(disk, recordId(3)), "Cid here");
    EXPECT_EQ(editor->featureContext().settings()->syncID(), syncID);
    EXPECT_EQ(m_defaults.stringForKey(m_localPath + "-sync"), "somewhere");
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(downloadsLeft().isEmpty());
}

TEST_F(WiFiSyncJourneyTest, Synchronize_UploadAnswered500_IsAFailedUploadSaidInWords)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    m_server->answer(QStringLiteral("//My%20Cards.nv3"),
                     {200, filePart(m_server->requests().front())});
    editLocally(editor, recordId(3), "Cid here");
    m_presenter.answerAlertWithButton("Save Changes");
    // The sixth field is the reason phrase, which the alert quotes beside the 500.
    m_server->answer(QStringLiteral("/"), {500, "oops", 0, false, 0, "Internal Server Error"});

    synchronize(editor, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_presenter.alerts().size() == 2; }, 5000));

    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Connection Failed");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The connection to Norva Mobile PLUS failed.\n\n"
              "This datafile stays paired with its copy in Norva Mobile PLUS. The changes made "
              "here are kept and go there with the next sync.\n\n"
              "Description = The server did not take the upload.\n\n"
              "Reason = The server answered \"500 Internal Server Error\".\n\nCode = 500");
    EXPECT_EQ(editor->featureContext().settings()->syncID().size(), 36);
    const PlistDictionary disk = readDatafile(m_localPath);
    // The edit on disk still carries NeedsSync, the flag read by flagged().
    EXPECT_TRUE(disk.value("Records")
                    .asDictionary()
                    ->value(recordId(3))
                    .asDictionary()
                    ->value("NeedsSync")
                    .boolValue());
    EXPECT_FALSE(progressShown(editor));
}

TEST_F(WiFiSyncJourneyTest, Synchronize_FieldsDoNotMatch_TheAppGetsItsOwnBytesBackUnderTheLocalName)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString other = m_dir.filePath("other.nv3");
    // A datafile with two fields, which the local one-field datafile cannot merge with.
    writeRecords(other, {"Name", "Phone"}, {{"Zed", "1", "z"}});
    const QByteArray theirs = contentsOf(other);
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, theirs});

    synchronize(editor, 4);

    // Given back while the app still holds the copy downloaded.
    ASSERT_EQ(m_server->requests().size(), 4);
    // The second fetch comes before the bytes are returned, so they go back while the app still
    // holds the copy downloaded.
    EXPECT_TRUE(m_server->requests()[2].startsWith("GET //My%20Cards.nv3 HTTP/1.1\r\n"));
    // The app gets its own bytes back under the local file's name.
    EXPECT_EQ(FakeHttpServer::bodyOf(m_server->requests()[3]), uploadOf("My Cards.nv3", theirs));
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The field structure of the selected datafile does not match.");
    EXPECT_TRUE(downloadsLeft().isEmpty());
}

TEST_F(WiFiSyncJourneyTest, SaveAsNewSyncFile_OverTheSizeLimit_WarnsAndContinueUploads)
{
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    m_server->answer(QStringLiteral("/"), {200, "OK"});
    // Sparse: a file of the limit's size passes without a word.
    ASSERT_TRUE(QFile::resize(m_localPath, 419430400));
    EXPECT_EQ(QFileInfo(m_localPath).size(), 419430400);
    // Saving with the new Sync ID notices the file grown behind its back.
    m_presenter.answerAlertWithButton("Save Anyway");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));
    settle();
    // That question is the only alert; no size warning came.
    EXPECT_EQ(m_presenter.alerts().size(), 1) << m_presenter.alertMessages().join('|').toStdString();
    m_presenter.clear();

    // One byte more: the warning; Cancel leaves everything.
    ASSERT_TRUE(QFile::resize(m_localPath, 419430401));
    // The first answer replies to the question about replacing the paired copy, the second to the
    // warning.
    m_presenter.answerAlertWithButton("Save As New");
    m_presenter.answerAlertWithButton("Cancel");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    ASSERT_EQ(m_presenter.alerts().size(), 2) << m_presenter.alertMessages().join('|').toStdString();
    const AlertRequest& warning = m_presenter.alerts().last().request;
    EXPECT_EQ(warning.messageText, "This Norva Mobile datafile is 400.0 MB.");
    EXPECT_EQ(warning.buttons, (QStringList{"Continue", "Cancel"}));
    EXPECT_TRUE(warning.informativeText.startsWith("Datafiles larger than 400 MB may be sluggish"));
    settle();
    // Cancel sent nothing: the pairing upload is still the only request.
    EXPECT_EQ(m_server->requests().size(), 1);

    // Continue looks for the app to upload to (here it finds none, which spares the
    // loopback 400 MB).
    m_network->servers.clear();
    m_presenter.answerAlertWithButton("Save As New");
    m_presenter.answerAlertWithButton("Continue");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    settle();
    // Two searches in all, one at pairing and one after Continue; Cancel did not search.
    EXPECT_EQ(m_network->calls.count("search"), 2);
    EXPECT_EQ(m_presenter.alerts().size(), 4);
}

TEST_F(WiFiSyncJourneyTest, NamesThatWouldBreakTheWire)
{
    // "#" and "?" are escaped, so the app is asked for this datafile and no other.
    const QString hashed = m_dir.filePath("A#B?.nv3");
    // The name holds "#" and "?".
    writeRecords(hashed, {"Name"}, {{"Ann", "a"}});
    EditorWindowController* editor = openWithCommand(hashed);
    ASSERT_TRUE(editor);
    m_server->answer(QStringLiteral("/"), {200, "OK"});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 1; }, 5000));
    settle();
    synchronize(editor, 2);
    // The download's path with "#" written as %23 and "?" as %3F.
    EXPECT_EQ(m_server->requestedPaths().value(1), "//A%23B%3F.nv3");

    // A line break in the name is refused before anything is sent.
    const QString broken = m_dir.filePath("Line\nBreak.nv3");
    writeRecords(broken, {"Name"}, {{"Ann", "a"}});
    EditorWindowController* second = openWithCommand(broken);
    ASSERT_TRUE(second);
    m_presenter.clear();
    const qsizetype before = m_server->requests().size();
    ASSERT_TRUE(chooseMenuItem(second->window(), "saveAsNewSyncFile:"));
    settle();
    // Nothing was sent for that name.
    EXPECT_EQ(m_server->requests().size(), before);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Cannot synchronize");
}

TEST_F(WiFiSyncJourneyTest, TwoServers_ThePickerChoosesOneAndRemembersIt_TheSizeWarningAsItLooks)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString shots = qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath());
    // A copy of the announced server, same address and port, renamed "Phone".
    FakeServiceBrowser::Server second = m_network->servers.front();
    second.name = QStringLiteral("Phone");
    // A third server, "Elsewhere", put first, at the loopback address on port 9.
    m_network->servers.prepend({QStringLiteral("Elsewhere"), {QHostAddress(QStringLiteral("127.0.0.1"))}, 9});
    m_network->servers.append(second);
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, filePart(m_server->requests().front())});

    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    PortNumberSheetController* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // The picker is a sheet whose controller is looked up until it appears.
        return (picker = VKSheetController::findControllerForObject<PortNumberSheetController>(QVariant()));
    }, 5000));
    // The popup lists three servers, with "Phone" third.
    ASSERT_EQ(picker->serviceNamesPopup()->count(), 3);
    EXPECT_EQ(picker->serviceNamesPopup()->itemText(2), "Phone");
    picker->window()->grab().save(shots + "/wifi-server-picker.png");
    // "Phone" has the same address and port as m_server, so choosing it sends the sync there.
    picker->serviceNamesPopup()->setCurrentIndex(2);
    QTest::mouseClick(picker->okayButton(), Qt::LeftButton);
    // The sync ends with its upload as the fourth request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 4; }, 5000));
    settle();
    // The choice is stored under DefaultiPhoneNameKey with PlusPort appended.
    EXPECT_EQ(
        m_defaults.stringForKey(WiFiDiscovery::DefaultiPhoneNameKey + WiFiDiscovery::PlusPort),
        "Phone");

    // The next time the stored name is taken without asking.
    synchronize(editor, 7);
    // With the name stored, the next sync shows no picker.
    EXPECT_FALSE(VKSheetController::findControllerForObject<PortNumberSheetController>(QVariant()));
    EXPECT_EQ(m_server->requests().size(), 7);

    // The size warning on screen, through the program's own presenter.
    const QString big = m_dir.filePath("Big.nv3");
    writeRecords(big, {"Name"}, {{"Ann", "a"}});
    EditorWindowController* large = openWithCommand(big);
    ASSERT_TRUE(large);
    // One byte over the limit, so the save as new sync file warns first.
    ASSERT_TRUE(QFile::resize(big, 419430401));
    QtPresenter onScreen;
    // The program's own presenter, for a real QMessageBox; the test presenter is put back after
    // the Cancel.
    Presenter::setShared(&onScreen);
    ASSERT_TRUE(chooseMenuItem(large->window(), "saveAsNewSyncFile:"));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = large->window()->findChild<QMessageBox*>()) && box->isVisible(); }, 5000));
    EXPECT_EQ(box->text(), "This Norva Mobile datafile is 400.0 MB.");
    box->grab().save(shots + "/wifi-size-warning.png");
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Cancel")
            button->click();
    Presenter::setShared(&m_presenter);
    settle();
    // Three searches in all: pairing and the two syncs; Cancel on the warning did not search.
    EXPECT_EQ(m_network->calls.count("search"), 3);
}

TEST_F(WiFiSyncJourneyTest, WrongEditionPicked_TheChoiceIsForgottenAndThePickerComesBack)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The app's other edition on the network too.
    m_network->servers.append(
        {QStringLiteral("Phone Mobile"), {QHostAddress(QStringLiteral("127.0.0.1"))}, 8088});
    m_server->answer(QStringLiteral("//My%20Cards.nv3"),
                     {200, filePart(m_server->requests().front())});
    // Waits up to 5 s for the picker, chooses the named server and presses OK; returns false if no
    // picker appeared.
    const auto pick = [&](const QString& name) {
        PortNumberSheetController* picker = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return (picker =
                            VKSheetController::findControllerForObject<PortNumberSheetController>(
                                QVariant()));
            },
            5000));
        if (!picker)
            return false;
        picker->serviceNamesPopup()->setCurrentIndex(picker->serviceNamesPopup()->findText(name));
        QTest::mouseClick(picker->okayButton(), Qt::LeftButton);
        return true;
    };

    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(pick("Phone Mobile"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    // The .nv3 datafile is refused by the server picked.
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Incorrect Datafile Type");
    // A refused choice is not stored, so the picker comes back next time.
    EXPECT_FALSE(
        m_defaults.stringForKey(WiFiDiscovery::DefaultiPhoneNameKey + WiFiDiscovery::PlusPort));

    // Next time the user chooses again, and the right pick syncs.
    settle();
    // The alert is gone; the window is activated to take the keys before the next command.
    activate(editor->window());
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    // Picking "Pad" leads to m_server: the sync's two fetches and the upload bring the requests to
    // four.
    ASSERT_TRUE(pick("Pad"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 4; }, 5000));
    settle();
    EXPECT_EQ(
        m_defaults.stringForKey(WiFiDiscovery::DefaultiPhoneNameKey + WiFiDiscovery::PlusPort),
        "Pad");
}

TEST_F(WiFiSyncJourneyTest, Conflict_ThePhonesVersionIsShownBesideTheLocalOneUnderWindowManager)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // Record 1 changes on both sides, which opens the conflict.
    const QByteArray theirs =
        peerCopy([](PlistDictionary& records) { setValue(records, recordId(1), "Ann there"); });
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, theirs});
    editLocally(editor, recordId(1), "Ann here");
    // Saved here, so the sync raises no save prompt to answer.
    editor->datafileDocument()->saveDocument();
    // The upload's sheet has gone; under a window manager the window takes the keys again.
    activate(editor->window());

    // Two requests: the pairing upload and the fetch; the sync stops at the conflict window.
    synchronize(editor, 2);

    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    // The phone's version opens in a second editor window beside the local one.
    EditorWindowController* remote = editor->syncController().remoteWindowController();
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->window()->isVisible());
    EXPECT_EQ(remote->window()->windowTitle(), "My Cards.nv3-REMOTE");
    // Its current record shows the value from the phone.
    EXPECT_EQ(remote->engine().currentRecord()->fields().stringForKey("F0"), "Ann there");
    // Side by side, once the window manager has framed them.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // Frames only exist once the window manager has placed the windows, so this waits up to 3
        // s for them to stop overlapping.
        return !remote->window()->frameGeometry().intersects(editor->window()->frameGeometry());
    }, 3000)) << "remote " << remote->window()->frameGeometry().x() << " local "
              << editor->window()->frameGeometry().right();
    EXPECT_TRUE(conflicts->window()->isVisible());
    const QString shots = qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath());
    // A screenshot of the whole screen, saved in the NORVA_SHOTS folder or the temporary folder.
    QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/wifi-conflict-screen.png");

    // Every record finished: nothing left to move to.
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    EXPECT_FALSE(conflicts->previousButton()->isEnabled());
    EXPECT_FALSE(conflicts->nextButton()->isEnabled());
    EXPECT_FALSE(conflicts->recordFinishedButton()->isEnabled());
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    // Done fetches the copy again and uploads, bringing the requests to four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 4; }, 5000));
    settle();
    // The local value of record 1 is kept.
    EXPECT_EQ(valueIn(readDatafile(m_localPath), recordId(1)), "Ann here");
    EXPECT_TRUE(downloadsLeft().isEmpty());
}

// The phone's copy changes while its server page is open and the conflicts are resolved:
// the app's copy is fetched again before the upload, differs from the one merged, and is
// not replaced. The user is told, and the next sync takes over what the phone wrote.
TEST_F(WiFiSyncJourneyTest, PhonesCopyChangedWhileConflictsOpen_NothingOfItIsLost)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QByteArray theirs =
        peerCopy([](PlistDictionary& records) { setValue(records, recordId(1), "Ann there"); });
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, theirs});
    editLocally(editor, recordId(1), "Ann here");
    m_presenter.answerAlertWithButton("Save Changes");
    synchronize(editor, 2);
    SynchronizationController* conflicts = editor->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);

    // Meanwhile on the phone: Cid changed, and a new record.
    PlistDictionary top = readPropertyList(theirs).value.asDictionary()->deepCopy();
    setValue(*top.value("Records").asDictionary(), recordId(3), "Cid on the phone");
    top.value("Records").asDictionary()->insert(
        "NEW-PHONE", PlistDictionary{{"RecordIdentifier", "NEW-PHONE"},
                                     {"Fields", PlistDictionary{{"F0", "Gus"}}},
                                     {"NeedsSync", true}});
    // The new record is entered in Catalog as well as in Records.
    top.value("Catalog").asArray()->append(PlistDictionary{
        {"Identifier", "NEW-PHONE"}, {"CurrentlySelected", true}, {"PreviouslySelected", true}});
    QBuffer changed;
    changed.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writePropertyList(top, changed, PlistFormat::Xml));
    // From here the server answers the fetch before the upload with the changed copy.
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, changed.data()});
    m_presenter.clear();

    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    // Three requests: pairing, the first fetch and the fetch made on Done; no upload follows it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 3; }, 5000));
    settle();

    // Asked again, and nothing sent.
    EXPECT_EQ(m_server->requestedPaths(), (QStringList{"/", "//My%20Cards.nv3", "//My%20Cards.nv3"}));
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"The sync file was changed during the synchronization."});
    EXPECT_EQ(statusLine(editor),
              "Synchronization stopped: the sync file was changed meanwhile. Synchronize again.");
    EXPECT_FALSE(progressShown(editor));
    PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    // The edit of record 1 stays flagged for the next sync.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_TRUE(downloadsLeft().isEmpty());

    // The next sync: the same conflict, then the phone gets every record.
    m_presenter.clear();
    // The fourth request is the fetch of the changed copy, and the conflict on record 1 opens
    // again.
    synchronize(editor, 4);
    conflicts = editor->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(1)});
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    // Done's fetch and upload bring the requests to six.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server->requests().size() == 6; }, 5000));
    settle();
    local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid on the phone");
    EXPECT_EQ(valueIn(local, "NEW-PHONE"), "Gus");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_TRUE(m_server->requests().back().startsWith("POST / HTTP/1.1\r\n"));
    // The last request is the upload, and it carries the local file as merged.
    EXPECT_EQ(filePart(m_server->requests().back()), contentsOf(m_localPath));
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('|').toStdString();
}

TEST_F(WiFiSyncJourneyTest, WithoutServiceDiscovery_TheUserIsToldAtOnceWhatIsMissing)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // Discovery is reported as unavailable, with this reason.
    m_network->unavailable = QStringLiteral("Daemon not running");
    m_presenter.clear();
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 5000));
    // The alert comes before the delay after which discovery reports a timeout.
    EXPECT_LT(waited.elapsed(), WiFiDiscovery::TimeOutReportDelay);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Network Service Discovery Is Not Running");
    // The alert ends with the reason given, in parentheses.
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.endsWith("(Daemon not running)"));
    // Nothing after the pairing upload was sent.
    EXPECT_EQ(m_server->requests().size(), 1);
}

TEST_F(WiFiSyncJourneyTest, Synchronize_AppHoldsAnotherPairingsCopy_CancelGivesItItsOwnBytesBack)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    PlistDictionary top = readDatafile(m_localPath);
    // The app's copy carries a different Sync ID from this datafile's.
    top.value("Settings").asDictionary()->insert("SyncID", "11111111-2222-4333-8444-555555555555");
    setValue(*top.value("Records").asDictionary(), recordId(2), "Bob other");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writePropertyList(top, buffer, PlistFormat::Xml));
    const QByteArray theirs = buffer.data();
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, theirs});
    const QByteArray local = contentsOf(m_localPath);

    // Four requests: the alert's answer gives the app its copy back as the fourth.
    synchronize(editor, 4);

    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "This file is not the sync file of this datafile.");
    ASSERT_EQ(m_server->requests().size(), 4);
    // The bytes sent back are exactly those the app served, under the local name.
    EXPECT_EQ(FakeHttpServer::bodyOf(m_server->requests()[3]), uploadOf("My Cards.nv3", theirs));
    // The local file is left as it was.
    EXPECT_EQ(contentsOf(m_localPath), local);
    EXPECT_EQ(editor->featureContext().settings()->syncID().size(), 36);
    EXPECT_TRUE(downloadsLeft().isEmpty());
}

TEST_F(WiFiSyncJourneyTest, FrozenPeerDuringUpload_CancelEndsItAtOnceAndKeepsThePairing)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString syncID = editor->featureContext().settings()->syncID();
    m_server->answer(QStringLiteral("//My%20Cards.nv3"),
                     {200, filePart(m_server->requests().front())});
    editLocally(editor, recordId(3), "Cid here");
    // The upload is held and never answered.
    m_server->answer(QStringLiteral("/"), frozen());

    // The sync's upload stopped by Cancel, then a new sync file's upload stopped by Escape.
    struct Case {
        const char* command;
        qsizetype requests;
        bool escape;
    };
    for (const Case& c :
         {Case{"synchronizeDatafiles:", 3, false}, Case{"saveAsNewSyncFile:", 1, true}}) {
        SCOPED_TRACE(c.command);
        m_presenter.clear();
        // The edit is saved first; a new sync file replaces the paired copy only when asked.
        m_presenter.answerAlertWithButton(QString::fromLatin1(c.command) == "saveAsNewSyncFile:"
                                              ? "Save As New"
                                              : "Save Changes");
        m_cancelOffered = false;
        const qsizetype before = m_server->requests().size();
        QElapsedTimer clock;
        clock.start();

        // The stop is given only once the upload is held, while the panel shows "Uploading...".
        stopWhenWaiting(editor, "Uploading...", before + c.requests, c.escape);
        ASSERT_TRUE(chooseMenuItem(editor->window(), c.command));
        // Ends once the stop was given and the send is no longer waiting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_cancelOffered && !HttpExchange::isWaiting(); },
                                    10000));
        settle();

        // The user's own Cancel: said in the status line, not as a failed connection.
        EXPECT_FALSE(m_presenter.alertMessages().contains("Connection Failed"));
        // The stop takes effect at once, not when the held upload gives up.
        EXPECT_LT(clock.elapsed(), 5000);
        // No request followed the upload that was stopped.
        EXPECT_EQ(m_server->requests().size(), before + c.requests);
        EXPECT_TRUE(m_server->requests().back().startsWith("POST / HTTP/1.1\r\n"));
        EXPECT_EQ(editor->featureContext().settings()->syncID(), syncID);
        // A new sync file's body may have reached the phone whole before the Cancel.
        EXPECT_EQ(statusLine(editor),
                  QString::fromLatin1(c.command) == "saveAsNewSyncFile:"
                      ? "Upload cancelled: the sync file may have reached Norva Mobile PLUS all "
                        "the same. Nothing here was changed."
                      : "Upload cancelled: the changes made here are kept for the next sync.");
        EXPECT_FALSE(progressShown(editor));
        EXPECT_FALSE(editor->progressCancelButton()->isVisible());
        EXPECT_FALSE(HttpExchange::isWaiting());
        EXPECT_TRUE(downloadsLeft().isEmpty());
        const PlistDictionary disk = readDatafile(m_localPath);
        EXPECT_EQ(valueIn(disk, recordId(3)), "Cid here");
        // The edit of record 3 stays flagged and the pairing stays.
        EXPECT_EQ(flagged(disk), QStringList{recordId(3)});
        EXPECT_EQ(disk.value("Settings").asDictionary()->stringForKey("SyncID"), syncID);
    }
}

// The phone holds the upload: meanwhile the other windows go on working (typing, Ctrl+Q),
// the syncing window takes no typing, and Quit from that window asks, then stops the upload
// with the merge and its marks on disk.
TEST_F(WiFiSyncJourneyTest,
       FrozenPeer_OtherWindowsWorkAndQuitFromItsOwnWindowStopsUnderWindowManager)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString otherPath = m_dir.filePath("Other.nv3");
    writeRecords(otherPath, {"Name"}, {{"Zed", "z"}});
    // A second window, which must go on working while the first one syncs.
    EditorWindowController* other = openWithCommand(otherPath);
    ASSERT_TRUE(other);
    m_server->answer(QStringLiteral("//My%20Cards.nv3"),
                     {200, filePart(m_server->requests().front())});
    editLocally(editor, recordId(3), "Cid here");
    m_server->answer(QStringLiteral("/"), frozen());
    m_presenter.answerAlertWithButton("Save Changes");
    activate(editor->window());

    // Counts willTerminate, which ends the test once the quit goes through.
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    bool checked = false;
    QString typedThere;
    QString typedHere;
    QStringList asked;
    // The send waits in its own loop: the user's doings run on a timer.
    auto* poll = new QTimer(editor->window());
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        if (!HttpExchange::isWaiting() || !progressShown(editor) ||
            editor->progressPanel()->findChild<QLabel*>()->text() != "Uploading...")
            return;
        poll->deleteLater();
        // A window manager may keep the keyboard where it is a moment longer.
        other->window()->activateWindow();
        // If the window manager does not give the other window the keys within the wait, it is
        // made active directly.
        if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == other->window(); }))
            QApplication::setActiveWindow(other->window());
        QWidget* findBox = other->editorSearchController().searchField();
        findBox->setFocus();
        // Typing into the other window's find field while the sync is held.
        QTest::keyClicks(findBox, "zed");
        typedThere = other->editorSearchController().searchField()->document()->toPlainText();
        m_presenter.clear();
        // The Ctrl+Q from the other window asks, and is answered Cancel.
        m_presenter.answerAlertWithButton("Cancel");
        QTest::keyClick(other->window(), Qt::Key_Q, Qt::ControlModifier);
        // The questions asked are kept for the check below.
        for (const auto& alert : m_presenter.alerts())
            asked.append(alert.request.messageText);
        QWidget* ownFindBox = editor->editorSearchController().searchField();
        // Typing into the syncing window's own find field, which must take nothing.
        QTest::keyClicks(ownFindBox, "x");
        typedHere = editor->editorSearchController().searchField()->document()->toPlainText();
        // The answer to the question raised by the Ctrl+Q sent to the front below.
        m_presenter.answerAlertWithButton("Stop and Quit");
        // The window or its sheet in front, as the window manager gives the keyboard; on
        // a busy machine it may not within the wait, as above.
        editor->window()->activateWindow();
        if (!QTest::qWaitFor([&] {
                return QApplication::activeWindow() == editor->window() ||
                       QApplication::activeWindow() == editor->progressPanel();
            }))
            QApplication::setActiveWindow(editor->window());
        // Ctrl+Q goes to whatever window is in front, the syncing window or its panel.
        pressInFront(Qt::Key_Q, Qt::ControlModifier);
        checked = true;
    });
    poll->start(20);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    // Ends once the timer has run and the application has announced it is quitting, up to 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked && quitting.count() == 1; }, 20000))
        << m_presenter.alertMessages().join('|').toStdString();

    EXPECT_EQ(typedThere, "zed");
    EXPECT_EQ(asked, QStringList{"“My Cards.nv3” is being synchronized."});
    // The syncing window took no typing.
    EXPECT_EQ(typedHere, "");
    EXPECT_FALSE(HttpExchange::isWaiting());
    const PlistDictionary disk = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(disk, recordId(3)), "Cid here");
    EXPECT_EQ(flagged(disk), QStringList{recordId(3)});
    // No sync marks file is left beside the datafile after the quit.
    EXPECT_FALSE(QFile::exists(DatafileDocument::syncMarksPath(m_localPath)));
}

// The upload reached the phone whole but its answer never came: cancelled, or given up at
// the deadline. Either way the pairing stays, and the next sync takes over an edit made
// on the phone meanwhile while the edit made here still goes to the phone.
TEST_F(WiFiSyncJourneyTest, UploadUnanswered_TheNextSyncMergesAnEditMadeOnThePhoneMeanwhile)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString syncID = editor->featureContext().settings()->syncID();
    // The same journey twice: the held upload stopped by Cancel, then given up at the deadline;
    // each round has its own values, so the second merges new changes.
    for (const bool cancelled : {true, false}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "timed out");
        const QString here = cancelled ? "Cid here" : "Cid here again";
        const QString there = cancelled ? "Bob on the phone" : "Bob on the phone again";
        // The phone's copy: the last upload it took.
        m_server->answer(QStringLiteral("//My%20Cards.nv3"),
                         {200, filePart(m_server->requests().back())});
        editLocally(editor, recordId(3), here);
        m_presenter.answerAlertWithButton("Save Changes");
        m_server->answer(QStringLiteral("/"), frozen());
        m_cancelOffered = false;
        const qsizetype before = m_server->requests().size();
        if (cancelled)
            stopWhenWaiting(editor, "Uploading...", before + 3, false);
        else
            TransferDeadline::setAllowanceForTesting(1000);
        ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
        // Three more requests, two fetches and the held upload, and the send no longer waiting.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_server->requests().size() == before + 3 && !HttpExchange::isWaiting(); },
            10000));
        TransferDeadline::setAllowanceForTesting(0);
        settle();
        if (!cancelled) {
            EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Connection Failed");
            EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(
                "Norva Mobile PLUS stopped answering, so the transfer was given up.\n\n"
                "This datafile stays paired"))
                << m_presenter.lastAlert().request.informativeText.toStdString();
        }

        // The phone took what it was sent whole, and then another record is changed there.
        const QByteArray theirs =
            peerCopy([&](PlistDictionary& records) { setValue(records, recordId(2), there); });
        m_server->answer(QStringLiteral("//My%20Cards.nv3"), {200, theirs});
        m_server->answer(QStringLiteral("/"), {200, "OK"});
        m_presenter.clear();
        // Six requests since the count: three from the stopped sync, three from this one.
        synchronize(editor, before + 6);

        const PlistDictionary local = readDatafile(m_localPath);
        EXPECT_EQ(valueIn(local, recordId(1)), "Ann");
        EXPECT_EQ(valueIn(local, recordId(2)), there);
        EXPECT_EQ(valueIn(local, recordId(3)), here);
        // The edit made here was sent, so no record is left flagged.
        EXPECT_TRUE(flagged(local).isEmpty());
        EXPECT_EQ(local.value("Settings").asDictionary()->stringForKey("SyncID"), syncID);
        EXPECT_EQ(filePart(m_server->requests().back()), contentsOf(m_localPath));
        EXPECT_TRUE(m_presenter.alerts().isEmpty())
            << m_presenter.alertMessages().join('|').toStdString();
    }
}

TEST_F(WiFiSyncJourneyTest, FrozenPeerDuringDownload_CancelEndsQuietlyAndChangesNothing)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    editLocally(editor, recordId(3), "Cid here");
    m_presenter.answerAlertWithButton("Save Changes");
    // The fetch of the copy is held and never answered.
    m_server->answer(QStringLiteral("//My%20Cards.nv3"), frozen());
    m_presenter.clear();
    const QString syncID = editor->featureContext().settings()->syncID();
    QElapsedTimer clock;
    clock.start();

    // The stop is given once the fetch, the second request, is held while "Downloading..." shows.
    stopWhenWaiting(editor, "Downloading...", 2, false);
    // Waits for the fetch as the second request.
    synchronize(editor, 2);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return m_cancelOffered && !HttpExchange::isWaiting(); }, 10000));
    settle();

    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(statusLine(editor), "Synchronization cancelled: nothing was changed.");
    EXPECT_FALSE(m_presenter.alertMessages().contains("Download Failed"));
    // Nothing was requested after the fetch.
    EXPECT_EQ(m_server->requests().size(), 2);
    EXPECT_EQ(editor->featureContext().settings()->syncID(), syncID);
    EXPECT_FALSE(progressShown(editor));
    // The stopped fetch left no download in the test folder.
    EXPECT_TRUE(downloadsLeft().isEmpty());
}
