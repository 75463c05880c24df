/*
 * Loads, keeps and saves one datafile document: its settings, its records and a sorted catalog
 * built over those records, plus a hidden side file of sync marks. Reading fills the three parts
 * from DatafileFormat and then applies the side file, and makeWindowControllers offers to rebuild
 * a catalog that disagrees with the records, claims a lock file for network-shared datafiles and
 * builds the editor through a factory shared by all documents. Every save passes the records,
 * catalog and settings as they are at that moment to a serializer that SafeFileWriter runs, either
 * directly, through a runner the caller gave, or through the stoppable runner. During a sync,
 * holdSyncMarks moves record flags and tombstones into m_heldSyncMarks, which later writes fold
 * back in, and restoreHeldSyncMarks gives them back. Closing asks about transfers, conflicts and
 * open templates before handing over to Document.
 */
#include "DatafileDocument.h"

#include "Application.h"
#include "BackgroundRelease.h"
#include "DatafileFormat.h"
#include "FileURL.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "RequestHold.h"
#include "SafeFileWriter.h"
#include "StringFormat.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "VKStringCategories.h"
#include "WindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <utility>

namespace {

// Key under which the marks file lists the identifiers of records that still need a sync; its
// tombstones go under the settings' own deleted-records key.
const QString SyncMarksFlaggedKey = QStringLiteral("NeedsSync");

// Function-local statics: each holder is made on first use and shared by every document, and the
// setters below replace it for all of them at once.
DatafileDocument::EditorFactory& editorFactory()
{
    static DatafileDocument::EditorFactory factory;
    return factory;
}

// When set, it is called shortly after each successful write; see didWrite.
std::function<void()>& didWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

// When set, it runs the user's ordinary saves so they can be stopped; when empty, writeToURL
// writes on the spot.
DatafileDocument::StoppableSaveRunner& stoppableSaveRunner()
{
    static DatafileDocument::StoppableSaveRunner runner;
    return runner;
}

// Only these two types are loaded into records and written; readers accept any other type without
// loading anything, and writeToURL refuses it.
bool isDatafileType(const QString& type)
{
    return type == DatafileDocument::ProDatafileType ||
           type == DatafileDocument::MobileDatafileType;
}

} // namespace

// The factory is looked up at each call, so a new one also serves addCloneEditor on documents that
// already exist.
void DatafileDocument::setEditorFactory(EditorFactory factory)
{
    editorFactory() = std::move(factory);
}

void DatafileDocument::setDidWriteHook(std::function<void()> hook)
{
    didWriteHook() = std::move(hook);
}

void DatafileDocument::setStoppableSaveRunner(StoppableSaveRunner runner)
{
    stoppableSaveRunner() = std::move(runner);
}

// A new document starts with the default settings, an empty records dictionary and a catalog with
// no stored order or criteria, so every member can be used before anything is read.
DatafileDocument::DatafileDocument()
    : m_settings(DatafileSettingsData::settings()),
      m_records(std::make_shared<DatafileRecordsData>(PlistDictionary())),
      m_defaultDraftName(localized(QStringLiteral("New Datafile")))
{
    adoptCatalog(
        SortedData::catalogWithSortedArray<SubsetSortedData>(std::nullopt, m_records, nullptr));
}

DatafileDocument::~DatafileDocument()
{
    // This also covers a document dropped without close; releaseLockFile does nothing if close has
    // already released the lock.
    releaseLockFile();
    // The records of a large datafile take a while to free: not on the main thread.
    BackgroundRelease::release(std::move(m_catalog));
    BackgroundRelease::release(std::move(m_records));
}

// Every catalog, whether new, read or corrected, passes through here so that it always gets the
// field source and the locale. The source reads m_settings each time it is called, so a later
// setDatafileSettings is seen without rebuilding the catalog.
void DatafileDocument::adoptCatalog(std::shared_ptr<SubsetSortedData> catalog)
{
    m_catalog = std::move(catalog);
    // The catalog reads the field definitions of its own datafile, whichever window is in front.
    m_catalog->setFieldDefinitionsSource([this] { return m_settings->fields(); });
    m_catalog->setLocale(QLocale::system());
}

// Only the pointer changes: the catalog sees the new fields through its source, but keeps the sort
// criteria it was built with.
void DatafileDocument::setDatafileSettings(std::shared_ptr<DatafileSettingsData> settings)
{
    m_settings = std::move(settings);
}

void DatafileDocument::setDatafileCatalog(std::shared_ptr<SubsetSortedData> catalog)
{
    adoptCatalog(std::move(catalog));
}

// The first window controller is taken as the editor, since addCloneEditor only adds clones after
// it. The result is null when there are no windows or when the first one is not a DatafileEditor.
DatafileEditor* DatafileDocument::editor() const
{
    if (windowControllers().empty())
        return nullptr;
    return dynamic_cast<DatafileEditor*>(windowControllers().front().get());
}

// Without an editor (a document opened for a service, not for display) nothing stops a save.
bool DatafileDocument::canSaveChanges() const
{
    return editor() ? editor()->canSaveChanges() : true;
}

// Without an editor no sync can be running.
bool DatafileDocument::nowSyncing() const
{
    return editor() && editor()->nowSyncing();
}

bool DatafileDocument::hasSyncID() const
{
    // Without an editor, the sync ID stored in the settings decides.
    return editor() ? editor()->hasSyncID() : !m_settings->syncID().isEmpty();
}

// Lets each failure path set the reason and return false in one statement.
bool DatafileDocument::refuse(const QString& reason)
{
    setFailureReason(reason);
    return false;
}

// The path is stored and the correction flag cleared even for other types, which load nothing and
// still count as read. The marks file is applied only after the contents, because it looks records
// up by identifier in the newly adopted records.
bool DatafileDocument::readFromURL(const QUrl& url, const QString& type)
{
    m_filePath = url.toLocalFile();
    m_correctedCatalog = false;
    if (!isDatafileType(type))
        return true;
    m_isMobile = type == MobileDatafileType;

    FileContents read = readFile(m_filePath);
    if (!read.contents)
        return refuse(read.failure);
    adoptContents(std::move(*read.contents));
    adoptSyncMarksFile();
    return true;
}

// Returns either contents or a message, never both: a file that is not regular gets its own
// message, any other open failure gets RegularFile's reason, and a format error gets the reader's
// message.
DatafileDocument::FileContents DatafileDocument::readFile(const QString& path,
                                                          const DatafileFormat::RecordMade& made)
{
    RegularFile file(path);
    if (const RegularFile::Opened opened = file.openForReading(); !opened)
        return {std::nullopt,
                opened.refusal == RegularFile::Refusal::NotRegular
                    ? RegularFile::notRegularFileMessage()
                    : stringWithFormat(localized(QStringLiteral("The file could not be read: %@.")),
                                       opened.reason)};
    DatafileFormat::Result<DatafileFormat::Contents> read = DatafileFormat::read(file, made);
    if (!read.ok())
        return {std::nullopt, read.error.message};
    return {std::move(read.value), QString()};
}

// Does the same as readFromURL for contents that are already parsed, but reads no marks file.
bool DatafileDocument::readFromContents(const QUrl& url, const QString& type,
                                        DatafileFormat::Contents contents)
{
    m_filePath = url.toLocalFile();
    m_correctedCatalog = false;
    if (!isDatafileType(type))
        return true;
    m_isMobile = type == MobileDatafileType;
    adoptContents(std::move(contents));
    return true;
}

// The catalog is built from the stored order and the settings' criteria. When the stored catalog
// does not match the records, it is kept aside for offerCatalogCorrection, which runs once the
// windows are made or after a revert.
void DatafileDocument::adoptContents(DatafileFormat::Contents contents)
{
    m_settings = std::move(contents.settings);
    m_records = std::move(contents.records);
    adoptCatalog(SortedData::catalogWithSortedArray<SubsetSortedData>(contents.catalog, m_records,
                                                                      m_settings->criteria()));
    // A copy: the catalog made from it may change its entries.
    m_unmatchedCatalog = contents.catalogMatchesRecords
                             ? std::nullopt
                             : std::optional<PlistArray>(contents.catalog.shallowCopy());
    // Loading is not an edit, so the settings start out unchanged.
    m_settings->setDatafileSettingsDidChange(false);
}

// The kept catalog is cleared before the question is asked, so each read asks at most once. If the
// user declines, the catalog built by adoptContents stays. If the user accepts, the rebuilt
// catalog is adopted and m_correctedCatalog stays set, so makeWindowControllers saves it.
void DatafileDocument::offerCatalogCorrection()
{
    if (!m_unmatchedCatalog)
        return;
    const PlistArray asRead = *std::exchange(m_unmatchedCatalog, std::nullopt);
    const PlistArray chosen = rebuildCatalogFromRecords(m_records->dictionary(), asRead,
                                                        QFileInfo(m_filePath).fileName());
    if (m_correctedCatalog)
        adoptCatalog(SortedData::catalogWithSortedArray<SubsetSortedData>(chosen, m_records,
                                                                          m_settings->criteria()));
}

// For a stored catalog of 98 entries over 100 records, the message names 98 and then 100. Any
// answer other than the first button returns the catalog unchanged; the first button sets
// m_correctedCatalog and returns a new catalog derived from the records.
PlistArray DatafileDocument::rebuildCatalogFromRecords(const PlistDictionary& records,
                                                       const PlistArray& catalog,
                                                       const QString& fileName)
{
    AlertRequest alert;
    alert.messageText = stringWithFormat(
        localized(QStringLiteral("%@ shows %U records, but actually contains %U.")), fileName,
        qulonglong(catalog.size()), qulonglong(records.size()));
    alert.informativeText =
        localized(QStringLiteral("Norva can correct this, but the record order will be changed in "
                                 "the process.\n\nDo you want to "
                                 "correct the problem?"));
    alert.buttons = {localized(QStringLiteral("Correct the Problem")),
                     localized(QStringLiteral("Don't Correct"))};
    if (Presenter::shared().runModalAlert(alert).returnCode != AlertFirstButtonReturn)
        return catalog;
    m_correctedCatalog = true;
    return DatafileFormat::catalogForRecords(records);
}

// The read-only refusal covers only a plain Save, and not a settings-only update, so
// updateSettingsOnly can still write the settings of a datafile whose read-only setting is on.
bool DatafileDocument::writeToURL(const QUrl& url, const QString& type)
{
    // Read-only keeps this file as it is; Save As writes another.
    if ((openedReadOnly() || m_settings->readOnly()) && !m_updatingSettingsOnly &&
        saveOperation() == SaveOperation::Save)
        return refuse(localized(QStringLiteral("The datafile is read-only.")));
    if (!isDatafileType(type))
        return refuse(localized(QStringLiteral("Norva cannot save files of this kind.")));
    // Pending edits are committed first so that the written records include them.
    if (isDocumentEdited() && editor())
        editor()->commitEdits();
    noteSaveStartsNow();
    // The worker reads the records, the catalog and the settings as they are now: nothing
    // served meanwhile may change them.
    const RequestHold::Scope hold;

    // The worker writes copies of the settings: the window stores its frame in them as it
    // is moved or resized, which the window manager allows while the save's panel is up.
    PlistDictionary settings = settingsToWrite().deepCopy();
    // This snapshot leaves out the held tombstones. After the write it is compared with the live
    // settings to decide whether the change flag may be cleared.
    const PlistDictionary settingsAtStart = m_settings->dictionary().deepCopy();
    // The sync ID is cleared only in the written copy; didSave clears it in the document once Save
    // As has succeeded.
    if (saveOperation() == SaveOperation::SaveAs && hasSyncID()) {
        // The copy is a datafile of its own, not the one that syncs.
        settings = settings.shallowCopy();
        settings.insert(QStringLiteral("SyncID"), QStringLiteral(""));
    }
    // The runner and the sync copy set for the next save are taken and cleared here, so each one
    // serves a single save whether it succeeds or not. m_syncCopyOfLastSave is reset, so it
    // reports only this save.
    const SaveRunner runner = std::exchange(m_runnerOfNextSave, {});
    m_syncCopyOfLastSave = {};
    const QString syncCopy = std::exchange(m_syncCopyOfNextSave, QString());
    // Only a plain Save to the document's own path counts. The paths are compared through
    // QFileInfo, so two spellings of the same file match.
    const bool ownFile = saveOperation() == SaveOperation::Save &&
                         QFileInfo(url.toLocalFile()) == QFileInfo(fileURL().toLocalFile());
    // Without its marks file the datafile keeps the marks itself: saved as ever, and the
    // copy is the caller's to write.
    if (!syncCopy.isEmpty() && ownFile && writeSyncMarksFile())
        return writeWithSyncCopy(url.toLocalFile(), syncCopy, runner, settingsAtStart);
    SafeFileWriter::Result result;
    const QString path = url.toLocalFile();
    // The held flagged identifiers go into the file, so it still records which records need a sync
    // after holdSyncMarks has cleared their flags.
    const SafeFileWriter::Serializer serialize =
        datafileWithSettings(std::move(settings), m_heldSyncMarks.flagged);
    bool ran = false;
    // A large datafile takes a while: the user's save runs where the window goes on
    // painting and may be stopped. A sync's saves keep to the sync's own steps.
    if (!runner && stoppableSaveRunner() && !m_updatingSettingsOnly && !nowSyncing()) {
        ran = stoppableSaveRunner()(
            stringWithFormat(localized(QStringLiteral("Saving \u201c%@\u201d...")),
                             QFileInfo(path).fileName()),
            [&](const std::atomic<bool>& stop) {
                result = SafeFileWriter::write(path, serialize, stop);
            });
    } else {
        ran = runWith(runner, [&] { result = SafeFileWriter::write(path, serialize); });
    }
    // A runner that did not run the write is reported as a lack of memory.
    if (!ran)
        return refuse(localized(QStringLiteral("There was not enough memory to save the datafile.")));
    // A stopped write fails with an empty reason after the document has been told that the user
    // stopped it.
    if (result.stopped) {
        setWriteStoppedByUser();
        return refuse(QString());
    }
    if (!result.ok)
        return refuse(result.errorString);
    didWrite();
    // Only a write to the document's own file updates its file state and may remove the marks
    // file; Save As to another path does neither.
    if (QFileInfo(url.toLocalFile()) == QFileInfo(fileURL().toLocalFile())) {
        noteFileState();
        // The records hold every mark again: the file of those a sync held has done its work.
        if (m_heldSyncMarks.isEmpty())
            removeSyncMarksFile();
    }
    lowerSettingsChangeUnlessChangedSince(settingsAtStart);
    return true;
}

// Compares whole property-list values. If a frame was stored during the write, the two differ and
// the flag stays set, so the next settings update saves the frame.
void DatafileDocument::lowerSettingsChangeUnlessChangedSince(const PlistDictionary& written)
{
    // A frame stored while the file was written is not in it.
    if (PlistValue(m_settings->dictionary()) == PlistValue(written))
        m_settings->setDatafileSettingsDidChange(false);
}

// The settings written are the snapshot taken at start, without the held tombstones and with no
// set of records still to sync, because the marks file written just before holds both.
bool DatafileDocument::writeWithSyncCopy(const QString& path, const QString& copyPath,
                                         const SaveRunner& runner,
                                         const PlistDictionary& settings)
{
    SafeFileWriter::PairResult written;
    const SafeFileWriter::Serializer serialize = datafileWithSettings(settings);
    const bool ran = runWith(runner, [&] {
        written = SafeFileWriter::writeWithCopy(path, copyPath, serialize);
    });
    if (!ran || !written.file.ok) {
        // The datafile on disk is the one before; the marks file stays, as it may hold marks
        // a sync cut short left, which that datafile lacks.
        return refuse(ran ? written.file.errorString
                          : localized(QStringLiteral(
                                "There was not enough memory to save the datafile.")));
    }
    // The datafile counts as saved even when the copy failed; the copy's error stays in
    // m_syncCopyOfLastSave for the caller.
    m_syncCopyOfLastSave = {true, written.copy.ok ? std::nullopt
                                                  : std::optional<QString>(written.copy.errorString)};
    didWrite();
    noteFileState();
    lowerSettingsChangeUnlessChangedSince(settings);
    return true;
}

// Consumed and cleared by the next writeToURL.
void DatafileDocument::setSyncCopyOfNextSave(const QString& copyPath)
{
    m_syncCopyOfNextSave = copyPath;
}

// A hidden file beside the datafile: for "/x/Items" it is "/x/.Items.syncmarks".
QString DatafileDocument::syncMarksPath(const QString& datafilePath)
{
    const QFileInfo datafile(datafilePath);
    return datafile.absolutePath() + QStringLiteral("/.") + datafile.fileName() +
           QStringLiteral(".syncmarks");
}

// Does nothing for a document without a file, and a failed removal is ignored.
void DatafileDocument::removeSyncMarksFile() const
{
    const QString path = fileURL().toLocalFile();
    if (!path.isEmpty())
        QFile::remove(syncMarksPath(path));
}

// Returns false only when there is no file path or the write fails. When nothing is held, removing
// the file counts as success. Otherwise it writes an XML property list with one array of flagged
// identifiers and one of tombstones.
bool DatafileDocument::writeSyncMarksFile() const
{
    const QString path = fileURL().toLocalFile();
    if (path.isEmpty())
        return false;
    if (m_heldSyncMarks.isEmpty()) {
        removeSyncMarksFile();
        return true;
    }
    PlistArray flagged;
    for (const QString& identifier : m_heldSyncMarks.flagged)
        flagged.append(identifier);
    PlistArray tombstones;
    for (const QString& identifier : m_heldSyncMarks.tombstones)
        tombstones.append(identifier);
    const PlistDictionary marks{{SyncMarksFlaggedKey, flagged},
                                {DatafileSettingsData::DeletedRecordsKey, tombstones}};
    return SafeFileWriter::write(syncMarksPath(path), [&marks](QIODevice& device) {
               return writePropertyList(marks, device, PlistFormat::Xml);
           }).ok;
}

// A missing or unopenable marks file is skipped silently, and one that is not a dictionary is
// logged. Non-string entries are skipped. Flags are set only on records that exist, so flags for
// unknown identifiers are dropped.
void DatafileDocument::adoptSyncMarksFile()
{
    if (m_filePath.isEmpty())
        return;
    QFile file(syncMarksPath(m_filePath));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const PlistReadResult read = readPropertyList(file);
    const PlistDictionary* marks = read.value.asDictionary();
    if (!marks) {
        SystemLog::log(QStringLiteral("The sync marks of %1 could not be read.").arg(m_filePath));
        return;
    }
    const PlistValue flaggedValue = marks->value(SyncMarksFlaggedKey);
    if (const PlistArray* flagged = flaggedValue.asArray())
        for (const PlistValue& identifier : *flagged)
            if (const QString* id = identifier.asString())
                if (const std::shared_ptr<RecordData> record = m_records->recordForIdentifier(*id))
                    record->setNeedsSync(true);
    // A tombstone only of a record that is gone here.
    QStringList tombstones;
    const PlistValue heldValue = marks->value(DatafileSettingsData::DeletedRecordsKey);
    if (const PlistArray* held = heldValue.asArray())
        for (const PlistValue& identifier : *held)
            if (const QString* id = identifier.asString(); id && !m_records->recordForIdentifier(*id))
                tombstones.append(*id);
    // The tombstones go ahead of those already stored, and the change flag is restored, so
    // applying the marks does not count as a settings edit.
    if (!tombstones.isEmpty()) {
        const bool changed = m_settings->datafileSettingsDidChange();
        m_settings->setDeletedIdentifiers(
            joinedTombstones(tombstones, m_settings->deletedIdentifiers()));
        m_settings->setDatafileSettingsDidChange(changed);
    }
}

// Consumed and cleared by the next writeToURL.
void DatafileDocument::setRunnerOfNextSave(SaveRunner runner)
{
    m_runnerOfNextSave = std::move(runner);
}

// Without a runner the write runs here and counts as run; otherwise the runner's return value
// tells whether it ran.
bool DatafileDocument::runWith(const SaveRunner& runner, const std::function<void()>& write)
{
    if (!runner) {
        write();
        return true;
    }
    return runner(write);
}

// Moves every record flag into the held set and clears it on the record. The settings' tombstones
// are appended after any already held, and the settings' list is then emptied. Repeated calls add
// up, and with no tombstones the held list stays as it was.
void DatafileDocument::holdSyncMarks()
{
    for (const auto& record : m_records->collection())
        if (record && record->needsSync()) {
            m_heldSyncMarks.flagged.insert(record->identifier());
            record->setNeedsSync(false);
        }
    const PlistArray tombstones = m_settings->deletedIdentifiers();
    if (tombstones.isEmpty())
        return;
    const PlistArray joined = joinedTombstones(m_heldSyncMarks.tombstones, tombstones);
    m_heldSyncMarks.tombstones.clear();
    m_heldSyncMarks.tombstones.reserve(joined.size());
    for (const PlistValue& identifier : joined)
        m_heldSyncMarks.tombstones.append(*identifier.asString());
    m_settings->setDeletedIdentifiers(PlistArray());
}

// Clears the held marks and gives flags back only to records that still exist. The held tombstones
// go ahead of those made since, each listed once.
void DatafileDocument::restoreHeldSyncMarks()
{
    const SyncMarks held = std::exchange(m_heldSyncMarks, {});
    for (const QString& identifier : held.flagged)
        if (const std::shared_ptr<RecordData> record = m_records->recordForIdentifier(identifier))
            record->setNeedsSync(true);
    if (!held.tombstones.isEmpty())
        m_settings->setDeletedIdentifiers(
            joinedTombstones(held.tombstones, m_settings->deletedIdentifiers()));
}

// With held [a, b] and current [b, c], the result is [a, b, c]. Entries of current that are not
// strings are skipped.
PlistArray DatafileDocument::joinedTombstones(const QStringList& held, const PlistArray& current)
{
    // Those held first, then those made meanwhile, each once.
    PlistArray joined;
    QSet<QString> listed;
    const auto add = [&](const QString& identifier) {
        if (!listed.contains(identifier)) {
            listed.insert(identifier);
            joined.append(identifier);
        }
    };
    for (const QString& identifier : held)
        add(identifier);
    for (const PlistValue& tombstone : current)
        if (const QString* identifier = tombstone.asString())
            add(*identifier);
    return joined;
}

// With no held tombstones this returns the live settings dictionary. Otherwise it returns a
// shallow copy with the tombstones merged in, so the live settings keep their emptied list.
PlistDictionary DatafileDocument::settingsToWrite() const
{
    PlistDictionary settings = m_settings->dictionary();
    if (m_heldSyncMarks.tombstones.isEmpty())
        return settings;
    settings = settings.shallowCopy();
    settings.insert(DatafileSettingsData::DeletedRecordsKey,
                    joinedTombstones(m_heldSyncMarks.tombstones, m_settings->deletedIdentifiers()));
    return settings;
}

// Writes the current settings with neither the held tombstones nor a set of records still to sync.
// It returns no value on success, and otherwise the message to show.
std::optional<QString> DatafileDocument::writeSyncCopyToPath(const QString& path,
                                                             const SaveRunner& runner)
{
    if (isDocumentEdited() && editor())
        editor()->commitEdits();
    const RequestHold::Scope hold;
    SafeFileWriter::Result result;
    const SafeFileWriter::Serializer serialize =
        datafileWithSettings(m_settings->dictionary().deepCopy());
    if (!runWith(runner, [&] { result = SafeFileWriter::write(path, serialize); }))
        return localized(QStringLiteral("There was not enough memory to save the datafile."));
    if (!result.ok)
        return result.errorString;
    didWrite();
    return std::nullopt;
}

// Sets the failure reason when the write fails, and updates the file state only when the path is
// the document's own file.
bool DatafileDocument::writeDatafile(const QString& path,
                                     const SafeFileWriter::Serializer& serialize)
{
    if (const std::optional<QString> reason = writeSafely(path, serialize))
        return refuse(*reason);
    if (QFileInfo(path) == QFileInfo(fileURL().toLocalFile()))
        noteFileState();
    return true;
}

SafeFileWriter::Serializer DatafileDocument::datafileWithSettings(PlistDictionary settings,
                                                                 QSet<QString> stillToSync) const
{
    // Taken here, on the main thread: the writer may run on a worker, which then reads
    // nothing of the catalog object (whose caches the windows fill as they paint).
    return [records = m_records, catalog = m_catalog->sortedArray(), settings = std::move(settings),
            stillToSync = std::move(stillToSync)](QIODevice& device) {
        // The records stay alive through the shared pointer for as long as the serializer exists.
        return DatafileFormat::write(settings, *records, catalog, device, stillToSync);
    };
}

// The serializer holds a reference to datafile, which is safe because writeSafely runs it before
// returning.
std::optional<QString> DatafileDocument::writeDatafileToPath(const QString& path,
                                                             const DatafileFormat::Parts& datafile)
{
    return writeSafely(path,
                       [&](QIODevice& device) { return DatafileFormat::write(datafile, device); });
}

// The same applies here: settings, records and catalog are captured by reference, and the write
// finishes before this returns.
std::optional<QString> DatafileDocument::writeDatafileToPath(const QString& path,
                                                             const PlistDictionary& settings,
                                                             const DatafileRecordsData& records,
                                                             const PlistArray& catalog)
{
    return writeSafely(path, [&](QIODevice& device) {
        return DatafileFormat::write(settings, records, catalog, device);
    });
}

// Any successful write goes through didWrite, so the hook hears of it.
std::optional<QString> DatafileDocument::writeSafely(const QString& path,
                                                     const SafeFileWriter::Serializer& serialize)
{
    const SafeFileWriter::Result result = SafeFileWriter::write(path, serialize);
    if (!result.ok)
        return result.errorString;
    didWrite();
    return std::nullopt;
}

// The hook is checked twice, when the call is scheduled and again when the timer fires 100 ms
// later, so a hook cleared in between is not called. Each write schedules its own call.
void DatafileDocument::didWrite()
{
    if (didWriteHook())
        QTimer::singleShot(100, [] {
            if (didWriteHook())
                didWriteHook()();
        });
}

// Unlike writeToURL, this holds no requests, uses no runner and leaves the document's file state
// as it is.
std::optional<QString> DatafileDocument::writeCopyToPath(const QString& path)
{
    if (isDocumentEdited() && editor())
        editor()->commitEdits();
    return writeSafely(path, datafileWithSettings(settingsToWrite(), m_heldSyncMarks.flagged));
}

// An unchanged reason returns early, so it emits no signal and causes no title refresh.
void DatafileDocument::setReadOnlyReason(ReadOnlyReason reason)
{
    if (m_readOnlyReason == reason)
        return;
    m_readOnlyReason = reason;
    for (const auto& controller : windowControllers())
        controller->synchronizeWindowTitleWithDocumentName();
    Q_EMIT readOnlyReasonChanged();
}

void DatafileDocument::setGlobalLockFileName()
{
    // Derived from the current path. releaseLockFile uses m_heldLockFile instead, so a later
    // rename cannot make it remove another file.
    m_lockName = fileURL().toLocalFile() + QStringLiteral(".lock");
}

// The checks run in order: the read-only setting, then whether the file and its folder can be
// written, then whether the datafile is network-shared, and only then the lock. Each outcome sets
// exactly one reason.
void DatafileDocument::openWithLockFile()
{
    setGlobalLockFileName();
    if (m_settings->readOnly()) {
        setReadOnlyReason(ReadOnlyReason::ReadOnlySetting);
        return;
    }
    const QString path = fileURL().toLocalFile();
    // A save replaces the file through its folder: both must be writable.
    if (!path.isEmpty() && QFileInfo::exists(path) &&
        (!QFileInfo(path).isWritable() ||
         !QFileInfo(QFileInfo(path).absolutePath()).isWritable())) {
        setReadOnlyReason(ReadOnlyReason::FileNotWritable);
        return;
    }
    if (!m_settings->networkShared() || path.isEmpty()) {
        setReadOnlyReason(ReadOnlyReason::None);
        return;
    }
    // Made only if no one else made it: two machines opening at once cannot both claim it.
    QFile lock(m_lockName);
    // NewOnly fails when the file already exists, so only one opener creates it; the file holds
    // this application's path.
    if (lock.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        lock.write(QCoreApplication::applicationFilePath().toUtf8());
        lock.close();
        m_heldLockFile = m_lockName;
        setReadOnlyReason(ReadOnlyReason::None);
        return;
    }
    // Any other failure to make the lock is logged, and the datafile opens as editable.
    if (QFileInfo::exists(m_lockName)) {
        setReadOnlyReason(ReadOnlyReason::LockedElsewhere);
        return;
    }
    SystemLog::log(QStringLiteral("The lock file %1 could not be made: %2")
                       .arg(m_lockName, lock.errorString()));
    setReadOnlyReason(ReadOnlyReason::None);
}

// The lock this document made, whatever the datafile is called by now.
void DatafileDocument::releaseLockFile()
{
    // Clearing the name makes a second call a no-op.
    if (m_heldLockFile.isEmpty())
        return;
    QFile::remove(m_heldLockFile);
    m_heldLockFile.clear();
}

// The lock is released only after Document::close has closed the windows.
void DatafileDocument::close()
{
    // The windows write the settings as they close, while the lock is still held.
    Document::close();
    releaseLockFile();
}

// Only a Save As that succeeded changes anything. Lock and file-access reasons belonged to the old
// file, so they are cleared.
void DatafileDocument::didSave(SaveOperation operation, bool succeeded)
{
    if (operation != SaveOperation::SaveAs || !succeeded)
        return;
    // The document is now the copy written by Save As, which does not sync.
    if (!m_settings->syncID().isEmpty())
        m_settings->setSyncID(QStringLiteral(""));
    // The copy is the user's own file; what its settings ask for still holds.
    if (m_readOnlyReason != ReadOnlyReason::ReadOnlySetting &&
        m_readOnlyReason != ReadOnlyReason::NoPassword)
        setReadOnlyReason(ReadOnlyReason::None);
}

// The catalog question comes before the lock and the editor, so a corrected catalog is in place
// when the window is prepared. The save that follows writes it out.
void DatafileDocument::makeWindowControllers()
{
    m_isMobile = fileType() == MobileDatafileType;
    offerCatalogCorrection();
    openWithLockFile();
    if (editorFactory()) {
        addWindowController(editorFactory()(*this));
        if (DatafileEditor* made = editor()) {
            made->setIsClone(false);
            made->prepare();
        }
    }
    if (m_correctedCatalog)
        Document::saveDocument();
    // Anything the editor stored in the settings while it was being prepared does not count as a
    // change.
    m_settings->setDatafileSettingsDidChange(false);
}

// Returns null when there is no factory or when it makes something that is not a DatafileEditor;
// in that case nothing is added.
DatafileEditor* DatafileDocument::addCloneEditor()
{
    if (!editorFactory())
        return nullptr;
    std::unique_ptr<WindowController> made = editorFactory()(*this);
    auto* clone = dynamic_cast<DatafileEditor*>(made.get());
    if (!clone)
        return nullptr;
    clone->setIsClone(true);
    addWindowController(std::move(made));
    clone->prepare();
    return clone;
}

// The folder comes from the user default, and an empty string is used when it is absent. Always
// returns true, so the panel is shown.
bool DatafileDocument::prepareSavePanel(SavePanelRequest& request)
{
    request.directory = FileURL::folderPath(UserDefaults::standardUserDefaults()
                                                .stringForKey(QStringLiteral("DatafilesFolderURL"))
                                                .value_or(QString()));
    // The draft name is for a datafile that has none yet.
    if (fileURL().isEmpty())
        request.nameFieldValue = m_defaultDraftName;
    return true;
}

// A document opened read-only goes to Save As instead. Otherwise nothing is saved when unedited,
// blocked by the editor or syncing.
void DatafileDocument::saveDocument()
{
    if (openedReadOnly()) {
        saveDocumentAs();
        return;
    }
    // A revert in progress discards the edits: nothing may save them on the way.
    if (m_reverting || !isDocumentEdited() || !canSaveChanges() || nowSyncing())
        return;
    if (DatafileEditor* active = editor())
        active->commitEdits();
    Document::saveDocument();
}

void DatafileDocument::saveDocumentAs()
{
    if (m_reverting)
        return;
    Document::saveDocumentAs();
}

// Skips the edited and syncing checks that saveDocument makes.
void DatafileDocument::forceSave()
{
    if (canSaveChanges() && !m_reverting)
        Document::saveDocument();
}

// m_reverting blocks every save path during the revert, and it is cleared whether or not the
// revert succeeds.
bool DatafileDocument::revertToContentsOfURL(const QUrl& url, const QString& type)
{
    m_reverting = true;
    if (DatafileEditor* active = editor())
        active->commitEdits();
    const bool reverted = Document::revertToContentsOfURL(url, type);
    m_reverting = false;
    if (!reverted)
        return false;
    offerCatalogCorrection();
    NotificationCenter::defaultCenter().postNotification(RevertedDatafileWindow, this);
    return true;
}

// The checks run in order: an unsaveable and unedited document closes at once, then a transfer,
// then conflicts during a quit, then open templates when the user closes only this window, and
// finally Document's own question about saving.
void DatafileDocument::canCloseDocument(std::function<void(bool shouldClose)> decided)
{
    // Nothing here can be saved: it closes at once, unless that would drop an edit
    // without a question (Save then offers Save As).
    const bool cannotSave = openedReadOnly() || m_settings->readOnly() || !canSaveChanges();
    if (cannotSave && !isDocumentEdited()) {
        decided(true);
        return;
    }
    // A quit closes the templates before their datafiles: only closing this window by
    // itself would leave them without records.
    const Application& application = Application::shared();
    const bool quitting = application.isReviewingDocuments() || application.isQuitting();
    if (editor() && editor()->isTransferring()) {
        askToStopTransfer(quitting, std::move(decided));
        return;
    }
    // A quit would otherwise give the sync up unasked and ask only about saving.
    if (quitting && editor() && editor()->isResolvingConflicts()) {
        askToStopResolvingConflicts(std::move(decided));
        return;
    }
    if (!cannotSave && !quitting && editor() && editor()->openTemplateCount() > 0) {
        AlertRequest alert;
        alert.messageText = stringWithFormat(
            localized(QStringLiteral(
                "%@ cannot be closed, because it is associated with an open template.")),
            editor()->windowTitle());
        alert.informativeText =
            localized(QStringLiteral("You must first close all templates that depend on this "
                                     "datafile for address block or field data."));
        alert.buttons = {localized(QStringLiteral("OK"))};
        Presenter::shared().beginAlertSheet(alert, windowForSheet(), [](const AlertResponse&) {});
        decided(false);
        return;
    }
    Document::canCloseDocument(std::move(decided));
}

// QPointer makes the sheet's callback see a document that has gone away as null, so the callback
// refuses rather than use it.
void DatafileDocument::askToStopTransfer(bool quitting,
                                         std::function<void(bool shouldClose)> decided)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = stringWithFormat(
        localized(QStringLiteral("\u201c%@\u201d is being synchronized.")), displayName());
    alert.informativeText = localized(
        QStringLiteral("The synchronization stops if you go on. Nothing made here is lost: "
                       "what has not reached the sync file goes there with the next sync."));
    alert.buttons = {quitting ? localized(QStringLiteral("Stop and Quit"))
                              : localized(QStringLiteral("Stop and Close")),
                     localized(QStringLiteral("Cancel"))};
    const QPointer<DatafileDocument> self(this);
    Presenter::shared().beginAlertSheet(
        alert, windowForSheet(), [self, decided](const AlertResponse& response) {
            if (!self || response.returnCode != AlertFirstButtonReturn) {
                decided(false);
                return;
            }
            // Each path calls canCloseDocument again, which checks afresh whether a transfer is
            // still running.
            if (!self->editor()) {
                self->canCloseDocument(decided);
                return;
            }
            // Then as any close, once the transfer has ended: unsaved changes are asked about.
            self->editor()->stopTransfer([self, decided] {
                // A document gone before the transfer stopped has nothing left to ask about, so it
                // may close.
                if (self)
                    self->canCloseDocument(decided);
                else
                    decided(true);
            });
        });
}

// Only the second button stops the sync; any other answer keeps the document open and shows the
// conflicts.
void DatafileDocument::askToStopResolvingConflicts(std::function<void(bool shouldClose)> decided)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = stringWithFormat(
        localized(QStringLiteral("The synchronization of \u201c%@\u201d is not finished.")),
        displayName());
    alert.informativeText = localized(QStringLiteral(
        "Records changed both here and in the sync file wait in the conflict window. Finish the "
        "synchronization there, or stop it: the sync file is not written, and every record "
        "changed on both sides stays marked, so the next synchronization offers it again."));
    alert.buttons = {localized(QStringLiteral("Finish Synchronization")),
                     localized(QStringLiteral("Stop and Quit"))};
    const QPointer<DatafileDocument> self(this);
    Presenter::shared().beginAlertSheet(
        alert, windowForSheet(), [self, decided](const AlertResponse& response) {
            if (!self) {
                decided(false);
                return;
            }
            if (response.returnCode != AlertSecondButtonReturn) {
                decided(false);
                if (self->editor())
                    self->editor()->showConflicts();
                return;
            }
            if (self->editor())
                self->editor()->stopResolvingConflicts();
            // Then as any quit: unsaved changes are asked about.
            self->canCloseDocument(decided);
        });
}

// While syncing, every action is disabled; revert is enabled only when there are edits.
bool DatafileDocument::validateAction(const QString& selector) const
{
    if (nowSyncing())
        return false;
    if (selector == QLatin1String("revertDocumentToSaved:"))
        return isDocumentEdited();
    return Document::validateAction(selector);
}

// Writes only the changed settings of an existing file, so that they are kept when the user does
// not save the records.
void DatafileDocument::updateSettingsOnly()
{
    // "Don't Save" leaves the file as it was, settings and all.
    if (m_openedAsSyncFile || !canSaveChanges() || !m_settings->datafileSettingsDidChange() ||
        isDiscardingChanges())
        return;
    // Never write over a file that another machine holds, or one the user may not write.
    if (m_readOnlyReason != ReadOnlyReason::None &&
        m_readOnlyReason != ReadOnlyReason::ReadOnlySetting)
        return;
    const QString path = fileURL().toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    m_updatingSettingsOnly = true;
    // With unsaved record edits, the file on disk is read back and only its settings are replaced,
    // so the edits do not reach the disk. Without edits, a full write gives the same records.
    if (isDocumentEdited()) {
        // The records on disk stay as they are; only the settings are new.
        QFile file(path);
        DatafileFormat::Result<DatafileFormat::Parts> onDisk;
        if (file.open(QIODevice::ReadOnly))
            onDisk = DatafileFormat::readParts(file);
        if (onDisk.ok()) {
            onDisk.value->settings = settingsToWrite();
            const auto serialize = [&](QIODevice& device) {
                return DatafileFormat::write(*onDisk.value, device);
            };
            if (writeDatafile(path, serialize))
                m_settings->setDatafileSettingsDidChange(false);
        } else {
            SystemLog::log(
                QStringLiteral(
                    "The settings of %1 were not saved: the file on disk could not be read.")
                    .arg(path));
        }
    } else if (writeToURL(fileURL(), ownType())) {
        m_settings->setDatafileSettingsDidChange(false);
    }
    // The flag is cleared on every path after the write, so later saves are checked as usual.
    m_updatingSettingsOnly = false;
}

// Only clone windows need the reload; with a single window it is skipped.
void DatafileDocument::updateAllWindows()
{
    if (windowControllers().size() < 2)
        return;
    for (const auto& controller : windowControllers()) {
        if (auto* window = dynamic_cast<DatafileEditor*>(controller.get()))
            window->reloadTables();
    }
}

// Each field gets a new identifier and a width of 150, so ["Name", "City"] gives two field
// dictionaries.
PlistArray DatafileDocument::arrayForFieldNames(const QStringList& names)
{
    PlistArray fields;
    for (const QString& name : names) {
        fields.append(PlistDictionary{{DatafileSettingsData::FieldIdentifierKey,
                                       VKStringCategories::universallyUniqueIdentifier()},
                                      {DatafileSettingsData::FieldNameKey, name},
                                      {DatafileSettingsData::FieldWidthKey, 150.0}});
    }
    return fields;
}

void DatafileDocument::addFieldNamesToDocument(const QStringList& names)
{
    // Replaces every existing field definition, then marks the settings as changed and tells the
    // windows.
    m_settings->setFields(arrayForFieldNames(names));
    m_settings->setDatafileSettingsDidChange(true);
    NotificationCenter::defaultCenter().postNotification(DatafileFieldFormatChangedNotification,
                                                         this);
}
