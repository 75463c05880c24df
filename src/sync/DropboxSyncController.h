#pragma once

#include "SyncTransport.h"

#include <QObject>
#include <QPointer>
#include <QString>

struct DBOAuthResult;
struct DropboxBatchResponse;
struct DropboxDownloadResponse;
struct DropboxRequestError;

// The sync file at the root of the user's Dropbox folder: the sign-in in the browser,
// the download into a temporary file that the merge opens, and the upload of the whole
// datafile that replaces the copy there or creates it.
class DropboxSyncController : public QObject, public SyncTransport {
    Q_OBJECT

public:
    static constexpr int MethodCode = 3;
    // The bar's step for each report of the upload, whatever was sent.
    static constexpr double ProgressStep = 32768;

    explicit DropboxSyncController(QString appKey);
    ~DropboxSyncController() override;

    int methodCode() const override { return MethodCode; }
    // The Sync ID is made once the upload has succeeded.
    bool createsSyncFileWithoutSyncID() const override { return true; }
    void createSyncFile(SyncController& sync) override;
    void fetchSyncFile(SyncController& sync, Fetched fetched) override;
    void didMismatch(SyncController& sync, const QUrl& file) override;
    bool titlesRemoteAfterItself() const override { return false; }
    void writeBack(SyncController& sync, const QUrl& file, WrittenBack done) override;
    void didEnd(SyncController& sync, const QUrl& file) override;
    // A download or an upload is on its way and not being stopped.
    bool transferring() const override { return (m_downloading || g_uploading) && !m_cancelled; }
    void cancelTransfer() override;

    // Signs in when no client is signed in, then goes on by the task type.
    void connectToDropbox();
    // The sign-in redirect the desktop handed over.
    void handleAppleEvent(const QString& url);
    void syncDatafileOnDropbox();
    void downloadDatafileFromDropbox(const QString& name, const QString& downloadedFile);
    void performDropboxSync();
    void createDropboxSyncFile();
    void batchUploadDatafileToDropbox(const QString& localPath);

    void goodDropboxDownload();
    void badDropboxDownload(const QString& error);
    void goodDropboxUpload();
    void badDropboxUpload(const QString& error);
    void userAbortedSynchronization();
    void userAbortedSyncFileCreation();

    // The upload's progress block: the bar over the bytes expected, one fixed step a report.
    void uploadProgress(qint64 justSent, qint64 totalSent, qint64 totalExpected);
    double progressValue() const { return m_barValue; }

    unsigned taskType() const { return _taskType; }
    QString temporaryDownloadPath() const { return g_pathToTemporaryDownloadedFile; }
    bool uploading() const { return g_uploading; }

    // "%@/%@%@": the datafiles folder, a new UUID and the datafile's own extension.
    static QString temporaryPath(const QString& datafilesFolder, bool mobile);
    // The text of a failed download or upload: what went wrong in a sentence, then the
    // service's own words.
    static QString downloadFailureText(const DropboxDownloadResponse& response);
    static QString uploadFailureText(const DropboxBatchResponse& response, bool creating);
    static QString requestFailureSentence(const DropboxRequestError& error);

    // Whether two files hold the same bytes.
    static bool sameContents(const QString& path, const QString& other);

private:
    void continueByTaskType();
    // The sync copy written and uploaded in place of the copy there.
    void uploadSyncCopy();
    // A download without a revision: the copy there read again and compared with the one
    // merged before it is replaced; anything else stops the write-back and says why.
    void checkCopyThere();
    void copyThereRead(const DropboxDownloadResponse& response, const QString& merged,
                       const QString& again);
    void copyThereUnchecked(const QString& why);
    void writtenBackFailed();
    void downloadDidEnd(const DropboxDownloadResponse& response);
    void uploadDidEnd(const QString& localPath, const DropboxBatchResponse& response);
    // The sign-in's answer, in the window that began it.
    void authorizationDidEnd(const DBOAuthResult& result);
    void showAlert(const QString& title, const QString& message);
    void endProgress();
    void removeTemporaryDownload();
    // The sheet's Cancel (and Escape) stops the running transfer, or takes itself away.
    void offerCancel();
    void withdrawCancel();
    void userAborted();
    // How the running transfer ended, to whoever waits for it.
    void fetchEnded(const std::optional<QUrl>& file);
    void uploadEnded(bool succeeded);

    QString m_appKey;
    QPointer<SyncController> m_sync;
    unsigned _taskType = 0;
    QString g_pathToTemporaryDownloadedFile;
    QString _uploadedDatafilePath;
    bool g_uploading = false;
    bool m_downloading = false;
    // The user stopped the transfer: it ends without an alert.
    bool m_cancelled = false;
    Fetched m_fetched;
    WrittenBack m_writtenBack;
    // The revision of the copy downloaded, which a sync's upload replaces only while it is
    // still there; none for a new sync file, which replaces whatever is there.
    QString m_downloadedRevision;
    QString m_updateRevision;
    double m_barValue = 0;
};
