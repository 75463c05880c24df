/*
 * Carries one datafile's sync over WiFi between a SyncController and the mobile app's server, with
 * a WiFiDiscovery finding the server and calling back through startExchange. A fetch sets a GET,
 * downloads the app's copy into the transfer folder, keeps its SHA-256 and hands the file's URL to
 * the Fetched callback. After the merge, writeBack asks for the app's copy again and compares its
 * digest, posting the merged copy only while the copy there is unchanged or gone. Creating a new
 * sync file checks the name and size, then runs a POST of a copy with marks. Every request goes
 * through sendCancellable, whose progress panel offers the Cancel.
 */
#include "WiFiSyncController.h"

#include "DatafileDocument.h"
#include "DocumentController.h"
#include "FeatureContext.h"
#include "FileURL.h"
#include "Localization.h"
#include "Presenter.h"
#include "SafeFileWriter.h"
#include "StringFormat.h"
#include "SyncController.h"
#include "UserDefaults.h"
#include "VKInternetStringCategories.h"
#include "VKStringCategories.h"

#include <QAuthenticator>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QWidget>

#include <utility>

namespace {

// Asks the shared document controller for the document already open at this local path, or null if
// none is.
Document* documentAt(const QString& path)
{
    return DocumentController::shared().documentForURL(QUrl::fromLocalFile(path));
}

} // namespace

// The discovery gets this controller as its client, so it reports back through the overrides
// below.
WiFiSyncController::WiFiSyncController() : m_discovery(*this) {}

WiFiSyncController::~WiFiSyncController()
{
    // Discovery's network services are stopped as their client goes away.
    m_discovery.shutDownNetServices();
}

FeatureContext& WiFiSyncController::context() const
{
    // m_sync is set by fetchSyncFile or createSyncFile, so one of them must run before anything
    // reaches context().
    return m_sync->context();
}

QString WiFiSyncController::displayName() const
{
    DatafileDocument* document = context().document();
    return document ? document->displayName() : QString();
}

// The wire

QString WiFiSyncController::megabytesText(qint64 bytes)
{
    // The value is printed with six decimals and cut one digit after the point, which truncates
    // rather than rounds. For example, 1572864 bytes gives "1.500000" with the point at 1, so the
    // result is left(3), "1.5". 419430400 bytes gives "400.0".
    const QString full = QString::asprintf("%f", double(bytes) / 1024.0 / 1024.0);
    const qsizetype point = full.indexOf(QLatin1Char('.'));
    return point < 0 ? full : full.left(point + 2);
}

QUrl WiFiSyncController::wifiDocumentURL() const
{
    return WiFiRequests::baseURL(m_discovery.iPhonePath());
}

// Alerts

void WiFiSyncController::showAlert(const QString& message, const QString& informative)
{
    m_sync->showAlert(message, informative);
}

bool WiFiSyncController::refusesName()
{
    // The alert is shown here when the name is refused, so callers only need to stop when this
    // returns true.
    if (!WiFiRequests::nameBreaksUpload(displayName()))
        return false;
    showAlert(localized(QStringLiteral("Cannot synchronize")),
              localized(QStringLiteral("The datafile's name holds a line break, which Norva Mobile "
                                       "cannot take. Rename the datafile, then try again.")));
    return true;
}

// Discovery's client

QWidget* WiFiSyncController::discoveryWindow() const
{
    return context().window();
}

QString WiFiSyncController::expectedPort() const
{
    // A mobile datafile expects MobilePort and treats PlusPort as the wrong edition, and a desktop
    // datafile the reverse.
    return context().isMobile() ? WiFiDiscovery::MobilePort : WiFiDiscovery::PlusPort;
}

QString WiFiSyncController::wrongPort() const
{
    return context().isMobile() ? WiFiDiscovery::PlusPort : WiFiDiscovery::MobilePort;
}

QString WiFiSyncController::incorrectDatafileTypeText() const
{
    return WiFiRequests::incorrectDatafileTypeText(context().isMobile());
}

// Discovery calls this once a server is known. GET goes to performGet. POST shows progress, sends
// the new sync file and reports it. creatingSyncFile is cleared whatever the post's outcome, and
// ListOperation does nothing here.
void WiFiSyncController::startExchange(int operation)
{
    switch (operation) {
    case WiFiRequests::GetOperation:
        performGet();
        break;
    case WiFiRequests::PostOperation:
        context().progress().startIndeterminateProgressPanel(localized(QStringLiteral("Uploading...")));
        if (performPost())
            m_sync->reportResult(stringWithFormat(
                localized(QStringLiteral("Sync file saved to %@.")), editionName()));
        m_sync->setCreatingSyncFile(false);
        break;
    default:
        break;
    }
}

void WiFiSyncController::pickerCancelled()
{
    shutDownNetServices();
}

void WiFiSyncController::shutDownNetServices()
{
    m_discovery.shutDownNetServices();
    // Discovery stops first, then any live connection is aborted before it is dropped.
    if (m_connection)
        m_connection->abort();
    m_connection.reset();
}

// The sync transport

void WiFiSyncController::fetchSyncFile(SyncController& sync, Fetched fetched)
{
    // m_sync is stored before the name check because refusesName shows its alert through it. A
    // refused name answers the callback at once with no URL.
    m_sync = &sync;
    if (refusesName()) {
        fetched(std::nullopt);
        return;
    }
    m_fetched = std::move(fetched);
    // The digest is cleared so checkPeerCopy answers Unknown unless this fetch downloads again.
    // The path and the chosen flag are reset so discovery searches afresh, and GetOperation makes
    // startExchange run performGet.
    m_downloadDigest.clear();
    m_discovery.setIPhonePath(QString());
    m_discovery.setServiceChosen(false);
    m_discovery.setWiFiOperation(WiFiRequests::GetOperation);
    m_discovery.beginWiFiConnection();
}

void WiFiSyncController::endFetch()
{
    // std::exchange empties m_fetched before the call, so the callback runs at most once, even if
    // calling it leads back here.
    if (Fetched fetched = std::exchange(m_fetched, {}))
        fetched(std::nullopt);
}

void WiFiSyncController::createSyncFile(SyncController& sync)
{
    m_sync = &sync;
    m_discovery.setIPhonePath(QString());
    m_discovery.setServiceChosen(false);
    createWiFiSyncFile();
}

void WiFiSyncController::didMismatch(SyncController&, const QUrl& file)
{
    // The app gets its own file back, so that nothing of it is lost.
    cancelWiFiSync(file);
}

void WiFiSyncController::writeBack(SyncController& sync, const QUrl&, WrittenBack done)
{
    // The download is removed first, whatever happens below, since the merged copy is written
    // separately.
    removeDownload();
    const SyncController::SyncCopy copy = sync.writeSyncCopy();
    if (copy.failure) {
        done(copy.failure);
        return;
    }
    // The phone's copy may have changed while the conflicts were resolved: it is replaced
    // only while it is the one merged.
    const PeerCopy there = checkPeerCopy();
    // For Changed, nothing is sent, the sync is told, and done receives an empty string rather
    // than nullopt. For Unknown, done receives the failure text that checkPeerCopy stored.
    switch (there) {
    case PeerCopy::Changed:
        sync.syncFileChangedMeanwhile();
        done(QString());
        return;
    case PeerCopy::Unknown:
        done(m_postFailure);
        return;
    case PeerCopy::Same:
    case PeerCopy::Gone:
        break;
    }
    // post leaves m_postFailure empty when it has already shown its own alert.
    if (!post(copy.path)) {
        done(m_postFailure);
        return;
    }
    const QString name = displayName();
    done(std::nullopt);
    // Removed there on purpose or not, the user learns that it is back.
    if (there == PeerCopy::Gone)
        showAlert(
            stringWithFormat(localized(QStringLiteral("Norva Mobile no longer held \"%@\".")),
                             name),
            localized(QStringLiteral("Its copy there was removed after it was downloaded, so "
                                     "this datafile was sent to Norva Mobile as a new copy. "
                                     "Remove it there again if it should go.")));
}

void WiFiSyncController::writeBackFailed(SyncController& sync, const QString& failure)
{
    // The user's own Cancel needs no alert: the status line says what became of it.
    if (m_postCancelled) {
        sync.reportResult(cancelledUploadText());
        return;
    }
    // keptPairedText places the pairing sentence after the failure's first sentence and before its
    // technical detail.
    showAlert(localized(QStringLiteral("Connection Failed")), keptPairedText(failure));
    sync.reportResult(failedUploadText());
}

// GET

bool WiFiSyncController::performGet()
{
    // No server path means discovery found no server. The fetch is answered with no URL after the
    // alert.
    if (m_discovery.iPhonePath().isEmpty()) {
        showAlert(localized(QStringLiteral("No Norva Mobile Server Detected")),
                  localized(QStringLiteral("Make sure the WiFi Server page is open in Norva Mobile.")));
        endFetch();
        return false;
    }
    QNetworkRequest request(WiFiRequests::datafileURL(m_discovery.iPhonePath(), displayName()));
    // The request waits under the Downloading panel, and its Cancel arrives here as
    // OperationCanceledError.
    HttpExchange::Result result = sendCancellable(localized(QStringLiteral("Downloading...")), [&] {
        return HttpExchange::send(request, QByteArrayLiteral("GET"));
    });
    if (result.code == QNetworkReply::OperationCanceledError) {
        // The user stopped it: nothing was changed, and nothing needs an alert.
        m_sync->endProgress();
        m_sync->reportResult(
            localized(QStringLiteral("Synchronization cancelled: nothing was changed.")));
        endFetch();
        return false;
    }
    if (!result.succeeded()) {
        m_sync->endProgress();
        showAlert(localized(QStringLiteral("Download Failed")),
                  WiFiRequests::explained(result, WiFiRequests::downloadFailureText(result),
                                           editionName()));
        endFetch();
        return false;
    }
    // Handed on and let go once written, so the merge does not run beside a copy.
    QByteArray data = std::move(*result.data);
    // The bytes are moved out and the optional reset, so only one copy stays in memory.
    result.data.reset();
    // The digest of exactly these bytes is what checkPeerCopy later compares with the app's copy
    // before anything is written back.
    m_downloadDigest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    switch (WiFiRequests::readReply(data)) {
    case WiFiRequests::Reply::Empty:
        downloadFailed(localized(QStringLiteral("Norva Mobile sent no datafile.")));
        return true;
    case WiFiRequests::Reply::FileNotFound:
        m_sync->endProgress();
        // The chosen service is forgotten and the network services are stopped before the alert.
        m_discovery.setServiceChosen(false);
        shutDownNetServices();
        // Nothing to merge until the app holds a copy: the user must make one.
        showAlert(
            stringWithFormat(localized(QStringLiteral("Norva Mobile does not hold \"%@\".")),
                             displayName()),
            localized(QStringLiteral("Nothing was synchronized. To give Norva Mobile a copy of "
                                     "this datafile, choose Save As New Sync File... with Norva "
                                     "Mobile as the sync method.")));
        m_sync->reportResult(localized(
            QStringLiteral("Nothing synchronized: Norva Mobile does not hold this datafile.")));
        endFetch();
        return false;
    // A text reply without the acceptance marker is refused as no datafile.
    case WiFiRequests::Reply::Other:
        downloadFailed(localized(QStringLiteral("Norva Mobile sent no datafile.")));
        return false;
    case WiFiRequests::Reply::Datafile:
        break;
    }
    saveGottenFile(std::move(data));
    return true;
}

void WiFiSyncController::downloadFailed(const QString& informative)
{
    m_sync->endProgress();
    showAlert(localized(QStringLiteral("Download Failed")), informative);
    endFetch();
}

void WiFiSyncController::saveGottenFile(QByteArray data)
{
    // Never among the user's datafiles, where a stray download would be listed.
    const QString folder = m_sync->transferFolder();
    // The file gets a fresh unique name in the transfer folder, with the extension chosen by the
    // datafile's kind, for example "<folder>/<id>.nvm" for a mobile datafile.
    const QString extension = context().isMobile() ? QStringLiteral(".nvm") : QStringLiteral(".nv3");
    SafeFileWriter::Result written;
    if (folder.isEmpty()) {
        m_fullDatafileName.clear();
        written.errorString = localized(QStringLiteral("The temporary folder could not be made."));
    } else {
        m_fullDatafileName = stringWithFormat(QStringLiteral("%@/%@%@"), folder,
                                              VKStringCategories::universallyUniqueIdentifier(), extension);
        written = WiFiRequests::writeDownload(m_fullDatafileName, data);
    }
    if (!written.ok) {
        SyncController::updateMinorStatus(QStringLiteral("Download failed"));
        // A failed write that brought no error text gets the generic text.
        downloadFailed(written.errorString.isEmpty()
                           ? localized(QStringLiteral("The file could not be written."))
                           : written.errorString);
        return;
    }
    // The bytes are released before the merge starts.
    data = QByteArray();
    SyncController::updateMinorStatus(QStringLiteral("Download successful"));
    syncDatafileOnWiFi();
}

void WiFiSyncController::syncDatafileOnWiFi()
{
    context().progress().incrementProgressPanel(localized(QStringLiteral("Synchronizing...")));
    const QString address = VKInternetStringCategories::stringByAddingPercentEscapes(
        stringWithFormat(QStringLiteral("file://localhost%@"), m_fullDatafileName));
    const QString path = FileURL::localPath(QUrl::fromEncoded(address.toUtf8()));
    const QString download = m_fullDatafileName;
    // The callback is taken out before it runs, so a later endFetch finds nothing to answer.
    Fetched fetched = std::exchange(m_fetched, {});
    if (fetched)
        fetched(QUrl::fromLocalFile(path));
    // The merge has run, or waits for the conflicts to be resolved in the download's
    // window: the download goes once nothing reads it any more.
    if (Document* open = documentAt(download)) {
        // Removal waits for the document to close. The path is captured by value because
        // saveGottenFile reassigns m_fullDatafileName.
        connect(open, &Document::closed, this, [download] { QFile::remove(download); });
        return;
    }
    QFile::remove(download);
}

void WiFiSyncController::removeDownload()
{
    // An empty name means nothing was downloaded.
    if (!m_fullDatafileName.isEmpty())
        QFile::remove(m_fullDatafileName);
}

WiFiSyncController::PeerCopy WiFiSyncController::checkPeerCopy()
{
    // Both outputs are reset so that a failure or cancel from an earlier exchange is not reported
    // again.
    m_postCancelled = false;
    m_postFailure.clear();
    // The answer is Unknown without any request when no server is known or when this fetch never
    // reached its download.
    if (m_discovery.iPhonePath().isEmpty() || m_downloadDigest.isEmpty()) {
        m_postFailure = localized(QStringLiteral("Norva Mobile could not be asked for its copy."));
        return PeerCopy::Unknown;
    }
    QNetworkRequest request(WiFiRequests::datafileURL(m_discovery.iPhonePath(), displayName()));
    const HttpExchange::Result result =
        sendCancellable(localized(QStringLiteral("Checking the copy there...")), [&] {
            return HttpExchange::send(request, QByteArrayLiteral("GET"));
        });
    if (!result.succeeded()) {
        m_sync->endProgress();
        // A Cancel is recorded so that callers report the cancellation instead of showing an
        // alert.
        m_postCancelled = result.code == QNetworkReply::OperationCanceledError;
        m_postFailure = WiFiRequests::explained(
            result, WiFiRequests::connectionFailureText(result), editionName());
        return PeerCopy::Unknown;
    }
    // The not-found text means Gone. Otherwise the SHA-256 of the reply is compared with the
    // download's digest, giving Same when they are equal and Changed when they differ.
    if (WiFiRequests::readReply(*result.data) == WiFiRequests::Reply::FileNotFound)
        return PeerCopy::Gone;
    return QCryptographicHash::hash(*result.data, QCryptographicHash::Sha256) == m_downloadDigest
               ? PeerCopy::Same
               : PeerCopy::Changed;
}

// POST

bool WiFiSyncController::performPost()
{
    // A new sync file: the datafile as it stands, its flags too; the datafile itself is
    // neither changed nor saved.
    const SyncController::SyncCopy copy = m_sync->writeCopyWithMarks();
    // If writing the copy fails, the transfer folder is removed, progress ends and the failure is
    // reported, and nothing is sent.
    if (copy.failure) {
        m_sync->removeTransferFolder();
        m_sync->endProgress();
        m_sync->reportWriteBackFailure(*copy.failure);
        return false;
    }
    const bool posted = post(copy.path);
    // The transfer folder goes whether the post succeeded or not.
    m_sync->removeTransferFolder();
    // The body may have reached the app whole before the Cancel: the user is told so.
    if (!posted && m_postCancelled)
        m_sync->reportResult(stringWithFormat(
            localized(QStringLiteral("Upload cancelled: the sync file may have reached %@ all the "
                                     "same. Nothing here was changed.")),
            editionName()));
    // An empty failure has been told already.
    else if (!posted && !m_postFailure.isEmpty())
        writeBackFailed(*m_sync, m_postFailure);
    return posted;
}

bool WiFiSyncController::post(const QString& filePath)
{
    // Discovery and any connection are stopped before the upload, and the cancel flag starts
    // false.
    shutDownNetServices();
    m_postCancelled = false;
    if (m_discovery.iPhonePath().isEmpty()) {
        m_sync->endProgress();
        showAlert(localized(QStringLiteral("No Norva Mobile Server Detected")),
                  localized(QStringLiteral("Make sure the WiFi Server page is open in Norva Mobile.")));
        // An empty failure tells performPost, writeBack and cancelWiFiSync that the alert has
        // already been shown.
        m_postFailure = QString();
        return false;
    }
    if (refusesName()) {
        m_sync->endProgress();
        m_postFailure = QString();
        return false;
    }
    // While sendCancellable waits, m_uploading tells stopConnection that an upload is under way.
    m_uploading = true;
    // A reply whose status is not 2xx took nothing.
    const HttpExchange::Result result =
        sendCancellable(localized(QStringLiteral("Uploading...")), [&] {
            // The POST goes to the server's base address, not to datafileURL. The datafile's name
            // travels inside the multipart body.
            return WiFiRequests::sendUpload(wifiDocumentURL(), QByteArrayLiteral("POST"),
                                            displayName(), filePath)
                .asUpload();
        });
    m_uploading = false;
    m_sync->endProgress();
    if (result.succeeded()) {
        SyncController::updateMinorStatus(QStringLiteral("POST succeeded"));
        return true;
    }
    // A cancel and any other failure both leave their explained text in m_postFailure. Only the
    // flag tells them apart.
    m_postCancelled = result.code == QNetworkReply::OperationCanceledError;
    m_postFailure = WiFiRequests::explained(result, WiFiRequests::connectionFailureText(result),
                                           editionName());
    SyncController::updateMinorStatus(QStringLiteral("POST failed"));
    return false;
}

HttpExchange::Result
WiFiSyncController::sendCancellable(const QString& message,
                                    const std::function<HttpExchange::Result()>& send)
{
    ProgressSheet& sheet = context().progress();
    // Shown, whatever came before: a sheet the user cannot see has no Cancel to press.
    sheet.startIndeterminateProgressPanel(message);
    // The sheet's Cancel calls HttpExchange::cancel. Callers treat OperationCanceledError as that
    // Cancel.
    sheet.setCancelAction([] { HttpExchange::cancel(); });
    // The sheet keeps this window's content from input while the request waits; every
    // other window, and this one's Quit and Close, go on working.
    sheet.setShowsTransfer(true);
    HttpExchange::setCancelArea(sheet.progressPanel());
    // While the request waits, every object is allowed input.
    HttpExchange::setInputAllowed([](QObject*) { return true; });
    m_sending = true;
    const QPointer<WiFiSyncController> self(this);
    const HttpExchange::Result result = send();
    // These global HttpExchange settings are reset straight after send, before the self check, so
    // they are cleared even if this controller is gone.
    HttpExchange::setInputAllowed({});
    HttpExchange::setCancelArea(nullptr);
    // If the controller was destroyed while send ran, none of its members are touched.
    if (!self)
        return result;
    m_sending = false;
    sheet.setShowsTransfer(false);
    sheet.setCancelAction({});
    return result;
}

void WiFiSyncController::cancelTransfer()
{
    // The cancel only acts while a request from sendCancellable is pending.
    if (m_sending)
        HttpExchange::cancel();
}

QString WiFiSyncController::keptPairedText(const QString& failure) const
{
    // The copy there may or may not be whole; either one carries this datafile's Sync ID,
    // and the changes made here stay flagged, so the next sync merges whichever it is.
    const qsizetype end = failure.indexOf(QStringLiteral("\n\n"));
    // With "X.\n\nDescription = ..." the result is "X." followed by a blank line and the pairing
    // sentence, then the detail, which keeps its own leading blank line. Text with no blank line
    // gets the pairing sentence appended.
    const QString sentence = end < 0 ? failure : failure.left(end);
    const QString detail = end < 0 ? QString() : failure.mid(end);
    return sentence + QStringLiteral("\n\n") +
           stringWithFormat(localized(QStringLiteral(
                                "This datafile stays paired with its copy in %@. The changes "
                                "made here are kept and go there with the next sync.")),
                            editionName()) +
           detail;
}

QString WiFiSyncController::editionName() const
{
    return WiFiRequests::editionName(context().isMobile());
}

QString WiFiSyncController::failedUploadText() const
{
    return localized(
        QStringLiteral("Upload failed: the changes made here are kept for the next sync."));
}

QString WiFiSyncController::cancelledUploadText() const
{
    return localized(
        QStringLiteral("Upload cancelled: the changes made here are kept for the next sync."));
}

bool WiFiSyncController::cancelWiFiSync(const QUrl& file)
{
    // The app gets its own copy back: nothing of it is lost, and nothing here changed. A
    // copy written there since it was downloaded is newer, and stays.
    const PeerCopy there = checkPeerCopy();
    // The app's copy has changed since the download, so it is newer and is kept, and true is
    // returned without posting.
    if (there == PeerCopy::Changed) {
        m_sync->endProgress();
        return true;
    }
    // For Same or Gone, the given file is posted back. Unknown skips the post and falls through to
    // report.
    if (there != PeerCopy::Unknown && post(FileURL::localPath(file)))
        return true;
    // A cancel only updates the status line. A failure with text gets an alert, and an empty one
    // has already been shown by post.
    if (m_postCancelled)
        m_sync->reportResult(localized(
            QStringLiteral("Synchronization cancelled: nothing here was changed.")));
    else if (!m_postFailure.isEmpty())
        showAlert(localized(QStringLiteral("Connection Failed")), m_postFailure);
    return false;
}

// A new sync file

void WiFiSyncController::createWiFiSyncFile()
{
    if (refusesName())
        return;
    const QFileInfo file(context().document()->fileURL().toLocalFile());
    // A missing file counts as size 0, so it always passes the limit.
    const qint64 size = file.exists() ? file.size() : 0;
    if (size <= SizeLimit) {
        createWiFiSyncFile2();
        return;
    }
    // Above SizeLimit the user is warned and can still continue.
    reportWiFiFileTooLarge(megabytesText(size));
}

void WiFiSyncController::reportWiFiFileTooLarge(const QString& megabytes)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = stringWithFormat(localized(QStringLiteral("This Norva Mobile datafile is %@ MB.")), megabytes);
    alert.informativeText = stringWithFormat(
        localized(QStringLiteral(
            "Datafiles larger than %@ may be sluggish or unstable on the iPhone. If this turns out to "
            "be the case, you can remove data from the datafile, or use Split Datafile... (under the "
            "File menu) to split it into two or more smaller datafiles.")),
        QStringLiteral("400 MB"));
    alert.buttons = {localized(QStringLiteral("Continue")), localized(QStringLiteral("Cancel"))};
    const QPointer<WiFiSyncController> self(this);
    // The QPointer keeps the reply from reaching a destroyed controller. The first button,
    // Continue, maps to 1, and anything else to 0.
    Presenter::shared().beginAlertSheet(alert, context().window(), [self](const AlertResponse& response) {
        if (self)
            self->reportWiFiFileTooLargeDidEnd(response.returnCode == AlertFirstButtonReturn ? 1 : 0);
    });
}

void WiFiSyncController::reportWiFiFileTooLargeDidEnd(int returnCode)
{
    if (returnCode == 1)
        createWiFiSyncFile2();
}

void WiFiSyncController::createWiFiSyncFile2()
{
    // A datafile paired now starts with no record flagged, and so does its copy.
    if (context().settings()->syncID().isEmpty())
        context().document()->holdSyncMarks();
    // The sync ID is updated and creatingSyncFile set before discovery starts. startExchange's
    // POST branch clears the flag again.
    m_sync->updateSyncID();
    m_sync->setCreatingSyncFile(true);
    m_discovery.setIPhonePath(QString());
    // PostOperation makes startExchange run the new sync file's upload once a server is found.
    m_discovery.setWiFiOperation(WiFiRequests::PostOperation);
    m_discovery.beginWiFiConnection();
}

void WiFiSyncController::stopConnection(const QString& message)
{
    // Progress is ended only if an upload had started it.
    if (m_uploading)
        m_sync->endProgress();
    if (!message.isEmpty())
        SyncController::updateMinorStatus(message);
    m_pendingChallenge.reset();
    m_incomingData.clear();
    if (m_connection)
        m_connection->abort();
    m_connection.reset();
    // The download is removed only for an upload that is not creating a new sync file.
    if (m_uploading && !m_sync->creatingSyncFile())
        removeDownload();
}
