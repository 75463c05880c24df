// A user's journeys through synchronisation: pairing a datafile with a sync file, changing
// both, merging them, resolving conflicts, and every way a sync can fail without costing
// a record.
#include "JourneyTestBase.h"
#include "SyncRecordsTesting.h"

#include "Application.h"
#include "DatafileDocument.h"
#include "EditorTableController.h"
#include "EnterPasswordSheetController.h"
#include "LocalSyncTransport.h"
#include "MergeEngine.h"
#include "QtPresenter.h"
#include "SafeFileWriter.h"
#include "SyncChoiceSheetController.h"
#include "SyncController.h"
#include "SyncTransport.h"
#include "SynchronizationController.h"
#include "SystemLog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QLibrary>
#include <QMainWindow>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives the identifier under which the fixture files hold the numbered record: the number padded
// with zeros to twelve digits after a fixed prefix. For example, recordId(3) is
// "00000000-0000-4000-8000-000000000003". The tests below find the rows written by writeRecords
// this way, the first row as recordId(1), so Ann, Bob, Cid and Dee are records 1 to 4.
QString recordId(int number)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
}

// Every journey starts from a four-record datafile and a sync file of the same name in another
// folder. The default sync method is the local file, so the menu commands go straight to the file
// panels that the presenter answers.
class SyncJourneyTest : public JourneyTestBase {
protected:
    // Sets the folder the screenshots are saved into: the NORVA_SHOTS environment variable when it
    // is set, the system's temporary folder otherwise.
    static QString shots() { return qEnvironmentVariable("NORVA_SHOTS", QDir::tempPath()); }

    void beforeLaunch() override
    {
        // With the local method stored, Synchronize and Save As New Sync File open file panels
        // instead of the choice sheet. The sheet's journeys store AskEachTime over it to see the
        // sheet.
        m_defaults.setInteger(SyncController::LocalMethod, SyncController::DefaultSynchMethodKey);
        // Puts the sync file in a folder of its own under the same file name. The link journey
        // depends on the two paths differing only by folder, and the panel checks depend on
        // "elsewhere" and "cards.nv3".
        QDir(m_dir.path()).mkdir(QStringLiteral("elsewhere"));
        m_localPath = m_dir.filePath("cards.nv3");
        m_syncPath = m_dir.filePath("elsewhere/cards.nv3");
        // Writes the records Ann, Bob, Cid and Dee, each with a short text. The journeys read and
        // write their first field as "F0", so "Ann here" in record 1 means Ann's name was changed.
        writeRecords(m_localPath, {"Name"},
                     {{"Ann", "a"}, {"Bob", "b"}, {"Cid", "c"}, {"Dee", "d"}});
    }

    // The datafile opened and paired with a new sync file in another folder.
    EditorWindowController* openAndPair()
    {
        EditorWindowController* editor = openWithCommand(m_localPath);
        // A window that failed to open gives a null pointer, which each journey stops on with
        // ASSERT_TRUE before it touches the editor.
        if (!editor)
            return nullptr;
        // The answer is queued before the menu item is chosen because the presenter hands it to
        // the next save panel shown. Without it the pairing would have no file to write.
        m_presenter.answerSavePanel(QUrl::fromLocalFile(m_syncPath));
        // This is EXPECT rather than ASSERT because gtest's ASSERT returns from a function that
        // must be void, and this helper returns the editor.
        EXPECT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
        return editor;
    }

    // Datafile ▸ Synchronize with the sync file chosen in the panel, and the moment the
    // file is opened after it.
    void synchronize(EditorWindowController* editor, const QString& chosen)
    {
        // Queued first, like the save panel's answer. The journeys that pass a link, a spoiled
        // file or a foreign pairing choose that file here instead of the remembered sync file.
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(chosen)});
        // An ASSERT failing in this void helper returns only from the helper. The calling journey
        // carries on and fails on its own later checks.
        ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
        // This is a fixed wait, not a condition. The callers read both files right after it, so
        // this wait is all the time a sync gets in these small datafiles before its outcome is
        // checked.
        QTest::qWait(LocalSyncTransport::OpenDelay + 200);
    }

    using Change = std::function<void(PlistDictionary& records, PlistArray& catalog,
                                      PlistDictionary& settings)>;

    // The sync file as another copy of the program left it, changed by the function.
    void changeSyncFile(const Change& change) { changeFile(m_syncPath, change); }

    // Imitates another copy of the program. It reads the whole datafile, hands its Records,
    // Catalog and Settings to the change, and writes the top-level dictionary back as XML over the
    // old contents. The program has no part in this write, so the file changes without the program
    // being told.
    void changeFile(const QString& path, const Change& change)
    {
        PlistDictionary top = readDatafile(path);
        PlistValue records = top.value("Records");
        PlistValue catalog = top.value("Catalog");
        PlistValue settings = top.value("Settings");
        // The change gets the three parts at once, so one function can remove a record, drop its
        // catalog entry and add its tombstone together, as the Cid deletion below does.
        change(*records.asDictionary(), *catalog.asArray(), *settings.asDictionary());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The asserts sit in a void function, so a failed open or write ends the helper. The
        // journey then runs against the unchanged file and fails on the values it expects.
        ASSERT_TRUE(writePropertyList(top, file, PlistFormat::Xml));
    }

    // Goes through the datafile's change log as an Edit, which the editor's own typing also uses.
    // The record is therefore flagged as needing sync and the document becomes edited until save()
    // runs. The record must exist, since its pointer is passed on unchecked.
    void editLocally(EditorWindowController* editor, const QString& id, const QString& value)
    {
        editor->featureContext().changes().writeField(editor->engine().recordForIdentifier(id),
                                                      "F0", value, DatafileChanges::Kind::Edit);
    }

    static void save(EditorWindowController* editor)
    {
        // Only sends Ctrl+S to the window. Unlike the copies journeys' save, it does not check the
        // edited flag afterwards; the callers that care check it themselves.
        QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);
    }

    static QString statusLine(EditorWindowController* editor)
    {
        // Returns an empty line when the editor's window is not a QMainWindow, so a missing status
        // bar reads as "nothing said" rather than crashing.
        auto* window = qobject_cast<QMainWindow*>(editor->window());
        return window ? window->statusBar()->currentMessage() : QString();
    }

    // Set before the launch and never changed afterwards. The sync-file path comes from the same
    // folder and the same file name.
    QString m_localPath;
    QString m_syncPath;
};

} // namespace

// Save As New Sync File on a datafile without a Sync ID gives both files one new ID. It also
// remembers the file under the datafile's path plus "-sync" and leaves the datafile unedited. A
// second Save As New after an edit keeps that ID.
TEST_F(SyncJourneyTest,
       SaveAsNewSyncFile_UnpairedDatafile_BothFilesShareANewSyncIDAndTheFileIsRemembered)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const PlistDictionary local = readDatafile(m_localPath);
    const PlistDictionary remote = readDatafile(m_syncPath);
    // The ID is read from the datafile on disk rather than from the editor, which shows that the
    // pairing was saved and not just held in memory.
    const QString syncID = local.value("Settings").asDictionary()->stringForKey("SyncID");
    EXPECT_EQ(syncID.size(), 36);
    EXPECT_EQ(remote.value("Settings").asDictionary()->stringForKey("SyncID"), syncID);
    // The remembered sync file is stored as a file URL string under a key made from the datafile's
    // full path and "-sync". The next Synchronize opens its panel at this location.
    EXPECT_EQ(m_defaults.stringForKey(m_localPath + "-sync"),
              QUrl::fromLocalFile(m_syncPath).toString());
    EXPECT_EQ(m_presenter.savePanels().last().request.title, "Save As New Sync File");
    // The panel suggests "cards-sync", the datafile's base name with "-sync". The status line
    // below still names cards.nv3, because it reports the file the panel answered with.
    EXPECT_EQ(m_presenter.savePanels().last().request.nameFieldValue, "cards-sync");
    EXPECT_EQ(statusLine(editor), "Sync file saved as cards.nv3.");
    EXPECT_EQ(m_presenter.savePanels().last().request.allowedFileTypes, QStringList{"nv3"});
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // Again, after an edit: the alert first, and the pairing stays. The copy carries the
    // edit's flag, and the datafile is neither changed nor saved: the flag stays its own
    // until a sync sends the edit.
    editLocally(editor, recordId(2), "Bob here");
    save(editor);
    // The bytes are taken after the save so that any later change to the datafile would show. Save
    // As New must leave the datafile's file as it was.
    const QByteArray saved = contentsOf(m_localPath);
    // The alert comes because the datafile is already paired. Answering "Save As New" lets the
    // panel's answer replace the sync file while the ID stays.
    m_presenter.answerAlertWithButton("Save As New");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_syncPath));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    EXPECT_EQ(m_presenter.alerts().last().request.messageText,
              "This datafile already has a Sync ID.");
    const PlistDictionary copy = readDatafile(m_syncPath);
    EXPECT_EQ(copy.value("Settings").asDictionary()->stringForKey("SyncID"), syncID);
    // The new sync file carries Bob's needs-sync flag, while the datafile on disk keeps it too
    // (687). The other side's next sync therefore still sees the edit as one to send.
    EXPECT_EQ(flagged(copy), QStringList{recordId(2)});
    // Both files hold the same records, flags included. The copy is the datafile's records as
    // saved, not a version with its marks removed.
    EXPECT_EQ(copy.value("Records"), readDatafile(m_localPath).value("Records"));
    EXPECT_EQ(contentsOf(m_localPath), saved);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(editor->engine().recordForIdentifier(recordId(2))->needsSync());
}

// Changes on both sides without a conflict are merged. Bob is taken over, Cid's tombstone deletes
// it here, Eve arrives, and Ann, Fay and Dee's deletion go the other way. Both files then end
// equal and unflagged.
TEST_F(SyncJourneyTest, Synchronize_ChangesOnBothSides_BothFilesHoldEveryChange)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // There: Bob changed, Cid deleted, a new record.
    changeSyncFile([](PlistDictionary& records, PlistArray& catalog, PlistDictionary& settings) {
        // setRemoteValue is used here as on the other side of a sync, so the merge finds Bob
        // changed only there.
        setRemoteValue(records, recordId(2), "Bob there");
        records.remove(recordId(3));
        // Index 2 is Cid's entry because the catalog lists the four records in the order they were
        // written. The tombstone in DeletedRecords is what tells the datafile to delete Cid as
        // well.
        catalog.removeAt(2);
        settings.insert("DeletedRecords", PlistArray{recordId(3)});
        // The new record carries NeedsSync so the merge treats it as added on the other side. Its
        // catalog entry follows, because every record is expected to appear in the catalog.
        records.insert("NEW-THERE", PlistDictionary{{"RecordIdentifier", "NEW-THERE"},
                                                    {"Fields", PlistDictionary{{"F0", "Eve"}}},
                                                    {"TextString", "e"},
                                                    {"NeedsSync", true}});
        catalog.append(PlistDictionary{{"Identifier", "NEW-THERE"},
                                       {"CurrentlySelected", true},
                                       {"PreviouslySelected", true}});
    });
    // Here: Ann changed, Dee deleted, a new record.
    editLocally(editor, recordId(1), "Ann here");
    // Dee is made the current record first because the delete command acts on the record shown.
    editor->engine().loadRecord(editor->engine().recordForIdentifier(recordId(4)));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "deleteRecordWithoutWarning:"));
    // The new record's identifier is read back from the result rather than assumed, since the
    // checks below look it up by that identifier.
    const std::shared_ptr<RecordData> added =
        editor->featureContext().changes().addRecord(recordId(1));
    editLocally(editor, added->identifier(), "Fay");
    // Unsaved: the user saves first.
    m_presenter.answerAlertWithButton("Save Changes");

    synchronize(editor, m_syncPath);

    EXPECT_EQ(m_presenter.alerts().last().request.messageText,
              "Save changes or Revert to previously saved state before proceeding?");
    const PlistDictionary local = readDatafile(m_localPath);
    const PlistDictionary remote = readDatafile(m_syncPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // "<no record>" is what valueIn gives for an identifier the file does not hold, so both
    // deletions are checked to have gone through.
    EXPECT_EQ(valueIn(local, recordId(3)), "<no record>");
    EXPECT_EQ(valueIn(local, recordId(4)), "<no record>");
    EXPECT_EQ(valueIn(local, "NEW-THERE"), "Eve");
    EXPECT_EQ(valueIn(local, added->identifier()), "Fay");
    EXPECT_TRUE(flagged(local).isEmpty());
    // The tombstones are emptied once the sync has sent them. A tombstone kept here would be sent
    // again on every later sync.
    EXPECT_TRUE(
        local.value("Settings").asDictionary()->value("DeletedRecords").asArray()->isEmpty());
    EXPECT_EQ(remote.value("Records"), local.value("Records"));
    EXPECT_EQ(remote.value("Catalog"), local.value("Catalog"));
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    // One open document means the sync file, opened to be merged, was closed again when the sync
    // ended.
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
    // These counts cover what came from the sync file only. Bob's change is "taken over", Eve is
    // "added" and Cid is "deleted". Ann's change, Fay and Dee's deletion went the other way and
    // are not counted.
    EXPECT_EQ(statusLine(editor), "Synchronized. Records taken over: 1, added: 1, deleted: 1.");

    // The next sync offers the same file.
    m_presenter.answerOpenPanel({});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    // The reference stays valid while no further panels are recorded, and none are before the
    // checks below.
    const OpenPanelRequest& panel = m_presenter.openPanels().last().request;
    EXPECT_EQ(panel.message, "Select a Datafile for Synchronization");
    EXPECT_EQ(panel.directory, m_dir.filePath("elsewhere"));
    EXPECT_EQ(panel.nameFieldValue, "cards.nv3");
    EXPECT_EQ(panel.fileTypes, QStringList{"nv3"});
}

// With 3000 records, reading and writing take long enough to be seen. The event loop must keep
// turning under the progress sheet both before Bob is merged (while reading) and after (while
// saving).
TEST_F(SyncJourneyTest, Synchronize_WhileTheSyncFileIsReadAndTheDatafileSaved_TheEventLoopTurns)
{
    // Enough records that reading and writing them takes a while.
    QList<QStringList> rows;
    for (int number = 1; number <= 3000; ++number)
        rows.append({QStringLiteral("Name %1").arg(number), QStringLiteral("text")});
    writeRecords(m_localPath, {"Name"}, rows);
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    // Turns of the event loop with the sheet up, before the merge (the sync file's read)
    // and after it (the save).
    int turnsWhileRead = 0;
    int turnsWhileSaved = 0;
    // The pointer is kept across the sync so the timer can see the merge land in the same record
    // object the editor shows.
    const std::shared_ptr<RecordData> bob = editor->engine().recordForIdentifier(recordId(2));
    ASSERT_TRUE(bob);
    QTimer ticks;
    // A zero interval fires on every turn of the event loop, so each count is a number of turns,
    // not of milliseconds.
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        // Turns outside the progress sheet are ignored, so turns taken before Synchronize shows it
        // or after it closes are not counted.
        if (!editor->progressPanel() || !editor->progressPanel()->isVisible())
            return;
        const bool merged = bob->fields().stringForKey("F0") == "Bob there";
        // Bob's value divides the counts in two. Turns before it changed belong to reading the
        // sync file, and turns after it changed belong to saving.
        ++(merged ? turnsWhileSaved : turnsWhileRead);
    });
    ticks.start();
    synchronize(editor, m_syncPath);
    ticks.stop();

    EXPECT_GT(turnsWhileRead, 0);
    EXPECT_GT(turnsWhileSaved, 0);
    EXPECT_FALSE(editor->progressPanel() && editor->progressPanel()->isVisible());
    EXPECT_EQ(valueIn(readDatafile(m_localPath), recordId(2)), "Bob there");
    EXPECT_EQ(readDatafile(m_syncPath).value("Records"),
              readDatafile(m_localPath).value("Records"));
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_EQ(statusLine(editor), "Synchronized. Records taken over: 1, added: 0, deleted: 0.");
}

// Closing the sync file's window partway through the merge stops it. What was taken over stays in
// the editor unsaved, neither file is written, and the next sync saves that first and takes over
// the rest.
TEST_F(SyncJourneyTest, Synchronize_SyncFileClosedWhileMerging_StopsWithWhatWasTakenOverUnsaved)
{
    constexpr int Count = 40;
    QList<QStringList> rows;
    for (int number = 1; number <= Count; ++number)
        rows.append({QStringLiteral("Name %1").arg(number), QStringLiteral("text")});
    writeRecords(m_localPath, {"Name"}, rows);
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        for (int number = 1; number <= Count; ++number)
            setRemoteValue(records, recordId(number), QStringLiteral("there %1").arg(number));
    });
    const QByteArray local = contentsOf(m_localPath);
    const QByteArray remote = contentsOf(m_syncPath);
    // Counts the records among the 40 whose first field already holds the sync file's value, in
    // the editor's memory rather than on disk.
    const auto takenOver = [&] {
        int count = 0;
        for (int number = 1; number <= Count; ++number) {
            const std::shared_ptr<RecordData> record =
                editor->engine().recordForIdentifier(recordId(number));
            count += record->fields().stringForKey("F0") == QStringLiteral("there %1").arg(number);
        }
        return count;
    };
    // Every entry a slice of its own; the sync file's window goes a few records in.
    MergeEngine::setSliceMillisecondsForTesting(0);
    // The guard puts the slice length back even when an ASSERT leaves the journey early, so later
    // journeys merge at normal speed.
    const auto restore = qScopeGuard(
        [] { MergeEngine::setSliceMillisecondsForTesting(MergeEngine::sliceMilliseconds); });
    int takenOverAtClose = -1;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        EditorWindowController* remoteWindow = editor->syncController().remoteWindowController();
        // Fires only once, when the remote window exists and at least three records have been
        // merged. The merge is then known to be under way when the window closes, and the count at
        // that moment is kept.
        if (takenOverAtClose < 0 && remoteWindow && takenOver() >= 3) {
            takenOverAtClose = takenOver();
            remoteWindow->window()->close();
        }
    });
    ticks.start();
    synchronize(editor, m_syncPath);
    ticks.stop();

    // The window goes once the event loop turns again; the merge stops at the next pause.
    ASSERT_GT(takenOverAtClose, 0);
    // The close takes effect on a later turn of the event loop, and the merge stops at its next
    // pause. At most one more record can therefore be taken over after the count at 823.
    EXPECT_GE(takenOver(), takenOverAtClose);
    EXPECT_LE(takenOver(), takenOverAtClose + 1);
    EXPECT_EQ(statusLine(editor), "Synchronization cancelled: the sync file was not written.");
    // Both files stay byte for byte as they were, so a cancelled merge leaves nothing half written
    // on disk.
    EXPECT_EQ(contentsOf(m_syncPath), remote);
    EXPECT_EQ(contentsOf(m_localPath), local);
    // The records already taken over stay in memory and mark the document edited. This is why the
    // next sync first asks to save.
    EXPECT_TRUE(editor->document()->isDocumentEdited());
    EXPECT_FALSE(editor->progressPanel() && editor->progressPanel()->isVisible());
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);

    // The next sync saves what was taken over first, then takes over every record.
    m_presenter.answerAlertWithButton("Save Changes");
    synchronize(editor, m_syncPath);
    EXPECT_EQ(takenOver(), Count);
    EXPECT_EQ(readDatafile(m_syncPath).value("Records"),
              readDatafile(m_localPath).value("Records"));
    EXPECT_FALSE(editor->document()->isDocumentEdited());
}

// A sync file that is the datafile itself under another name is refused. This holds for a symbolic
// link and for a second hard link, with no write, no second document and the remembered pairing
// left unchanged.
TEST_F(SyncJourneyTest, Synchronize_TheDatafileItselfThroughALink_IsRefused)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // An absent key gives an empty string, so both this value and the one read after each refusal
    // can be compared even if nothing was remembered.
    const QString remembered = m_defaults.stringForKey(m_localPath + "-sync").value_or(QString());
    // A symbolic link, and a second name of the same file.
    const QString symbolic = m_dir.filePath("elsewhere/link.nv3");
    const QString hard = m_dir.filePath("elsewhere/hard.nv3");
    ASSERT_TRUE(QFile::link(m_localPath, symbolic));
    // link() returns 0 on success. A hard link is a second directory entry for the same file, so
    // comparing the paths would not show that it is the datafile.
    ASSERT_EQ(::link(QFile::encodeName(m_localPath).constData(), QFile::encodeName(hard).constData()),
              0);
    for (const QString& link : {symbolic, hard}) {
        SCOPED_TRACE(link.toStdString());
        const QByteArray before = contentsOf(m_localPath);
        // Each pass starts with no alerts, so lastAlert below is the one this refusal showed.
        m_presenter.clear();

        synchronize(editor, link);

        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  "You cannot synchronize a datafile with itself.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  "Perhaps you intended to synchronize with a file with the same name, but in a "
                  "different location.");
        EXPECT_EQ(contentsOf(m_localPath), before);
        EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
        EXPECT_EQ(m_defaults.stringForKey(m_localPath + "-sync").value_or(QString()), remembered);
    }
}

// A file with no Sync ID, or with another pairing's ID, makes Synchronize ask first. Cancel leaves
// both files and the editor as they were, and "Synchronize Anyway" merges as usual.
TEST_F(SyncJourneyTest, Synchronize_FileWithoutThisSyncID_AsksFirstAndCancelChangesNeitherFile)
{
    // A copy saved before the datafile was paired: no Sync ID, every record flagged.
    const QString oldCopy = m_dir.filePath("elsewhere/old.nv3");
    // The copy is taken before openAndPair gives the datafile its ID, so it has no Sync ID. Its
    // values are then changed so a merge from it would show.
    ASSERT_TRUE(QFile::copy(m_localPath, oldCopy));
    changeFile(oldCopy, [](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        for (int number = 1; number <= 4; ++number)
            setRemoteValue(records, recordId(number), QStringLiteral("old %1").arg(number));
    });
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The sync file of another pairing.
    const QString otherPairing = m_dir.filePath("elsewhere/other.nv3");
    // Starts from the paired sync file and then gives it a foreign ID, so the ID is the only thing
    // that makes it another pairing.
    ASSERT_TRUE(QFile::copy(m_syncPath, otherPairing));
    changeFile(otherPairing, [](PlistDictionary& records, PlistArray&, PlistDictionary& settings) {
        settings.insert("SyncID", "11111111-2222-4333-8444-555555555555");
        setRemoteValue(records, recordId(2), "Bob other");
    });
    // A saved local change means each cancelled case had something to send. The unchanged datafile
    // bytes then show that nothing was sent.
    editLocally(editor, recordId(1), "Ann here");
    save(editor);

    struct Case {
        QString path;
        const char* informativeStart;
    };
    // No answer is queued in this loop. The expected status line shows that the alert ended in
    // Cancel both times.
    for (const Case& c :
         {Case{oldCopy, "It has no Sync ID"}, Case{otherPairing, "Its Sync ID is not"}}) {
        SCOPED_TRACE(c.path.toStdString());
        const QByteArray local = contentsOf(m_localPath);
        const QByteArray remote = contentsOf(c.path);
        m_presenter.clear();

        synchronize(editor, c.path);

        // Exactly one alert: the question itself. Nothing else is raised before or after it.
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        const AlertRequest& asked = m_presenter.lastAlert().request;
        EXPECT_EQ(asked.messageText, "This file is not the sync file of this datafile.");
        EXPECT_TRUE(asked.informativeText.startsWith(c.informativeStart))
            << asked.informativeText.toStdString();
        EXPECT_EQ(asked.buttons, (QStringList{"Cancel", "Synchronize Anyway"}));
        EXPECT_EQ(contentsOf(m_localPath), local);
        EXPECT_EQ(contentsOf(c.path), remote);
        EXPECT_FALSE(editor->document()->isDocumentEdited());
        EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
        EXPECT_FALSE(editor->progressPanel() && editor->progressPanel()->isVisible());
        EXPECT_EQ(statusLine(editor), "Synchronization cancelled: neither file was changed.");
    }

    // Going on is the user's choice, and merges as before.
    m_presenter.answerAlertWithButton("Synchronize Anyway");
    synchronize(editor, otherPairing);
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob other");
    EXPECT_EQ(readDatafile(otherPairing).value("Records"), local.value("Records"));
}

// Choosing the datafile's own path in the save panel is refused before anything is written. The
// datafile gets no Sync ID and no pairing is remembered.
TEST_F(SyncJourneyTest, SaveAsNewSyncFile_OverTheDatafileItself_IsRefused)
{
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    const QByteArray before = contentsOf(m_localPath);
    // The user keeps the datafile's own name in its own folder and replaces it.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_localPath));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));

    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "You cannot synchronize a datafile with itself.");
    EXPECT_EQ(contentsOf(m_localPath), before);
    EXPECT_TRUE(editor->settings()->syncID().isEmpty());
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_FALSE(m_defaults.stringForKey(m_localPath + "-sync"));
}

TEST_F(SyncJourneyTest, EmptyRecordRemovedByItself_LeavesNoTombstone)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "addRecord:"));
    const QString added = editor->engine().currentRecord()->identifier();
    // Left empty: it goes as the user moves on.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "goToFirstRecord:"));
    ASSERT_FALSE(editor->engine().recordForIdentifier(added));
    // A record the user deletes is remembered for the other side.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "deleteRecordWithoutWarning:"));
    save(editor);

    const PlistValue deleted =
        readDatafile(m_localPath).value("Settings").asDictionary()->value("DeletedRecords");
    ASSERT_TRUE(deleted.asArray());
    EXPECT_EQ(deleted, PlistValue(PlistArray{recordId(1)}));
}

// Each kind of spoiled sync file ends in "Cannot synchronize" with nothing written and the
// progress sheet gone. A file that cannot be opened is also logged with its path and the alert's
// reason.
TEST_F(SyncJourneyTest, Synchronize_SyncFileThatCannotBeMerged_AlertsAndWritesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const QString& path)> spoil;
        const char* informative; // nullptr: any reason
    };
    const QList<Case> cases{
        {"not a datafile",
         [](const QString& path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly | QIODevice::Truncate);
             file.write("this is no datafile");
         },
         nullptr},
        {"truncated",
         [](const QString& path) {
             QFile file(path);
             file.open(QIODevice::ReadWrite);
             file.resize(file.size() / 2);
         },
         nullptr},
        {"unreadable",
         [](const QString& path) {
             // A folder where the file was: the path exists, but cannot be read as a file.
             QFile::remove(path);
             QDir().mkdir(path);
         },
         nullptr},
        {"other fields",
         [this](const QString& path) {
             // Two field names where the paired datafile has one, so the file opens but its field
             // structure does not match. This case alone has a fixed reason text.
             writeRecords(path, {"Name", "City"}, {{"Ann", "Rome", "a"}});
         },
         "The field structure of the selected datafile does not match."},
    };
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(QStringLiteral("elsewhere/%1.nv3").arg(c.name));
        // Each spoiled file starts as a copy of the paired sync file under a name of its own, so
        // the cases do not interfere and the remembered sync file stays intact.
        QFile::copy(m_syncPath, path);
        c.spoil(path);
        // A new saved change in each pass, named after the case, gives the sync something to
        // write. The datafile's bytes then differ from pass to pass.
        editLocally(editor, recordId(1), QStringLiteral("Ann ") + c.name);
        save(editor);
        const QByteArray local = contentsOf(m_localPath);
        const QByteArray remote = contentsOf(path);
        // Collects the log lines written during this one sync only.
        ScopedLogCapture log;

        synchronize(editor, path);

        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Cannot synchronize");
        // A file that could not be opened is logged as well.
        if (!c.informative) {
            // The log line contains the path and the same reason text the alert shows, so the
            // expected line is built from the alert itself.
            EXPECT_TRUE(log.lines().contains(
                QStringLiteral("Unable to open %1: Error: %2")
                    .arg(path, m_presenter.lastAlert().request.informativeText)))
                << log.lines().join('|').toStdString();
        }
        if (c.informative) {
            EXPECT_EQ(m_presenter.lastAlert().request.informativeText, c.informative);
        }
        EXPECT_EQ(contentsOf(m_localPath), local);
        EXPECT_EQ(contentsOf(path), remote);
        EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
        EXPECT_FALSE(editor->progressPanel() && editor->progressPanel()->isVisible());
    }
}

// When saving the datafile fails, the sync leaves both files byte for byte as they were and
// reports that the document could not be saved.
TEST_F(SyncJourneyTest, Synchronize_LocalSaveFails_BothFilesStayByteIdentical)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    const QByteArray local = contentsOf(m_localPath);
    const QByteArray remote = contentsOf(m_syncPath);
    // Zero bytes means every write made through SafeFileWriter fails before writing anything.
    SafeFileWriter::setFailAfterBytesForTesting(0);

    synchronize(editor, m_syncPath);

    // The failure is turned off right after the sync, before the checks, so nothing written later
    // in this journey or in teardown fails.
    SafeFileWriter::setFailAfterBytesForTesting(std::nullopt);
    EXPECT_EQ(contentsOf(m_localPath), local);
    EXPECT_EQ(contentsOf(m_syncPath), remote);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The document “cards.nv3” could not be saved.");
}

// Writing the sync file back fails after the datafile was saved. The sync file stays untouched,
// the local edit stays flagged for sending, and a second sync finishes without doubling the new
// record.
TEST_F(SyncJourneyTest, Synchronize_WriteBackFails_SyncFileUntouchedAndTheNextSyncRepeatsCleanly)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray& catalog, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
        records.insert("NEW-THERE", PlistDictionary{{"RecordIdentifier", "NEW-THERE"},
                                                    {"Fields", PlistDictionary{{"F0", "Eve"}}},
                                                    {"NeedsSync", true}});
        catalog.append(PlistDictionary{{"Identifier", "NEW-THERE"},
                                       {"CurrentlySelected", true},
                                       {"PreviouslySelected", true}});
    });
    editLocally(editor, recordId(1), "Ann here");
    save(editor);
    const QByteArray remote = contentsOf(m_syncPath);
    // The local datafile is saved; the sync file, written after it, fails.
    SafeFileWriter::setFailWritesToForTesting(m_syncPath);

    synchronize(editor, m_syncPath);

    SafeFileWriter::setFailWritesToForTesting(QString());
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Error Saving Remote Datafile");
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith("Error: "));
    EXPECT_EQ(contentsOf(m_syncPath), remote);
    // On disk already, without another save: the merge, and the change made here still to
    // be synchronised.
    PlistDictionary local = readDatafile(m_localPath);
    // Ann's edit stays flagged because it never reached the sync file, so the next sync sends it
    // again.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_EQ(valueIn(local, "NEW-THERE"), "Eve");
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    // The same again, without the failure: nothing doubled, nothing of here overwritten.
    synchronize(editor, m_syncPath);
    local = readDatafile(m_localPath);
    EXPECT_EQ(local.value("Catalog").asArray()->size(), 5);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(readDatafile(m_syncPath).value("Records"), local.value("Records"));
}

namespace {

// Conflicts: records changed here and there since the last sync.
class SyncConflictJourneyTest : public SyncJourneyTest {
protected:
    // Each numbered record changed on both sides; Bob only there.
    SynchronizationController* syncWithConflicts(EditorWindowController* editor,
                                                 const QList<int>& numbers)
    {
        // Changes the sync file first and the datafile second, so each numbered record differs on
        // both sides ("there n" against "here n"). Bob's change there is added whenever he is not
        // among them, so every run also has a record to take over without conflict.
        changeSyncFile([&](PlistDictionary& records, PlistArray&, PlistDictionary&) {
            for (int number : numbers)
                setRemoteValue(records, recordId(number), QStringLiteral("there %1").arg(number));
            if (!numbers.contains(2))
                setRemoteValue(records, recordId(2), "Bob there");
        });
        for (int number : numbers)
            editLocally(editor, recordId(number), QStringLiteral("here %1").arg(number));
        // The local edits are saved, so the sync starts without the unsaved-changes question.
        save(editor);
        synchronize(editor, m_syncPath);
        // Returns the conflict window's controller, or null when the sync finished without
        // conflicts.
        return editor->syncController().synchronizationController();
    }

    static QString current(EditorWindowController* editor)
    {
        // An empty identifier stands for no current record, so comparisons against recordId() fail
        // rather than crash.
        const std::shared_ptr<RecordData>& record = editor->engine().currentRecord();
        return record ? record->identifier() : QString();
    }
};

} // namespace

// One conflict opens the remote window and the conflict list. Bob's non-conflicting change is
// already merged, Done stays disabled until the record is finished, and Done writes the local
// "here 1" to both files and closes both windows.
TEST_F(SyncConflictJourneyTest, OneConflict_FinishedThenDone_TheLocalVersionReachesBothFiles)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1});
    ASSERT_TRUE(conflicts);
    EditorWindowController* remote = editor->syncController().remoteWindowController();
    ASSERT_TRUE(remote);
    EXPECT_TRUE(remote->window()->windowTitle().endsWith("-REMOTE"));
    EXPECT_TRUE(remote->nowSyncing());
    // The remote window only shows the sync file's version, so adding records there is refused.
    EXPECT_FALSE(remote->validateAction("addRecord:"));
    EXPECT_EQ(conflicts->window()->objectName(), "SynchronizationController");
    EXPECT_EQ(conflicts->creationMethod(), SyncController::LocalMethod);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(1)});
    EXPECT_EQ(conflicts->recordListTable()->item(0, 0)->text(), "1");
    EXPECT_EQ(conflicts->recordListTable()->item(0, 1)->text(), "1");
    EXPECT_EQ(current(editor), recordId(1));
    EXPECT_EQ(current(remote), recordId(1));
    // The editor switches to the one-record "Basic" view while the conflicts are shown. The
    // list-view journey checks that the earlier view comes back.
    EXPECT_EQ(editor->settings()->mode(), "Basic");
    EXPECT_FALSE(conflicts->doneButton()->isEnabled());
    conflicts->window()->grab().save(shots() + "/sync-conflicts.png");
    remote->window()->grab().save(shots() + "/sync-remote.png");
    // Bob, changed only there, is here already.
    EXPECT_EQ(editor->engine().recordForIdentifier(recordId(2))->fields().stringForKey("F0"),
              "Bob there");

    // Finishing the only conflict empties the list and enables Done.
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    EXPECT_TRUE(conflicts->doneButton()->isEnabled());
    EXPECT_EQ(conflicts->recordListTable()->rowCount(), 0);
    // With no rows left, Next and Previous do nothing harmful and the index stays at 0.
    QTest::mouseClick(conflicts->nextButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->previousButton(), Qt::LeftButton);
    EXPECT_EQ(conflicts->currentIndex(), 0);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);

    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "here 1");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(readDatafile(m_syncPath).value("Records"), local.value("Records"));
    EXPECT_FALSE(editor->syncController().synchronizationController());
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
}

// Sixty records, all but the last changed only in the sync file and merged one slice at a time.
// The event loop turns while they arrive, and the last record's conflict still opens the conflict
// window.
TEST_F(SyncConflictJourneyTest,
       ManyRecordsMerged_TheEventLoopTurnsAmongThemAndTheConflictStillComes)
{
    constexpr int Count = 60;
    QList<QStringList> rows;
    for (int number = 1; number <= Count; ++number)
        rows.append({QStringLiteral("Name %1").arg(number), QStringLiteral("text")});
    writeRecords(m_localPath, {"Name"}, rows);
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        // Stops one short of Count, so only the last record is left for syncWithConflicts to
        // change on both sides.
        for (int number = 1; number < Count; ++number)
            setRemoteValue(records, recordId(number), QStringLiteral("there %1").arg(number));
    });
    MergeEngine::setSliceMillisecondsForTesting(0);
    const auto restore = qScopeGuard(
        [] { MergeEngine::setSliceMillisecondsForTesting(MergeEngine::sliceMilliseconds); });
    // The records changed there only that hold their new value here.
    const auto takenOver = [&] {
        int count = 0;
        for (int number = 1; number < Count; ++number) {
            const std::shared_ptr<RecordData> record =
                editor->engine().recordForIdentifier(recordId(number));
            // Compares against the value as written, so any change (the sync file's value) counts
            // as taken over.
            count += record->fields().stringForKey("F0") != QStringLiteral("Name %1").arg(number);
        }
        return count;
    };
    int turnsWhileMerging = 0;
    QTimer ticks;
    ticks.setInterval(0);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const int merged = takenOver();
        // Counts only the turns in the middle of the merge, when some but not all of the 59
        // records have arrived.
        if (merged == 0 || merged == Count - 1)
            return;
        // The window as the user sees it meanwhile: painted, under its progress sheet.
        if (turnsWhileMerging++ == 0)
            editor->window()->grab().save(shots() + "/sync-merging.png");
    });
    ticks.start();
    // The last record, changed on both sides, comes after every slice.
    SynchronizationController* conflicts = syncWithConflicts(editor, {Count});
    ticks.stop();

    EXPECT_GT(turnsWhileMerging, 0);
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(Count)});
    // All 59 single-sided changes arrived, while the last record keeps the local "here 60" in
    // memory and on disk until the conflict is resolved.
    EXPECT_EQ(takenOver(), Count - 1);
    EXPECT_EQ(valueIn(readDatafile(m_localPath), recordId(Count)),
              QStringLiteral("here %1").arg(Count));
    EXPECT_EQ(editor->engine().recordForIdentifier(recordId(Count))->fields().stringForKey("F0"),
              QStringLiteral("here %1").arg(Count));
}

// With three conflicts, Previous from the first goes to the last and Next from the last goes to
// the first. Finishing the last makes the first current, and choosing a table row shows that
// record in both windows.
TEST_F(SyncConflictJourneyTest, ThreeConflicts_NextPreviousAndFinished_WrapAround)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1, 3, 4});
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(),
              (QStringList{recordId(1), recordId(3), recordId(4)}));
    EXPECT_EQ(conflicts->recordListTable()->item(2, 0)->text(), "4");
    // From index 0, Previous wraps round to index 2, which is record 4.
    QTest::mouseClick(conflicts->previousButton(), Qt::LeftButton);
    EXPECT_EQ(conflicts->currentIndex(), 2);
    EXPECT_EQ(current(editor), recordId(4));
    QTest::mouseClick(conflicts->nextButton(), Qt::LeftButton);
    EXPECT_EQ(conflicts->currentIndex(), 0);
    EXPECT_EQ(current(editor), recordId(1));
    // Back to the last conflict (record 4), which is then finished. The list keeps 1 and 3 and
    // wraps to index 0.
    QTest::mouseClick(conflicts->previousButton(), Qt::LeftButton);
    // The last one finished: the first becomes current.
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    EXPECT_EQ(conflicts->currentIndex(), 0);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), (QStringList{recordId(1), recordId(3)}));
    EXPECT_EQ(current(editor), recordId(1));
    EXPECT_FALSE(conflicts->doneButton()->isEnabled());
    // A click on the table's second row shows it.
    conflicts->recordListTable()->setCurrentCell(1, 0);
    // Called directly after setting the cell, the way the table's click handler would run for the
    // user's click.
    conflicts->clickedTable();
    EXPECT_EQ(current(editor), recordId(3));
    EXPECT_EQ(current(editor->syncController().remoteWindowController()), recordId(3));
}

// Cancel leaves the sync file unwritten and keeps what was taken over unsaved. The next sync after
// saving offers the same conflicts, and closing the remote window gives up the same way.
TEST_F(SyncConflictJourneyTest, Cancel_SyncFileUnchangedAndTheSameConflictsComeBack)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1, 3});
    ASSERT_TRUE(conflicts);
    const QByteArray remote = contentsOf(m_syncPath);
    QTest::mouseClick(conflicts->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->syncController().synchronizationController());
    EXPECT_EQ(contentsOf(m_syncPath), remote);
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
    // What was taken over stays, unsaved.
    EXPECT_TRUE(editor->document()->isDocumentEdited());
    // The datafile's window is brought to the front before its menu is used, since the conflict
    // window was last in front.
    activate(editor->window());

    // Answers the save question that the edited document brings up on Synchronize. The saved flags
    // on records 1 and 3 make both conflicts appear again.
    m_presenter.answerAlertWithButton("Save Changes");
    synchronize(editor, m_syncPath);
    conflicts = editor->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), (QStringList{recordId(1), recordId(3)}));

    // Closing the remote window gives up as well.
    editor->syncController().remoteWindowController()->window()->close();
    // The window close is processed in the event loop, after which the controller must be gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->syncController().synchronizationController());
    EXPECT_EQ(contentsOf(m_syncPath), remote);
}

// Another program (a cloud folder's client, another desktop) writes the sync file while
// the conflicts are resolved: Done replaces nothing and says so, and the next sync takes
// over what it wrote while the conflict comes back.
TEST_F(SyncConflictJourneyTest, SyncFileWrittenElsewhereWhileConflictsOpen_NothingOfItIsLost)
{
    // Another program writes the sync file while the conflicts are open. Done then writes nothing
    // over that file and says so. The datafile keeps the merge with the edit flagged, and the next
    // sync offers the conflict again and brings the other program's records.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1});
    ASSERT_TRUE(conflicts);
    // This write comes after the sync read the file, so the sync file on disk is no longer the one
    // the merge started from.
    changeSyncFile([](PlistDictionary& records, PlistArray& catalog, PlistDictionary&) {
        setRemoteValue(records, recordId(3), "Cid elsewhere");
        records.insert("NEW-ELSEWHERE", PlistDictionary{{"RecordIdentifier", "NEW-ELSEWHERE"},
                                                        {"Fields", PlistDictionary{{"F0", "Gus"}}},
                                                        {"NeedsSync", true}});
        catalog.append(PlistDictionary{{"Identifier", "NEW-ELSEWHERE"},
                                       {"CurrentlySelected", true},
                                       {"PreviouslySelected", true}});
    });
    const QByteArray written = contentsOf(m_syncPath);

    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);

    // Byte for byte the other program's write, so Done replaced nothing.
    EXPECT_EQ(contentsOf(m_syncPath), written);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The sync file was changed during the synchronization.");
    EXPECT_EQ(statusLine(editor),
              "Synchronization stopped: the sync file was changed meanwhile. Synchronize again.");
    EXPECT_FALSE(editor->syncController().synchronizationController());
    // Record by record: the merge is kept here with the edit still flagged, and every record
    // of the other program's is there as it wrote it.
    PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "here 1");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    // Ann's edit keeps its flag, which is why the same conflict is offered in the next round.
    EXPECT_EQ(flagged(local), QStringList{recordId(1)});
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    PlistDictionary synced = readDatafile(m_syncPath);
    EXPECT_EQ(valueIn(synced, recordId(1)), "there 1");
    EXPECT_EQ(valueIn(synced, recordId(3)), "Cid elsewhere");
    EXPECT_EQ(valueIn(synced, "NEW-ELSEWHERE"), "Gus");

    // The next sync: the same conflict, and then both files hold every record.
    m_presenter.clear();
    synchronize(editor, m_syncPath);
    conflicts = editor->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(1)});
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    local = readDatafile(m_localPath);
    synced = readDatafile(m_syncPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "here 1");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_EQ(valueIn(local, recordId(3)), "Cid elsewhere");
    EXPECT_EQ(valueIn(local, recordId(4)), "Dee");
    EXPECT_EQ(valueIn(local, "NEW-ELSEWHERE"), "Gus");
    EXPECT_TRUE(flagged(local).isEmpty());
    EXPECT_EQ(synced.value("Records"), local.value("Records"));
    // The second round raised no alert at all, including no second complaint about the file having
    // changed.
    EXPECT_TRUE(m_presenter.alerts().isEmpty()) << m_presenter.alertMessages().join('|').toStdString();
}

// Remove Sync ID waits for the sync, as a second Synchronize does: Done then writes both
// files still paired.
TEST_F(SyncConflictJourneyTest, RemoveSyncIDDuringConflicts_RefusedAndDoneKeepsThePairing)
{
    // Remove Sync ID is refused while conflicts are open, like a second Synchronize. The conflict
    // window stays, and Done writes both files with the original ID still in them.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString syncID = editor->featureContext().settings()->syncID();
    SynchronizationController* conflicts = syncWithConflicts(editor, {1});
    ASSERT_TRUE(conflicts);
    activate(editor->window());
    m_presenter.clear();

    ASSERT_TRUE(chooseMenuItem(editor->window(), "removeSyncID:"));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "This datafile is being synchronized already. Wait until that ends, or cancel it.");
    EXPECT_EQ(editor->featureContext().settings()->syncID(), syncID);

    // The controller is fetched again, which shows the refusal left the same sync running.
    conflicts = editor->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    for (const QString& path : {m_localPath, m_syncPath})
        EXPECT_EQ(readDatafile(path).value("Settings").asDictionary()->stringForKey("SyncID"),
                  syncID)
            << path.toStdString();
    // The refusal is still the last alert, so Done raised none of its own.
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith("This datafile is"));
}

// The conflicts are shown one record at a time; afterwards the window is back in the
// view it had, and saved with it, whether the sync was given up or done.
TEST_F(SyncConflictJourneyTest, ListViewBefore_CancelAndDone_TheListViewComesBackAndIsSaved)
{
    // From the list view, the conflicts are shown in Basic view. After Cancel or after Done, the
    // list view comes back, the view switch is enabled again, and the datafile is saved with the
    // list mode and no unsaved changes.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "switchView:"));
    ASSERT_EQ(editor->settings()->mode(), EditorTableController::ListMode);
    // Both endings are run in turn in the same window. The first ending must leave a state from
    // which a second conflict sync works.
    for (const char* ending : {"Cancel", "Done"}) {
        SCOPED_TRACE(ending);
        SynchronizationController* conflicts = syncWithConflicts(editor, {1});
        ASSERT_TRUE(conflicts);
        EXPECT_EQ(editor->settings()->mode(), "Basic");
        if (QString::fromLatin1(ending) == "Cancel") {
            QTest::mouseClick(conflicts->cancelButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
            QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
        }
        EXPECT_FALSE(editor->syncController().synchronizationController());
        EXPECT_EQ(editor->settings()->mode(), EditorTableController::ListMode);
        EXPECT_TRUE(enabledInMenus(editor->window(), "switchView:"));
        // The datafile's window is brought to the front again, so the next round's menu commands
        // go to it.
        activate(editor->window());
    }
    EXPECT_EQ(readDatafile(m_localPath).value("Settings").asDictionary()->stringForKey("Mode"),
              EditorTableController::ListMode);
    EXPECT_FALSE(editor->document()->isDocumentEdited());
}

// A sync writes the datafile and the sync file once each, in one stretch, without the
// marks; the marks wait in their own small file beside the datafile until the sync file
// holds the copy, then it goes.
TEST_F(SyncJourneyTest, Synchronize_EachFileWrittenOnce_TheMarksBesideUntilTheSyncFileHoldsThem)
{
    // A sync writes the marks file, then the datafile, then the sync file, each once. While the
    // sync file was being written, the marks were only in their own file beside the datafile.
    // Afterwards the marks file is gone, and the datafile is the file that was written and holds
    // the same bytes as the sync file.
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, recordId(1), "Ann here");
    editor->featureContext().changes().removeRecords(
        {editor->engine().recordForIdentifier(recordId(4))});
    save(editor);
    const QString marksPath = DatafileDocument::syncMarksPath(m_localPath);
    // Guards the lists filled by the write observer, since the journey reads them on this thread
    // after the sync.
    QMutex lock;
    QStringList written;
    PlistDictionary marksAsTheSyncFileWasWritten;
    PlistDictionary localAsTheSyncFileWasWritten;
    // The inode of the datafile as the last observed write left it. It is compared with the file
    // on disk at the end.
    ino_t localFile = 0;
    SafeFileWriter::setWrittenObserverForTesting([&](const QString& path) {
        const QMutexLocker locked(&lock);
        written.append(path);
        struct stat status{};
        // Recorded after each write to the datafile, so the value kept is from its last write
        // during the sync.
        if (path == m_localPath && ::stat(QFile::encodeName(path).constData(), &status) == 0)
            localFile = status.st_ino;
        // A snapshot of the marks file and of the datafile taken right after the sync file was
        // written. This is the moment the marks have to be safe on disk.
        if (path == m_syncPath) {
            marksAsTheSyncFileWasWritten = readDatafile(marksPath);
            localAsTheSyncFileWasWritten = readDatafile(m_localPath);
        }
    });
    // Clears the observer if an ASSERT leaves the journey early, so its captured references do not
    // outlive this journey.
    auto observing = qScopeGuard([] { SafeFileWriter::setWrittenObserverForTesting({}); });

    synchronize(editor, m_syncPath);

    observing.dismiss();
    // Cleared here, before the lock is taken, so the observer cannot append to the list while it
    // is read below.
    SafeFileWriter::setWrittenObserverForTesting({});
    const QMutexLocker locked(&lock);
    const QStringList files{marksPath, m_localPath, m_syncPath};
    QStringList writtenFiles;
    // Writes to other files are ignored. Only the order and number of writes to these three are
    // checked.
    for (const QString& path : std::as_const(written))
        if (files.contains(path))
            writtenFiles.append(path);
    // Exactly one write each, in this order. A second save of the datafile, or the marks written
    // after the datafile, would show here.
    EXPECT_EQ(writtenFiles, files);
    // Until then the marks were on disk: beside the datafile, which had none itself.
    EXPECT_EQ(marksAsTheSyncFileWasWritten.value("NeedsSync"), PlistValue(PlistArray{recordId(1)}));
    EXPECT_EQ(marksAsTheSyncFileWasWritten.value("DeletedRecords"),
              PlistValue(PlistArray{recordId(4)}));
    EXPECT_TRUE(flagged(localAsTheSyncFileWasWritten).isEmpty());
    // Nothing wrote the datafile after: it is the file written with the sync file.
    struct stat status{};
    ASSERT_EQ(::stat(QFile::encodeName(m_localPath).constData(), &status), 0);
    // The same inode shows that nothing replaced the datafile after the write that the observer
    // saw.
    EXPECT_EQ(status.st_ino, localFile);
    // The marks file goes once the sync file holds the marks, so it cannot be read back as unsent
    // marks at the next open.
    EXPECT_FALSE(QFile::exists(marksPath));
    EXPECT_EQ(contentsOf(m_localPath), contentsOf(m_syncPath));
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_EQ(valueIn(local, recordId(4)), "<no record>");
    EXPECT_FALSE(editor->document()->isDocumentEdited());
    EXPECT_TRUE(statusLine(editor).startsWith("Synchronized."));
}

// A sync cut short (killed, the power gone) after the datafile was written without its
// marks: they are read back from beside it as it opens, and the next sync sends them.
TEST_F(SyncJourneyTest, MarksLeftBesideTheDatafile_ReadBackAndSentWithTheNextSync)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // The document is closed and its deferred deletes are delivered now, so the window is gone and
    // the next open reads the files anew.
    editor->document()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // As the cut-short sync left them: the edit and the deletion here without a mark in the
    // datafile, the marks in their own file, the sync file as before.
    changeFile(m_localPath, [](PlistDictionary& records, PlistArray& catalog, PlistDictionary&) {
        PlistValue fields = records.value(recordId(1)).asDictionary()->value("Fields");
        fields.asDictionary()->insert("F0", "Ann here");
        records.remove(recordId(4));
        // Index 3 is Dee's catalog entry, the fourth record written.
        catalog.removeAt(3);
    });
    const QString marksPath = DatafileDocument::syncMarksPath(m_localPath);
    {
        QFile marks(marksPath);
        ASSERT_TRUE(marks.open(QIODevice::WriteOnly));
        // The marks name one identifier that matches no record. The open still succeeds and the
        // sync still sends Ann's change and Dee's deletion.
        ASSERT_TRUE(writePropertyList(
            PlistDictionary{{"NeedsSync", PlistArray{recordId(1), "NO-SUCH-RECORD"}},
                            {"DeletedRecords", PlistArray{recordId(4)}}},
            marks, PlistFormat::Xml));
    }
    // The start window is brought to the front first, so the open command comes from the
    // application rather than from a closed window.
    activate(&m_assembly->startWindow());
    editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    // Ann's flag comes from the marks file, since the datafile itself carries none.
    EXPECT_TRUE(editor->engine().recordForIdentifier(recordId(1))->needsSync());
    // Reading the marks back does not make the document edited.
    EXPECT_FALSE(editor->document()->isDocumentEdited());

    synchronize(editor, m_syncPath);

    const PlistDictionary remote = readDatafile(m_syncPath);
    EXPECT_EQ(valueIn(remote, recordId(1)), "Ann here");
    EXPECT_EQ(valueIn(remote, recordId(4)), "<no record>");
    EXPECT_EQ(remote.value("Records"), readDatafile(m_localPath).value("Records"));
    EXPECT_TRUE(flagged(readDatafile(m_localPath)).isEmpty());
    EXPECT_FALSE(QFile::exists(marksPath));
}

namespace {

// A transport that only tells what it was asked.
class RecordingTransport : public SyncTransport {
public:
    // Collects the task type of each createSyncFile call. It is static so the journeys can read it
    // after the program has discarded the transport.
    static inline QList<unsigned> created;
    // Registered under the Dropbox method below, so choosing Dropbox reaches this class instead of
    // the network.
    int methodCode() const override { return SyncController::DropboxMethod; }
    void createSyncFile(SyncController& sync) override { created.append(sync.taskType()); }
    // Answers at once with no file.
    void fetchSyncFile(SyncController&, Fetched fetched) override { fetched(std::nullopt); }
    // Answers at once with no result.
    void writeBack(SyncController&, const QUrl&, WrittenBack done) override { done(std::nullopt); }
};

class SyncCommandsJourneyTest : public SyncJourneyTest {
protected:
    // Registers nullptr for the Dropbox method before the base teardown runs, replacing the
    // RecordingTransport factory that some journeys in this fixture register.
    void TearDown() override
    {
        SyncController::registerTransport(SyncController::DropboxMethod, nullptr);
        SyncJourneyTest::TearDown();
    }
};

} // namespace

// Synchronize and Remove Sync ID are enabled only once the datafile has a Sync ID, and Save As New
// Sync File always is. A clone window of the same document has all three disabled.
TEST_F(SyncCommandsJourneyTest, Menus_EnabledByTheSyncIDAndNeverInAClone)
{
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    // The menus are shown so their enabled state is worked out before it is read.
    showMenusOf(editor->window());
    EXPECT_FALSE(menuItem(editor->window(), "synchronizeDatafiles:")->isEnabled());
    EXPECT_FALSE(menuItem(editor->window(), "removeSyncID:")->isEnabled());
    EXPECT_TRUE(menuItem(editor->window(), "saveAsNewSyncFile:")->isEnabled());
    EXPECT_EQ(menuItem(editor->window(), "saveAsNewSyncFile:")->text(), "Save As New Sync File…");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_syncPath));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    showMenusOf(editor->window());
    EXPECT_TRUE(menuItem(editor->window(), "synchronizeDatafiles:")->isEnabled());
    EXPECT_TRUE(menuItem(editor->window(), "removeSyncID:")->isEnabled());

    ASSERT_TRUE(chooseMenuItem(editor->window(), "openCloneWindow:"));
    auto* clone =
        static_cast<EditorWindowController*>(editor->document()->windowControllers().back().get());
    activate(clone->window());
    showMenusOf(clone->window());
    for (const char* selector : {"synchronizeDatafiles:", "removeSyncID:", "saveAsNewSyncFile:"})
        EXPECT_FALSE(menuItem(clone->window(), selector)->isEnabled()) << selector;
}

// With AskEachTime stored, Save As New shows the choice sheet. Cancel creates nothing. Dropbox
// with "Always use" checked stores 3 as the default method and calls the transport once. Later
// Save As New calls then go to the transport directly, with no sheet and no new alert.
TEST_F(SyncCommandsJourneyTest, ChoiceSheet_AlwaysUseWithDropbox_StoresThreeAndAsksNoMore)
{
    m_defaults.setInteger(SyncController::AskEachTime, SyncController::DefaultSynchMethodKey);
    // Dropbox is made to count as usable, so its button is enabled whatever the machine has.
    SyncController::setCanUseDropbox([] { return true; });
    SyncController::registerTransport(SyncController::DropboxMethod,
                                      [] { return std::make_unique<RecordingTransport>(); });
    // The list is static and outlives each journey, so it is emptied before this one counts.
    RecordingTransport::created.clear();
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);

    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    auto* sheet = VKSheetController::topmostController<SyncChoiceNewSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->dropboxButton()->isEnabled());
    EXPECT_TRUE(sheet->wifiButton()->isEnabled());
    EXPECT_FALSE(sheet->alwaysUseCheckbox()->isChecked());
    sheet->window()->grab().save(shots() + "/sync-choice-new.png");
    // Cancelled first: nothing.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(RecordingTransport::created.isEmpty());

    // The same sheet controller is reused, so the pointer taken above refers to this second
    // showing too.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    sheet->alwaysUseCheckbox()->setChecked(true);
    QTest::mouseClick(sheet->dropboxButton(), Qt::LeftButton);
    EXPECT_EQ(m_defaults.integerForKey(SyncController::DefaultSynchMethodKey), 3);
    EXPECT_EQ(RecordingTransport::created, QList<unsigned>{1});
    // Counts the alerts before the third Save As New, to show it raised none.
    const qsizetype sheetsShown = m_presenter.alerts().size();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_EQ(m_presenter.alerts().size(), sheetsShown);
    EXPECT_EQ(RecordingTransport::created, (QList<unsigned>{1, 1}));
}

// A mobile datafile (".nvm") gets the older choice sheet, with Dropbox disabled when it cannot be
// used. Choosing a local file stores 1 under the method key, and the save panel allows only "nvm".
TEST_F(SyncCommandsJourneyTest, ChoiceSheet_MobileDatafileWithoutDropbox_OldLayoutDropboxOff)
{
    SyncController::setCanUseDropbox([] { return false; });
    m_defaults.setInteger(SyncController::AskEachTime, SyncController::DefaultSynchMethodKey);
    const QString mobile = m_dir.filePath("mobile.nvm");
    writeRecords(mobile, {"Name"}, {{"Ann", "a"}});
    EditorWindowController* editor = openWithCommand(mobile);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    auto* sheet = VKSheetController::topmostController<SyncChoiceOldSheetController>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->dropboxButton()->isEnabled());
    EXPECT_TRUE(sheet->wifiButton()->isEnabled());
    sheet->window()->grab().save(shots() + "/sync-choice-old.png");
    // A file here, chosen without the box: asked again next time.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("elsewhere/mobile.nvm")));
    QTest::mouseClick(sheet->localButton(), Qt::LeftButton);
    EXPECT_EQ(m_defaults.integerForKey(SyncController::DefaultSynchMethodKey), 1);
    EXPECT_EQ(m_presenter.savePanels().last().request.allowedFileTypes, QStringList{"nvm"});
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("elsewhere/mobile.nvm")));
}

// With Dropbox as the default and a Sync ID already set, Save As New asks first. Cancel creates
// nothing. "Save As New" creates once with task type 1, and the editor's sync controller keeps
// that task type.
TEST_F(SyncCommandsJourneyTest, SaveAsNew_DropboxDefaultWithASyncID_AsksThenCreatesWithTaskTypeOne)
{
    SyncController::registerTransport(SyncController::DropboxMethod,
                                      [] { return std::make_unique<RecordingTransport>(); });
    RecordingTransport::created.clear();
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    // Stored only after openAndPair, so the pairing itself went through the local file panel.
    m_defaults.setInteger(SyncController::DropboxMethod, SyncController::DefaultSynchMethodKey);
    // Cancelled, then confirmed.
    m_presenter.answerAlertWithButton("Cancel");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    // Cancel left the transport unused.
    EXPECT_TRUE(RecordingTransport::created.isEmpty());
    m_presenter.answerAlertWithButton("Save As New");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "Are you sure you want to create a new version?\n\nA new sync file replaces the "
              "copy there and any changes made to it since the last sync.");
    EXPECT_EQ(m_presenter.lastAlert().request.buttons, (QStringList{"Save As New", "Cancel"}));
    EXPECT_EQ(RecordingTransport::created, QList<unsigned>{1});
    EXPECT_EQ(editor->syncController().taskType(), 1u);
}

// Removing the Sync ID clears it in memory, marks the document edited and forgets the remembered
// file straight away. Closing without saving keeps the ID in the file on disk.
TEST_F(SyncCommandsJourneyTest,
       RemoveSyncID_ThenCloseWithoutSaving_KeepsTheIDOnDiskAndForgetsTheFile)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    const QString syncID = editor->settings()->syncID();
    m_presenter.answerAlertWithButton("Remove It");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "removeSyncID:"));
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Are you sure that you want to remove the Synchronization ID?");
    EXPECT_EQ(editor->settings()->syncID(), "");
    EXPECT_TRUE(editor->document()->isDocumentEdited());
    // The remembered file is forgotten at once, not at the next save, so it stays forgotten even
    // though the ID on disk survives.
    EXPECT_FALSE(m_defaults.stringForKey(m_localPath + "-sync"));
    m_presenter.answerAlertWithButton("Don’t Save");
    editor->window()->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(readDatafile(m_localPath).value("Settings").asDictionary()->stringForKey("SyncID"),
              syncID);
}

// Unsaved edits bring up Save, Cancel or Revert before Synchronize. Cancel opens no panel. Revert
// drops Ann's unsaved value but keeps the list view on screen and stores it, and then Bob is
// merged.
TEST_F(SyncCommandsJourneyTest, Synchronize_EditedThenRevert_SynchronisesTheSavedState)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    editLocally(editor, recordId(1), "Ann unsaved");
    // The list shown, unsaved too.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "switchView:"));
    ASSERT_EQ(editor->tableController()->currentTableViewName(), "List");
    // Cancelled: nothing happens; then Revert.
    const qsizetype panels = m_presenter.openPanels().size();
    m_presenter.answerAlertWithButton("Cancel");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    EXPECT_EQ(m_presenter.openPanels().size(), panels);
    EXPECT_EQ(m_presenter.lastAlert().request.buttons,
              (QStringList{"Save Changes", "Cancel", "Revert"}));
    m_presenter.answerAlertWithButton("Revert");
    // The saved state is synchronised, so Ann's unsaved value is gone from both files while Bob's
    // change from there arrives.
    synchronize(editor, m_syncPath);
    const PlistDictionary local = readDatafile(m_localPath);
    // The view the user kept seeing is the one stored.
    EXPECT_EQ(editor->tableController()->currentTableViewName(), "List");
    EXPECT_EQ(editor->settings()->mode(), "List");
    EXPECT_EQ(local.value("Settings").asDictionary()->stringForKey("Mode"), "List");
    EXPECT_EQ(valueIn(local, recordId(1)), "Ann");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_EQ(readDatafile(m_syncPath).value("Records"), local.value("Records"));
}

// A sync file with a password setting is opened for the conflicts without a password sheet, even
// after the delay at which a datafile's own window would ask.
TEST_F(SyncConflictJourneyTest, SyncFileWithAPassword_OpensWithoutAskingForIt)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([](PlistDictionary&, PlistArray&, PlistDictionary& settings) {
        // Any non-empty value under this key gives the sync file a password setting.
        settings.insert(DatafileSettingsData::MungeKey, "secret");
    });
    ASSERT_TRUE(syncWithConflicts(editor, {1}));
    // Past the moment a datafile's own window asks.
    QTest::qWait(1300);
    auto* asked = VKSheetController::topmostController<EnterPasswordSheetController>();
    EXPECT_FALSE(asked && asked->window()->isVisible());
    // Cancelled so the conflict windows do not stay open into the next journey.
    QTest::mouseClick(editor->syncController().synchronizationController()->cancelButton(),
                      Qt::LeftButton);
}

// When the sync file is open in this program with unsaved edits, Synchronize refuses with "Cannot
// synchronize". Those edits stay in that window, and neither file changes.
TEST_F(SyncJourneyTest, Synchronize_SyncFileOpenHereWithUnsavedChanges_StopsAndKeepsThem)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    EditorWindowController* other = openWithCommand(m_syncPath);
    ASSERT_TRUE(other);
    editLocally(other, recordId(1), "unsaved there");
    const QByteArray remote = contentsOf(m_syncPath);
    const QByteArray local = contentsOf(m_localPath);
    // The datafile's window is brought back to the front, since opening the sync file put its own
    // window in front.
    activate(editor->window());

    synchronize(editor, m_syncPath);

    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "Cannot synchronize");
    EXPECT_TRUE(other->document()->isDocumentEdited());
    EXPECT_EQ(other->engine().recordForIdentifier(recordId(1))->fields().stringForKey("F0"),
              "unsaved there");
    EXPECT_EQ(contentsOf(m_syncPath), remote);
    EXPECT_EQ(contentsOf(m_localPath), local);
}

// The "?" button on the choice sheet opens the sync help page. Cancel then leaves no local sync
// choice made.
TEST_F(SyncCommandsJourneyTest, ChoiceSheet_Help_OpensTheSyncPage)
{
    m_defaults.setInteger(SyncController::AskEachTime, SyncController::DefaultSynchMethodKey);
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    auto* sheet = VKSheetController::topmostController<SyncChoiceNewSheetController>();
    ASSERT_TRUE(sheet);
    QPushButton* help = nullptr;
    // Looks for the visible button labelled "?", since the sheet exposes no accessor for it. If
    // several match, the last is kept.
    for (QPushButton* button : sheet->window()->findChildren<QPushButton*>())
        if (button->text() == "?" && button->isVisible())
            help = button;
    ASSERT_TRUE(help);
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_FALSE(m_presenter.openedUrls().isEmpty());
    EXPECT_TRUE(m_presenter.openedUrls().last().toString().endsWith("FileSync.html"));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    // Cancelling after help leaves the choice unset.
    EXPECT_EQ(editor->syncController().localSyncChoice(), SyncController::NoMethod);
}

TEST_F(SyncConflictJourneyTest,
       LocalWindowClosedWhileResolving_TheOtherWindowsGoAndNothingIsWritten)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(syncWithConflicts(editor, {1}));
    const QByteArray remote = contentsOf(m_syncPath);
    const QByteArray local = contentsOf(m_localPath);
    m_presenter.answerAlertWithButton("Don’t Save");
    editor->window()->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_EQ(contentsOf(m_syncPath), remote);
    EXPECT_EQ(contentsOf(m_localPath), local);
}

namespace {

// After a sync the datafile's window has the keyboard again: its keys and menus work
// without a click.
class SyncKeyboardJourneyTest : public SyncConflictJourneyTest {
protected:
    // Waits up to two seconds for the datafile's window to become active. On failure it names the
    // class, title and visibility of the window that holds the keyboard instead. It then checks
    // that the window's menus work and that Ctrl+S, sent to whichever window is in front, saves a
    // fresh edit.
    void expectKeyboardBackIn(EditorWindowController* editor)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [editor] { return QApplication::activeWindow() == editor->window(); }, 2000))
            << "active: "
            << (QApplication::activeWindow()
                    ? QApplication::activeWindow()->metaObject()->className() +
                          (" " + QApplication::activeWindow()->windowTitle().toStdString()) +
                          (QApplication::activeWindow()->isVisible() ? " shown" : " hidden")
                    : std::string("none"));
        for (const char* selector : {"saveDocument:", "performClose:", "synchronizeDatafiles:",
                                     "saveAsNewSyncFile:", "removeSyncID:", "exportAsCSV:"})
            EXPECT_TRUE(enabledInMenus(editor->window(), QString::fromLatin1(selector)))
                << selector;
        editLocally(editor, recordId(3), "typed after");
        // Sent to the window in front, not to the editor, so the save shows that the keyboard
        // really came back to it.
        pressInFront(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(editor->document()->isDocumentEdited()) << "Ctrl+S saved";
    }
};

} // namespace

// After a sync without conflicts, the datafile's window gets the keyboard back with no click.
TEST_F(SyncKeyboardJourneyTest, SyncWithoutConflicts_CtrlSWithoutAClickSavesUnderWindowManager)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    changeSyncFile([&](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        setRemoteValue(records, recordId(2), "Bob there");
    });
    synchronize(editor, m_syncPath);
    EXPECT_EQ(editor->engine().recordForIdentifier(recordId(2))->fields().stringForKey("F0"),
              "Bob there");
    expectKeyboardBackIn(editor);
}

// The same after Done in the conflict window. That window is made active first, so the keyboard
// has to move back from it.
TEST_F(SyncKeyboardJourneyTest, DoneInTheConflictWindow_CtrlSWithoutAClickSavesUnderWindowManager)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1});
    ASSERT_TRUE(conflicts);
    activate(conflicts->window());
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(editor->syncController().synchronizationController());
    expectKeyboardBackIn(editor);
}

namespace {

// The conflict window among the two record windows it serves, as the user sees and clicks
// them.
class SyncConflictWindowJourneyTest : public SyncConflictJourneyTest {
protected:
    // "xcb" is Qt's X11 platform. Only there do real window-manager clicks and the stacking order
    // apply. Other platforms get the plain Qt checks.
    static bool underWindowManager() { return QGuiApplication::platformName() == "xcb"; }

    // Gives a frame as "x,y widthxheight", for example "10,20 640x480", for the failure messages.
    static std::string describe(const QRect& frame)
    {
        return QStringLiteral("%1,%2 %3x%4")
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .toStdString();
    }

    // The window manager's windows from the bottom of its stack to the top.
    static QList<WId> stackingOrder()
    {
        // The stacking order is read from the root window's _NET_CLIENT_LIST_STACKING property
        // through the xprop tool.
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        // A tool that does not finish within five seconds gives an empty list. The index checks
        // that use it then fail.
        if (!xprop.waitForFinished(5000))
            return {};
        // _NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x400006, 0x400011
        const QString listed = QString::fromLatin1(xprop.readAllStandardOutput()).section('#', 1);
        QList<WId> order;
        for (const QString& id : listed.split(',', Qt::SkipEmptyParts))
            order.append(id.trimmed().toULongLong(nullptr, 16));
        return order;
    }

    // A click of the pointer made through the X server's test extension: the window manager
    // sees it as it sees the user's, and brings the window clicked to the front.
    static void clickOnScreen(const QPoint& point)
    {
        // Loads libX11 and libXtst (soname version 6) at run time, so the journeys need neither
        // library to build.
        QLibrary x11(QStringLiteral("X11"), 6);
        QLibrary xtest(QStringLiteral("Xtst"), 6);
        using OpenDisplay = void* (*)(const char*);
        using SyncDisplay = int (*)(void*, int);
        using CloseDisplay = int (*)(void*);
        using FakeMotion = int (*)(void*, int, int, int, unsigned long);
        using FakeButton = int (*)(void*, unsigned, int, unsigned long);
        const auto open = reinterpret_cast<OpenDisplay>(x11.resolve("XOpenDisplay"));
        const auto sync = reinterpret_cast<SyncDisplay>(x11.resolve("XSync"));
        const auto close = reinterpret_cast<CloseDisplay>(x11.resolve("XCloseDisplay"));
        const auto motion = reinterpret_cast<FakeMotion>(xtest.resolve("XTestFakeMotionEvent"));
        const auto button = reinterpret_cast<FakeButton>(xtest.resolve("XTestFakeButtonEvent"));
        // A missing library or symbol stops here with both loaders' error texts.
        ASSERT_TRUE(open && sync && close && motion && button)
            << x11.errorString().toStdString() << " " << xtest.errorString().toStdString();
        // A null name opens the display named by the DISPLAY environment variable.
        void* display = open(nullptr);
        ASSERT_TRUE(display);
        // Screen -1 moves the pointer on the current screen, to the point in global coordinates.
        motion(display, -1, point.x(), point.y(), 0);
        button(display, 1, 1, 0);
        // Press then release button 1: one left click.
        button(display, 1, 0, 0);
        // XSync sends the fake events to the server before the display connection is closed.
        sync(display, 0);
        close(display);
    }

    // The user's click into the middle of a record window, or into a button.
    static void clickInto(QWidget* widget)
    {
        // Under a window manager the click is made on screen, and 400 ms are left for the manager
        // to restack. Otherwise the click goes to the window's handle at the widget's middle,
        // mapped into the window's coordinates.
        const QPoint middle = widget->rect().center();
        if (underWindowManager()) {
            clickOnScreen(widget->mapToGlobal(middle));
            QTest::qWait(400);
            return;
        }
        // Through the window, which hands the click to whatever lies there.
        QWidget* window = widget->window();
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(window, middle));
    }

    // The conflict window shows whole on the screen, clear of both record windows, and
    // above both in the window manager's stack; the record windows side by side.
    static void expectInFront(QWidget* conflicts, QWidget* local, QWidget* remote,
                              const QString& moment)
    {
        // Waits up to two seconds for everything to hold, since restacking lags behind the click.
        // It then checks each condition on its own so that a failure says which one. Without a
        // window manager the stack checks are skipped.
        SCOPED_TRACE(moment.toStdString());
        const auto inFront = [&] {
            if (!conflicts->isVisible())
                return false;
            const QRect frame = conflicts->frameGeometry();
            if (local->frameGeometry().intersects(frame) ||
                remote->frameGeometry().intersects(frame))
                return false;
            if (!underWindowManager())
                return true;
            const QList<WId> order = stackingOrder();
            // indexOf gives -1 for a window not in the list, so an unmanaged record window never
            // comes out as above the conflict window.
            const qsizetype above = order.indexOf(conflicts->winId());
            return above > order.indexOf(local->winId()) && above > order.indexOf(remote->winId());
        };
        // The window manager restacks a moment after the click; what is wrong is told below.
        static_cast<void>(QTest::qWaitFor(inFront, 2000));
        ASSERT_TRUE(conflicts->isVisible());
        const QRect frame = conflicts->frameGeometry();
        // The whole frame must fit the screen's available area, not only its visible part.
        EXPECT_TRUE(conflicts->screen()->availableGeometry().contains(frame)) << describe(frame);
        for (QWidget* record : {local, remote})
            EXPECT_FALSE(record->frameGeometry().intersects(frame))
                << record->windowTitle().toStdString() << " " << describe(record->frameGeometry())
                << " covers " << describe(frame);
        // The two record windows sit side by side without overlapping.
        EXPECT_FALSE(local->frameGeometry().intersects(remote->frameGeometry()))
            << describe(local->frameGeometry()) << " and " << describe(remote->frameGeometry());
        if (!underWindowManager())
            return;
        const QList<WId> order = stackingOrder();
        const qsizetype above = order.indexOf(conflicts->winId());
        // -1 means the window manager does not list the conflict window, and the comparisons below
        // would mean nothing.
        ASSERT_GE(above, 0) << "the conflict window is not managed";
        EXPECT_GT(above, order.indexOf(local->winId())) << "under the local window";
        EXPECT_GT(above, order.indexOf(remote->winId())) << "under the remote window";
        // A screenshot of the whole screen, named after the moment, to see the stack as the user
        // would.
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots() + "/sync-conflicts-" + moment +
                                                             ".png");
    }
};

} // namespace

// The conflict window stays whole on screen, clear of both record windows and above them after
// clicks into each. Its Finished and Done buttons then take the user's clicks, and the local
// version reaches both files.
TEST_F(SyncConflictWindowJourneyTest,
       ClicksIntoEachRecordWindow_TheConflictWindowStaysInFrontAndDoneIsReachedUnderWindowManager)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1});
    ASSERT_TRUE(conflicts);
    EditorWindowController* remote = editor->syncController().remoteWindowController();
    ASSERT_TRUE(remote);
    QWidget* local = editor->window();
    QWidget* list = conflicts->window();
    if (underWindowManager()) {
        // Framed by the window manager, and past the first moments of the windows' showing.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // A frame that differs from the geometry means the window manager has decorated
                // the window, so each of the three windows is waited for until it is managed.
                return std::ranges::all_of(
                    std::initializer_list<QWidget*>{local, remote->window(), list},
                    [](QWidget* window) { return window->frameGeometry() != window->geometry(); });
            },
            3000));
        QTest::qWait(500);
    }
    expectInFront(list, local, remote->window(), "opened");
    // Into the remote window, to read its version, while it is the active one still; into the
    // local one, to edit the record; and into the remote one again.
    const std::pair<QWidget*, const char*> clicks[] = {{remote->window(), "after-remote-click"},
                                                       {local, "after-local-click"},
                                                       {remote->window(), "after-remote-again"}};
    for (const auto& [window, moment] : clicks) {
        clickInto(window);
        expectInFront(list, local, remote->window(), QString::fromLatin1(moment));
    }

    // Its buttons take the user's clicks where the window stands.
    clickInto(conflicts->recordFinishedButton());
    EXPECT_TRUE(conflicts->doneButton()->isEnabled());
    clickInto(conflicts->doneButton());
    // Done ends the sync on a later turn, so the journey waits for the controller to go.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !editor->syncController().synchronizationController(); }, 3000));
    EXPECT_EQ(valueIn(readDatafile(m_localPath), recordId(1)), "here 1");
    EXPECT_EQ(valueIn(readDatafile(m_syncPath), recordId(1)), "here 1");
}

namespace {

// A paired datafile copied to a second place (a laptop, say), both synchronising with the
// one sync file: each finds there what the other wrote.
class SyncTwoCopiesJourneyTest : public SyncJourneyTest {
protected:
    // A laptop folder is added beside the base set-up. Its copy of the datafile is made only after
    // pairing.
    void beforeLaunch() override
    {
        SyncJourneyTest::beforeLaunch();
        QDir(m_dir.path()).mkdir(QStringLiteral("laptop"));
        m_laptopPath = m_dir.filePath("laptop/cards.nv3");
    }

    // The datafile paired, then copied as a file, and both open.
    std::pair<EditorWindowController*, EditorWindowController*> openBothCopies()
    {
        // Copied after pairing, so the laptop's datafile carries the same Sync ID and remembered
        // state as the desk's. An empty pair comes back if the pairing or the copy fails.
        EditorWindowController* desk = openAndPair();
        if (!desk || !QFile::copy(m_localPath, m_laptopPath))
            return {};
        return {desk, openWithCommand(m_laptopPath)};
    }

    // In the copy's window, brought to the front as the user would.
    void editAndSync(EditorWindowController* editor, int number, const QString& value)
    {
        // The window is brought to the front first, so Ctrl+S and the Synchronize menu reach this
        // copy.
        activate(editor->window());
        editLocally(editor, recordId(number), value);
        save(editor);
        synchronize(editor, m_syncPath);
    }

    void syncAgain(EditorWindowController* editor)
    {
        activate(editor->window());
        synchronize(editor, m_syncPath);
    }

    // Each record's first field in the three files, record by record.
    void expectEverywhere(const QStringList& values)
    {
        // Compares records 1 to values.size() in all three files, the first value with
        // recordId(1). No flag may be left in any file.
        for (const QString& path : {m_localPath, m_laptopPath, m_syncPath}) {
            const PlistDictionary datafile = readDatafile(path);
            for (qsizetype index = 0; index < values.size(); ++index)
                EXPECT_EQ(valueIn(datafile, recordId(int(index) + 1)), values[index])
                    << path.toStdString() << " record " << index + 1;
            EXPECT_TRUE(flagged(datafile).isEmpty()) << path.toStdString();
        }
    }

    QString m_laptopPath;
};

} // namespace

// Each copy edits a different record and syncs in turn. Each takes over the other's change,
// reports it as coming from another copy, and raises no alert. After one more laptop sync all
// three files are equal.
TEST_F(SyncTwoCopiesJourneyTest, EachEditsAnotherRecord_BothEditsReachBothCopiesAndTheSyncFile)
{
    const auto [desk, laptop] = openBothCopies();
    ASSERT_TRUE(desk && laptop);

    editAndSync(desk, 1, "Ann desk");
    // The desk syncs first and finds nothing to take over. Its edit only goes out.
    EXPECT_EQ(statusLine(desk), "Synchronized. Records taken over: 0, added: 0, deleted: 0.");
    editAndSync(laptop, 2, "Bob laptop");
    // The laptop takes over the desk's Ann. The extra sentence counts that change as made by
    // another copy of this datafile.
    EXPECT_EQ(statusLine(laptop),
              "Synchronized. Records taken over: 1, added: 0, deleted: 0. Changes from another "
              "copy of this datafile taken over: 1.");
    laptop->window()->grab().save(shots() + "/two-copies-status.png");
    editAndSync(desk, 4, "Dee desk");
    EXPECT_EQ(statusLine(desk),
              "Synchronized. Records taken over: 1, added: 0, deleted: 0. Changes from another "
              "copy of this datafile taken over: 1.");
    // The laptop syncs once more to receive Dee, so the three files agree.
    syncAgain(laptop);
    expectEverywhere({"Ann desk", "Bob laptop", "Cid", "Dee desk"});
    EXPECT_EQ(laptop->engine().recordForIdentifier(recordId(4))->fields().stringForKey("F0"),
              "Dee desk");
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
}

// When both copies edit Cid, the laptop, which syncs second, gets the conflict window with the
// desk's version beside its own. The sync file keeps the desk's version until Done, and Done
// spreads the laptop's version to every file.
TEST_F(SyncTwoCopiesJourneyTest, BothEditTheSameRecord_TheSecondIsOfferedItInTheConflictWindow)
{
    const auto [desk, laptop] = openBothCopies();
    ASSERT_TRUE(desk && laptop);

    editAndSync(desk, 3, "Cid desk");
    editAndSync(laptop, 3, "Cid laptop");
    SynchronizationController* conflicts = laptop->syncController().synchronizationController();
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(3)});
    EditorWindowController* remote = laptop->syncController().remoteWindowController();
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->engine().currentRecord()->fields().stringForKey("F0"), "Cid desk");
    EXPECT_EQ(laptop->engine().currentRecord()->fields().stringForKey("F0"), "Cid laptop");
    conflicts->window()->grab().save(shots() + "/two-copies-conflicts.png");
    remote->window()->grab().save(shots() + "/two-copies-remote.png");
    laptop->window()->grab().save(shots() + "/two-copies-laptop.png");
    // The sync file keeps the desk's version until the conflict is resolved.
    EXPECT_EQ(valueIn(readDatafile(m_syncPath), recordId(3)), "Cid desk");

    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    // The desk then syncs and takes over the laptop's resolved version.
    syncAgain(desk);
    expectEverywhere({"Ann", "Bob", "Cid laptop", "Dee"});
    EXPECT_FALSE(desk->syncController().synchronizationController());
}

// A program that keeps the settings as it found them (a script, an older version, a copy
// restored from a backup) wrote the sync file: it carries this datafile's digests, but a
// record changed there without its flag is still a change made elsewhere.
TEST_F(SyncTwoCopiesJourneyTest, CopyKeepingTheseDigestsChangedUnflagged_TakenOverOrOffered)
{
    const auto [desk, laptop] = openBothCopies();
    ASSERT_TRUE(desk && laptop);
    // The laptop's copy carries the same digests as the sync file, since both come from the one
    // pairing.
    ASSERT_EQ(readDatafile(m_laptopPath).value("Settings").asDictionary()->value("SyncCopyDigests"),
              readDatafile(m_syncPath).value("Settings").asDictionary()->value("SyncCopyDigests"));
    changeSyncFile([](PlistDictionary& records, PlistArray&, PlistDictionary&) {
        // The values are written without a needs-sync flag. Only the digests can reveal these
        // changes.
        setRemoteValueUnflagged(records, recordId(2), "Bob script");
        setRemoteValueUnflagged(records, recordId(3), "Cid script");
    });

    // Cid was changed both by the laptop and, unflagged, in the sync file, so it must be offered.
    // Bob, changed only there, is taken over.
    editAndSync(laptop, 3, "Cid laptop");
    SynchronizationController* conflicts = laptop->syncController().synchronizationController();
    ASSERT_TRUE(conflicts) << statusLine(laptop).toStdString();
    EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(3)});
    EditorWindowController* remote = laptop->syncController().remoteWindowController();
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->engine().currentRecord()->fields().stringForKey("F0"), "Cid script");
    EXPECT_EQ(laptop->engine().recordForIdentifier(recordId(2))->fields().stringForKey("F0"),
              "Bob script");
    QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
    QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
    // Bob is the one record counted as taken over. The resolved Cid is not counted.
    EXPECT_EQ(statusLine(laptop),
              "Synchronized. Records taken over: 1, added: 0, deleted: 0. Changes from another "
              "copy of this datafile taken over: 1.");

    syncAgain(desk);
    expectEverywhere({"Ann", "Bob script", "Cid laptop", "Dee"});
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
}

namespace {

// Two or three computers whose datafile and sync file were last synchronised by a program
// that kept no digests: what each changed since cannot be told apart from a record changed
// on both sides.
class SyncBeforeDigestsJourneyTest : public SyncTwoCopiesJourneyTest {
protected:
    void beforeLaunch() override
    {
        // The tablet's folder and path are added. All four files are then replaced by one fixture
        // below.
        SyncTwoCopiesJourneyTest::beforeLaunch();
        QDir(m_dir.path()).mkdir(QStringLiteral("tablet"));
        m_tabletPath = m_dir.filePath("tablet/cards.nv3");
        // The datafile, laptop copy, sync file and tablet copy all start as the same fixture file,
        // synchronised without digests. Each is made readable and writable by its owner, whatever
        // mode the copy brought.
        for (const QString& path : {m_localPath, m_laptopPath, m_syncPath, m_tabletPath}) {
            QFile::remove(path);
            EXPECT_TRUE(QFile::copy(syncedBeforeDigestsFixture(), path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    EditorWindowController* openCopy(const QString& path)
    {
        // The start window is brought to the front before each open, since the previous copy's
        // window would be in front.
        activate(&m_assembly->startWindow());
        return openWithCommand(path);
    }

    // The conflict window offers the one record, the sync file's version beside it; the
    // local record is made what the user wants, finished, and Done.
    void resolveOffered(EditorWindowController* editor, int number, const QString& there,
                        const QString& chosen)
    {
        // Checks that exactly this record is offered, with the sync file's version in the remote
        // window and the same record current here. The local value is changed only when it differs
        // from the choice, so an already right record gets no needless edit.
        SynchronizationController* conflicts = editor->syncController().synchronizationController();
        ASSERT_TRUE(conflicts) << statusLine(editor).toStdString();
        EXPECT_EQ(conflicts->unresolvedRecordIDs(), QStringList{recordId(number)});
        EditorWindowController* remote = editor->syncController().remoteWindowController();
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->engine().currentRecord()->fields().stringForKey("F0"), there);
        EXPECT_EQ(editor->engine().currentRecord()->identifier(), recordId(number));
        if (editor->engine().currentRecord()->fields().stringForKey("F0") != chosen)
            editLocally(editor, recordId(number), chosen);
        QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
        QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
        EXPECT_FALSE(editor->syncController().synchronizationController());
        // The sync must end as synchronised, not as stopped or cancelled.
        EXPECT_TRUE(statusLine(editor).startsWith("Synchronized."))
            << statusLine(editor).toStdString();
    }

    // The twelve cities with the changed ones, in every file named, record by record.
    void expectIn(const QStringList& paths, const QMap<int, QString>& changed)
    {
        // The fixture's twelve records hold these first-field values in order, so record 9 is
        // "Cork" unless changed.
        static const QStringList cities = {"Aberdeen", "Bergen", "Cadiz", "Dijon", "Essen", "Faro",
                                           "Genoa",    "Hull",   "Cork",  "Oslo",  "Kiel",  "Lyon"};
        for (const QString& path : paths) {
            const PlistDictionary datafile = readDatafile(path);
            for (int number = 1; number <= cities.size(); ++number)
                EXPECT_EQ(valueIn(datafile, recordId(number)),
                          changed.value(number, cities[number - 1]))
                    << path.toStdString() << " record " << number;
            // Exactly twelve records, so nothing was added or duplicated.
            EXPECT_EQ(qsizetype(datafile.value("Records").asDictionary()->size()), cities.size())
                << path.toStdString();
            EXPECT_TRUE(flagged(datafile).isEmpty()) << path.toStdString();
        }
    }

    QString m_tabletPath;
};

} // namespace

// Three computers each changed the ninth record before any synchronised again: each is
// offered it in turn, and after the users' choices every file holds the same.
TEST_F(SyncBeforeDigestsJourneyTest, EachChangedOneRecordBeforeTheFirstSync_OfferedToEachInTurn)
{
    EditorWindowController* desk = openCopy(m_localPath);
    EditorWindowController* laptop = openCopy(m_laptopPath);
    EditorWindowController* tablet = openCopy(m_tabletPath);
    ASSERT_TRUE(desk && laptop && tablet);
    activate(desk->window());
    // The desk and the tablet save their changes without syncing. Only the laptop syncs first.
    editLocally(desk, recordId(9), "Cork-A3");
    save(desk);
    activate(tablet->window());
    editLocally(tablet, recordId(9), "Cork-C7");
    save(tablet);

    // The laptop first: its own change against the version all three last shared.
    editAndSync(laptop, 9, "Cork-B5");
    // The laptop is offered the shared "Cork" beside its own change, because without digests a
    // change here cannot be told from one on both sides.
    resolveOffered(laptop, 9, "Cork", "Cork-B5");
    expectIn({m_laptopPath, m_syncPath}, {{9, "Cork-B5"}});

    // The desk is shown the laptop's version beside its own, and takes it.
    syncAgain(desk);
    // The desk is offered the laptop's Cork-B5 beside Cork-A3 and takes the laptop's.
    resolveOffered(desk, 9, "Cork-B5", "Cork-B5");
    // The tablet keeps its own.
    syncAgain(tablet);
    // The tablet is offered the same Cork-B5 and keeps its own Cork-C7, which then reaches the
    // sync file.
    resolveOffered(tablet, 9, "Cork-B5", "Cork-C7");

    // The laptop and the desk each take over Cork-C7 without a conflict window.
    syncAgain(laptop);
    EXPECT_FALSE(laptop->syncController().synchronizationController());
    syncAgain(desk);
    EXPECT_FALSE(desk->syncController().synchronizationController());
    expectIn({m_localPath, m_laptopPath, m_tabletPath, m_syncPath}, {{9, "Cork-C7"}});
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
}

// The laptop has synchronised with digests since; the desk, synchronising second, has not:
// its change to a record the laptop changed is offered, not written over the laptop's.
TEST_F(SyncBeforeDigestsJourneyTest, OnlyTheSecondWithoutDigests_ItsChangeIsOffered)
{
    EditorWindowController* desk = openCopy(m_localPath);
    EditorWindowController* laptop = openCopy(m_laptopPath);
    ASSERT_TRUE(desk && laptop);
    activate(desk->window());
    editLocally(desk, recordId(10), "Oslo-A");
    save(desk);
    // The laptop syncs with nothing changed, and this writes digests into the sync file, as the
    // ASSERT below requires.
    syncAgain(laptop);
    EXPECT_FALSE(laptop->syncController().synchronizationController());
    ASSERT_TRUE(readDatafile(m_syncPath).value("Settings").asDictionary()->find("SyncCopyDigests"));
    // With digests now in place, the laptop's change goes through without conflict.
    editAndSync(laptop, 10, "Oslo-X");
    EXPECT_FALSE(laptop->syncController().synchronizationController());
    EXPECT_EQ(valueIn(readDatafile(m_syncPath), recordId(10)), "Oslo-X");

    syncAgain(desk);
    // The desk still has no digests from a sync of its own. Its Oslo-A is offered beside the
    // laptop's Oslo-X, and the user takes the laptop's.
    resolveOffered(desk, 10, "Oslo-X", "Oslo-X");
    syncAgain(laptop);
    expectIn({m_localPath, m_laptopPath, m_syncPath}, {{10, "Oslo-X"}});
    EXPECT_TRUE(m_presenter.alerts().isEmpty())
        << m_presenter.alertMessages().join('|').toStdString();
}

// One pooled choice sheet serves both commands: each time in the words of the command that
// opened it. The new sync file's panel opens beside the datafile.
TEST_F(SyncCommandsJourneyTest, ChoiceSheetAndPanel_FitTheCommandThatOpensThem)
{
    m_defaults.setInteger(SyncController::AskEachTime, SyncController::DefaultSynchMethodKey);
    EditorWindowController* editor = openWithCommand(m_localPath);
    ASSERT_TRUE(editor);
    // Gives the sheet's title and prompt, or "<no sheet>" when none is up, so the comparison shows
    // what was there instead.
    const auto sheetWords = [] {
        auto* sheet = VKSheetController::topmostController<SyncChoiceNewSheetController>();
        return sheet ? QStringList{sheet->window()->windowTitle(), sheet->promptStat()->text()}
                     : QStringList{"<no sheet>"};
    };
    const QStringList creating{"Save As New Sync File",
                               "Where should the new sync file of this datafile be kept?"};
    const QStringList synchronizing{"Synchronize", "Synchronize this datafile with:"};

    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    EXPECT_EQ(sheetWords(), creating);
    auto* sheet = VKSheetController::topmostController<SyncChoiceNewSheetController>();
    ASSERT_TRUE(sheet);
    sheet->window()->grab().save(shots() + "/sync-choice-create.png");
    // With its title, where a window manager draws it.
    QTest::qWait(100);
    sheet->window()->screen()->grabWindow(0).save(shots() + "/sync-choice-create-screen.png");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_syncPath));
    QTest::mouseClick(sheet->localButton(), Qt::LeftButton);
    ASSERT_FALSE(m_presenter.savePanels().isEmpty());
    // The save panel for the new sync file opens in the datafile's own folder.
    EXPECT_EQ(m_presenter.savePanels().last().request.directory, m_dir.path());
    EXPECT_EQ(readDatafile(m_syncPath).value("Records"), readDatafile(m_localPath).value("Records"));

    // The same sheet, shown by Synchronize, must change its words to this command's.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "synchronizeDatafiles:"));
    EXPECT_EQ(sheetWords(), synchronizing);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);

    // After a sync's sheet, the create words again; the Sync ID alert keeps its default.
    m_presenter.answerAlertWithButton("Save As New");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "saveAsNewSyncFile:"));
    EXPECT_EQ(m_presenter.lastAlert().request.buttons.value(0), "Save As New");
    EXPECT_EQ(sheetWords(), creating);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
}

// The sync file is deleted or moved away while the conflicts are resolved: Done writes
// nothing in its place and says that it has gone; the moved file keeps every byte.
TEST_F(SyncConflictJourneyTest, SyncFileGoneWhileConflictsOpen_SaysSoAndWritesNothing)
{
    // Each pass starts over: the datafile is rewritten, the sync file removed and its remembered
    // path forgotten, so openAndPair pairs anew.
    for (const char* how : {"deleted", "moved"}) {
        SCOPED_TRACE(how);
        const bool moved = QString::fromLatin1(how) == "moved";
        writeRecords(m_localPath, {"Name"}, {{"Ann", "a"}, {"Bob", "b"}, {"Cid", "c"}, {"Dee", "d"}});
        QFile::remove(m_syncPath);
        m_defaults.removeObjectForKey(m_localPath + "-sync");
        EditorWindowController* editor = openAndPair();
        ASSERT_TRUE(editor);
        SynchronizationController* conflicts = syncWithConflicts(editor, {1});
        ASSERT_TRUE(conflicts);
        const QByteArray there = contentsOf(m_syncPath);
        const QString movedPath = m_dir.filePath("elsewhere/moved.nv3");
        QFile::remove(movedPath);
        // Moved or deleted, the sync file is no longer at its path when Done runs.
        ASSERT_TRUE(moved ? QFile::rename(m_syncPath, movedPath) : QFile::remove(m_syncPath));
        m_presenter.clear();

        QTest::mouseClick(conflicts->recordFinishedButton(), Qt::LeftButton);
        if (moved) {
            QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
            EXPECT_EQ(m_presenter.alertMessages(),
                      QStringList{"The sync file was removed during the synchronization."});
        } else {
            // As the program's own presenter shows it.
            QtPresenter onScreen;
            Presenter::setShared(&onScreen);
            // The recording presenter comes back when this block ends, even after an early ASSERT.
            const auto restore = qScopeGuard([this] { Presenter::setShared(&m_presenter); });
            QTest::mouseClick(conflicts->doneButton(), Qt::LeftButton);
            QMessageBox* box = nullptr;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Waits for the message box to appear as a child of the datafile's window.
                    return (box = editor->window()->findChild<QMessageBox*>()) && box->isVisible();
                },
                5000));
            EXPECT_EQ(box->text(), "The sync file was removed during the synchronization.");
            box->grab().save(shots() + "/sync-file-gone.png");
            // Clicks the box's first button to close it, then leaves a short pause before the
            // checks.
            box->buttons().value(0)->click();
            QTest::qWait(50);
        }
        EXPECT_EQ(statusLine(editor), "Synchronization stopped: the sync file has gone. Nothing "
                                      "was written in its place.");
        // Nothing was written at the old path in either case.
        EXPECT_FALSE(QFile::exists(m_syncPath));
        if (moved) {
            EXPECT_EQ(contentsOf(movedPath), there);
        }
        const PlistDictionary local = readDatafile(m_localPath);
        EXPECT_EQ(valueIn(local, recordId(1)), "here 1");
        EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
        EXPECT_EQ(valueIn(local, recordId(3)), "Cid");
        EXPECT_EQ(valueIn(local, recordId(4)), "Dee");
        // Ann's resolved value is kept, but her flag stays, since the sync file never received it.
        EXPECT_EQ(flagged(local), QStringList{recordId(1)});
        EXPECT_FALSE(editor->document()->isDocumentEdited());
        if (moved) {
            const PlistDictionary movedCopy = readDatafile(movedPath);
            EXPECT_EQ(valueIn(movedCopy, recordId(1)), "there 1");
            EXPECT_EQ(valueIn(movedCopy, recordId(2)), "Bob there");
            // The moved file keeps the flags changeSyncFile gave records 1 and 2.
            EXPECT_EQ(flagged(movedCopy), (QStringList{recordId(1), recordId(2)}));
        }
        // The window is closed and no document may be left, so the next pass opens and pairs from
        // scratch.
        editor->window()->close();
        QCoreApplication::processEvents();
        ASSERT_TRUE(DocumentController::shared().documents().empty());
    }
}

// Quit while the conflicts wait asks about the synchronization before any save: Finish
// keeps the program and the conflict window; a second Quit that stops the sync leaves the
// sync file as it was and every record changed on both sides marked.
TEST_F(SyncConflictJourneyTest, QuitWhileConflictsOpen_AsksAboutTheSyncFirst)
{
    EditorWindowController* editor = openAndPair();
    ASSERT_TRUE(editor);
    SynchronizationController* conflicts = syncWithConflicts(editor, {1, 3});
    ASSERT_TRUE(conflicts);
    const QByteArray there = contentsOf(m_syncPath);
    // Counts willTerminate, which fires only if the quit really goes through.
    QSignalSpy quitting(&Application::shared(), &Application::willTerminate);
    activate(editor->window());
    {
        // As the program's own presenter shows it.
        QtPresenter onScreen;
        Presenter::setShared(&onScreen);
        const auto restore = qScopeGuard([this] { Presenter::setShared(&m_presenter); });
        // Ctrl+Q with the conflicts open must ask about the sync before any question about saving.
        QTest::keyClick(editor->window(), Qt::Key_Q, Qt::ControlModifier);
        QMessageBox* box = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (box = editor->window()->findChild<QMessageBox*>()) && box->isVisible(); },
            5000));
        EXPECT_EQ(box->text(), "The synchronization of “cards.nv3” is not finished.");
        EXPECT_EQ(box->informativeText(),
                  "Records changed both here and in the sync file wait in the conflict window. "
                  "Finish the synchronization there, or stop it: the sync file is not written, "
                  "and every record changed on both sides stays marked, so the next "
                  "synchronization offers it again.");
        QStringList buttons;
        QAbstractButton* finish = nullptr;
        for (QAbstractButton* button : box->buttons()) {
            buttons.append(button->text());
            if (button->text() == "Finish Synchronization")
                finish = button;
        }
        // Sorted because the order of a message box's buttons depends on the platform's layout.
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{"Finish Synchronization", "Stop and Quit"}));
        ASSERT_TRUE(finish);
        // Finish is the default button, so Return keeps the program running.
        EXPECT_EQ(box->defaultButton(), finish);
        box->grab().save(shots() + "/sync-quit-during-conflicts.png");
        finish->click();
        QTest::qWait(50);
    }
    // Finish cancelled the quit: the sync, its window and both documents are still there.
    EXPECT_EQ(quitting.count(), 0);
    EXPECT_EQ(editor->syncController().synchronizationController(), conflicts);
    EXPECT_TRUE(conflicts->window()->isVisible());
    EXPECT_EQ(DocumentController::shared().documents().size(), 2u);

    // Again: stopped, then the usual question about the changes taken over.
    m_presenter.clear();
    // The answers are queued in the order the questions come: first stop the sync, then save the
    // datafile.
    m_presenter.answerAlertWithButton("Stop and Quit");
    m_presenter.answerAlertWithButton("Save");
    activate(editor->window());
    QTest::keyClick(editor->window(), Qt::Key_Q, Qt::ControlModifier);
    // The quit goes through only after both questions are answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return quitting.count() == 1; }, 5000))
        << m_presenter.alertMessages().join('|').toStdString();
    EXPECT_EQ(m_presenter.alertMessages(),
              (QStringList{"The synchronization of “cards.nv3” is not finished.",
                           "Do you want to save the changes made to the document “cards.nv3”?"}));
    EXPECT_EQ(contentsOf(m_syncPath), there);
    const PlistDictionary local = readDatafile(m_localPath);
    EXPECT_EQ(valueIn(local, recordId(1)), "here 1");
    EXPECT_EQ(valueIn(local, recordId(2)), "Bob there");
    EXPECT_EQ(valueIn(local, recordId(3)), "here 3");
    EXPECT_EQ(valueIn(local, recordId(4)), "Dee");
    // Both records changed on both sides stay flagged in the saved datafile, so the next sync
    // offers them again.
    EXPECT_EQ(flagged(local), (QStringList{recordId(1), recordId(3)}));
    const PlistDictionary remote = readDatafile(m_syncPath);
    EXPECT_EQ(valueIn(remote, recordId(1)), "there 1");
    EXPECT_EQ(valueIn(remote, recordId(3)), "there 3");
    // The sync file keeps the flags changeSyncFile gave records 1, 2 and 3, since it was never
    // written.
    EXPECT_EQ(flagged(remote), (QStringList{recordId(1), recordId(2), recordId(3)}));
}
