/*
 * Carries a sync engine's transfers to Dropbox. A fetch downloads the datafile's copy to a
 * uniquely named temporary file and passes its URL to the engine's Fetched callback;
 * createSyncFile uploads a freshly written sync copy; writeBack uploads the merged result and
 * answers through WrittenBack. Without an authorized client, sign-in runs first and
 * continueByTaskType resumes once the redirect URL arrives. The downloaded copy's revision guards
 * the later replace on the service; without one, the copy there is downloaded again and compared
 * byte for byte before any upload. Each callback is taken with std::exchange so it runs at most
 * once, and asynchronous replies reach the controller through QPointer guards.
 */
#include "DropboxSyncController.h"

#include "DBClientsManager.h"
#include "DatafileDocument.h"
#include "DropboxClient.h"
#include "FeatureContext.h"
#include "FileURL.h"
#include "ImportFileWork.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "SyncController.h"
#include "SystemLog.h"
#include "URLEventManager.h"
#include "UserDefaults.h"
#include "VKStringCategories.h"

#include <QFile>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Returns the panel's first QProgressBar, or null when the context has no progress panel.
QProgressBar* progressBarOf(const FeatureContext& context)
{
    QWidget* panel = context.progress().progressPanel();
    return panel ? panel->findChild<QProgressBar*>() : nullptr;
}

} // namespace

DropboxSyncController::DropboxSyncController(QString appKey) : m_appKey(std::move(appKey))
{
}

// Removing the download also covers a window closed while a sync is still running.
DropboxSyncController::~DropboxSyncController()
{
    // The window closed during a sync: its download goes with it.
    removeTemporaryDownload();
}

// Trailing slashes are trimmed except for a lone "/". So "/tmp/x//" yields "/tmp/x/<uuid>.nv3", or
// ".nvm" for mobile, and each call gets a new name.
QString DropboxSyncController::temporaryPath(const QString& datafilesFolder, bool mobile)
{
    QString folder = datafilesFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return stringWithFormat(QStringLiteral("%@/%@%@"), folder,
                            VKStringCategories::universallyUniqueIdentifier(),
                            mobile ? QStringLiteral(".nvm") : QStringLiteral(".nv3"));
}

// Engine

void DropboxSyncController::createSyncFile(SyncController& sync)
{
    // Creation sets no Fetched callback; its outcome is reported from uploadDidEnd.
    m_sync = &sync;
    connectToDropbox();
}

void DropboxSyncController::fetchSyncFile(SyncController& sync, Fetched fetched)
{
    m_sync = &sync;
    m_fetched = std::move(fetched);
    connectToDropbox();
}

void DropboxSyncController::didMismatch(SyncController&, const QUrl&)
{
    removeTemporaryDownload();
}

void DropboxSyncController::didEnd(SyncController&, const QUrl&)
{
    removeTemporaryDownload();
}

// The engine's callback is held until an upload or a refusal ends the write-back.
void DropboxSyncController::writeBack(SyncController& sync, const QUrl&, WrittenBack done)
{
    m_sync = &sync;
    m_writtenBack = std::move(done);
    // Someone else may have written the copy there since it was downloaded: it is replaced
    // only while it is still the one merged.
    m_updateRevision = m_downloadedRevision;
    // Without a revision the service cannot refuse a stale replace: the copy there is read
    // again and compared with the one merged first.
    if (m_downloadedRevision.isEmpty()) {
        checkCopyThere();
        return;
    }
    // A revision is at hand, so the service can refuse a stale replace and no second download is
    // needed.
    removeTemporaryDownload();
    uploadSyncCopy();
}

void DropboxSyncController::uploadSyncCopy()
{
    // When the copy cannot be written, the engine's callback gets the failure text and nothing is
    // uploaded.
    const SyncController::SyncCopy copy = m_sync->writeSyncCopy();
    if (copy.failure) {
        if (WrittenBack failed = std::exchange(m_writtenBack, nullptr))
            failed(copy.failure);
        return;
    }
    batchUploadDatafileToDropbox(copy.path);
}

void DropboxSyncController::checkCopyThere()
{
    DropboxClient* client = DBClientsManager::authorizedClient();
    // merged is the download the engine merged. Without it, or without a client, there is nothing
    // to compare, and the write-back stops with an alert.
    const QString merged = g_pathToTemporaryDownloadedFile;
    if (!client || merged.isEmpty() || !QFileInfo::exists(merged)) {
        copyThereUnchecked(QString());
        return;
    }
    // The second download goes beside the first under its own unique name, so the two never
    // collide.
    const QString again =
        temporaryPath(QFileInfo(merged).absolutePath(), m_sync->context().isMobile());
    m_sync->context().progress().incrementProgressPanel(
        localized(QStringLiteral("Checking the copy there...")));
    m_downloading = true;
    m_cancelled = false;
    offerCancel();
    const QPointer<DropboxSyncController> self(this);
    client->downloadToFile(
        stringWithFormat(QStringLiteral("/%@"), m_sync->context().document()->displayName()),
        again, [self, merged, again](const DropboxDownloadResponse& response) {
            // The second download is deleted even when the controller is gone, so no stray file
            // stays behind.
            if (self)
                self->copyThereRead(response, merged, again);
            QFile::remove(again);
        });
}

void DropboxSyncController::copyThereRead(const DropboxDownloadResponse& response,
                                          const QString& merged, const QString& again)
{
    m_downloading = false;
    withdrawCancel();
    if (!m_sync)
        return;
    // The flag is read and reset in one step, so a cancel counts only for the transfer it
    // interrupted.
    const bool cancelled = std::exchange(m_cancelled, false);
    if (cancelled) {
        removeTemporaryDownload();
        endProgress();
        writtenBackFailed();
        if (m_sync)
            m_sync->reportResult(localized(QStringLiteral(
                "Upload cancelled: the changes made here are kept for the next sync.")));
        return;
    }
    const DropboxRouteError* route = response.routeError ? &*response.routeError : nullptr;
    // A not_found lookup means the sync file was removed from Dropbox after the download, so the
    // engine is told and the write-back ends.
    if (route && route->isPath() && route->lookupTag == QLatin1String("not_found")) {
        removeTemporaryDownload();
        m_sync->syncFileGoneMeanwhile();
        writtenBackFailed();
        return;
    }
    if (!response.succeeded() || !response.written) {
        removeTemporaryDownload();
        copyThereUnchecked(downloadFailureText(response));
        return;
    }
    bool same = false;
    const bool compared =
        ImportFileWork::runUnderSheet([&] { same = sameContents(merged, again); });
    removeTemporaryDownload();
    if (!compared) {
        copyThereUnchecked(QString());
        return;
    }
    if (!same) {
        m_sync->syncFileChangedMeanwhile();
        writtenBackFailed();
        return;
    }
    // Told now, the service itself refuses a write that comes in between.
    m_updateRevision = response.revision;
    // The new revision stands in for the one that was missing, since the copy there matched what
    // was merged.
    uploadSyncCopy();
}

void DropboxSyncController::copyThereUnchecked(const QString& why)
{
    endProgress();
    // When why is empty the alert shows only this text; otherwise the reason follows after a blank
    // line.
    QString text = localized(QStringLiteral(
        "Dropbox did not tell which version of the copy it sent, and the copy there could not "
        "be read again to compare, so it was not replaced: it may hold changes made elsewhere "
        "since. The changes made here are kept and go to Dropbox with the next sync."));
    if (!why.isEmpty())
        text += QStringLiteral("\n\n") + why;
    showAlert(localized(QStringLiteral("Could not upload to Dropbox")), text);
    writtenBackFailed();
}

// Unequal sizes or an unopenable file count as different. Equal files are then read in 1 MiB
// pieces, and a piece that reads empty before the end also counts as different.
bool DropboxSyncController::sameContents(const QString& path, const QString& other)
{
    QFile one(path);
    QFile two(other);
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) ||
        one.size() != two.size())
        return false;
    constexpr qint64 Piece = qint64(1) << 20;
    while (!one.atEnd()) {
        const QByteArray mine = one.read(Piece);
        if (mine.isEmpty() || mine != two.read(Piece))
            return false;
    }
    // After the last piece of the first file, the second must be at its end too.
    return two.atEnd();
}

// The empty text tells the engine a failure it need not show, since the alert has already run.
void DropboxSyncController::writtenBackFailed()
{
    // The user has been told why; the engine flags the records again.
    if (WrittenBack done = std::exchange(m_writtenBack, nullptr))
        done(QString());
}

// Sign-in

void DropboxSyncController::connectToDropbox()
{
    if (!m_sync)
        return;
    // The task is taken from the engine before any sign-in, so the redirect that ends sign-in
    // resumes the right transfer.
    _taskType = m_sync->taskType();
    if (DBClientsManager::authorizedClient()) {
        continueByTaskType();
        return;
    }
    DBClientsManager::setupWithAppKeyDesktop(m_appKey);
    // The authorization page opens in the browser, and the redirect comes back through the URL
    // handler registered next.
    DBClientsManager::authorizeFromControllerDesktop(
        [](const QUrl& url) { Presenter::shared().openUrl(url); });
    const QPointer<DropboxSyncController> self(this);
    URLEventManager::shared().setEventHandler(this, [self](const QString& url) {
        if (self)
            self->handleAppleEvent(url);
    });
}

void DropboxSyncController::continueByTaskType()
{
    // Every task but sync-file creation runs as a download sync.
    if (_taskType != SyncController::CreateSyncFileTask) {
        SystemLog::log(QStringLiteral("Call Download\n\n"));
        _taskType = SyncController::SynchronizeTask;
        syncDatafileOnDropbox();
    } else {
        SystemLog::log(QStringLiteral("Call Upload\n\n"));
        createDropboxSyncFile();
    }
}

void DropboxSyncController::handleAppleEvent(const QString& url)
{
    const QPointer<DropboxSyncController> self(this);
    DBClientsManager::handleRedirectURL(QUrl(url), [self](const DBOAuthResult& result) {
        if (self)
            self->authorizationDidEnd(result);
    });
}

void DropboxSyncController::authorizationDidEnd(const DBOAuthResult& result)
{
    if (result.isSuccess()) {
        SystemLog::log(QStringLiteral("Success! User is logged into Dropbox.\n\n"));
        continueByTaskType();
    } else if (result.isCancel()) {
        // Logged only: the sync does not start, and a later sign-in may still start it.
        SystemLog::log(QStringLiteral("Authorization flow was manually canceled by user!"));
    } else {
        SystemLog::log(stringWithFormat(QStringLiteral("Error: %@"), result.description()));
    }
}

// Download

void DropboxSyncController::syncDatafileOnDropbox()
{
    if (!m_sync)
        return;
    FeatureContext& context = m_sync->context();
    // The old download and its revision are cleared first, so a failed download leaves nothing
    // that writeBack would trust.
    removeTemporaryDownload();
    m_downloadedRevision.clear();
    context.progress().startIndeterminateProgressPanel(localized(QStringLiteral("Downloading...")));
    if (QProgressBar* bar = progressBarOf(context)) {
        // A range of 0 to 0 shows the bar as busy rather than filling.
        bar->setRange(0, 0);
        bar->setValue(1);
    }
    // Never among the user's datafiles, where a stray download would be listed.
    const QString folder = m_sync->transferFolder();
    if (folder.isEmpty()) {
        badDropboxDownload(localized(QStringLiteral(
            "The download could not be stored on this computer: no temporary folder could be "
            "made.")));
        // Ending the fetch with no file lets the engine close its sheet.
        fetchEnded(std::nullopt);
        return;
    }
    // The path is kept globally, where removeTemporaryDownload and checkCopyThere find it.
    g_pathToTemporaryDownloadedFile = temporaryPath(folder, context.isMobile());
    downloadDatafileFromDropbox(context.document()->displayName(), g_pathToTemporaryDownloadedFile);
    g_uploading = false;
    m_sync->setCreatingSyncFile(false);
    SyncController::updateMinorStatus(QStringLiteral("Starting Download"));
}

void DropboxSyncController::downloadDatafileFromDropbox(const QString& name,
                                                        const QString& downloadedFile)
{
    DropboxClient* client = DBClientsManager::authorizedClient();
    if (!client) {
        SystemLog::log(QStringLiteral("DBUserClient == nil"));
        // Nothing comes to close the sheet.
        endProgress();
        fetchEnded(std::nullopt);
        return;
    }
    _taskType = SyncController::SynchronizeTask;
    _uploadedDatafilePath = downloadedFile;
    m_downloading = true;
    m_cancelled = false;
    offerCancel();
    const QPointer<DropboxSyncController> self(this);
    client->downloadToFile(stringWithFormat(QStringLiteral("/%@"), name), downloadedFile,
                           [self](const DropboxDownloadResponse& response) {
                               if (self)
                                   self->downloadDidEnd(response);
                           });
}

// Builds a sentence for the user, then any detail after a blank line. A not_found path error, for
// example, gives the "holds no copy" sentence followed by "Route-specific error" and "Invalid
// path: not_found".
QString DropboxSyncController::downloadFailureText(const DropboxDownloadResponse& response)
{
    QString sentence;
    QString detail;
    if (response.routeError) {
        const DropboxRouteError& route = *response.routeError;
        sentence = route.isPath() && route.lookupTag == QLatin1String("not_found")
                       ? localized(QStringLiteral(
                             "Dropbox holds no copy of this datafile. To give Dropbox one, "
                             "choose Datafile \u25b8 Save As New Sync File with Dropbox as "
                             "the sync method."))
                       : localized(QStringLiteral("Dropbox refused to send the datafile."));
        detail = QStringLiteral("Route-specific error") + QLatin1Char('\n') +
                 (route.isPath()
                      ? stringWithFormat(QStringLiteral("Invalid path: %@"), route.lookupTag)
                      : stringWithFormat(QStringLiteral("Unknown error: %@"),
                                         route.summary.isEmpty() ? route.tag : route.summary));
    } else if (response.requestError) {
        sentence = requestFailureSentence(*response.requestError);
        detail = QStringLiteral("Generic request error") + QLatin1Char('\n') +
                 response.requestError->description();
    } else {
        sentence = localized(QStringLiteral("The download could not be stored on this computer."));
        detail = response.writeError;
    }
    // With no detail, the sentence alone is returned.
    return detail.isEmpty() ? sentence
                            : sentence + QStringLiteral("\n\n") +
                                  stringWithFormat(localized(QStringLiteral("Dropbox Error: %@")),
                                                   detail);
}

void DropboxSyncController::downloadDidEnd(const DropboxDownloadResponse& response)
{
    m_downloading = false;
    withdrawCancel();
    endProgress();
    // A cancelled download changes neither file: its partial file is removed and the fetch ends
    // without a URL.
    if (std::exchange(m_cancelled, false)) {
        removeTemporaryDownload();
        if (m_sync)
            m_sync->reportResult(
                localized(QStringLiteral("Synchronization cancelled: neither file was changed.")));
        fetchEnded(std::nullopt);
        return;
    }
    if (!response.succeeded() || !response.written) {
        // The request succeeded but no file was written, so the local write is named in the status
        // line.
        if (!response.written && response.succeeded())
            SyncController::updateMinorStatus(
                QStringLiteral("Failed to write temporary datafile.\n"));
        removeTemporaryDownload();
        badDropboxDownload(downloadFailureText(response));
        fetchEnded(std::nullopt);
        return;
    }
    SyncController::updateMinorStatus(QStringLiteral("Temporary datafile written."));
    // The revision is kept for writeBack, so the service can refuse a replace if the copy changes
    // meanwhile.
    m_downloadedRevision = response.revision;
    performDropboxSync();
}

void DropboxSyncController::performDropboxSync()
{
    if (!m_sync)
        return;
    m_sync->setCreatingSyncFile(false);
    m_sync->context().progress().incrementProgressPanel(
        localized(QStringLiteral("Synchronizing...")));
    // The path is percent-encoded with "/" kept, so a space becomes %20, before it is built into a
    // file URL and turned back into a local file URL.
    const QString escaped = QString::fromLatin1(
        QUrl::toPercentEncoding(g_pathToTemporaryDownloadedFile, QByteArrayLiteral("/")));
    const QUrl remote(stringWithFormat(QStringLiteral("file://localhost%@"), escaped));
    // The engine ends the sheet, opens the copy displayed and merges it.
    fetchEnded(QUrl::fromLocalFile(FileURL::localPath(remote)));
}

// Upload

void DropboxSyncController::createDropboxSyncFile()
{
    if (!m_sync)
        return;
    // The flag makes uploadDidEnd finish creation itself, instead of leaving the end to the
    // engine.
    m_sync->setCreatingSyncFile(true);
    // A new sync file has no earlier revision to guard against.
    m_updateRevision.clear();
    FeatureContext& context = m_sync->context();
    context.progress().startIndeterminateProgressPanel(localized(QStringLiteral("Uploading...")));
    if (QProgressBar* bar = progressBarOf(context)) {
        bar->setRange(0, 100);
        bar->setValue(1);
    }
    // m_barValue is the bar's running position, which uploadProgress advances.
    m_barValue = 1.0;
    const SyncController::SyncCopy copy = m_sync->writeSyncCopy();
    if (copy.failure) {
        // A copy that could not be written ends creation here, with its transfer folder removed
        // and the failure reported.
        m_sync->setCreatingSyncFile(false);
        m_sync->removeTransferFolder();
        endProgress();
        m_sync->reportWriteBackFailure(*copy.failure);
        return;
    }
    batchUploadDatafileToDropbox(copy.path);
}

void DropboxSyncController::batchUploadDatafileToDropbox(const QString& localPath)
{
    if (!m_sync)
        return;
    FeatureContext& context = m_sync->context();
    DropboxClient* client = DBClientsManager::authorizedClient();
    if (!client) {
        SystemLog::log(QStringLiteral("DBUserClient == nil"));
        endProgress();
        uploadEnded(false);
        return;
    }
    g_uploading = true;
    m_cancelled = false;
    offerCancel();
    // Progress resumes from the bar's current value, so the write-back continues where the check
    // left off.
    if (QProgressBar* bar = progressBarOf(context))
        m_barValue = bar->value();
    DropboxCommitInfo commit;
    // The copy goes to the Dropbox root under the local file's name.
    commit.path = stringWithFormat(QStringLiteral("/%@"), QFileInfo(localPath).fileName());
    // The revision is used once: a later upload that passes through no writeBack or check sends
    // none.
    commit.updateRevision = std::exchange(m_updateRevision, QString());
    const QPointer<DropboxSyncController> self(this);
    client->batchUploadFiles(
        {{localPath, commit}},
        [self](qint64 justSent, qint64 totalSent, qint64 totalExpected) {
            if (self)
                self->uploadProgress(justSent, totalSent, totalExpected);
        },
        [self, localPath](const DropboxBatchResponse& response) {
            if (self)
                self->uploadDidEnd(localPath, response);
        });
}

void DropboxSyncController::uploadProgress(qint64, qint64 totalSent, qint64 totalExpected)
{
    if (!m_sync)
        return;
    FeatureContext& context = m_sync->context();
    if (QProgressBar* bar = progressBarOf(context)) {
        // The bar counts in ints: a file beyond that is shown in proportion.
        const double scale =
            totalExpected > INT_MAX ? double(INT_MAX) / double(totalExpected) : 1.0;
        // The bar moves by a fixed step at each report, not by bytes, and is capped at
        // totalExpected.
        m_barValue += ProgressStep;
        bar->setRange(0, int(double(totalExpected) * scale));
        bar->setValue(int(std::min(m_barValue, double(totalExpected)) * scale));
    }
    // The KB figures use integer division, so 1,536 bytes reads as 1.
    context.progress().incrementProgressPanel(
        stringWithFormat(localized(QStringLiteral("Uploaded %lld of %lld KB.")), totalSent / 1024,
                         totalExpected / 1024));
}

void DropboxSyncController::uploadDidEnd(const QString&, const DropboxBatchResponse& response)
{
    g_uploading = false;
    withdrawCancel();
    const bool cancelled = std::exchange(m_cancelled, false);
    // Whether this upload creates the sync file is read once, before the reports below, which may
    // change the engine's state.
    const bool creating = m_sync && m_sync->creatingSyncFile();
    // The copy is uploaded under the datafile's own name: the trace names the datafile.
    const QString datafilePath =
        m_sync ? m_sync->context().document()->fileURL().toLocalFile() : QString();
    // Success needs at least one result and no failed entry; one entry that fails makes the whole
    // upload fail.
    bool succeeded = response.results && !response.results->isEmpty();
    // The copy there is no longer the one downloaded: it was not replaced.
    bool changedThere = false;
    if (response.results) {
        SystemLog::log(QStringLiteral("Call to `/upload_session/finish_batch/check` succeeded"));
        for (const auto& [localPath, entry] : *response.results) {
            if (entry.success)
                SystemLog::log(stringWithFormat(
                    QStringLiteral(
                        "File successfully uploaded from %@ on local machine to %@ in Dropbox."),
                    datafilePath, entry.pathDisplay));
            else
                succeeded = false;
            // A conflict on any entry means the copy there is no longer the one downloaded.
            changedThere = changedThere || entry.conflict;
        }
    }
    if (response.finishRouteError) {
        // The whole batch refused as a write conflict: the copy there changed, as above.
        const DropboxRouteError& refused = *response.finishRouteError;
        // A conflict counts whether it comes as a path tag or only as a "path/conflict" summary.
        changedThere = changedThere ||
                       (refused.isPath() && refused.lookupTag == QLatin1String("conflict")) ||
                       refused.summary.startsWith(QLatin1String("path/conflict"));
        SystemLog::log(
            QStringLiteral("Either bug in SDK code, or transient error on Dropbox server"));
        SystemLog::log(response.finishRouteError->summary.isEmpty()
                           ? response.finishRouteError->tag
                           : response.finishRouteError->summary);
    } else if (response.finishRequestError) {
        SystemLog::log(
            QStringLiteral("Request error from calling `/upload_session/finish_batch/check`"));
        SystemLog::log(response.finishRequestError->description());
    } else if (!response.requestErrors.isEmpty()) {
        SystemLog::log(
            QStringLiteral("Other additional errors (e.g. file doesn't exist client-side, etc.)."));
        for (auto error = response.requestErrors.cbegin(); error != response.requestErrors.cend();
             ++error)
            SystemLog::log(error.key() + QStringLiteral(": ") + error.value().description());
    }
    endProgress();
    // A write-back conflict is handed to the engine instead of an alert. Any other failure gets an
    // alert unless the user cancelled.
    if (changedThere && !creating && m_sync)
        m_sync->syncFileChangedMeanwhile();
    else if (!succeeded && !cancelled)
        badDropboxUpload(uploadFailureText(response, creating));
    if (creating && m_sync) {
        // A new sync file ends here; a sync's write-back ends with the engine.
        m_sync->setCreatingSyncFile(false);
        if (succeeded) {
            m_sync->updateSyncID();
            m_sync->reportResult(localized(QStringLiteral("Sync file saved to Dropbox.")));
        } else {
            m_sync->syncCopyLost();
            m_sync->reportResult(
                cancelled ? localized(QStringLiteral("Cancelled: the sync file was not saved to "
                                                     "Dropbox."))
                          : localized(QStringLiteral("The sync file was not saved to Dropbox.")));
        }
        // Creation owns the transfer folder, so it is removed here whether or not the upload
        // succeeded.
        m_sync->removeTransferFolder();
    }
    // uploadEnded may lead the engine to destroy this controller, so the weak pointer is checked
    // before the report below.
    const QPointer<DropboxSyncController> self(this);
    uploadEnded(succeeded);
    // The cancel report for a write-back comes after the engine's callback, so the engine's own
    // outcome comes before it.
    if (self && m_sync && cancelled && !creating)
        m_sync->reportResult(localized(
            QStringLiteral("Upload cancelled: the changes made here are kept for the next sync.")));
}

QString DropboxSyncController::requestFailureSentence(const DropboxRequestError& error)
{
    switch (error.kind) {
    case DropboxRequestError::Kind::Auth:
        return localized(QStringLiteral(
            "Dropbox no longer accepts Norva's sign-in. Synchronize again to sign in anew."));
    case DropboxRequestError::Kind::RateLimit:
        return localized(QStringLiteral("Dropbox is busy. Wait a little, then try again."));
    case DropboxRequestError::Kind::InternalServer:
        return localized(QStringLiteral("Dropbox could not answer just now. Try again later."));
    case DropboxRequestError::Kind::BadInput:
    case DropboxRequestError::Kind::Http:
        return localized(QStringLiteral("Dropbox refused the request."));
    case DropboxRequestError::Kind::Client:
        break;
    }
    // Client errors fall through, and a timeout is worded apart from a failed connection.
    return error.timedOut()
               ? localized(QStringLiteral("Dropbox stopped answering, so the transfer was given up."))
               : localized(QStringLiteral("Norva could not reach Dropbox. Check the connection to "
                                          "the Internet, then try again."));
}

QString DropboxSyncController::uploadFailureText(const DropboxBatchResponse& response,
                                                 bool creating)
{
    QString sentence = localized(QStringLiteral("Dropbox refused to store the datafile."));
    QString detail;
    // The first matching source supplies the sentence and detail: a request error, then the finish
    // request error, then the finish route error, then a failed entry's text.
    if (!response.requestErrors.isEmpty()) {
        sentence = requestFailureSentence(response.requestErrors.first());
        detail = response.requestErrors.first().description();
    } else if (response.finishRequestError) {
        sentence = requestFailureSentence(*response.finishRequestError);
        detail = response.finishRequestError->description();
    } else if (response.finishRouteError) {
        detail = response.finishRouteError->summary.isEmpty() ? response.finishRouteError->tag
                                                              : response.finishRouteError->summary;
    } else if (response.results) {
        for (const auto& [localPath, entry] : *response.results)
            if (!entry.success && entry.failure)
                detail = *entry.failure;
    }
    QString text = sentence;
    // The "not replaced" note fits a write-back only; a new sync file had no copy there to
    // replace.
    if (!creating)
        text += QStringLiteral("\n\n") +
                localized(QStringLiteral("The copy in Dropbox was not replaced. The changes made "
                                         "here are kept and go to Dropbox with the next sync."));
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") +
                stringWithFormat(localized(QStringLiteral("Dropbox Error: %@")), detail);
    return text;
}

// Outcome reports

void DropboxSyncController::goodDropboxDownload()
{
    performDropboxSync();
}

void DropboxSyncController::badDropboxDownload(const QString& text)
{
    endProgress();
    if (m_sync)
        m_sync->reportResult(
            localized(QStringLiteral("Synchronization failed: neither file was changed.")));
    showAlert(localized(QStringLiteral("Could not download from Dropbox")), text);
}

void DropboxSyncController::goodDropboxUpload()
{
    endProgress();
}

void DropboxSyncController::badDropboxUpload(const QString& text)
{
    endProgress();
    showAlert(localized(QStringLiteral("Could not upload to Dropbox")), text);
}

void DropboxSyncController::userAbortedSynchronization()
{
    userAborted();
}

void DropboxSyncController::userAbortedSyncFileCreation()
{
    userAborted();
}

void DropboxSyncController::userAborted()
{
    if (!m_sync)
        return;
    endProgress();
    FeatureContext& context = m_sync->context();
    DatafileDocument* document = context.document();
    // The sync ID is cleared and the "<path>-sync" default removed, then the document is saved, so
    // the aborted sync leaves no link behind.
    context.settings()->setSyncID(QStringLiteral(""));
    document->updateChangeCount(Document::ChangeType::Done);
    UserDefaults::standardUserDefaults().removeObjectForKey(document->fileURL().toLocalFile() +
                                                            QStringLiteral("-sync"));
    document->saveDocument();
}

// Helpers

void DropboxSyncController::cancelTransfer()
{
    // Outside a transfer a cancel does nothing.
    if (!transferring())
        return;
    // The end handlers read this flag after the client's cancel, and report a cancel rather than a
    // failure.
    m_cancelled = true;
    SyncController::updateMinorStatus(QStringLiteral("Transfer cancelled"));
    if (DropboxClient* client = DBClientsManager::authorizedClient())
        client->cancel();
}

void DropboxSyncController::offerCancel()
{
    if (!m_sync)
        return;
    const QPointer<DropboxSyncController> self(this);
    // The cancel action reaches the controller through a weak pointer, so a click after its end
    // does nothing.
    m_sync->context().progress().setCancelAction([self] {
        if (self)
            self->cancelTransfer();
    });
    m_sync->context().progress().setShowsTransfer(true);
}

void DropboxSyncController::withdrawCancel()
{
    if (!m_sync)
        return;
    m_sync->context().progress().setShowsTransfer(false);
    // The cancel action is withdrawn along with the transfer display, so the button cannot cancel
    // a transfer that has ended.
    m_sync->context().progress().setCancelAction({});
}

void DropboxSyncController::showAlert(const QString& title, const QString& message)
{
    if (!m_sync)
        return;
    AlertRequest alert;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons = {localized(QStringLiteral("OK"))};
    // The alert has only OK, so its answer is ignored.
    Presenter::shared().beginAlertSheet(alert, m_sync->context().window(),
                                        [](const AlertResponse&) {});
}

void DropboxSyncController::endProgress()
{
    if (m_sync)
        m_sync->endProgress();
}

void DropboxSyncController::removeTemporaryDownload()
{
    // The path is shared, so it may name a file already removed.
    if (!g_pathToTemporaryDownloadedFile.isEmpty())
        QFile::remove(g_pathToTemporaryDownloadedFile);
}

void DropboxSyncController::fetchEnded(const std::optional<QUrl>& file)
{
    if (Fetched fetched = std::exchange(m_fetched, nullptr))
        fetched(file);
}

// On failure the engine gets an empty text rather than none, since any alert has already been
// shown.
void DropboxSyncController::uploadEnded(bool succeeded)
{
    // The user has been told why; the engine flags the records again.
    if (WrittenBack done = std::exchange(m_writtenBack, nullptr))
        done(succeeded ? std::nullopt : std::optional<QString>(QString()));
}
