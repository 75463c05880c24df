#pragma once

#include "FileIdentity.h"
#include "PlistValue.h"
#include "SyncChoiceSheetController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct AlertRequest;
class DatafileDocument;
class EditorWindowController;
class FeatureContext;
class SyncTransport;
class SynchronizationController;
class QLockFile;
class QTemporaryDir;
class QWidget;

// The editor window's synchronisation: the three commands, the choice of the sync method,
// the pairing state (the Sync ID, the records' "NeedsSync", the tombstones) and the run of
// one sync: bring the sync file here through its transport, open it, merge it into this
// datafile, let the user resolve the conflicts, save this datafile and write the sync file
// back. A sync never costs a record: every file is written safely, this datafile is saved
// before the sync file is written, and its records stay flagged on disk until the sync
// file is known to hold them, so that a write-back that fails or never ends sends them
// again with the next sync.
class SyncController : public QObject {
    Q_OBJECT

public:
    // Sync method codes, as "DefaultSynchMethod" and the choice sheets hold them.
    enum Method { NoMethod = 0, AskEachTime = 1, WiFiMethod = 2, DropboxMethod = 3, LocalMethod = 4 };
    // Task types for the Dropbox transport.
    enum TaskType : unsigned { CreateSyncFileTask = 1, SynchronizeTask = 9 };
    static inline const QString DefaultSynchMethodKey = QStringLiteral("DefaultSynchMethod");

    using TransportFactory = std::function<std::unique_ptr<SyncTransport>()>;
    // The transport of a method; a method without one does nothing. Null removes it.
    static void registerTransport(int method, TransportFactory factory);
    // Whether the application may use Dropbox, as the application decided at start-up.
    static void setCanUseDropbox(std::function<bool()> canUse);
    static bool canUseDropbox();
    // Why the Dropbox buttons are off, or nothing when they are on.
    static QString dropboxUnavailableToolTip();

    explicit SyncController(FeatureContext& context);
    ~SyncController() override;

    FeatureContext& context() const { return m_context; }

    // Commands.
    void synchronizeDatafiles();
    void saveAsNewSyncFile();
    void removeSyncID();

    // The synchronise path.
    void handleEditedDocument(int returnCode);
    void setLocalSyncChoice();
    void resolveLocalSyncChoice(int returnCode, int creationMethod);
    void handleSynchronization();
    // The create path.
    void queryCreateChoiceDidEnd(int returnCode);
    void saveSyncChoiceDidEnd(int returnCode, int creationMethod);
    void createNewSyncFile();
    void removeSyncIDDidEnd(int returnCode);

    // Pairing state.
    // A new Sync ID when there is none, and the sync file just written confirmed: the
    // datafile saved.
    void updateSyncID();
    // The sync file's content as a transport sends it: this datafile without its sync
    // marks (the records' flags and the tombstones), which the datafile keeps in every save
    // until the transport says whether the sync file took the copy. Written to the path,
    // or into the transfer folder when none is given: where it went, or why it could not
    // be written (the marks back then).
    struct SyncCopy {
        QString path;
        std::optional<QString> failure;
    };
    SyncCopy writeSyncCopy(const QString& path = QString());
    // A new sync file of a datafile already paired: a full copy of the datafile as it
    // stands, its records' flags and its tombstones included, to the path or into the
    // transfer folder. The datafile itself is neither changed nor saved.
    std::optional<QString> writeCopyWithMarks(const QString& path);
    SyncCopy writeCopyWithMarks();
    // The sync file holds the copy: the marks it took go for good, from the file on disk
    // too (saved, when save is true or it cannot take the copy's bytes).
    void syncCopyConfirmed(bool save = false);
    // The copy never got there: the marks are back on the records that remain.
    void syncCopyLost();
    // A folder of the running transfer's own among the temporary files, for what the
    // transports bring here and send; empty when none can be made. Removed at every end.
    QString transferFolder();
    void removeTransferFolder();
    // Transfer folders left by a Norva of this user that has gone (killed, crashed) hold a
    // whole copy of a datafile that nothing else would remove: removed at start. A running
    // one keeps its folder locked.
    static void removeAbandonedTransferFolders();
    // The transports' trace: two blanks, the text and a newline on standard error.
    static void updateMinorStatus(const QString& status);

    int localSyncChoice() const { return m_localSyncChoice; }
    unsigned taskType() const { return m_taskType; }
    bool creatingSyncFile() const { return m_creatingSyncFile; }
    void setCreatingSyncFile(bool creating) { m_creatingSyncFile = creating; }
    QUrl syncFileURL() const { return m_syncFileURL; }
    void setSyncFileURL(const QUrl& url) { m_syncFileURL = url; }

    // Whether the sync file at the path is still the very file the sync read (the same file,
    // size and modification time): nothing else wrote it meanwhile.
    bool syncFileUnchanged(const QString& path) const;
    // The transport found the sync file written by another program or device since it was
    // read, and replaced nothing: the write-back ends as a failure the user is told of, and
    // every mark stays for the next sync.
    void syncFileChangedMeanwhile();
    // The same, when the sync file was moved or deleted since it was read.
    void syncFileGoneMeanwhile();

    // The steps a transport calls on.
    // Why this datafile cannot be synchronised now (a clone, read-only, not yet allowed to
    // save), told to the user; false when it can.
    bool refusesToSync();
    // Opens the sync file brought here and merges it.
    void synchronizeWithFile(SyncTransport& transport, const QUrl& file);
    void showAlert(const QString& message, const QString& informative);
    // The alert of a sync file that could not be written.
    void reportWriteBackFailure(const QString& reason);
    // Ends the progress sheet, this window in front again.
    void endProgress();
    // How a sync, an upload or a new sync file ended, in the window's status line.
    void reportResult(const QString& text);

    // While conflicts are resolved: the sync file's window and the conflict window.
    EditorWindowController* remoteWindowController() const;
    SynchronizationController* synchronizationController() const { return m_conflicts.get(); }
    // Done in the conflict window: this datafile as it now stands goes to both files.
    void conflictsResolved();
    // Cancel, or the sync file's window closed: nothing more is written.
    void conflictsCancelled();

    // The window closes: the sync file's window and the conflict window go with it.
    void windowShouldClose();
    // Every transport stops looking for its peer.
    void shutDownNetServices();
    // A transport is sending or fetching the sync file; stopTransfer stops it.
    bool transferring() const;
    // Stops it; stopped follows once nothing is on its way any more (a request waiting in
    // a nested loop ends only after the turn that stopped it).
    void stopTransfer(std::function<void()> stopped = {});

private:
    SyncTransport* transport(int method);
    void beginSyncChoice(std::function<void(int returnCode, int creationMethod)> didEnd,
                         SyncChoiceSheetController::Purpose purpose);
    // The method of the preferences, else the one the choice sheet gives; then the next step.
    void chooseSyncMethod(void (SyncController::*next)(), void (SyncController::*didEnd)(int, int));
    void takeSyncChoice(int returnCode, int creationMethod, void (SyncController::*next)());
    // An alert sheet of a first button and Cancel: the did-end gets 1 or 0.
    void askFirstOrCancel(const AlertRequest& alert, void (SyncController::*didEnd)(int));
    // Tells the user that the running sync, or something that changes the pairing, must
    // wait: true when a sync runs.
    bool refusesWhileSyncing(const QString& message);
    void reportSyncFileChanged();
    void reportSyncFileGone();
    // Where a copy of the datafile goes in the transfer folder, named as the datafile;
    // empty when the folder cannot be made.
    QString transferCopyPath();
    // Ends the progress sheet and tells the user why the sync stopped.
    void cannotSynchronize(const QString& reason);
    // The sync file as a second document, without its password check or size warning;
    // nullptr, with the reason, when it cannot be read.
    DatafileDocument* openRemoteDocument(SyncTransport& transport, const QUrl& file,
                                         QString& failure);
    void mergeRemoteDocument(SyncTransport& transport, const QUrl& file);
    // The sync copy about to be written, record by record, in the settings it carries;
    // what they held before is kept until the copy is known to have arrived.
    void noteSyncCopyDigests();
    // The copy never arrived: the settings hold what the sync file does. Whether they changed.
    bool restoreSyncCopyDigests();
    // A file without this datafile's Sync ID may be any old copy: merged, it would undo
    // changes here. The user decides, before anything is changed.
    void askAboutForeignSyncFile(SyncTransport& transport, const QUrl& file, bool withoutSyncID);
    // With lookElsewhere, the sync file is this datafile's own: what another copy of the
    // datafile wrote there is taken over too.
    void mergePairedDocument(SyncTransport& transport, const QUrl& file, bool lookElsewhere);
    void showConflicts(SyncTransport& transport, const QStringList& conflicts);
    static void placeSideBySide(QWidget* local, QWidget* remote);
    // Saves this datafile with every flag cleared and writes the sync file back; on a
    // failure the flagged records are flagged again.
    void finishSynchronization(SyncTransport& transport, const QUrl& file);
    void closeRemoteDocument();
    // Serialised and written on a worker, the window painting under the sheet meanwhile;
    // or here, without a turn of the event loop.
    bool saveLocalDatafile(bool onWorker = true);
    // The merge saved and the sync file's copy written in one stretch.
    SyncCopy saveMergeWithSyncCopy(SyncCopy copy);
    // The file as a save left it, to tell whether anything wrote it since.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const QString& path);

    FeatureContext& m_context;
    int m_localSyncChoice = NoMethod;
    unsigned m_taskType = 0;
    bool m_creatingSyncFile = false;
    QUrl m_syncFileURL;
    std::map<int, std::unique_ptr<SyncTransport>> m_transports;
    SyncTransport* m_running = nullptr;
    QPointer<DatafileDocument> m_remoteDocument;
    // The sync file was open in a window of its own before the sync: it stays open.
    bool m_remoteWasOpen = false;
    struct MergeCounts {
        qsizetype overwritten = 0;
        qsizetype added = 0;
        qsizetype deleted = 0;
        qsizetype elsewhere = 0;
        qsizetype kept = 0;
    } m_merged;
    std::unique_ptr<SynchronizationController> m_conflicts;
    std::unique_ptr<QTemporaryDir> m_transferFolder;
    std::unique_ptr<QLockFile> m_transferFolderLock;
    QString m_syncCopyPath;
    // The datafile saved with the marks a sync copy took.
    std::optional<FileStamp> m_savedWithMarks;
    // The merge saved in one stretch with the sync copy, without the marks, which wait in
    // their own file beside the datafile.
    std::optional<FileStamp> m_savedWithoutMarks;
    // The merge is saved by the next sync copy.
    bool m_mergeToSave = false;
    // The settings' digests before the running sync's copy; a null value when they had none.
    std::optional<PlistValue> m_digestsBefore;
    // The records the merge took over: changed since the last copy, though not flagged.
    QSet<QString> m_takenOver;
    QMetaObject::Connection m_remoteClosed;
    // The sync file as the running sync read it; none when it may already differ.
    std::optional<FileIdentity::Version> m_syncFileRead;
    bool m_changedMeanwhile = false;
    bool m_goneMeanwhile = false;
};
