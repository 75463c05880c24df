/*
 * Runs one synchronization of the open datafile with its sync file, through transports made from
 * factories keyed by method number and kept for the controller's life. A command passes
 * refusesToSync, may save or revert, and picks a method from the defaults or a sheet. The
 * transport then fetches the sync file; synchronizeWithFile opens it, mergeRemoteDocument checks
 * its structure and Sync ID, and mergePairedDocument merges, either finishing at once or after a
 * conflict window. finishSynchronization has the transport write the copy back, and
 * syncCopyConfirmed or syncCopyLost settles the held marks, digests and saves. Member state
 * (m_running, m_remoteDocument, m_conflicts, stamps, the transfer folder) carries a sync across
 * these asynchronous steps, and every deferred callback first checks a QPointer to the controller.
 */
#include "SyncController.h"

#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "EditorRecordsController.h"
#include "EditorViewController.h"
#include "EditorWindowController.h"
#include "FeatureContext.h"
#include "FileIdentity.h"
#include "ImportFileWork.h"
#include "LocalSyncTransport.h"
#include "Localization.h"
#include "MergeEngine.h"
#include "Presenter.h"
#include "SafeFileWriter.h"
#include "StringFormat.h"
#include "SyncChoiceSheetController.h"
#include "SyncCopyDigests.h"
#include "SynchronizationController.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "VKStringCategories.h"
#include "WiFiSyncController.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <cstdio>

#include <unistd.h>

namespace {

// Used both to name new transfer folders (with the XXXXXX that QTemporaryDir fills in) and to find
// abandoned ones in removeAbandonedTransferFolders, so a change here leaves folders made under the
// old prefix unfound.
const QString TransferFolderPrefix = QStringLiteral("norva-sync-");
// Each transfer folder holds a lock of this name; a lock that cannot be taken means the folder is
// still in use.
const QString TransferFolderLockName = QStringLiteral("owner.lock");

// Registry of transport factories shared by every controller, built on first use with the local
// and Wi-Fi methods; registerTransport can replace or erase an entry.
std::map<int, SyncController::TransportFactory>& transportFactories()
{
    static std::map<int, SyncController::TransportFactory> factories{
        {SyncController::LocalMethod, [] { return std::make_unique<LocalSyncTransport>(); }},
        {SyncController::WiFiMethod, [] { return std::make_unique<WiFiSyncController>(); }}};
    return factories;
}

// Empty until setCanUseDropbox is called; canUseDropbox treats an empty function as "not allowed".
std::function<bool()>& dropboxAllowed()
{
    static std::function<bool()> allowed;
    return allowed;
}

// The open document of the file, however the path reaches it.
DatafileDocument* openDatafileAt(const QString& path)
{
    for (Document* document : DocumentController::shared().documents())
        if (FileIdentity::same(document->fileURL().toLocalFile(), path))
            return qobject_cast<DatafileDocument*>(document);
    return nullptr;
}

// Null for a null document and for an editor that is not an EditorWindowController.
EditorWindowController* editorOf(const DatafileDocument* document)
{
    return document ? dynamic_cast<EditorWindowController*>(document->editor()) : nullptr;
}

} // namespace

// An empty factory removes the method. This only affects transports not yet made: transport()
// keeps what it made in m_transports and never asks the registry again for that method.
void SyncController::registerTransport(int method, TransportFactory factory)
{
    if (factory)
        transportFactories()[method] = std::move(factory);
    else
        transportFactories().erase(method);
}

// The function is called each time canUseDropbox is asked, so the answer can change while the
// program runs.
void SyncController::setCanUseDropbox(std::function<bool()> canUse)
{
    dropboxAllowed() = std::move(canUse);
}

bool SyncController::canUseDropbox()
{
    // True only when a function was set and it returns true.
    return dropboxAllowed() && dropboxAllowed()();
}

// Empty when Dropbox can be used, so the control shows no tip.
QString SyncController::dropboxUnavailableToolTip()
{
    return canUseDropbox()
               ? QString()
               : localized(QStringLiteral("This copy of Norva was built without Dropbox support."));
}

SyncController::SyncController(FeatureContext& context) : m_context(context)
{
    // Each registered action does nothing while m_context reports a sync in progress, so a menu
    // command chosen mid-sync is dropped without the beep refusesToSync would give.
    const auto command = [this](const char* selector, void (SyncController::*action)()) {
        m_context.registerAction(QString::fromLatin1(selector), [this, action](QObject*) {
            if (!m_context.nowSyncing())
                (this->*action)();
        });
    };
    command("synchronizeDatafiles:", &SyncController::synchronizeDatafiles);
    command("saveAsNewSyncFile:", &SyncController::saveAsNewSyncFile);
    command("removeSyncID:", &SyncController::removeSyncID);
}

// A conflict window still open at destruction is cancelled, which closes the remote document and
// tells the running transport the sync ended.
SyncController::~SyncController()
{
    if (m_conflicts)
        conflictsCancelled();
}

// Transports are made lazily, once per method per controller, and cached. A method with no
// registry entry or an empty factory gives nullptr, which every caller here treats as nothing to
// do.
SyncTransport* SyncController::transport(int method)
{
    const auto made = m_transports.find(method);
    if (made != m_transports.end())
        return made->second.get();
    const auto factory = transportFactories().find(method);
    if (factory == transportFactories().end() || !factory->second)
        return nullptr;
    return m_transports.emplace(method, factory->second()).first->second.get();
}

bool SyncController::refusesToSync()
{
    // Checks run in order: a missing document, a sync flagged in the context or a clone engine
    // only beeps; a sync already running here alerts; a datafile that cannot be saved alerts. True
    // means refused.
    DatafileDocument* document = m_context.document();
    if (!document || m_context.nowSyncing() ||
        (m_context.hasCurrentRecordEngine() && m_context.engine().isClone())) {
        Presenter::shared().beep();
        return true;
    }
    // One sync of a datafile at a time: a second beside it would merge and write the same
    // files at once.
    if (refusesWhileSyncing(localized(QStringLiteral("Cannot synchronize"))))
        return true;
    // With no record engine the datafile counts as savable; only the document's read-only flags
    // decide then.
    const bool canSave = !m_context.hasCurrentRecordEngine() || m_context.engine().canSaveChanges();
    if (document->openedReadOnly() || document->datafileSettings()->readOnly() || !canSave) {
        showAlert(localized(QStringLiteral("Cannot synchronize")),
                  localized(QStringLiteral("This datafile cannot be saved, so it cannot be "
                                           "synchronized.")));
        return true;
    }
    return false;
}

bool SyncController::refusesWhileSyncing(const QString& message)
{
    // Busy while a transport is running, a conflict window is open, or any made transport is still
    // transferring after its sync ended.
    if (!m_running && !m_conflicts && !transferring())
        return false;
    showAlert(message, localized(QStringLiteral("This datafile is being synchronized already. "
                                                "Wait until that ends, or cancel it.")));
    return true;
}

void SyncController::showAlert(const QString& message, const QString& informative)
{
    // A single OK button, and the answer is ignored.
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    alert.messageText = message;
    alert.informativeText = informative;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}

// Synchronise

void SyncController::synchronizeDatafiles()
{
    // An unedited datafile goes straight to the method choice; an edited one must first be saved
    // or reverted, so the merge starts from what is on disk.
    if (refusesToSync())
        return;
    if (!m_context.document()->isDocumentEdited()) {
        setLocalSyncChoice();
        return;
    }
    // Buttons map to handleEditedDocument codes: the first (Save Changes) gives 1, the second
    // (Cancel) 0, and any other answer, Revert included, -1.
    AlertRequest alert;
    alert.messageText = localized(
        QStringLiteral("Save changes or Revert to previously saved state before proceeding?"));
    alert.informativeText =
        localized(QStringLiteral("Once synchronization has begun, it may not be possible to halt "
                                 "the process before the datafiles have been modified."));
    alert.buttons = {localized(QStringLiteral("Save Changes")), localized(QStringLiteral("Cancel")),
                     localized(QStringLiteral("Revert"))};
    // A sheet answered after the controller is destroyed does nothing.
    const QPointer<SyncController> self(this);
    Presenter::shared().beginAlertSheet(alert, m_context.window(),
                                        [self](const AlertResponse& response) {
                                            if (!self)
                                                return;
                                            switch (response.returnCode) {
                                            case AlertFirstButtonReturn:
                                                self->handleEditedDocument(1);
                                                break;
                                            case AlertSecondButtonReturn:
                                                self->handleEditedDocument(0);
                                                break;
                                            default:
                                                self->handleEditedDocument(-1);
                                                break;
                                            }
                                        });
}

// Codes are 1 save, 0 cancel, anything else revert; a missing document ends it as a cancel does.
void SyncController::handleEditedDocument(int returnCode)
{
    DatafileDocument* document = m_context.document();
    if (returnCode == 0 || !document)
        return;
    if (returnCode == 1) {
        // A save that leaves the document edited counts as failed, and the sync stops there.
        document->saveDocument();
        // A save that failed has told the user; nothing may be merged over it.
        if (document->isDocumentEdited())
            return;
    } else {
        // The engine moves off its current record before the revert reloads the file.
        if (m_context.hasCurrentRecordEngine())
            m_context.engine().goToNextRecord();
        // Errors are ignored: the sync goes on with what the datafile then holds.
        document->revertToContentsOfURL(document->fileURL(), document->fileType());
    }
    setLocalSyncChoice();
}

// Synchronizing uses handleSynchronization as the next step and resolveLocalSyncChoice for the
// sheet's answer.
void SyncController::setLocalSyncChoice()
{
    chooseSyncMethod(&SyncController::handleSynchronization,
                     &SyncController::resolveLocalSyncChoice);
}

void SyncController::resolveLocalSyncChoice(int returnCode, int creationMethod)
{
    takeSyncChoice(returnCode, creationMethod, &SyncController::handleSynchronization);
}

// A stored default other than AskEachTime is used at once, without a sheet and without checking it
// has a transport; transport() decides that. Otherwise the sheet's purpose is chosen by which next
// step was passed.
void SyncController::chooseSyncMethod(void (SyncController::*next)(),
                                      void (SyncController::*didEnd)(int, int))
{
    m_localSyncChoice =
        int(UserDefaults::standardUserDefaults().integerForKey(DefaultSynchMethodKey));
    if (m_localSyncChoice != AskEachTime) {
        (this->*next)();
        return;
    }
    const auto purpose = next == &SyncController::createNewSyncFile
                             ? SyncChoiceSheetController::Purpose::CreateSyncFile
                             : SyncChoiceSheetController::Purpose::Synchronize;
    // The sheet calls back later; didEnd stores the method and continues only on confirmation.
    beginSyncChoice(
        [this, didEnd](int returnCode, int method) { (this->*didEnd)(returnCode, method); },
        purpose);
}

// Shared end of both choice sheets: 1 means confirmed, anything else leaves NoMethod and stops.
void SyncController::takeSyncChoice(int returnCode, int creationMethod,
                                    void (SyncController::*next)())
{
    // A cancelled sheet leaves no method.
    m_localSyncChoice = returnCode == 1 ? creationMethod : int(NoMethod);
    if (returnCode == 1)
        (this->*next)();
}

// Dropbox also records which kind of task is running; every method then goes through its
// transport, and an unknown method ends here silently.
void SyncController::handleSynchronization()
{
    switch (m_localSyncChoice) {
    case DropboxMethod:
        m_taskType = SynchronizeTask;
        break;
    default:
        break;
    }
    SyncTransport* chosen = transport(m_localSyncChoice);
    if (!chosen)
        return;
    const QPointer<SyncController> self(this);
    // The transport pointer stays good while the controller lives, since m_transports owns it; no
    // file means the user gave up, and only the transfer folder needs removing.
    chosen->fetchSyncFile(*this, [self, chosen](const std::optional<QUrl>& file) {
        if (!self)
            return;
        if (file)
            self->synchronizeWithFile(*chosen, *file);
        else
            self->removeTransferFolder();
    });
}

// Mobile datafiles get the old choice sheet, others the new one; either way didEnd receives the
// sheet's return code and the method picked in it.
void SyncController::beginSyncChoice(std::function<void(int, int)> didEnd,
                                     SyncChoiceSheetController::Purpose purpose)
{
    const bool mobile = m_context.isMobile();
    SyncChoiceSheetController* sheet =
        mobile ? static_cast<SyncChoiceSheetController*>(
                     VKSheetController::controller<SyncChoiceOldSheetController>())
               : VKSheetController::controller<SyncChoiceNewSheetController>();
    const QPointer<SyncController> self(this);
    sheet->beginSyncChoiceForWindow(m_context.window(), mobile,
                                    [self, sheet, didEnd](QWidget*, int returnCode) {
                                        if (self)
                                            didEnd(returnCode, sheet->creationMethod());
                                    },
                                    purpose);
}

// Create

void SyncController::saveAsNewSyncFile()
{
    // A datafile without a Sync ID has nothing to replace, so it goes on as if "Save As New" had
    // been chosen.
    if (refusesToSync())
        return;
    if (m_context.settings()->syncID().isEmpty()) {
        queryCreateChoiceDidEnd(1);
        return;
    }
    AlertRequest alert;
    alert.messageText = localized(QStringLiteral("This datafile already has a Sync ID."));
    // The copy there carries this Sync ID: what was changed in it since the last sync
    // would go with it.
    alert.informativeText =
        localized(QStringLiteral("Are you sure you want to create a new version?")) +
        QStringLiteral("\n\n") +
        localized(QStringLiteral("A new sync file replaces the copy there and any changes made "
                                 "to it since the last sync."));
    // First button confirms; askFirstOrCancel turns any other answer into 0.
    alert.buttons = {localized(QStringLiteral("Save As New")), localized(QStringLiteral("Cancel"))};
    askFirstOrCancel(alert, &SyncController::queryCreateChoiceDidEnd);
}

// 0 (cancel) also clears m_creatingSyncFile; only 1 goes on to the method choice.
void SyncController::queryCreateChoiceDidEnd(int returnCode)
{
    if (returnCode == 0)
        m_creatingSyncFile = false;
    if (returnCode != 1)
        return;
    chooseSyncMethod(&SyncController::createNewSyncFile, &SyncController::saveSyncChoiceDidEnd);
}

void SyncController::saveSyncChoiceDidEnd(int returnCode, int creationMethod)
{
    takeSyncChoice(returnCode, creationMethod, &SyncController::createNewSyncFile);
}

// As handleSynchronization: Dropbox records the task kind, then the chosen transport makes the
// sync file; an unknown method does nothing.
void SyncController::createNewSyncFile()
{
    switch (m_localSyncChoice) {
    case DropboxMethod:
        m_taskType = CreateSyncFileTask;
        break;
    default:
        break;
    }
    if (SyncTransport* chosen = transport(m_localSyncChoice))
        chosen->createSyncFile(*this);
}

// Remove

void SyncController::removeSyncID()
{
    // The running sync writes both files with the Sync ID it began with, or with none.
    if (refusesWhileSyncing(localized(QStringLiteral("Cannot remove the Sync ID"))))
        return;
    // Confirmed through askFirstOrCancel, which only passes 1 for the first button.
    AlertRequest alert;
    alert.messageText =
        localized(QStringLiteral("Are you sure that you want to remove the Synchronization ID?"));
    alert.informativeText = localized(QStringLiteral(
        "Once the Sync ID has been removed, this datafile will no longer synchronize with its "
        "current Sync File.\n\nThis change will become permanent the next time you save changes to "
        "the datafile."));
    alert.buttons = {localized(QStringLiteral("Remove It")), localized(QStringLiteral("Cancel"))};
    askFirstOrCancel(alert, &SyncController::removeSyncIDDidEnd);
}

// Maps the first button to 1 and every other answer to 0; dropped if the controller has gone.
void SyncController::askFirstOrCancel(const AlertRequest& alert,
                                      void (SyncController::*didEnd)(int))
{
    const QPointer<SyncController> self(this);
    Presenter::shared().beginAlertSheet(
        alert, m_context.window(), [self, didEnd](const AlertResponse& response) {
            if (self)
                (self->*didEnd)(response.returnCode == AlertFirstButtonReturn ? 1 : 0);
        });
}

// The Sync ID is cleared in the settings and the datafile marked changed, through the engine when
// there is one, so the next save writes it; the local transport's remembered sync file for this
// path is forgotten too.
void SyncController::removeSyncIDDidEnd(int returnCode)
{
    if (returnCode != 1 || !m_context.document())
        return;
    m_context.settings()->setSyncID(QStringLiteral(""));
    if (m_context.hasCurrentRecordEngine())
        m_context.engine().setDatafileChanged();
    else
        m_context.document()->updateChangeCount(Document::ChangeType::Done);
    UserDefaults::standardUserDefaults().removeObjectForKey(
        LocalSyncTransport::rememberedKey(m_context.document()->fileURL().toLocalFile()));
}

// Pairing state

void SyncController::updateSyncID()
{
    // Gives the datafile a new UUID Sync ID only when it has none, then settles the copy as
    // written; syncCopyConfirmed(true) saves the datafile, so a new ID reaches disk at once.
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const bool newID = settings->syncID().isEmpty();
    if (newID) {
        settings->setSyncID(VKStringCategories::universallyUniqueIdentifier());
        // Paired before its copy is written (the phone's upload): the copy is the datafile as
        // it stands, so that the first sync tells a change made here from one made there.
        if (!m_digestsBefore)
            settings->setObject(PlistValue(SyncCopyDigests::storedFor(*m_context.document())),
                                SyncCopyDigests::SettingsKey);
    }
    // With newID false, whether the datafile is saved depends on the stamps and marks recorded
    // while writing the copy.
    syncCopyConfirmed(newID);
}

SyncController::SyncCopy SyncController::writeSyncCopy(const QString& path)
{
    DatafileDocument* document = m_context.document();
    // An empty path means the copy goes into the transfer folder under the datafile's file name.
    SyncCopy copy{path.isEmpty() ? transferCopyPath() : path, std::nullopt};
    if (copy.path.isEmpty()) {
        copy.failure = localized(QStringLiteral("The temporary folder could not be made."));
        return copy;
    }
    // Digests are noted before writing, so they describe the records exactly as this copy holds
    // them.
    noteSyncCopyDigests();
    // Cleared as it is read: only the first copy written after finishSynchronization also saves
    // the merge; later copies are written on their own.
    if (std::exchange(m_mergeToSave, false))
        return saveMergeWithSyncCopy(std::move(copy));
    // Holding the marks keeps the sync flags and tombstones out of the copy; writeCopyWithMarks is
    // the variant that keeps them.
    document->holdSyncMarks();
    // Serialised and written on a worker, the window painting under the sheet meanwhile.
    copy.failure = document->writeSyncCopyToPath(copy.path, &ImportFileWork::runUnderSheet);
    if (copy.failure) {
        // A failed write puts the held marks back and undoes the digests, so the next sync still
        // sees the changes made here.
        syncCopyLost();
        return copy;
    }
    // Remembered for syncCopyConfirmed, which may copy these bytes over the datafile.
    m_syncCopyPath = copy.path;
    return copy;
}

// Writes a copy into the transfer folder without noting digests, holding marks or remembering the
// path, so syncCopyConfirmed and syncCopyLost take no part in it.
SyncController::SyncCopy SyncController::writeCopyWithMarks()
{
    SyncCopy copy{transferCopyPath(), std::nullopt};
    if (copy.path.isEmpty()) {
        copy.failure = localized(QStringLiteral("The temporary folder could not be made."));
        return copy;
    }
    copy.failure = writeCopyWithMarks(copy.path);
    return copy;
}

// Folder plus the datafile's file name; empty when the folder could not be made or the datafile
// has no file name yet.
QString SyncController::transferCopyPath()
{
    const QString folder = transferFolder();
    const QString name = QFileInfo(m_context.document()->fileURL().toLocalFile()).fileName();
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + name;
}

std::optional<QString> SyncController::writeCopyWithMarks(const QString& path)
{
    // No marks are held: the copy is the datafile as it stands, its flags and tombstones too.
    return m_context.document()->writeSyncCopyToPath(path, &ImportFileWork::runUnderSheet);
}

// The save of the merge is asked to write the sync copy too. Three outcomes follow: the save
// failed, the save did not write the copy (so it is written separately), or it did, with or
// without a copy failure. The stamp recorded tells syncCopyConfirmed later whether the datafile
// changed since.
SyncController::SyncCopy SyncController::saveMergeWithSyncCopy(SyncCopy copy)
{
    DatafileDocument* document = m_context.document();
    document->setSyncCopyOfNextSave(copy.path);
    const bool saved = saveLocalDatafile();
    document->setSyncCopyOfNextSave(QString());
    const DatafileDocument::SyncCopyOfSave written = document->takeSyncCopyOfLastSave();
    if (!saved) {
        // The failed save has been reported; both files are as they were.
        syncCopyLost();
        // Present but empty: a failure whose message the save has already shown.
        copy.failure = QString();
        return copy;
    }
    const QString own = document->fileURL().toLocalFile();
    if (!written.written) {
        // The datafile kept the marks itself: the copy goes on its own, and the datafile
        // takes its bytes once the sync file holds them.
        m_savedWithMarks = stampOf(own);
        copy.failure = document->writeSyncCopyToPath(copy.path, &ImportFileWork::runUnderSheet);
        if (copy.failure) {
            syncCopyLost();
            return copy;
        }
        m_syncCopyPath = copy.path;
        return copy;
    }
    // Stamp of the datafile as saved without marks; if it still matches at confirmation, only the
    // marks file needs removing.
    m_savedWithoutMarks = stampOf(own);
    if (written.failure) {
        copy.failure = written.failure;
        syncCopyLost();
        return copy;
    }
    m_syncCopyPath = copy.path;
    return copy;
}

void SyncController::noteSyncCopyDigests()
{
    DatafileDocument* document = m_context.document();
    // The digests are of the records as the copy holds them.
    if (DatafileEditor* editor = document->editor())
        editor->commitEdits();
    const std::shared_ptr<DatafileSettingsData> settings = document->datafileSettings();
    const PlistValue last = settings->objectForKey(SyncCopyDigests::SettingsKey, PlistValue());
    // Only the first copy of a sync records the earlier digests, so restoreSyncCopyDigests goes
    // back to what they were before the sync, however many copies were written.
    if (!m_digestsBefore)
        m_digestsBefore = last;
    // Every other record is as the last copy holds it: only these are read again.
    QSet<QString> changed = std::exchange(m_takenOver, {});
    changed.unite(document->heldSyncMarks().flagged);
    for (const auto& record : document->datafileRecords()->collection())
        if (record && record->needsSync())
            changed.insert(record->identifier());
    settings->setObject(PlistValue(SyncCopyDigests::storedWith(last, *document, changed)),
                        SyncCopyDigests::SettingsKey);
}

// Consumes the remembered digests; true only when they existed and differ from what the settings
// now hold, meaning the settings were actually changed back.
bool SyncController::restoreSyncCopyDigests()
{
    const std::optional<PlistValue> before = std::exchange(m_digestsBefore, std::nullopt);
    DatafileDocument* document = m_context.document();
    if (!before || !document)
        return false;
    const std::shared_ptr<DatafileSettingsData> settings = document->datafileSettings();
    if (settings->objectForKey(SyncCopyDigests::SettingsKey, PlistValue()) == *before)
        return false;
    settings->setObject(*before, SyncCopyDigests::SettingsKey);
    return true;
}

// Every piece of pending state is taken and cleared first, so a second call finds nothing to do.
// The branches then pick the cheapest way to leave the datafile matching the copy without its
// marks: remove the marks file, copy the copy's bytes over the datafile, or save.
void SyncController::syncCopyConfirmed(bool save)
{
    m_digestsBefore.reset();
    DatafileDocument* document = m_context.document();
    const std::optional<FileStamp> savedWithMarks = std::exchange(m_savedWithMarks, std::nullopt);
    const std::optional<FileStamp> savedWithoutMarks =
        std::exchange(m_savedWithoutMarks, std::nullopt);
    const bool mergeUnsaved = std::exchange(m_mergeToSave, false);
    const QString copy = std::exchange(m_syncCopyPath, QString());
    if (!document)
        return;
    // Read before the marks are dropped, since dropping them empties them.
    const bool held = !document->heldSyncMarks().isEmpty();
    document->dropHeldSyncMarks();
    const QString own = document->fileURL().toLocalFile();
    // The datafile holds the copy's bytes already: only the marks' own file goes.
    if (savedWithoutMarks && !save && !mergeUnsaved && *savedWithoutMarks == stampOf(own)) {
        document->removeSyncMarksFile();
        return;
    }
    // A save without marks that was followed by other writes, or a merge never saved, is settled
    // by saving now.
    if (savedWithoutMarks || mergeUnsaved) {
        // Saved meanwhile with the marks held, or never saved: saved now without them, which
        // also ends the marks' own file.
        document->updateChangeCount(Document::ChangeType::Done);
        document->saveDocument();
        return;
    }
    // Nothing was held and no save was asked: the datafile already has what it needs.
    if (!held && !save)
        return;
    // Nothing wrote the datafile since it was saved with the marks: it takes the copy's
    // bytes, which are the same without them, copied on a worker under the sheet.
    if (!save && savedWithMarks && !copy.isEmpty() && *savedWithMarks == stampOf(own)) {
        // Only when the file is unchanged since it was saved with marks and the copy's path is
        // known; the copy runs on a worker under the sheet, and a failure falls through to a
        // normal save.
        bool copied = false;
        if (ImportFileWork::runUnderSheet([&] { copied = SafeFileWriter::copy(own, copy).ok; }) &&
            copied) {
            // The document notes the new file state so the copy is not later taken for an outside
            // change.
            document->noteFileState();
            return;
        }
    }
    document->updateChangeCount(Document::ChangeType::Done);
    document->saveDocument();
}

void SyncController::syncCopyLost()
{
    // All pending state is taken and cleared before anything else, as in syncCopyConfirmed.
    const bool savedWithMarks = std::exchange(m_savedWithMarks, std::nullopt).has_value();
    m_syncCopyPath.clear();
    const bool savedWithoutMarks = std::exchange(m_savedWithoutMarks, std::nullopt).has_value();
    const bool mergeUnsaved = std::exchange(m_mergeToSave, false);
    DatafileDocument* document = m_context.document();
    if (!document)
        return;
    // The marks held out of the copy go back into the document, so the changes made here are
    // synced next time.
    document->restoreHeldSyncMarks();
    const bool digestsRestored = restoreSyncCopyDigests();
    // The datafile went to disk without the marks (they wait in their own file), or the
    // merge never reached it, or it holds the digests of a copy that never arrived: saved
    // now as the sync file and the marks have it, for the next sync.
    if (savedWithoutMarks || mergeUnsaved || (digestsRestored && savedWithMarks)) {
        // Marked changed so the save really writes, with the restored marks and digests.
        document->updateChangeCount(Document::ChangeType::Done);
        // Without a turn of the event loop: a transfer often tells its failure from inside
        // its own cancel, which must not see its requests go meanwhile.
        saveLocalDatafile(false);
    }
}

QString SyncController::transferFolder()
{
    // Made once and reused by every copy of the sync until removeTransferFolder; a folder that
    // cannot be made or locked gives an empty path, which callers report as a failure.
    if (!m_transferFolder) {
        m_transferFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                           TransferFolderPrefix +
                                                           QStringLiteral("XXXXXX"));
        if (!m_transferFolder->isValid()) {
            m_transferFolder.reset();
            return {};
        }
        // Held while the folder lives: a Norva started meanwhile sees it is in use.
        m_transferFolderLock =
            std::make_unique<QLockFile>(m_transferFolder->filePath(TransferFolderLockName));
        // A stale time of 0 leaves staleness to whether the holding process still runs, not to the
        // lock's age.
        m_transferFolderLock->setStaleLockTime(0);
        // No waiting: a lock taken elsewhere means the folder is given up and, by QTemporaryDir's
        // default, removed.
        if (!m_transferFolderLock->tryLock(0)) {
            m_transferFolderLock.reset();
            m_transferFolder.reset();
            return {};
        }
    }
    return m_transferFolder->path();
}

void SyncController::removeTransferFolder()
{
    // The lock goes first, releasing its file, and then the folder with its contents.
    m_transferFolderLock.reset();
    m_transferFolder.reset();
}

// Removes this user's transfer folders whose owner no longer holds their lock, left for instance
// by a crash. Folders of other users, folders younger than a minute with no lock yet, and folders
// whose lock cannot be taken are kept.
void SyncController::removeAbandonedTransferFolders()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList folders =
        QDir(QDir::tempPath())
            .entryInfoList({TransferFolderPrefix + QLatin1Char('*')},
                           QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        // Another user's folder is never touched, even if its lock can be taken.
        if (folder.ownerId() != uint(::getuid()))
            continue;
        const QString lockPath = folder.filePath() + QLatin1Char('/') + TransferFolderLockName;
        QLockFile lock(lockPath);
        lock.setStaleLockTime(0);
        if (!QFileInfo::exists(lockPath)) {
            // Made a moment ago, its lock still to come: left to its maker.
            if (folder.lastModified().secsTo(now) < 60)
                continue;
        } else if (!lock.tryLock(0)) {
            // A running Norva's: its process is alive.
            continue;
        }
        // Reached with the lock taken here, or with no lock and an old folder.
        QDir(folder.filePath()).removeRecursively();
    }
}

// Modification time and size of the file, or a default stamp for a missing one; used to tell
// whether anything wrote the datafile between two points of a sync.
SyncController::FileStamp SyncController::stampOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? FileStamp{info.lastModified(), info.size()} : FileStamp{};
}

void SyncController::updateMinorStatus(const QString& status)
{
    // Example: "Reading" is written to standard error as "  Reading" and a newline.
    const QByteArray line = "  " + status.toUtf8() + "\n";
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
}

// One sync

void SyncController::synchronizeWithFile(SyncTransport& transport, const QUrl& file)
{
    DatafileDocument* local = m_context.document();
    // Ignored while a conflict window is open: only one sync runs at a time.
    if (!local || m_conflicts)
        return;
    const QString path = file.toLocalFile();
    DatafileDocument* open = openDatafileAt(path);
    // Checked both by the open document and by file identity, so another path to the same file is
    // caught too.
    if (open == local || FileIdentity::same(path, local->fileURL().toLocalFile())) {
        showAlert(
            localized(QStringLiteral("You cannot synchronize a datafile with itself.")),
            localized(QStringLiteral("Perhaps you intended to synchronize with a file with the "
                                     "same name, but in a different location.")));
        return;
    }
    // Merging over unsaved changes in the open sync file would lose them or mix them in.
    if (open && open->isDocumentEdited()) {
        showAlert(
            localized(QStringLiteral("Cannot synchronize")),
            localized(QStringLiteral("The selected sync file is open with unsaved changes. Save "
                                     "or close it, then synchronize again.")));
        return;
    }
    // From here refusesWhileSyncing and the merge's pause see the sync as running on this
    // transport.
    m_running = &transport;
    m_changedMeanwhile = false;
    m_goneMeanwhile = false;
    // What the sync file is as it is read, to be sure at the end that it is the copy merged.
    // One already open here is what it was when opened, unless something wrote it since.
    m_syncFileRead = open && open->fileChangedOnDisk()
                         ? std::nullopt
                         : std::optional<FileIdentity::Version>(FileIdentity::versionOf(path));
    m_context.progress().startIndeterminateProgressPanel(
        localized(QStringLiteral("Synchronizing...")));
    // Every local record committed and shown, so that the merge reaches each one.
    m_context.host().endEditing();
    if (m_context.hasCurrentRecordEngine()) {
        CurrentRecordEngine& engine = m_context.engine();
        engine.updateCurrentRecord();
        engine.saveIfDifferentRecord(engine.currentRecord());
    }
    m_context.host().selectAllRecords();

    QString failure;
    DatafileDocument* remote = open ? open : openRemoteDocument(transport, file, failure);
    // The failure path clears m_running before didEnd, so the transport sees no sync running, then
    // removes the folder and alerts.
    if (!remote) {
        SystemLog::log(transport.openErrorLogLine(file, failure));
        m_running = nullptr;
        transport.didEnd(*this, file);
        removeTransferFolder();
        cannotSynchronize(failure);
        return;
    }
    m_remoteDocument = remote;
    // Remembered so a declined sync leaves open a sync file the user had open, instead of closing
    // it.
    m_remoteWasOpen = open != nullptr;
    mergeRemoteDocument(transport, file);
}

DatafileDocument* SyncController::openRemoteDocument(SyncTransport& transport, const QUrl& file,
                                                     QString& failure)
{
    DocumentController& documents = DocumentController::shared();
    const QString type = documents.typeForURL(file);
    // Files of the local datafile's own type, the pro type or the mobile type are accepted; any
    // other is refused before reading.
    if (type != m_context.document()->fileType() && type != DatafileDocument::ProDatafileType &&
        type != DatafileDocument::MobileDatafileType) {
        failure = localized(QStringLiteral("The file is not a datafile."));
        return nullptr;
    }
    // Read and parsed on a worker: the window keeps painting and the sheet's bar moving.
    DatafileDocument::FileContents read;
    const QString path = file.toLocalFile();
    // Each record's digest noted as it is read: the merge then finds what this datafile
    // wrote there without reading the copy's records again.
    const DatafileFormat::RecordMade noteDigest =
        SyncCopyDigests::Digester(*m_context.document()).noter();
    // runUnderSheet returning false is reported as a lack of memory.
    if (!ImportFileWork::runUnderSheet(
            [&] { read = DatafileDocument::readFile(path, noteDigest); })) {
        failure = stringWithFormat(localized(QStringLiteral("The file could not be read: %@.")),
                                   localized(QStringLiteral("there was not enough memory")));
        return nullptr;
    }
    // A failure without text gets a general message.
    if (!read.contents) {
        failure = read.failure.isEmpty() ? localized(QStringLiteral("The file could not be read."))
                                         : read.failure;
        return nullptr;
    }
    // The remote document is built here and handed to the DocumentController, which owns it from
    // then on; closeRemoteDocument closes it through that controller's document.
    auto document = std::make_unique<DatafileDocument>();
    document->setFileType(type);
    document->setFileURL(file);
    document->setOpenedAsSyncFile(true);
    document->readFromContents(file, type, std::move(*read.contents));
    document->noteFileState();
    auto* opened = static_cast<DatafileDocument*>(documents.addDocument(std::move(document)));
    opened->makeWindowControllers();
    // Transports that download the file keep its window hidden unless conflicts need showing.
    if (transport.opensDisplayed())
        opened->showWindows();
    return opened;
}

// Ends progress and tells both the status line and an alert that nothing was written.
void SyncController::cannotSynchronize(const QString& reason)
{
    endProgress();
    reportResult(localized(QStringLiteral("Synchronization failed: neither file was changed.")));
    showAlert(localized(QStringLiteral("Cannot synchronize")), reason);
}

void SyncController::mergeRemoteDocument(SyncTransport& transport, const QUrl& file)
{
    DatafileDocument& local = *m_context.document();
    // A different field structure stops the sync before any record is touched; the transport hears
    // of it through didMismatch.
    if (!MergeEngine::goodMatchBetweenLocalDatafile(local, *m_remoteDocument)) {
        transport.didMismatch(*this, file);
        closeRemoteDocument();
        m_running = nullptr;
        removeTransferFolder();
        cannotSynchronize(localized(
            QStringLiteral("The field structure of the selected datafile does not match.")));
        return;
    }
    const QString ours = local.datafileSettings()->syncID();
    const QString theirs = m_remoteDocument->datafileSettings()->syncID();
    // Examples: ours "A", theirs "A" merges. Ours "A", theirs empty, from a transport that creates
    // sync files without an ID, merges as the file this datafile made. Ours "A", theirs "B" asks.
    // An empty ID here always asks.
    const bool ownNewCopy = theirs.isEmpty() && transport.createsSyncFileWithoutSyncID();
    if (ours.isEmpty() || (theirs != ours && !ownNewCopy)) {
        askAboutForeignSyncFile(transport, file, theirs.isEmpty());
        return;
    }
    mergePairedDocument(transport, file, true);
}

void SyncController::askAboutForeignSyncFile(SyncTransport& transport, const QUrl& file,
                                             bool withoutSyncID)
{
    // The progress panel ends while the question is up, and starts again if the user goes on.
    m_context.progress().endIndeterminateProgressPanel();
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText =
        localized(QStringLiteral("This file is not the sync file of this datafile."));
    alert.informativeText =
        withoutSyncID ? localized(QStringLiteral(
                            "It has no Sync ID: it may be a copy saved before this datafile "
                            "was paired. Synchronizing with it can undo changes made here "
                            "and bring back deleted records."))
                      : localized(QStringLiteral(
                            "Its Sync ID is not this datafile's: it may be an older sync file "
                            "or the sync file of another datafile. Synchronizing with it can "
                            "undo changes made here and bring back deleted records."));
    // Cancel is the default: going on is the exception.
    alert.buttons = {localized(QStringLiteral("Cancel")),
                     localized(QStringLiteral("Synchronize Anyway"))};
    const QPointer<SyncController> self(this);
    const QPointer<DatafileDocument> remote(m_remoteDocument);
    Presenter::shared().beginAlertSheet(
        alert, m_context.window(), [self, remote, &transport, file](const AlertResponse& response) {
            // Dropped if the controller has gone or the sync was ended or replaced meanwhile.
            if (!self || self->m_running != &transport)
                return;
            // Going on also needs the same remote document still loaded; the merge then does not
            // look for changes from elsewhere, since the file is not this datafile's paired copy.
            if (response.returnCode == AlertSecondButtonReturn && remote &&
                self->m_remoteDocument == remote) {
                self->m_context.progress().startIndeterminateProgressPanel(
                    localized(QStringLiteral("Synchronizing...")));
                self->mergePairedDocument(transport, file, false);
                return;
            }
            transport.didMismatch(*self, file);
            // A sync file the user had open stays open; one opened for the sync is closed.
            if (self->m_remoteWasOpen)
                self->m_remoteDocument = nullptr;
            else
                self->closeRemoteDocument();
            self->m_running = nullptr;
            self->removeTransferFolder();
            self->endProgress();
            self->reportResult(
                localized(QStringLiteral("Synchronization cancelled: neither file was changed.")));
        });
}

void SyncController::mergePairedDocument(SyncTransport& transport, const QUrl& file,
                                         bool lookElsewhere)
{
    DatafileDocument& local = *m_context.document();
    // Told before merging, so the transport knows the file is accepted.
    transport.didMatch(*this, file);
    // Every remote record shown, so that every conflict can be shown.
    if (EditorWindowController* remote = remoteWindowController())
        remote->recordsController().selectAllRecords();

    MergeEngine merge(local, *m_remoteDocument);
    // Marks left beside the datafile tell of a sync cut short after the datafile took the
    // digests of a copy the sync file may never have received.
    merge.setLookForChangesElsewhere(
        lookElsewhere,
        !QFileInfo::exists(DatafileDocument::syncMarksPath(local.fileURL().toLocalFile())));
    if (m_context.hasCurrentRecordEngine()) {
        CurrentRecordEngine& engine = m_context.engine();
        // The step returns how many records it deleted; fewer than asked means the engine kept
        // some, and the user hears a beep.
        merge.setDeletionStep([&engine](const QList<std::shared_ptr<RecordData>>& records) {
            const qsizetype deleted = engine.deleteRecords(records);
            // The last record is never deleted, and the user hears so.
            if (deleted < records.size())
                Presenter::shared().beep();
            return deleted;
        });
        // A record overwritten while shown is loaded again, so the form shows its new values.
        merge.setOverwritten([&engine](const std::shared_ptr<RecordData>& record) {
            if (record == engine.currentRecord())
                engine.loadRecord(record);
        });
    }
    // Records deleted in another copy go as the user's deletions do: after a backup copy,
    // without which nothing is deleted and the sync stops.
    if (EditorWindowController* editor = editorOf(&local))
        merge.setBeforeDeletingElsewhere(
            [editor] { return editor->recordsController().backUpBeforeDeleting(); });
    // In slices, between which the window paints and its timers run; the user's input
    // waits, as it does while the files are read and written.
    const QPointer<SyncController> self(this);
    const QPointer<DatafileDocument> localDocument(&local);
    const QPointer<DatafileDocument> remoteDocument(m_remoteDocument);
    SyncTransport* running = &transport;
    // Between slices pending events run, user input excluded; the merge goes on only while the
    // controller, both documents, the running transport and the remote document are all unchanged.
    const MergeEngine::Pause pause = [self, localDocument, remoteDocument, running] {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return self && localDocument && remoteDocument && self->m_running == running &&
               self->m_remoteDocument == remoteDocument;
    };
    merge.setPause(pause);
    const QStringList conflicts = merge.merge();
    // The whole catalog is selected again in a turn of its own.
    if (merge.stopped() || !pause()) {
        // What ended the sync meanwhile told the user; the records taken over so far stay
        // here, unsaved, and the sync file keeps its content.
        if (self && self->m_running == running)
            conflictsCancelled();
        return;
    }
    // Counts kept for the result message written once the sync file is written.
    m_merged = {merge.overwrittenCount(), merge.addedCount(), merge.deletedCount(),
                merge.changedElsewhereCount(), merge.keptCount()};
    // Accumulated for noteSyncCopyDigests, which reads these records again when the copy is
    // written.
    m_takenOver.unite(merge.takenOver());
    m_context.host().selectAllRecords();
    if (conflicts.isEmpty())
        finishSynchronization(transport, file);
    else
        showConflicts(transport, conflicts);
}

void SyncController::showConflicts(SyncTransport& transport, const QStringList& conflicts)
{
    m_context.progress().endIndeterminateProgressPanel();
    EditorWindowController* remote = remoteWindowController();
    EditorWindowController* local = editorOf(m_context.document());
    // Without both editor windows the conflicts cannot be shown, and the sync is cancelled.
    if (!remote || !local) {
        conflictsCancelled();
        return;
    }
    remote->setNowSyncing(true);
    QWidget* remoteWindow = remote->window();
    // Some transports title the remote window after its own file, others after the local window.
    const QString base = transport.titlesRemoteAfterItself() ? remoteWindow->windowTitle()
                                                             : m_context.host().windowTitle();
    // Read-only first: that retitles the window, which then takes the title it keeps.
    m_remoteDocument->setOpenedReadOnly(true);
    remoteWindow->setWindowTitle(base + localized(QStringLiteral("-REMOTE")));
    // Placed before it shows: a window manager takes the place and size a window maps with.
    placeSideBySide(local->window(), remoteWindow);
    remote->viewController().keepGivenFrame();
    // Opened unseen (a download): the user compares the two versions, so it is shown now.
    m_remoteDocument->showWindows();

    // Resolving goes to conflictsResolved and cancelling to conflictsCancelled; the window stays
    // owned by m_conflicts until then.
    m_conflicts = std::make_unique<SynchronizationController>();
    m_conflicts->initSyncController(
        *local, *remote, conflicts, transport.methodCode(), local, [this] { conflictsResolved(); },
        [this] { conflictsCancelled(); });
    // Closing the remote window gives up the sync, as Cancel does.
    m_remoteClosed = connect(m_remoteDocument.data(), &Document::closed, this, [this] {
        // Already closing: it is not closed again.
        m_remoteDocument = nullptr;
        if (m_conflicts)
            conflictsCancelled();
    });
}

void SyncController::placeSideBySide(QWidget* local, QWidget* remote)
{
    // Each record is read against its other version: neither window may cover the other,
    // nor the conflict window, which opens below them.
    const QRect localFrame = local->frameGeometry();
    const QRect area = WindowPlacement::availableGeometryAt(localFrame.center());
    // A window not framed yet is placed by what its frame will hold: its decorations are
    // taken to be the local window's.
    const QMargins decorations = WindowPlacement::decorationsOf(local);
    const int room = area.height() - SynchronizationController::WindowSize.height() -
                     decorations.top() - decorations.bottom();
    const int half = area.width() / 2;
    const int height =
        std::min(room, std::max(localFrame.height(), remote->frameGeometry().height()));
    WindowPlacement::setFrame(local, QRect(area.left(), area.top(), half, height));
    const QRect remoteFrame(area.left() + half, area.top(), area.width() - half, height);
    // A window already framed has its frame set directly; otherwise its client geometry is set,
    // less the local window's decorations.
    if (remote->frameGeometry() != remote->geometry())
        WindowPlacement::setFrame(remote, remoteFrame);
    else
        remote->setGeometry(remoteFrame.marginsRemoved(decorations));
}

void SyncController::conflictsResolved()
{
    // Dropped unless a conflict window, a remote document and a running transport all remain.
    if (!m_conflicts || !m_remoteDocument || !m_running)
        return;
    m_context.progress().startIndeterminateProgressPanel(
        localized(QStringLiteral("Synchronizing...")));
    // Taken now, since finishSynchronization closes the remote document.
    const QUrl file = m_remoteDocument->fileURL();
    // Released first, so m_conflicts no longer marks the sync as waiting on conflicts; the window
    // is closed and deleted on a later turn of the event loop.
    SynchronizationController* window = m_conflicts.release();
    window->closeWindow();
    window->deleteLater();
    finishSynchronization(*m_running, file);
}

void SyncController::conflictsCancelled()
{
    // Taken before closing, since closing clears m_remoteDocument.
    const QUrl file = m_remoteDocument ? m_remoteDocument->fileURL() : QUrl();
    closeRemoteDocument();
    endProgress();
    // Reported only when a sync was running.
    if (m_running)
        reportResult(
            localized(QStringLiteral("Synchronization cancelled: the sync file was not written.")));
    // m_running is cleared before didEnd, so the transport sees no sync running.
    if (SyncTransport* running = std::exchange(m_running, nullptr))
        running->didEnd(*this, file);
    removeTransferFolder();
    if (SynchronizationController* window = m_conflicts.release()) {
        window->closeWindow();
        window->deleteLater();
    }
}

void SyncController::closeRemoteDocument()
{
    // Disconnected first: closing the document would otherwise run the closed handler and cancel
    // again.
    disconnect(m_remoteClosed);
    if (DatafileDocument* remote = m_remoteDocument.data()) {
        // Cleared before close, so nothing called during the close still sees the document as the
        // remote one.
        m_remoteDocument = nullptr;
        remote->close();
    }
}

bool SyncController::saveLocalDatafile(bool onWorker)
{
    DatafileDocument* document = m_context.document();
    // An untitled datafile cannot be saved in place; false.
    if (document->fileURL().isEmpty())
        return false;
    if (DatafileEditor* editor = document->editor())
        editor->commitEdits();
    // On a worker under the sheet, or inline with a runner that always reports it ran.
    if (onWorker)
        document->setRunnerOfNextSave(&ImportFileWork::runUnderSheet);
    else
        document->setRunnerOfNextSave([](const std::function<void()>& write) {
            write();
            return true;
        });
    const bool saved = document->saveToURL(document->fileURL(), document->fileType(),
                                           Document::SaveOperation::Save);
    // Reset after the save, so later saves use the document's usual way.
    document->setRunnerOfNextSave({});
    return saved;
}

void SyncController::finishSynchronization(SyncTransport& transport, const QUrl& file)
{
    // Closed before writing; the file URL passed in keeps the target.
    closeRemoteDocument();
    DatafileDocument* document = m_context.document();
    // The merge is saved as the transport writes the sync file's copy, in one stretch with
    // it (writeSyncCopy); the marks wait on disk beside the datafile meanwhile, so that
    // until the sync file holds the copy a failure, a quit or a crash leaves them for the
    // next sync.
    document->holdSyncMarks();
    document->updateChangeCount(Document::ChangeType::Done);
    // The transport's next writeSyncCopy saves the merge together with the copy.
    m_mergeToSave = true;
    const QPointer<SyncController> self(this);
    transport.writeBack(*this, file, [self, &transport](const std::optional<QString>& failure) {
        if (!self)
            return;
        // Cleared before confirming or reporting, so the sync counts as ended in what follows.
        self->m_running = nullptr;
        if (!failure) {
            self->syncCopyConfirmed();
            self->removeTransferFolder();
            self->endProgress();
            // Example: 3 taken over, 1 added, 0 deleted, none from elsewhere or kept gives
            // "Synchronized. Records taken over: 3, added: 1, deleted: 0."
            QString result = stringWithFormat(
                localized(QStringLiteral(
                    "Synchronized. Records taken over: %ld, added: %ld, deleted: %ld.")),
                qint64(self->m_merged.overwritten), qint64(self->m_merged.added),
                qint64(self->m_merged.deleted));
            if (self->m_merged.elsewhere > 0)
                result += QLatin1Char(' ') +
                          stringWithFormat(
                              localized(QStringLiteral("Changes from another copy of this datafile "
                                                       "taken over: %ld.")),
                              qint64(self->m_merged.elsewhere));
            if (self->m_merged.kept > 0)
                result += QLatin1Char(' ') +
                          stringWithFormat(localized(QStringLiteral(
                                               "Records deleted in one copy of this datafile and "
                                               "changed in another were kept: %ld.")),
                                           qint64(self->m_merged.kept));
            self->reportResult(result);
            return;
        }
        // The marks and digests are restored and the datafile saved as needed, keeping the merge
        // here for the next sync.
        self->syncCopyLost();
        self->removeTransferFolder();
        self->endProgress();
        // A sync file changed or removed meanwhile gets its own report instead of the write
        // failure.
        if (std::exchange(self->m_changedMeanwhile, false)) {
            self->reportSyncFileChanged();
            return;
        }
        self->reportResult(
            localized(QStringLiteral("Synchronization failed: the sync file was not written.")));
        // An empty failure has already been reported where it happened.
        if (!failure->isEmpty())
            transport.writeBackFailed(*self, *failure);
    });
}

bool SyncController::syncFileUnchanged(const QString& path) const
{
    // False when no version was recorded at read time.
    return m_syncFileRead && *m_syncFileRead == FileIdentity::versionOf(path);
}

void SyncController::syncFileChangedMeanwhile()
{
    m_changedMeanwhile = true;
}

void SyncController::syncFileGoneMeanwhile()
{
    // Gone implies changed, so finishSynchronization's single check covers both;
    // reportSyncFileChanged then tells them apart.
    m_changedMeanwhile = true;
    m_goneMeanwhile = true;
}

void SyncController::reportSyncFileChanged()
{
    // Cleared as read, so a later sync does not report the file as gone.
    if (std::exchange(m_goneMeanwhile, false)) {
        reportSyncFileGone();
        return;
    }
    reportResult(localized(QStringLiteral(
        "Synchronization stopped: the sync file was changed meanwhile. Synchronize again.")));
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText =
        localized(QStringLiteral("The sync file was changed during the synchronization."));
    alert.informativeText = localized(QStringLiteral(
        "Another program or device wrote it after it was read here, so it was not replaced and "
        "nothing written there is lost. This datafile keeps what was merged, and the changes "
        "made here stay marked: synchronize again to take over the new copy, where a record "
        "changed on both sides is offered again."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}

void SyncController::reportSyncFileGone()
{
    reportResult(localized(QStringLiteral(
        "Synchronization stopped: the sync file has gone. Nothing was written in its place.")));
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText =
        localized(QStringLiteral("The sync file was removed during the synchronization."));
    alert.informativeText = localized(QStringLiteral(
        "It was moved, renamed or deleted after it was read here, so nothing was written in its "
        "place. This datafile keeps what was merged, and the changes made here stay marked: "
        "synchronize again with the sync file where it is now, or make a new one with Save As "
        "New Sync File."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}

// Shown when a transport reports a write-back failure through writeBackFailed.
void SyncController::reportWriteBackFailure(const QString& reason)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = localized(QStringLiteral("Error Saving Remote Datafile"));
    alert.informativeText = stringWithFormat(localized(QStringLiteral("Error: %@")), reason);
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, m_context.window(), [](const AlertResponse&) {});
}

void SyncController::endProgress()
{
    // Also used on paths where the panel was already ended by a question.
    m_context.progress().endIndeterminateProgressPanel();
    // The sync file's window and the sheet have gone: the user is back in this window.
    if (QWidget* window = m_context.window()) {
        window->raise();
        window->activateWindow();
    }
    m_context.host().makeMain();
}

void SyncController::reportResult(const QString& text)
{
    // The status line of the local window, not an alert.
    m_context.host().showStatusMessage(text);
}

EditorWindowController* SyncController::remoteWindowController() const
{
    return editorOf(m_remoteDocument.data());
}

// This implementation reports through the controller's write-back alert.
void SyncTransport::writeBackFailed(SyncController& sync, const QString& failure)
{
    sync.reportWriteBackFailure(failure);
}

void SyncController::shutDownNetServices()
{
    // Every transport made by this controller, whatever its method.
    for (const auto& [method, made] : m_transports)
        made->shutDownNetServices();
}

bool SyncController::transferring() const
{
    return std::any_of(m_transports.begin(), m_transports.end(),
                       [](const auto& made) { return made.second->transferring(); });
}

void SyncController::stopTransfer(std::function<void()> stopped)
{
    // Every transport is told to cancel; stopped, if given, is called once none is transferring.
    for (const auto& [method, made] : m_transports)
        made->cancelTransfer();
    if (!stopped)
        return;
    if (!transferring()) {
        stopped();
        return;
    }
    // Polled every 10 ms; the timer is a child of the controller, so it goes with it. It is
    // stopped before stopped() runs, so no further timeout follows.
    auto* poll = new QTimer(this);
    poll->setInterval(10);
    connect(poll, &QTimer::timeout, this, [this, poll, stopped] {
        if (transferring())
            return;
        poll->deleteLater();
        poll->stop();
        stopped();
    });
    poll->start();
}

void SyncController::windowShouldClose()
{
    // A conflict window or loaded remote document means a sync is pending, and it is cancelled
    // before the network services stop.
    if (m_conflicts || m_remoteDocument)
        conflictsCancelled();
    shutDownNetServices();
}
