/*
 * Drives DatafileDocument end to end through the shared DocumentController. Each test copies a
 * fixture datafile into the fixture's directory and opens it. It then saves, reverts, closes or
 * handles sync marks, and checks the bytes or property list on disk along with the alerts and save
 * panels the scripted presenter recorded. SetUp gives every opened document a FakeEditor, whose
 * public fields the tests flip to answer the document's questions, and a did-write hook that
 * counts into m_writesNoted. The two datafile types are registered once per process. TearDown runs
 * pending timers first, so deferred work from a test's writes finishes within that test.
 */
#include "DatafileDocument.h"

#include "DocumentFixture.h"

#include "BackgroundRelease.h"
#include "DocumentController.h"
#include "FileURL.h"
#include "PropertyList.h"
#include "SafeFileWriter.h"
#include "ScriptedPresenter.h"
#include "StrictXml.h"
#include "SyncDatafileTesting.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The editor window as the document sees it, answering as each test sets it.
class FakeEditor : public WindowController, public DatafileEditor {
public:
    // Returned as is by canSaveChanges; tests set it false to make the document refuse a save.
    bool canSave = true;
    // Returned by nowSyncing; while true, saves and the save and revert actions are refused.
    bool syncing = false;
    // Reported as the number of open templates; any value above zero makes canCloseDocument refuse
    // with a sheet.
    int templates = 0;
    // Counts prepare calls; opening a datafile is expected to prepare the editor exactly once.
    int prepared = 0;
    // Counts commitEdits calls, so a revert can be checked to commit pending edits once.
    int committed = 0;

    bool canSaveChanges() const override { return canSave; }
    bool nowSyncing() const override { return syncing; }
    // Not a field: answered from the document's settings, so it follows whatever sync ID the
    // datafile currently holds.
    bool hasSyncID() const override
    {
        // The static_cast is unchecked; it relies on every document given this editor being a
        // DatafileDocument, which the registered factories ensure.
        auto* datafile = static_cast<DatafileDocument*>(document());
        return !datafile->datafileSettings()->syncID().isEmpty();
    }
    int openTemplateCount() const override { return templates; }
    QString windowTitle() const override { return document()->displayName(); }
    // When true, commitEdits saves the document itself, as an auto-saving editor would; the revert
    // test uses this to show that reverting does not write the edits.
    bool autoSaves = false;
    void commitEdits() override
    {
        ++committed;
        if (autoSaves)
            static_cast<DatafileDocument*>(document())->saveDocument();
    }
    void prepare() override { ++prepared; }
    void setIsClone(bool) override {}
    void reloadTables() override {}
};

// A file that cannot be opened, missing or otherwise, yields an empty byte array, so a missing
// file compares equal to an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Any top-level value that is not a dictionary, including an unreadable or missing file, gives an
// empty dictionary rather than failing here.
PlistDictionary readDatafile(const QString& path)
{
    const PlistReadResult read = readPropertyList(contents(path));
    return read.value.isDictionary() ? *read.value.asDictionary() : PlistDictionary();
}

class DatafileDocumentTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // SetUp installs this factory for every test, so a test that clears it affects only its
        // own documents.
        DatafileDocument::setEditorFactory(
            [](DatafileDocument&) { return std::make_unique<FakeEditor>(); });
        // Captures this fixture; tests read the count only after processTimers, because the hook
        // is counted after deferred work runs.
        DatafileDocument::setDidWriteHook([this] { ++m_writesNoted; });
        registerTypes();
    }

    void TearDown() override
    {
        // Runs before the base teardown so timers started by this test's saves fire while its
        // counters and documents still exist.
        processTimers(); // the deferred work of this test's writes
        DocumentFixture::TearDown();
    }

    // The guard keeps each type registered once per process, since DocumentController::shared()
    // outlives any one test.
    static void registerTypes()
    {
        static bool registered = false;
        if (registered)
            return;
        registered = true;
        for (const auto& [name, extension] :
             {std::pair{DatafileDocument::ProDatafileType, "nv3"},
              std::pair{DatafileDocument::MobileDatafileType, "nvm"}}) {
            // Each entry pairs a type name with its extension (Pro with nv3, Mobile with nvm) and
            // a factory that makes a blank DatafileDocument, which is what makes the cast in open
            // valid.
            DocumentController::shared().registerDocumentType(
                {name, {extension}, [] { return std::make_unique<DatafileDocument>(); }});
        }
    }

    // Returns nullptr when the controller refuses the file, which the bad-file test relies on.
    DatafileDocument* open(const QString& path)
    {
        return static_cast<DatafileDocument*>(
            DocumentController::shared().openDocumentWithContentsOfURL(QUrl::fromLocalFile(path),
                                                                       false));
    }

    // Valid only for documents opened with the SetUp factory; a document opened without a window
    // has an empty controller list, so this must not be called for it.
    static FakeEditor* editorOf(DatafileDocument* document)
    {
        return static_cast<FakeEditor*>(document->windowControllers().front().get());
    }

    // Reset per test because gtest builds a new fixture object for each test.
    int m_writesNoted = 0;
};

} // namespace

TEST_F(DatafileDocumentTest, Open_DatafileFromAnotherSerializer_AndSaveItUnchanged)
{
    // copyFixture puts a writable copy in the test directory, so saving never touches the fixture
    // itself.
    const QString path = copyFixture("good.nv3");
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_FALSE(document->isMobile());
    EXPECT_EQ(document->datafileRecords()->count(), 2);
    EXPECT_EQ(document->datafileSettings()->fields().size(), 2);
    EXPECT_EQ(document->datafileSettings()->mode(), "List");
    // Opening selects every record; the stored selection is one step back.
    EXPECT_EQ(document->datafileCatalog()->countSelected(), 2);
    // The editor made by the factory is prepared once while the document opens.
    EXPECT_EQ(editorOf(document)->prepared, 1);
    EXPECT_FALSE(document->datafileSettings()->datafileSettingsDidChange());

    // Snapshot taken before the save so the comparison is against what the other serializer wrote.
    const PlistDictionary before = readDatafile(path);
    // Marked edited first, since a save of an unedited document writes nothing, as the
    // Save_WithoutChanges test shows.
    document->updateChangeCount(Document::ChangeType::Done);
    document->saveDocument();
    EXPECT_FALSE(document->isDocumentEdited());
    const PlistDictionary after = readDatafile(path);
    EXPECT_EQ(PlistValue(after.value("Records")), PlistValue(before.value("Records")));
    EXPECT_EQ(PlistValue(after.value("Settings")), PlistValue(before.value("Settings")));
    // Only the catalog's size is compared, because opening selects every record and the saved
    // selection flags can differ from the fixture's.
    EXPECT_EQ(after.value("Catalog").asArray()->size(), 2);
    // The write is noted only after timers run; one save gives exactly one note.
    processTimers();
    EXPECT_EQ(m_writesNoted, 1);
}

TEST_F(DatafileDocumentTest, Open_FieldValuesADatafileCannotStore_AreDroppedSoSavesSucceed)
{
    const QString alice = QStringLiteral("A1A1A1A1-0000-4000-8000-000000000001");
    const QString nameField = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    const QString path = copyFixture("odd-field-values.nv3");
    ScopedLogCapture log;
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    // The log line is written when the file is read, and the document still opens with no alert.
    EXPECT_EQ(log.lines(), QStringList{"The datafile holds values it cannot store (null or UID) "
                                       "in \"Records\"; they are not used."});

    document->datafileRecords()->recordForIdentifier(alice)->setName("Alicia");
    document->updateChangeCount(Document::ChangeType::Done);
    document->saveDocument();
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_FALSE(document->isDocumentEdited());

    const PlistDictionary records = *readDatafile(path).value("Records").asDictionary();
    const PlistDictionary record = *records.value(alice).asDictionary();
    EXPECT_EQ(record.value("RecordName"), PlistValue("Alicia"));
    // Only the values a datafile can store survive: the name field and the list field; the null
    // and UID values read from the fixture are gone.
    EXPECT_EQ(record.value("Fields"),
              PlistValue(PlistDictionary{{nameField, "Alice Smith"},
                                         {"LIST-FIELD", PlistArray{"a", "b"}}}));
    EXPECT_EQ(records.size(), 2);
    // Saving adds no log line, so the count stays at the one logged when reading.
    EXPECT_EQ(log.lines().size(), 1) << "logged when read, not when written";
}

TEST_F(DatafileDocumentTest, Open_ControlCharactersAnOlderVersionWroteRaw_SavedAsWellFormedXml)
{
    // A bell in a value, an escape in a text, a NUL in a field name: read as they stand,
    // written without them.
    const QString path = copyFixture("good.nv3");
    QByteArray bytes = contents(path);
    bytes.replace("<string>Alice Smith</string>", "<string>Alice\x07 Smith</string>");
    bytes.replace("12 Main St", "12 Main\x1b St");
    // The explicit length 22 (8 for the opening tag, 2, the NUL, 2, 9 for the closing tag) is
    // needed because a plain char pointer would stop at the embedded NUL.
    bytes.replace("<string>Name</string>", QByteArray("<string>Na\0me</string>", 22));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Confirms the tampered file really is ill-formed XML, so the test does feed bad bytes to the
    // reader.
    ASSERT_FALSE(strictXmlError(bytes).isEmpty());
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    document->updateChangeCount(Document::ChangeType::Done);
    document->saveDocument();
    EXPECT_FALSE(document->isDocumentEdited());

    const QByteArray saved = contents(path);
    EXPECT_EQ(strictXmlError(saved), QString());
    const PlistDictionary records = *readDatafile(path).value("Records").asDictionary();
    const PlistDictionary alice =
        *records.value("A1A1A1A1-0000-4000-8000-000000000001").asDictionary();
    // The bell is gone from the saved value, leaving exactly "Alice Smith".
    EXPECT_EQ(alice.value("Fields").asDictionary()->value("3F2504E0-4F89-11D3-9A0C-0305E82C3301"),
              PlistValue("Alice Smith"));
    EXPECT_TRUE(alice.value("TextString").asString()->contains("12 Main St"));
    // The NUL was dropped from the field name, so the plain tag is found again.
    EXPECT_TRUE(saved.contains("<string>Name</string>"));
    // Saved again, byte for byte the same.
    document->updateChangeCount(Document::ChangeType::Done);
    // A second save of the already-cleaned data must reproduce the first save's bytes.
    document->saveDocument();
    EXPECT_EQ(contents(path), saved);
}

TEST_F(DatafileDocumentTest, Open_BadFiles_AreRefusedWithAnAlertNamingTheFile)
{
    struct Case {
        const char* fixture;
        QString reason;
    };
    const Case cases[] = {
        {"newer-format.nv3", "The datafile was written by a newer version of Norva."},
        {"no-settings.nv3", "The datafile has no settings."},
        {"records-not-dictionary.nv3", "The datafile has no records."},
        {"record-not-dictionary.nv3",
         "The record A1A1A1A1-0000-4000-8000-000000000001 is damaged."},
        {"catalog-not-array.nv3", "The datafile's record order is damaged."},
        {"not-a-datafile.nv3", "The file is not a datafile."},
        {"truncated.nv3",
         "The file is not a datafile or is damaged (expected an element (line 25, byte 700))"},
        {"missing.nv3", "The file could not be read: No such file"},
        // Opening a pipe would wait for a writer that never comes.
        {"pipe.nv3", "The file could not be read: it is not a regular file."},
    };
    // Makes a named pipe at pipe.nv3 before the loop; mode 0600 keeps it owner-only, and the
    // ASSERT stops the test if it cannot be made.
    ASSERT_EQ(mkfifo(QFile::encodeName(m_dir.filePath("pipe.nv3")).constData(), 0600), 0);
    for (const Case& c : cases) {
        // Cleared each round so the single-alert check below counts only this case's alert.
        m_presenter.clear();
        // These two are not copied from fixtures: missing.nv3 never exists, and pipe.nv3 is the
        // FIFO made above.
        const bool made =
            c.fixture == QStringLiteral("missing.nv3") || c.fixture == QStringLiteral("pipe.nv3");
        const QString path = made ? m_dir.filePath(c.fixture) : copyFixture(c.fixture);
        EXPECT_EQ(open(path), nullptr) << c.fixture;
        ASSERT_EQ(m_presenter.alerts().size(), 1) << c.fixture;
        EXPECT_EQ(m_presenter.lastAlert().request.messageText,
                  QStringLiteral("The document “%1” could not be opened.").arg(c.fixture));
        // A prefix match, because some reasons carry more text after them, such as the system's
        // message after "No such file".
        EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(c.reason))
            << c.fixture << ": " << m_presenter.lastAlert().request.informativeText.toStdString();
    }
    // No refused file may be left registered with the shared controller.
    EXPECT_TRUE(DocumentController::shared().documents().empty());
}

TEST_F(DatafileDocumentTest, RepairPrompt_CountsAndButtons)
{
    struct Case {
        const char* fixture;
        QString message;
    };
    const Case cases[] = {
        {"no-catalog.nv3", "no-catalog.nv3 shows 0 records, but actually contains 2."},
        {"extra-entry.nv3", "extra-entry.nv3 shows 3 records, but actually contains 2."},
        {"wrong-entry.nv3", "wrong-entry.nv3 shows 2 records, but actually contains 2."},
    };
    for (const Case& c : cases) {
        m_presenter.clear();
        // Queued before opening because the prompt is shown during open.
        m_presenter.answerAlertWithButton("Don't Correct");
        const QString path = copyFixture(c.fixture);
        const QByteArray original = contents(path);
        DatafileDocument* document = open(path);
        ASSERT_TRUE(document) << c.fixture;
        ASSERT_EQ(m_presenter.alerts().size(), 1);
        const AlertRequest& prompt = m_presenter.lastAlert().request;
        EXPECT_EQ(prompt.messageText, c.message);
        EXPECT_EQ(prompt.informativeText,
                  "Norva can correct this, but the record order will be changed in the process.\n\n"
                  "Do you want to correct the problem?");
        EXPECT_EQ(prompt.buttons, QStringList({"Correct the Problem", "Don't Correct"}));
        EXPECT_FALSE(document->correctedCatalog());
        // Declining the correction leaves the file on disk untouched.
        EXPECT_EQ(contents(path), original) << "not corrected: not saved";
        // Closed so the next case starts without this document open.
        document->close();
    }
    m_presenter.clear();
    // A datafile with nothing to repair opens with no prompt at all.
    DatafileDocument* empty = open(copyFixture("empty.nv3"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(DatafileDocumentTest, RepairPrompt_CorrectingListsEveryRecordAndSavesOnce)
{
    const QString path = copyFixture("no-catalog.nv3");
    m_presenter.answerAlertWithButton("Correct the Problem");
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->correctedCatalog());
    EXPECT_EQ(document->datafileCatalog()->countSelected(), 2);
    // Read from disk with no explicit save, so accepting the correction writes the rebuilt catalog
    // while opening.
    const PlistArray catalog = *readDatafile(path).value("Catalog").asArray();
    ASSERT_EQ(catalog.size(), 2);
    for (const PlistValue& entry : catalog) {
        // Every rebuilt entry is both currently and previously selected.
        EXPECT_EQ(entry.asDictionary()->value("CurrentlySelected"), PlistValue(true));
        EXPECT_EQ(entry.asDictionary()->value("PreviouslySelected"), PlistValue(true));
    }
}

TEST_F(DatafileDocumentTest, RepairPrompt_ComesOnceTheDatafileIsOpen_NotWhileItIsRead)
{
    const QString path = copyFixture("no-catalog.nv3");
    DatafileDocument read;
    // A bare read, without the controller, does not prompt even though the catalog needs
    // correcting.
    ASSERT_TRUE(read.readFromURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    EXPECT_EQ(read.datafileRecords()->count(), 2);

    // Opened, and read again by a revert, it asks each time, with the records there.
    m_presenter.answerAlertWithButton("Don't Correct");
    m_presenter.answerAlertWithButton("Correct the Problem");
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_FALSE(document->correctedCatalog());
    // Reverting reads the file again, so the prompt appears a second time and this time the answer
    // is to correct.
    ASSERT_TRUE(document->revertToContentsOfURL(QUrl::fromLocalFile(path),
                                                DatafileDocument::ProDatafileType));
    ASSERT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "no-catalog.nv3 shows 0 records, but actually contains 2.");
    EXPECT_TRUE(document->correctedCatalog());
    EXPECT_EQ(document->datafileCatalog()->countSelected(), 2);
}

TEST_F(DatafileDocumentTest, OpenedWithoutAWindow_KnowsWhyItIsReadOnlyAndHoldsItsLockUntilItCloses)
{
    using Reason = DatafileDocument::ReadOnlyReason;
    // Cleared only for this test; SetUp installs the factory again for the next one.
    DatafileDocument::setEditorFactory(nullptr);
    // Written into the lock file to stand for a lock held by another program; it must differ from
    // this process's own path.
    const QByteArray foreign = "/elsewhere/bin/norva";
    struct Case {
        const char* fixture;
        bool lockedElsewhere;
        Reason reason;
        bool holdsLock;
    };
    const Case cases[] = {
        {"good.nv3", false, Reason::None, false},
        {"read-only.nv3", false, Reason::ReadOnlySetting, false},
        {"shared.nv3", false, Reason::None, true},
        {"shared.nv3", true, Reason::LockedElsewhere, false},
    };
    for (const Case& c : cases) {
        const QString path = copyFixture(c.fixture);
        // The lock sits beside the datafile, named after it with ".lock" added.
        const QString lockPath = path + ".lock";
        // Removed first because shared.nv3 is used by two cases and a lock from the earlier case
        // must not leak into the next.
        QFile::remove(lockPath);
        if (c.lockedElsewhere) {
            QFile lock(lockPath);
            ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
            lock.write(foreign);
        }
        const QByteArray original = contents(path);
        DatafileDocument* document = open(path);
        ASSERT_TRUE(document) << c.fixture;
        EXPECT_TRUE(document->windowControllers().empty());
        EXPECT_EQ(document->readOnlyReason(), c.reason) << c.fixture;
        EXPECT_EQ(document->lockedOnOpening(), c.holdsLock) << c.fixture;
        EXPECT_EQ(document->globalLockFileName(), lockPath);
        if (c.holdsLock) {
            // A lock this document takes holds this executable's path as UTF-8.
            EXPECT_EQ(contents(lockPath), QCoreApplication::applicationFilePath().toUtf8());
        } else if (!c.lockedElsewhere) {
            EXPECT_FALSE(QFile::exists(lockPath)) << c.fixture;
        }

        // Held elsewhere, neither the settings nor the records are written.
        document->datafileSettings()->setDatafileSettingsDidChange(true);
        if (c.lockedElsewhere) {
            document->updateSettingsOnly();
            document->updateChangeCount(Document::ChangeType::Done);
            // Answers any save panel with a cancel, so the save cannot go to another file either.
            m_presenter.answerSavePanel(std::nullopt);
            document->saveDocument();
            EXPECT_TRUE(contents(path) == original);
        }
        document->close();
        // Closing removes only a lock this document took; a foreign lock stays with its contents
        // unchanged.
        EXPECT_EQ(QFile::exists(lockPath), c.lockedElsewhere) << c.fixture;
        if (c.lockedElsewhere) {
            EXPECT_EQ(contents(lockPath), foreign);
        }
    }
}

TEST_F(DatafileDocumentTest, Save_WithoutChangesOrWhenNotAllowed_WritesNothing)
{
    const QString path = copyFixture("good.nv3");
    const QByteArray original = contents(path);
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    // Unedited, the save writes nothing and no write is noted even after timers run.
    document->saveDocument();
    processTimers();
    EXPECT_EQ(m_writesNoted, 0);

    document->updateChangeCount(Document::ChangeType::Done);
    // Each refusal is tried on an edited document so that only the editor's answer blocks the
    // write.
    editorOf(document)->syncing = true;
    document->saveDocument();
    editorOf(document)->syncing = false;
    editorOf(document)->canSave = false;
    document->saveDocument();
    EXPECT_EQ(contents(path), original);
    // The refused saves leave the edited state in place.
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DatafileDocumentTest, ReadOnlySetting_RefusesSavesButNotTheSettingsOnlySave)
{
    const QString path = copyFixture("good.nv3");
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    document->datafileSettings()->setReadOnly(true);
    // The read-only setting makes a full write fail.
    EXPECT_FALSE(
        document->writeToURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType));

    document->datafileSettings()->setMode("Basic");
    document->datafileSettings()->setDatafileSettingsDidChange(true);
    // A settings-only save still writes despite the read-only setting and clears the changed flag,
    // as the Mode read back from disk shows.
    document->updateSettingsOnly();
    EXPECT_FALSE(document->datafileSettings()->datafileSettingsDidChange());
    EXPECT_EQ(readDatafile(path).value("Settings").asDictionary()->value("Mode"),
              PlistValue("Basic"));

    // Opened read-only (another machine may hold it): the settings stay unsaved.
    document->setOpenedReadOnly(true);
    document->datafileSettings()->setMode("List");
    document->datafileSettings()->setDatafileSettingsDidChange(true);
    // Opened read-only, the settings-only save writes nothing and leaves the flag set, so Mode on
    // disk stays "Basic".
    document->updateSettingsOnly();
    EXPECT_TRUE(document->datafileSettings()->datafileSettingsDidChange());
    EXPECT_EQ(readDatafile(path).value("Settings").asDictionary()->value("Mode"),
              PlistValue("Basic"));
}

TEST_F(DatafileDocumentTest, SettingsOnlySave_KeepsTheRecordsOnDisk)
{
    const QString path = copyFixture("good.nv3");
    const PlistValue recordsOnDisk = readDatafile(path).value("Records");
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    // Changes a record in memory only, to show that the settings-only save does not write records.
    document->datafileRecords()->allRecords().front()->setName("Changed in memory");
    document->updateChangeCount(Document::ChangeType::Done);
    document->datafileSettings()->setTextColumnWidth(222);
    document->datafileSettings()->setDatafileSettingsDidChange(true);
    document->updateSettingsOnly();
    const PlistDictionary written = readDatafile(path);
    EXPECT_EQ(written.value("Records"), recordsOnDisk);
    EXPECT_EQ(written.value("Settings").asDictionary()->value("TextColumnWidth").floatValue(),
              222.0f);
    // Still edited, because the record change has not been saved.
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DatafileDocumentTest, SaveAs_OfASyncedDatafile_ClearsTheSyncIdOnlyInTheCopy)
{
    DatafileDocument* document = open(copyFixture("synced.nv3"));
    ASSERT_TRUE(document);
    // A cancelled panel leaves the sync ID unchanged.
    m_presenter.answerSavePanel(std::nullopt);
    document->saveDocumentAs();
    EXPECT_EQ(document->datafileSettings()->syncID(), "SYNC-1234");

    const QString copy = m_dir.filePath("Copy.nv3");
    // Points the folder default at the test directory; the panel is expected to propose that
    // directory.
    m_defaults.setObject(FileURL::folderURLString(m_dir.path()), "DatafilesFolderURL");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    document->saveDocumentAs();
    // The copy is written with an empty SyncID, and the document, now pointing at the copy, also
    // clears its own ID.
    EXPECT_EQ(readDatafile(copy).value("Settings").asDictionary()->value("SyncID"), PlistValue(""));
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(copy));
    EXPECT_EQ(document->datafileSettings()->syncID(), "");
    // A datafile with a name proposes it; the draft name is for one that has none.
    EXPECT_EQ(m_presenter.savePanels().back().request.nameFieldValue, "synced.nv3");
    // Compared to the canonical path, so a temporary directory reached through symlinks still
    // matches.
    EXPECT_EQ(m_presenter.savePanels().back().request.directory,
              QFileInfo(m_dir.path()).canonicalFilePath());
}

TEST_F(DatafileDocumentTest, FailedWrite_KeepsTheOldFileAndTheEditedState)
{
    const QString path = copyFixture("good.nv3");
    const QByteArray original = contents(path);
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    document->updateChangeCount(Document::ChangeType::Done);
    document->datafileSettings()->setDatafileSettingsDidChange(true);
    // Makes the writer fail after 1000 bytes, which the alert reports as "No space left on
    // device".
    SafeFileWriter::setFailAfterBytesForTesting(1000);
    document->saveDocument();
    // The failed write leaves the file on disk byte for byte as it was.
    EXPECT_EQ(contents(path), original);
    EXPECT_TRUE(document->isDocumentEdited());
    // The settings flag stays set, so nothing is treated as saved.
    EXPECT_TRUE(document->datafileSettings()->datafileSettingsDidChange());
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The document “good.nv3” could not be saved.");
    EXPECT_TRUE(
        m_presenter.lastAlert().request.informativeText.contains("No space left on device"));
    processTimers();
    // A failed write is never noted, even after timers run.
    EXPECT_EQ(m_writesNoted, 0);
}

TEST_F(DatafileDocumentTest, Close_RefusedWhileATemplateDependsOnIt_AndReadOnlyAsksOnlyForAnEdit)
{
    DatafileDocument* document = open(copyFixture("good.nv3"));
    ASSERT_TRUE(document);
    editorOf(document)->templates = 1;
    document->updateChangeCount(Document::ChangeType::Done);
    bool closes = true;
    // The callback reports whether the close may go ahead; the template count of 1 makes it false.
    document->canCloseDocument([&](bool shouldClose) { closes = shouldClose; });
    EXPECT_FALSE(closes);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    const ScriptedPresenter::ShownAlert& sheet = m_presenter.lastAlert();
    // Shown as a sheet on the window rather than as a free alert, with OK as its only button.
    EXPECT_TRUE(sheet.sheet);
    EXPECT_EQ(sheet.request.messageText,
              "good.nv3 cannot be closed, because it is associated with an open template.");
    EXPECT_EQ(sheet.request.informativeText, "You must first close all templates that depend on "
                                             "this datafile for address block or field data.");
    EXPECT_EQ(sheet.request.buttons, QStringList({"OK"}));

    // Read-only and edited: the edit is not dropped without a question, and Save offers
    // a copy, as the file itself cannot take it.
    m_presenter.clear();
    // templates is still 1 from here on, yet only the save question is expected once the document
    // is opened read-only.
    document->setOpenedReadOnly(true);
    m_presenter.answerAlertWithButton("Save");
    // Cancelling the save panel that Save leads to keeps the document open.
    m_presenter.answerSavePanel(std::nullopt);
    document->canCloseDocument([&](bool shouldClose) { closes = shouldClose; });
    EXPECT_FALSE(closes);
    EXPECT_EQ(m_presenter.alertMessages(),
              QStringList{"Do you want to save the changes made to the document “good.nv3”?"});
    EXPECT_EQ(m_presenter.savePanels().size(), 1);

    // Read-only and unedited: nothing to ask.
    m_presenter.clear();
    // Cleared, the read-only document closes with no question at all.
    document->updateChangeCount(Document::ChangeType::Cleared);
    document->canCloseDocument([&](bool shouldClose) { closes = shouldClose; });
    EXPECT_TRUE(closes);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(DatafileDocumentTest, Close_FreesTheRecordsOffTheMainThread)
{
    DatafileDocument* document = open(copyFixture("good.nv3"));
    ASSERT_TRUE(document);
    // A weak pointer, so the test itself does not keep the records alive.
    const std::weak_ptr<DatafileRecordsData> records = document->datafileRecords();
    ASSERT_GT(records.lock()->count(), 0);
    document->close();
    // Runs the deferred deletion that close queued, so the document releases its records.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Waits for the background release to finish before checking that the records are gone.
    BackgroundRelease::waitUntilReleased();
    EXPECT_TRUE(records.expired());
}

TEST_F(DatafileDocumentTest, Validation_NothingWhileSyncingAndRevertOnlyWhenEdited)
{
    DatafileDocument* document = open(copyFixture("good.nv3"));
    ASSERT_TRUE(document);
    // Unedited: saving is allowed but there is nothing to revert to.
    EXPECT_TRUE(document->validateAction("saveDocument:"));
    EXPECT_FALSE(document->validateAction("revertDocumentToSaved:"));
    document->updateChangeCount(Document::ChangeType::Done);
    EXPECT_TRUE(document->validateAction("revertDocumentToSaved:"));
    editorOf(document)->syncing = true;
    // While syncing, both actions are disabled even though the document is edited.
    EXPECT_FALSE(document->validateAction("saveDocument:"));
    EXPECT_FALSE(document->validateAction("revertDocumentToSaved:"));
}

TEST_F(DatafileDocumentTest, Revert_RereadsTheFileWithoutSavingTheEdits)
{
    const QString path = copyFixture("good.nv3");
    const QByteArray original = contents(path);
    DatafileDocument* document = open(path);
    ASSERT_TRUE(document);
    int reverted = 0;
    // Observes only notifications sent for this document; the observer object has to stay alive
    // for the count to work.
    NotificationObserver observer = NotificationCenter::defaultCenter().addObserver(
        DatafileDocument::RevertedDatafileWindow, document,
        [&](const Notification&) { ++reverted; });
    document->datafileRecords()->allRecords().front()->setName("Edited");
    document->updateChangeCount(Document::ChangeType::Done);
    // An editor that saves whenever it commits, as auto-save may.
    editorOf(document)->autoSaves = true;
    ASSERT_TRUE(document->revertToContentsOfURL(QUrl::fromLocalFile(path),
                                                DatafileDocument::ProDatafileType));
    // The revert commits the editor's edits exactly once.
    EXPECT_EQ(editorOf(document)->committed, 1);
    EXPECT_EQ(contents(path), original);
    EXPECT_FALSE(document->isDocumentEdited());
    // The reverted window notification is posted once per revert.
    EXPECT_EQ(reverted, 1);
    // The in-memory change is gone after the file is read again.
    for (const auto& record : document->datafileRecords()->allRecords())
        EXPECT_NE(record->name(), "Edited");
}

TEST_F(DatafileDocumentTest, SaveThroughARunner_WritesOnlyWhenItRuns_AndOnlyForTheNextSave)
{
    // Runs once with a runner that calls the write and once with one that declines it.
    for (const bool runs : {true, false}) {
        SCOPED_TRACE(testing::Message() << "runs " << runs);
        const QString path = copyFixture("good.nv3");
        const QByteArray original = contents(path);
        DatafileDocument* document = open(path);
        ASSERT_TRUE(document);
        document->datafileRecords()->allRecords().front()->setName("Changed in memory");
        document->updateChangeCount(Document::ChangeType::Done);
        int ran = 0;
        // The runner gets the write as a closure and reports whether it ran; the save's result
        // follows that return value.
        document->setRunnerOfNextSave([&](const std::function<void()>& write) {
            ++ran;
            if (runs)
                write();
            return runs;
        });
        const bool saved =
            document->saveToURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType,
                                Document::SaveOperation::Save);
        EXPECT_EQ(ran, 1);
        EXPECT_EQ(saved, runs);
        // The file changes only when the runner actually called the write.
        EXPECT_EQ(contents(path) != original, runs);
        if (!runs) {
            // A declined runner is reported as a lack of memory.
            EXPECT_EQ(document->failureReason(),
                      "There was not enough memory to save the datafile.");
        }

        // The next save writes on this thread again.
        document->updateChangeCount(Document::ChangeType::Done);
        EXPECT_TRUE(document->saveToURL(QUrl::fromLocalFile(path),
                                        DatafileDocument::ProDatafileType,
                                        Document::SaveOperation::Save));
        // The runner was used for one save only; this second save writes directly without
        // consulting it.
        EXPECT_EQ(ran, 1);
        // The second save writes the in-memory change either way.
        EXPECT_NE(contents(path), original);
        document->close();
    }
}

namespace {

PlistValue tombstonesIn(const PlistDictionary& datafile)
{
    // Dereferences Settings without a check, so it requires Settings to be a dictionary.
    return datafile.value("Settings").asDictionary()->value("DeletedRecords");
}

} // namespace

// While a sync copy is on its way the records here show no sync marks, yet every save
// keeps them on disk; once the copy is known to have arrived they go, else they come back.
TEST_F(DatafileDocumentTest, HeldSyncMarks_KeptBySavesLeftOutOfTheCopy_ThenDroppedOrRestored)
{
    for (const bool arrived : {true, false}) {
        SCOPED_TRACE(arrived ? "arrived" : "lost");
        const QString path = copyFixture("good.nv3");
        const QString copy = m_dir.filePath("copy.nv3");
        DatafileDocument* document = open(path);
        ASSERT_TRUE(document);
        const QList<std::shared_ptr<RecordData>> records =
            document->datafileRecords()->allRecords();
        ASSERT_GE(records.size(), 2);
        const QString first = records[0]->identifier();
        const QString second = records[1]->identifier();
        const std::shared_ptr<DatafileSettingsData> settings = document->datafileSettings();
        // One record flagged and one deletion recorded before holding, so both kinds of mark are
        // held.
        records[0]->setNeedsSync(true);
        settings->setDeletedIdentifiers(PlistArray{"gone-1"});

        // Holding clears the in-memory marks, as the next two checks show.
        document->holdSyncMarks();
        EXPECT_FALSE(records[0]->needsSync());
        EXPECT_TRUE(settings->deletedIdentifiers().isEmpty());
        ASSERT_FALSE(document->writeSyncCopyToPath(copy));
        // Meanwhile a record is edited and another deleted.
        records[1]->setNeedsSync(true);
        settings->addDeletedIdentifier("gone-2");
        document->updateChangeCount(Document::ChangeType::Done);
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path),
                                        DatafileDocument::ProDatafileType,
                                        Document::SaveOperation::Save));

        const PlistDictionary sent = readDatafile(copy);
        // The sync copy carries neither the held marks nor the later ones.
        EXPECT_TRUE(SyncDatafileTesting::flagged(sent).isEmpty());
        EXPECT_EQ(tombstonesIn(sent), PlistValue(PlistArray()));
        // Sorted so the comparison with the flagged identifiers read back does not depend on
        // record order.
        QStringList both{first, second};
        both.sort();
        PlistDictionary saved = readDatafile(path);
        EXPECT_EQ(SyncDatafileTesting::flagged(saved), both);
        // On disk, the held tombstone and the new one are both kept.
        EXPECT_EQ(tombstonesIn(saved), PlistValue(PlistArray{"gone-1", "gone-2"}));

        if (arrived)
            document->dropHeldSyncMarks();
        else
            document->restoreHeldSyncMarks();
        // Both dropping and restoring empty the held set.
        EXPECT_TRUE(document->heldSyncMarks().isEmpty());
        document->updateChangeCount(Document::ChangeType::Done);
        ASSERT_TRUE(document->saveToURL(QUrl::fromLocalFile(path),
                                        DatafileDocument::ProDatafileType,
                                        Document::SaveOperation::Save));
        saved = readDatafile(path);
        // Once dropped, only the mark made after the hold stays; restored, the held mark comes
        // back beside it.
        EXPECT_EQ(SyncDatafileTesting::flagged(saved), arrived ? QStringList{second} : both);
        EXPECT_EQ(tombstonesIn(saved), arrived ? PlistValue(PlistArray{"gone-2"})
                                               : PlistValue(PlistArray{"gone-1", "gone-2"}));
        document->close();
    }
}

// Opened and saved, then opened and saved again, a datafile is byte for byte the same: keys
// that lose a character XML has no place for stand where they are read back, and keys
// written alike are written once. Field keys changed in place in a file, and a binary file
// whose record identifiers hold such characters too.
TEST_F(DatafileDocumentTest, OpenSaveOpenSave_GivesTheSameBytes)
{
    const QByteArray field = "<key>3F2504E0-4F89-11D3-9A0C-0305E82C3301</key>";
    const struct {
        const char* name;
        QByteArray key; // in place of the first record's first field key; none: the file as is
        const char* fixture;
    } cases[] = {
        {"control", "<key>3F2504E0-4F89-11D3-9A0C-0305E82C330\x01" "9</key>", "good.nv3"},
        {"written alike", "<key>3F2504E0-4F89-11D3-9A0C-0305E82C33\x1b" "02</key>", "good.nv3"},
        {"noncharacter", "<key>3F2504E0-4F89-11D3-9A0C-0305E82C330\xEF\xBF\xBF" "0</key>",
         "good.nv3"},
        {"binary", {}, "keys-written-otherwise.nv3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name so the cases do not overwrite one another's files.
        const QString path = copyFixture(c.fixture, QStringLiteral("%1.nv3").arg(c.name));
        if (!c.key.isEmpty()) {
            QByteArray bytes = contents(path);
            // Only the first occurrence of the field key is replaced, so the first record's first
            // field key is the one changed.
            bytes.replace(bytes.indexOf(field), field.size(), c.key);
            // Every record selected, as opening leaves them: the selection stays as it is.
            bytes.replace("<key>CurrentlySelected</key>\n\t\t\t<false/>",
                          "<key>CurrentlySelected</key>\n\t\t\t<true/>");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        QByteArray saved;
        // Round 0 records the bytes of the first save; round 1 opens that file again and must
        // write the same bytes.
        for (int round = 0; round < 2; ++round) {
            DatafileDocument* document = open(path);
            ASSERT_TRUE(document);
            document->updateChangeCount(Document::ChangeType::Done);
            document->saveDocument();
            EXPECT_FALSE(document->isDocumentEdited());
            document->close();
            processTimers();
            if (round == 0)
                saved = contents(path);
        }
        // The first save must already be well-formed XML, whatever the key held.
        EXPECT_EQ(strictXmlError(saved), QString());
        // After the second round the file must equal what the first save wrote.
        EXPECT_EQ(contents(path), saved);
    }
}
