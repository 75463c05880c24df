// Copies of one datafile on several computers (desk, laptop, attic), all synchronising with
// one sync file on disk or one copy in Dropbox: what one deletes goes from the others, what
// one changed while another deleted it comes back, and a copy that missed several rounds
// loses nothing the others never had. After a round in which every copy synced, every
// datafile and the sync file hold the same records.
#include "JourneyTestBase.h"
#include "SyncRecordsTesting.h"

#include "DBClientsManager.h"
#include "DropboxClient.h"
#include "FakeDropboxServer.h"
#include "SyncController.h"
#include "SynchronizationController.h"

#include <QMainWindow>
#include <QStatusBar>

#include <map>

namespace {

using SyncDatafileTesting::recordId;

const QString appKey = QStringLiteral("abcdefghij12345");
const QString dropboxName = QStringLiteral("/My Cards.nv3");
const QString finishRoute = QStringLiteral("/2/files/upload_session/finish_batch_v2");
const QString keptWords = QStringLiteral(
    "Records deleted in one copy of this datafile and changed in another were kept: %1.");
constexpr int waitMilliseconds = 20000;
constexpr int RecordCount = 13;

enum class Transport { LocalFile, Dropbox };

// Record number to its first field's value: what every file is to hold.
using Expected = std::map<int, QString>;

class SyncCopiesJourneyTest : public JourneyTestBase,
                              public ::testing::WithParamInterface<Transport> {
protected:
    bool local() const { return GetParam() == Transport::LocalFile; }

    void beforeLaunch() override
    {
        m_defaults.setInteger(local() ? SyncController::LocalMethod : SyncController::DropboxMethod,
                              SyncController::DefaultSynchMethodKey);
        for (const char* folder : {"desk", "laptop", "attic", "shared"})
            QDir(m_dir.path()).mkdir(QString::fromLatin1(folder));
        QList<QStringList> rows;
        for (int number = 1; number <= recordCount(); ++number)
            rows.append({QStringLiteral("R%1").arg(number, 2, 10, QLatin1Char('0')), "text"});
        writeRecords(pathOf("desk"), {"Name"}, rows);
    }

    virtual int recordCount() const { return RecordCount; }

    ApplicationAssembly::LaunchOptions launchOptions() override
    {
        ApplicationAssembly::LaunchOptions options;
        options.dropboxAppKey = appKey;
        options.dropboxEndpoints = DropboxEndpoints::allAt(m_dropbox.base());
        options.dropboxTokenPath = m_dir.filePath("config/Norva/dropbox-token.json");
        return options;
    }

    void TearDown() override
    {
        JourneyTestBase::TearDown();
        DBClientsManager::configure({});
    }

    // Each copy has the datafile's own name, in a folder of its computer.
    QString pathOf(const QString& computer) const
    {
        return m_dir.filePath(computer + QStringLiteral("/My Cards.nv3"));
    }
    QString syncPath() const { return m_dir.filePath("shared/My Cards.nv3"); }

    // The desk's datafile paired with a new sync file, then copied to the other computers
    // named, and every copy open.
    QList<EditorWindowController*> openCopies(const QStringList& others)
    {
        EditorWindowController* desk = openWithCommand(pathOf("desk"));
        if (!desk)
            return {};
        if (local()) {
            m_presenter.answerSavePanel(QUrl::fromLocalFile(syncPath()));
            EXPECT_TRUE(chooseMenuItem(desk->window(), "saveAsNewSyncFile:"));
        } else {
            m_dropbox.signInAt(m_dir.filePath("config/Norva/dropbox-token.json"));
            const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
            EXPECT_TRUE(chooseMenuItem(desk->window(), "saveAsNewSyncFile:"));
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return m_dropbox.requestsTo(finishRoute).size() > finished; },
                                waitMilliseconds));
        }
        EXPECT_TRUE(settled(desk));
        EXPECT_FALSE(desk->document()->isDocumentEdited());
        QList<EditorWindowController*> copies{desk};
        for (const QString& other : others) {
            EXPECT_TRUE(QFile::copy(pathOf("desk"), pathOf(other)));
            copies.append(openWithCommand(pathOf(other)));
        }
        return copies;
    }

    static QString statusLine(EditorWindowController* editor)
    {
        auto* window = qobject_cast<QMainWindow*>(editor->window());
        return window ? window->statusBar()->currentMessage() : QString();
    }

    static bool settled(EditorWindowController* editor)
    {
        return QTest::qWaitFor(
            [editor] {
                QCoreApplication::processEvents();
                return !editor->progressPanel() || !editor->progressPanel()->isVisible();
            },
            waitMilliseconds);
    }

    // Datafile ▸ Synchronize in the copy's window, brought to the front as the user would,
    // until the status line tells how it ended; that line.
    QString synchronize(EditorWindowController* editor)
    {
        activate(editor->window());
        qobject_cast<QMainWindow*>(editor->window())->statusBar()->clearMessage();
        if (local())
            m_presenter.answerOpenPanel({QUrl::fromLocalFile(syncPath())});
        EXPECT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return !statusLine(editor).isEmpty() ||
                       editor->syncController().synchronizationController();
            },
            waitMilliseconds));
        QTest::qWait(20);
        EXPECT_TRUE(settled(editor));
        const QString line = statusLine(editor);
        m_statusLines.append(line);
        return line;
    }

    void changedWhileDeletedElsewhere(bool deleterFirst);

    // The record shown, then Edit ▸ Delete Record, answered Delete, and saved.
    void deleteRecord(EditorWindowController* editor, const QString& identifier)
    {
        activate(editor->window());
        const std::shared_ptr<RecordData> record = editor->engine().recordForIdentifier(identifier);
        ASSERT_TRUE(record) << identifier.toStdString();
        editor->engine().loadRecord(record);
        m_presenter.answerAlertWithButton("Delete");
        ASSERT_TRUE(chooseMenuItem(editor->window(), "deleteRecord:"));
        ASSERT_FALSE(m_presenter.alerts().isEmpty());
        EXPECT_TRUE(m_presenter.alerts().last().request.informativeText.startsWith(
            "When this datafile is synchronized, this record will also be deleted on the other "
            "sync file."));
        EXPECT_FALSE(editor->engine().recordForIdentifier(identifier));
        save(editor);
    }

    void edit(EditorWindowController* editor, int number, const QString& value)
    {
        activate(editor->window());
        editor->featureContext().changes().writeField(
            editor->engine().recordForIdentifier(recordId(number)), "F0", value,
            DatafileChanges::Kind::Edit);
        save(editor);
    }

    // Datafile ▸ Add Record, its first field typed in, and saved; its identifier.
    QString add(EditorWindowController* editor, const QString& value)
    {
        activate(editor->window());
        EXPECT_TRUE(chooseMenuItem(editor->window(), "addRecord:"));
        const std::shared_ptr<RecordData> record = editor->engine().currentRecord();
        EXPECT_TRUE(record);
        if (!record)
            return {};
        editor->featureContext().changes().writeField(record, "F0", value,
                                                      DatafileChanges::Kind::Edit);
        save(editor);
        return record->identifier();
    }

    static void save(EditorWindowController* editor)
    {
        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(editor->document()->isDocumentEdited());
    }

    // The sync file as it is now: the file on disk, or the copy in Dropbox read from a
    // scratch file.
    PlistDictionary syncFile()
    {
        if (local())
            return readDatafile(syncPath());
        const QString scratch = m_dir.filePath("scratch/copy.nv3");
        QDir().mkpath(QFileInfo(scratch).absolutePath());
        QFile copy(scratch);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
        copy.write(m_dropbox.files.value(dropboxName));
        copy.close();
        return readDatafile(scratch);
    }

    // Every record of the datafile by identifier, its first field's value; its catalog too.
    static std::map<QString, QString> recordsOf(const PlistDictionary& datafile)
    {
        std::map<QString, QString> values;
        const PlistValue records = datafile.value("Records");
        for (const auto& entry : *records.asDictionary())
            values[entry.key] = SyncDatafileTesting::valueIn(datafile, entry.key);
        return values;
    }

    // Each datafile of the computers named and the sync file, record by record: the
    // records numbered and those added by their identifier, nothing else, none flagged,
    // each in the catalog.
    void expectEverywhere(const QStringList& computers, const Expected& numbered,
                          const std::map<QString, QString>& added = {})
    {
        std::map<QString, QString> wanted = added;
        for (const auto& [number, value] : numbered)
            wanted[recordId(number)] = value;
        std::vector<std::pair<QString, PlistDictionary>> files;
        for (const QString& computer : computers)
            files.emplace_back(computer, readDatafile(pathOf(computer)));
        files.emplace_back(QStringLiteral("the sync file"), syncFile());
        for (const auto& [name, datafile] : files) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(recordsOf(datafile), wanted);
            EXPECT_TRUE(SyncDatafileTesting::flagged(datafile).isEmpty());
            EXPECT_EQ(datafile.value("Catalog").asArray()->size(), qsizetype(wanted.size()));
        }
    }

    static Expected allRecords()
    {
        Expected values;
        for (int number = 1; number <= RecordCount; ++number)
            values[number] = QStringLiteral("R%1").arg(number, 2, 10, QLatin1Char('0'));
        return values;
    }

    // How many of the sync status lines so far tell of records kept that way.
    qsizetype toldKept() const
    {
        qsizetype told = 0;
        for (const QString& line : m_statusLines)
            told += line.contains(QStringLiteral("Records deleted in one copy"));
        return told;
    }

    // The backup copies written into the datafiles folder's "Backups".
    QStringList backups() const
    {
        return QDir(m_dir.filePath("Backups")).entryList({"*.nv3"}, QDir::Files);
    }

    FakeDropboxServer m_dropbox;
    ScopedTemporaryFolder m_temporary{m_dir.filePath("tmp")};
    QStringList m_statusLines;
};

QString synced(int takenOver, int added, int deleted)
{
    return QStringLiteral("Synchronized. Records taken over: %1, added: %2, deleted: %3.")
        .arg(takenOver)
        .arg(added)
        .arg(deleted);
}

std::string transportName(const ::testing::TestParamInfo<Transport>& info)
{
    return info.param == Transport::LocalFile ? "LocalFile" : "Dropbox";
}

} // namespace

// Two copies, then a third that joins later: R07 deleted on the laptop leaves the sync file
// and goes from the desk (after a backup copy) and from the attic, and never comes back.
TEST_P(SyncCopiesJourneyTest, DeletedInOneCopy_GoesFromEveryCopyAndStaysGone)
{
    const QList<EditorWindowController*> copies = openCopies({"laptop", "attic"});
    ASSERT_EQ(copies.size(), 3);
    EditorWindowController* desk = copies[0];
    EditorWindowController* laptop = copies[1];
    EditorWindowController* attic = copies[2];
    Expected left = allRecords();
    left.erase(7);

    deleteRecord(laptop, recordId(7));
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    EXPECT_EQ(recordsOf(syncFile()).size(), 12u);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(synchronize(desk), synced(0, 0, 1));
    EXPECT_FALSE(desk->engine().recordForIdentifier(recordId(7)));
    // The backup holds the record the sync deleted.
    ASSERT_EQ(backups().size(), 1);
    EXPECT_EQ(SyncDatafileTesting::valueIn(
                  readDatafile(m_dir.filePath("Backups/" + backups().front())), recordId(7)),
              "R07");
    expectEverywhere({"desk", "laptop"}, left);

    // Round after round it stays gone: no copy puts it back, none deletes it again.
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    expectEverywhere({"desk", "laptop"}, left);
    EXPECT_EQ(synchronize(attic), synced(0, 0, 1));
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    expectEverywhere({"desk", "laptop", "attic"}, left);
    EXPECT_EQ(backups().size(), 2u);
    EXPECT_EQ(toldKept(), 0);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"Delete Record?"});
}

// A record changed on the desk while the laptop deleted it comes back everywhere, whichever
// synchronised first, and the user is told so once: by the copy that finds it so.
void SyncCopiesJourneyTest::changedWhileDeletedElsewhere(bool deleterFirst)
{
    const QList<EditorWindowController*> copies = openCopies({"laptop"});
    ASSERT_EQ(copies.size(), 2);
    EditorWindowController* desk = copies[0];
    EditorWindowController* laptop = copies[1];

    deleteRecord(laptop, recordId(7));
    edit(desk, 7, "R07 desk");
    const QString fromElsewhere =
        QStringLiteral(" Changes from another copy of this datafile taken over: 1.");
    if (deleterFirst) {
        EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
        EXPECT_EQ(synchronize(desk), synced(0, 0, 0) + ' ' + keptWords.arg(1));
        EXPECT_EQ(synchronize(laptop), synced(0, 1, 0) + fromElsewhere);
    } else {
        EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
        EXPECT_EQ(synchronize(laptop), synced(0, 1, 0) + fromElsewhere + ' ' + keptWords.arg(1));
    }
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    Expected values = allRecords();
    values[7] = "R07 desk";
    expectEverywhere({"desk", "laptop"}, values);
    EXPECT_EQ(laptop->engine().recordForIdentifier(recordId(7))->fields().stringForKey("F0"),
              "R07 desk");
    EXPECT_EQ(toldKept(), 1);
    EXPECT_TRUE(backups().isEmpty());
}

TEST_P(SyncCopiesJourneyTest, ChangedWhileDeletedElsewhere_DeletedCopyFirst_BackAndToldOnce)
{
    changedWhileDeletedElsewhere(true);
}

TEST_P(SyncCopiesJourneyTest, ChangedWhileDeletedElsewhere_ChangedCopyFirst_BackAndToldOnce)
{
    changedWhileDeletedElsewhere(false);
}

// The attic's copy misses several rounds, in which the others add records, delete some of
// them and some of the attic's. When it synchronises at last it loses only what was deleted
// elsewhere as it holds it: its own new record and its own change stay, and what it never
// received is neither brought nor lost.
TEST_P(SyncCopiesJourneyTest, CopyThatMissedSeveralRounds_TakesTheDeletionsAndKeepsItsOwn)
{
    const QList<EditorWindowController*> copies = openCopies({"laptop", "attic"});
    ASSERT_EQ(copies.size(), 3);
    EditorWindowController* desk = copies[0];
    EditorWindowController* laptop = copies[1];
    EditorWindowController* attic = copies[2];
    const QString atticNew = add(attic, "attic new");
    edit(attic, 3, "R03 attic");

    deleteRecord(desk, recordId(2));
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 1));
    const QString laptopNew = add(laptop, "laptop new");
    const QString laptopKept = add(laptop, "laptop kept");
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    EXPECT_EQ(synchronize(desk),
              synced(0, 2, 0) + " Changes from another copy of this datafile taken over: 2.");
    deleteRecord(desk, recordId(3));
    deleteRecord(desk, laptopNew);
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 2));
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));

    // R02 goes, R03 stays as the attic changed it, the laptop's kept record comes.
    EXPECT_EQ(synchronize(attic),
              synced(0, 1, 1) + " Changes from another copy of this datafile taken over: 1. " +
                  keptWords.arg(1));
    EXPECT_TRUE(attic->engine().recordForIdentifier(atticNew));
    EXPECT_FALSE(attic->engine().recordForIdentifier(laptopNew));
    EXPECT_EQ(synchronize(desk),
              synced(0, 2, 0) + " Changes from another copy of this datafile taken over: 2.");
    EXPECT_EQ(synchronize(laptop),
              synced(0, 2, 0) + " Changes from another copy of this datafile taken over: 2.");
    Expected values = allRecords();
    values.erase(2);
    values[3] = "R03 attic";
    expectEverywhere({"desk", "laptop", "attic"}, values,
                     {{atticNew, "attic new"}, {laptopKept, "laptop kept"}});
    EXPECT_EQ(toldKept(), 1);
}

// The laptop, which missed several rounds, makes the sync file anew (Save As New Sync
// File): it never received the desk's new records, and the desk does not take their absence
// for a deletion. The next round brings them to the laptop.
TEST_P(SyncCopiesJourneyTest, SyncFileMadeAnewByACopyThatMissedRounds_DeletesNothingElsewhere)
{
    const QList<EditorWindowController*> copies = openCopies({"laptop"});
    ASSERT_EQ(copies.size(), 2);
    EditorWindowController* desk = copies[0];
    EditorWindowController* laptop = copies[1];
    const QString first = add(desk, "desk first");
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    const QString second = add(desk, "desk second");
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));

    activate(laptop->window());
    m_presenter.answerAlertWithButton("Save As New");
    if (local())
        m_presenter.answerSavePanel(QUrl::fromLocalFile(syncPath()));
    const qsizetype finished = m_dropbox.requestsTo(finishRoute).size();
    ASSERT_TRUE(chooseMenuItem(laptop->window(), "saveAsNewSyncFile:"));
    if (!local()) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return m_dropbox.requestsTo(finishRoute).size() > finished; }, waitMilliseconds));
    }
    EXPECT_TRUE(settled(laptop));
    EXPECT_EQ(recordsOf(syncFile()).size(), size_t(RecordCount));

    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    EXPECT_EQ(synchronize(laptop),
              synced(0, 2, 0) + " Changes from another copy of this datafile taken over: 2.");
    expectEverywhere({"desk", "laptop"}, allRecords(),
                     {{first, "desk first"}, {second, "desk second"}});
    EXPECT_TRUE(backups().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncCopiesJourneyTest,
                         ::testing::Values(Transport::LocalFile, Transport::Dropbox),
                         transportName);

namespace {

// A datafile of 8,000 records, copied to a laptop.
class SyncLargeCopiesJourneyTest : public SyncCopiesJourneyTest {
protected:
    int recordCount() const override { return 8000; }
};

} // namespace

// A hundred records deleted on the laptop go from the desk too, in one sync, and the three
// files then hold the same 7,900 records.
TEST_P(SyncLargeCopiesJourneyTest, HundredDeletedInOneCopy_GoFromTheOtherAndStayGone)
{
    const QList<EditorWindowController*> copies = openCopies({"laptop"});
    ASSERT_EQ(copies.size(), 2);
    EditorWindowController* desk = copies[0];
    EditorWindowController* laptop = copies[1];
    QList<std::shared_ptr<RecordData>> doomed;
    Expected left;
    for (int number = 1; number <= 8000; ++number) {
        if (number % 80 == 7)
            doomed.append(laptop->engine().recordForIdentifier(recordId(number)));
        else
            left[number] = QStringLiteral("R%1").arg(number, 2, 10, QLatin1Char('0'));
    }
    ASSERT_EQ(doomed.size(), 100);
    activate(laptop->window());
    EXPECT_EQ(laptop->engine().deleteRecords(doomed), 100);
    save(laptop);
    edit(desk, 8000, "R8000 desk");
    left[8000] = "R8000 desk";

    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    EXPECT_EQ(synchronize(desk), synced(0, 0, 100));
    EXPECT_EQ(synchronize(laptop),
              synced(1, 0, 0) + " Changes from another copy of this datafile taken over: 1.");
    EXPECT_EQ(synchronize(desk), synced(0, 0, 0));
    expectEverywhere({"desk", "laptop"}, left);
}

INSTANTIATE_TEST_SUITE_P(Transports, SyncLargeCopiesJourneyTest,
                         ::testing::Values(Transport::LocalFile), transportName);

// Without its backup copy nothing is deleted: the sync stops, says why and writes neither
// file; once the backup can be written, the next sync deletes the record.
TEST_P(SyncCopiesJourneyTest, BackupCopyCannotBeWritten_NothingDeletedAndNeitherFileWritten)
{
    const QList<EditorWindowController*> copies = openCopies({"laptop"});
    ASSERT_EQ(copies.size(), 2);
    EditorWindowController* desk = copies[0];
    EditorWindowController* laptop = copies[1];
    deleteRecord(laptop, recordId(7));
    EXPECT_EQ(synchronize(laptop), synced(0, 0, 0));
    {
        // A file where the backups' folder would be.
        QFile blocker(m_dir.filePath("Backups"));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray deskBefore = [&] {
        QFile file(pathOf("desk"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const PlistDictionary syncBefore = syncFile();
    m_presenter.clear();

    EXPECT_EQ(synchronize(desk), "Synchronization cancelled: the sync file was not written.");
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"The backup copy could not be written."});
    EXPECT_TRUE(desk->engine().recordForIdentifier(recordId(7)));
    QFile deskFile(pathOf("desk"));
    ASSERT_TRUE(deskFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(deskFile.readAll(), deskBefore);
    EXPECT_EQ(PlistValue(syncFile()), PlistValue(syncBefore));

    ASSERT_TRUE(QFile::remove(m_dir.filePath("Backups")));
    EXPECT_EQ(synchronize(desk), synced(0, 0, 1));
    EXPECT_EQ(backups().size(), 1);
    Expected left = allRecords();
    left.erase(7);
    expectEverywhere({"desk", "laptop"}, left);
}
