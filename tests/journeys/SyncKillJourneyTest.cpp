// A sync killed at a random moment, through each transport: a second process runs the
// program and synchronizes, and is killed (SIGKILL) somewhere between the start of the sync
// and a little after its end; this program then synchronizes the same files again, as
// the user would after a crash, and every edit of either side must be in both files.
// NORVA_KILL_RUNS sets how many kills each transport gets: 3 in the normal run, which keeps
// it short; NORVA_KILL_RUNS=30 for the full check.
#include "JourneyTestBase.h"
#include "SyncRecordsTesting.h"

#include "DBClientsManager.h"
#include "FakeDropboxServer.h"
#include "FakeMobileServer.h"
#include "SyncController.h"
#include "SynchronizationController.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

using SyncDatafileTesting::recordId;

// Set in the process that is killed: the transport it synchronizes through.
const char* const ChildKey = "NORVA_SYNC_KILL_CHILD";
const char* const FolderKey = "NORVA_SYNC_KILL_FOLDER";
const char* const ServerKey = "NORVA_SYNC_KILL_SERVER";
// Set in a process that only starts the program, as the user does after the kill.
const char* const StartOnlyKey = "NORVA_SYNC_KILL_START_ONLY";
const QString appKey = QStringLiteral("abcdefghij12345");
const QString dropboxName = QStringLiteral("/My Cards.nv3");
const QString wifiGet = QStringLiteral("//My%20Cards.nv3");
const QString syncID = QStringLiteral("11111111-2222-4333-8444-555555555555");
// Enough records that the saves and transfers take a while to be killed in.
constexpr int RecordCount = 3000;
const QList<int> editedHere{1, 2, 3, 1500, 3000};
const QList<int> editedThere{11, 12, 13, 2500, 2999};
constexpr int deletedHere = 6;
constexpr int deletedThere = 16;

const QByteArray FilePartStart = "Content-Type: application/octet-stream\r\n\r\n";
const QByteArray BodyEnd = "\r\n--0xKhTmLbOuNdArY--\r\n";

// The file bytes of a whole upload to the phone; nothing for a request cut short.
QByteArray filePart(const QByteArray& request)
{
    const QByteArray body = FakeHttpServer::bodyOf(request);
    const qsizetype start = body.indexOf(FilePartStart);
    if (!request.startsWith("POST ") || start < 0 || !body.endsWith(BodyEnd))
        return {};
    const qsizetype from = start + FilePartStart.size();
    return body.mid(from, body.size() - BodyEnd.size() - from);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

PlistDictionary datafileOf(const QByteArray& bytes)
{
    const PlistReadResult read = readPropertyList(bytes);
    return read.value.asDictionary() ? *read.value.asDictionary() : PlistDictionary();
}

class SyncKillJourneyTest : public JourneyTestBase,
                            public ::testing::WithParamInterface<const char*> {
protected:
    static bool isChild() { return qEnvironmentVariableIsSet(ChildKey); }
    QString transport() const { return QString::fromLatin1(GetParam()); }
    QString folder() const
    {
        return isChild() ? qEnvironmentVariable(FolderKey) : m_dir.filePath("work");
    }
    QString localPath() const { return folder() + "/My Cards.nv3"; }
    QString syncPath() const { return folder() + "/sync/My Cards.nv3"; }
    QString tokenPath() const { return m_dir.filePath("config/Norva/dropbox-token.json"); }

    void beforeLaunch() override
    {
        // The temporary files of every process of the test in one folder of its own, where
        // what a killed one left is seen.
        if (!isChild())
            m_temporary.emplace(m_dir.filePath("tmp"));
        const int method = transport() == "Local"     ? SyncController::LocalMethod
                           : transport() == "Dropbox" ? SyncController::DropboxMethod
                                                      : SyncController::WiFiMethod;
        m_defaults.setInteger(method, SyncController::DefaultSynchMethodKey);
        if (transport() != "WiFi")
            return;
        m_network = &FakeServiceBrowser::install();
        if (!isChild()) {
            m_phone = listenAsMobileApp(*m_network, 8080);
            return;
        }
        // The parent's phone, found on the network as it is.
        const QStringList server = qEnvironmentVariable(ServerKey).split(' ');
        m_network->servers = {
            {QStringLiteral("Pad"), {QHostAddress(server.value(0))}, quint16(server.value(1).toUInt())}};
    }

    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options;
        if (transport() == "Dropbox") {
            options.dropboxAppKey = appKey;
            options.dropboxEndpoints = DropboxEndpoints::allAt(
                isChild() ? QUrl(qEnvironmentVariable(ServerKey)) : m_dropbox.base());
            options.dropboxTokenPath = tokenPath();
        }
        return options;
    }

    void TearDown() override
    {
        JourneyTestBase::TearDown();
        if (transport() == "WiFi")
            FakeServiceBrowser::uninstall();
        DBClientsManager::configure({});
    }

    // Both copies as the last sync left them, then changed on each side: five records
    // edited and one deleted here, five others edited and one deleted there.
    void prepareFiles(int run)
    {
        QDir().mkpath(folder() + "/sync");
        QList<QStringList> rows;
        for (int number = 1; number <= RecordCount; ++number)
            rows.append({QStringLiteral("Name %1").arg(number), QStringLiteral("text %1").arg(number)});
        writeRecords(localPath(), {"Name"}, rows, PlistDictionary{{"SyncID", syncID}});
        const QByteArray paired = bytesOf(localPath());
        const auto changed = [&](const QList<int>& edited, int deleted, const QString& value) {
            PlistDictionary top = datafileOf(paired).deepCopy();
            PlistValue records = top.value("Records");
            for (int number : edited)
                setRemoteValue(*records.asDictionary(), recordId(number), value);
            records.asDictionary()->remove(recordId(deleted));
            PlistValue catalog = top.value("Catalog");
            PlistArray kept;
            for (const PlistValue& entry : *catalog.asArray())
                if (entry.asDictionary()->stringForKey("Identifier") != recordId(deleted))
                    kept.append(entry);
            top.insert("Catalog", kept);
            top.value("Settings").asDictionary()->insert("DeletedRecords",
                                                         PlistArray{recordId(deleted)});
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            EXPECT_TRUE(writePropertyList(top, buffer, PlistFormat::Xml));
            return buffer.data();
        };
        const QByteArray here = changed(editedHere, deletedHere, QStringLiteral("here %1").arg(run));
        const QByteArray there =
            changed(editedThere, deletedThere, QStringLiteral("there %1").arg(run));
        QFile local(localPath());
        ASSERT_TRUE(local.open(QIODevice::WriteOnly | QIODevice::Truncate));
        local.write(here);
        local.close();
        if (transport() == "Local") {
            QFile sync(syncPath());
            ASSERT_TRUE(sync.open(QIODevice::WriteOnly | QIODevice::Truncate));
            sync.write(there);
        } else if (transport() == "Dropbox") {
            m_dropbox.files[dropboxName] = there;
        } else {
            m_phoneCopy = there;
            m_requestsSeen = m_phone->requests().size();
            m_phone->answer(wifiGet, {200, there});
            m_phone->answer(QStringLiteral("/"), {200, "OK"});
        }
    }

    // The copy at the other end as it now stands.
    QByteArray remoteBytes() const
    {
        if (transport() == "Local")
            return bytesOf(syncPath());
        if (transport() == "Dropbox")
            return m_dropbox.files.value(dropboxName);
        return m_phoneCopy;
    }

    // The phone keeps what it was sent whole, and serves it next.
    void phoneTakesUploads()
    {
        if (transport() != "WiFi")
            return;
        for (qsizetype at = m_requestsSeen; at < m_phone->requests().size(); ++at)
            if (const QByteArray file = filePart(m_phone->requests()[at]); !file.isEmpty())
                m_phoneCopy = file;
        m_requestsSeen = m_phone->requests().size();
        if (!m_phoneCopy.isEmpty())
            m_phone->answer(wifiGet, {200, m_phoneCopy});
    }

    // Datafile ▸ Synchronize in the window, to its end, conflicts resolved as they stand.
    void synchronizeToTheEnd(EditorWindowController* editor)
    {
        if (transport() == "Local")
            m_presenter.answerOpenPanel({QUrl::fromLocalFile(syncPath())});
        auto* window = qobject_cast<QMainWindow*>(editor->window());
        window->statusBar()->clearMessage();
        ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (SynchronizationController* conflicts =
                        editor->syncController().synchronizationController()) {
                    while (conflicts->recordFinishedButton()->isEnabled())
                        QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
                    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
                }
                return window->statusBar()->currentMessage().startsWith("Synchronized.");
            },
            30000))
            << window->statusBar()->currentMessage().toStdString() << " | "
            << m_presenter.alertMessages().join('|').toStdString();
    }

    // The transfer folders among the temporary files.
    static QStringList transferFolders()
    {
        return QDir(QDir::tempPath())
            .entryList({QStringLiteral("norva-sync-*")}, QDir::Dirs | QDir::Hidden);
    }

    // The other process, synchronizing; it prints when it begins and when it has ended. Or
    // one that only starts the program and ends.
    void startChild(QProcess& child, bool startOnly = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildKey, transport());
        if (startOnly)
            environment.insert(StartOnlyKey, QStringLiteral("1"));
        environment.insert(FolderKey, folder());
        QString server;
        if (transport() == "Dropbox")
            server = m_dropbox.base().toString();
        else if (m_phone)
            server = m_phone->url(QString()).host() + ' ' + QString::number(m_phone->port());
        environment.insert(ServerKey, server);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QString::fromLatin1(test->test_suite_name()),
                              QString::fromLatin1(test->name()))});
        ASSERT_TRUE(child.waitForStarted());
    }

    bool childSaid(QProcess& child, const QByteArray& word, int milliseconds)
    {
        return QTest::qWaitFor(
            [&] {
                m_childOutput += child.readAllStandardOutput();
                return m_childOutput.contains(word) || child.state() == QProcess::NotRunning;
            },
            milliseconds) &&
               m_childOutput.contains(word);
    }

    // Every edit of both sides in both copies, nothing flagged, nothing deleted back.
    void expectBothSidesWhole(int run)
    {
        const PlistDictionary local = datafileOf(bytesOf(localPath()));
        const PlistDictionary remote = datafileOf(remoteBytes());
        for (int number : editedHere)
            EXPECT_EQ(valueIn(local, recordId(number)), QStringLiteral("here %1").arg(run)) << number;
        for (int number : editedThere)
            EXPECT_EQ(valueIn(local, recordId(number)), QStringLiteral("there %1").arg(run)) << number;
        EXPECT_EQ(valueIn(local, recordId(20)), "Name 20");
        EXPECT_EQ(valueIn(local, recordId(deletedHere)), "<no record>");
        EXPECT_EQ(valueIn(local, recordId(deletedThere)), "<no record>");
        EXPECT_EQ(local.value("Records").asDictionary()->size(), RecordCount - 2);
        EXPECT_TRUE(flagged(local).isEmpty());
        EXPECT_EQ(remote.value("Records"), local.value("Records"));
    }

    std::optional<ScopedTemporaryFolder> m_temporary;
    FakeDropboxServer m_dropbox;
    FakeServiceBrowser::Network* m_network = nullptr;
    std::unique_ptr<FakeHttpServer> m_phone;
    QByteArray m_phoneCopy;
    qsizetype m_requestsSeen = 0;
    QByteArray m_childOutput;
};

} // namespace

TEST_P(SyncKillJourneyTest, KilledAtRandomMoments_NoEditLostOnceSyncedAgain)
{
    if (transport() == "Dropbox" && !isChild())
        m_dropbox.signInAt(tokenPath());
    if (isChild() && qEnvironmentVariableIsSet(StartOnlyKey))
        return;
    if (isChild()) {
        if (transport() == "Dropbox") {
            QDir().mkpath(QFileInfo(tokenPath()).absolutePath());
            QFile token(tokenPath());
            ASSERT_TRUE(token.open(QIODevice::WriteOnly));
            token.write(R"({"access_token":"access-0","refresh_token":"refresh-0"})");
        }
        EditorWindowController* editor = openWithCommand(localPath());
        ASSERT_TRUE(editor);
        std::printf("SYNC-START\n");
        std::fflush(stdout);
        synchronizeToTheEnd(editor);
        std::printf("SYNC-END\n");
        std::fflush(stdout);
        // Killed here, if not before.
        QTest::qWait(60000);
        return;
    }

    const int runs = qEnvironmentVariableIsSet("NORVA_KILL_RUNS")
                         ? qEnvironmentVariableIntValue("NORVA_KILL_RUNS")
                         : 3;
    // The first runs are not killed: the quicker of them is how long a whole sync takes, the
    // span the kills fall in (a sync quicker still is now and then killed after its end).
    constexpr int unkilled = 2;
    qint64 span = std::numeric_limits<qint64>::max();
    int killedMidway = 0;
    int foldersLeft = 0;
    for (int run = 0; run < unkilled + runs; ++run) {
        SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
        prepareFiles(run);
        m_childOutput.clear();
        QProcess child;
        startChild(child);
        ASSERT_TRUE(childSaid(child, "SYNC-START", 30000)) << m_childOutput.toStdString();
        QElapsedTimer clock;
        clock.start();
        if (run < unkilled) {
            ASSERT_TRUE(childSaid(child, "SYNC-END", 30000)) << m_childOutput.toStdString();
            span = std::min(span, clock.elapsed());
        } else {
            const qint64 delay = QRandomGenerator::global()->bounded(span + 1);
            QTest::qWait(int(delay));
            m_childOutput += child.readAllStandardOutput();
            if (!m_childOutput.contains("SYNC-END"))
                ++killedMidway;
        }
        child.kill();
        child.waitForFinished(10000);
        phoneTakesUploads();
        // Whatever the killed process left among the temporary files, with a copy of the
        // datafile in it, the next start of the program removes.
        const QStringList left = transferFolders();
        foldersLeft += int(left.size());
        QProcess start;
        startChild(start, true);
        ASSERT_TRUE(start.waitForFinished(30000));
        EXPECT_TRUE(transferFolders().isEmpty()) << left.join(' ').toStdString();

        // The user starts the program again and synchronizes once more.
        EditorWindowController* editor = openWithCommand(localPath());
        ASSERT_TRUE(editor);
        synchronizeToTheEnd(editor);
        phoneTakesUploads();
        expectBothSidesWhole(run);
        editor->document()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (HasFailure())
            break;
    }
    // Most kills fall within the sync, not after it.
    if (runs >= 10) {
        EXPECT_GT(killedMidway, runs / 2);
    }
    std::printf("%s: %d of %d kills during the sync, which takes %lld ms; %d transfer folders "
                "left by them, removed by the next start\n",
                GetParam(), killedMidway, runs, qlonglong(span), foldersLeft);
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncKillJourneyTest,
                         ::testing::Values("Local", "Dropbox", "WiFi"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });
