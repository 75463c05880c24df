/*
 * Talks to the Dropbox HTTP API. Each request is built as a Call, sent with the current access
 * token, and answered with a CallAnswer, which holds either a JSON body kept up to a limit or a
 * download's bytes handed to a sink as they arrive. A 401 answer, while a refresh token is held,
 * triggers one token refresh and the same Call is sent again; any other answer goes to the Call's
 * own handler, which sorts it into a request error, a route error (status 409) or a result. A
 * download is written to a temporary file beside its place and renamed there once its size checks
 * out. A batch upload takes the files one by one through a session start and appended pieces, read
 * ahead on another thread, then sends one finish_batch request after the last file, recording each
 * file's error instead of stopping.
 */
#include "DropboxClient.h"

#include "HttpBodyPoster.h"
#include "TransferDeadline.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrlQuery>

#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace {

// Static locals, so the testing setters can lower the limits; both start from the class constants.
qint64& chunkSize()
{
    static qint64 size = DropboxClient::ChunkSize;
    return size;
}

qint64& largestDownload()
{
    static qint64 size = DropboxClient::LargestDownload;
    return size;
}

QUrl routeUrl(const QUrl& base, const QString& route)
{
    QUrl url = base;
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + route);
    return url;
}

QJsonObject jsonObjectOf(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

QString summaryOf(const QByteArray& body)
{
    // Uses the service's error_summary when the body has one, else up to 512 bytes of the body
    // itself, trimmed.
    const QString summary = jsonObjectOf(body).value(QLatin1String("error_summary")).toString();
    return summary.isEmpty() ? QString::fromUtf8(body.left(512)).trimmed() : summary;
}

const char* const StoppedProperty = "norvaStoppedBecause";

// Gives the reply up once its deadline has passed, with the reason kept on it.
void bound(QNetworkReply* reply)
{
    auto deadline = std::make_shared<TransferDeadline>();
    auto moved = std::make_shared<qint64>(0);
    // The deadline is fed only the bytes moved since the last signal, counting upload and download
    // together. An upload signal at 300 feeds 300; a download signal at 100 after it gives 300 +
    // 100 - 300 and feeds 100.
    const auto progressed = [deadline, moved](qint64 sent, qint64 received) {
        deadline->moved(sent + received - *moved);
        *moved = sent + received;
    };
    auto sent = std::make_shared<qint64>(0);
    auto received = std::make_shared<qint64>(0);
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [=](qint64 bytes, qint64) {
        *sent = bytes;
        progressed(*sent, *received);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [=](qint64 bytes, qint64) {
        *received = bytes;
        progressed(*sent, *received);
    });
    // A child of the reply, so the check stops when the reply is deleted; every 250 ms it gives up
    // a reply whose deadline has expired.
    auto* watch = new QTimer(reply);
    QObject::connect(watch, &QTimer::timeout, reply, [reply, deadline] {
        if (!deadline->expired() || reply->isFinished())
            return;
        // The reason goes on the reply before the abort, so errorStringOf reports it instead of
        // the reply's own abort message.
        reply->setProperty(StoppedProperty, DropboxRequestError::TookTooLong);
        reply->abort();
    });
    watch->start(250);
}

// Why the reply was given up by us, else its own error.
QString errorStringOf(const QNetworkReply* reply)
{
    const QString stopped = reply->property(StoppedProperty).toString();
    return stopped.isEmpty() ? reply->errorString() : stopped;
}

DropboxRouteError routeErrorOf(const QByteArray& body)
{
    const QJsonObject reply = jsonObjectOf(body);
    const QJsonObject error = reply.value(QLatin1String("error")).toObject();
    DropboxRouteError route;
    route.tag = error.value(QLatin1String(".tag")).toString();
    // The route's detail sits under a key named by the outer tag: {"error": {".tag": "path",
    // "path": {".tag": "not_found"}}} gives tag "path" and lookupTag "not_found".
    route.lookupTag = error.value(route.tag).toObject().value(QLatin1String(".tag")).toString();
    route.summary = reply.value(QLatin1String("error_summary")).toString();
    return route;
}

} // namespace

void DropboxClient::setChunkSizeForTesting(qint64 size)
{
    // A size of zero or less restores the default.
    chunkSize() = size > 0 ? size : ChunkSize;
}

void DropboxClient::setLargestDownloadForTesting(qint64 size)
{
    largestDownload() = size > 0 ? size : LargestDownload;
}

DropboxEndpoints DropboxEndpoints::service()
{
    return {QUrl(QStringLiteral("https://www.dropbox.com")),
            QUrl(QStringLiteral("https://api.dropboxapi.com")),
            QUrl(QStringLiteral("https://content.dropboxapi.com"))};
}

DropboxEndpoints DropboxEndpoints::allAt(const QUrl& base)
{
    // The same base for every endpoint.
    return {base, base, base};
}

QString DropboxRequestError::description() const
{
    const char* kinds[] = {"Internal server error", "Bad input error", "Auth error",
                           "Rate limit error",      "HTTP error",      "Client error"};
    // The array is indexed by the kind, so it must list the kinds in the enum's order. A
    // rate-limit error with status 429 and summary "too_many_requests" reads "Rate limit error
    // (429): too_many_requests".
    QString text = QString::fromLatin1(kinds[int(kind)]);
    if (statusCode > 0)
        text += QStringLiteral(" (%1)").arg(statusCode);
    if (!summary.isEmpty())
        text += QStringLiteral(": ") + summary;
    return text;
}

DropboxRequestError DropboxRequestError::ofStatus(int status, const QString& summary)
{
    DropboxRequestError error;
    error.statusCode = status;
    error.summary = summary;
    // Any 5xx is a server error, and 400, 401 and 429 have kinds of their own; every other status,
    // 404 for one, is an HTTP error.
    if (status >= 500 && status <= 599)
        error.kind = Kind::InternalServer;
    else if (status == 400)
        error.kind = Kind::BadInput;
    else if (status == 401)
        error.kind = Kind::Auth;
    else if (status == 429)
        error.kind = Kind::RateLimit;
    else
        error.kind = Kind::Http;
    return error;
}

struct DropboxClient::CallAnswer {
    // 0 when no HTTP status arrived.
    int status = 0;
    QByteArray body;
    bool dropped = false; // no complete answer: no connection, cut off, too large
    QString errorString;
    // The sink refused bytes, which is reported as a write error rather than a request error.
    bool sinkStopped = false;
    // The length the reply announced for its bytes as they reach the sink; -1 when unknown.
    qint64 announcedLength = -1;
    // The "Dropbox-API-Result" of a successful reply: what it sent, as JSON.
    QByteArray apiResult;
};

// One POST, kept whole so that it can be sent again after a refresh.
struct DropboxClient::Call {
    QNetworkRequest request;
    QByteArray body;
    // Takes a successful reply's bytes as they come (a download); false stops it.
    std::function<bool(const QByteArray&)> sink;
    using Answer = CallAnswer;
    std::function<void(const Answer&)> answered;
    // Set before the refresh, so a call is refreshed at most once and a second 401 reaches its
    // handler.
    bool refreshed = false;
    // Sent on a connection of its own, so that a large body goes out at the link's speed.
    bool largeBody = false;

    // The request error of the answer, none for a success or a route error.
    static std::optional<DropboxRequestError> requestError(const Answer& answer)
    {
        // No answer, one cut off, or one too large to read: nothing the route said.
        if (answer.status == 0 || answer.dropped) {
            // Cancelled and timed-out replies, refused bytes and replies over the limit all end up
            // here, as Client errors with the reason as summary.
            DropboxRequestError error;
            error.kind = DropboxRequestError::Kind::Client;
            error.summary = answer.errorString;
            return error;
        }
        // 409 is how a route reports its own error; the handler reads it with routeErrorOf.
        if ((answer.status >= 200 && answer.status < 300) || answer.status == 409)
            return std::nullopt;
        return DropboxRequestError::ofStatus(answer.status, summaryOf(answer.body));
    }
};

struct DropboxClient::Upload {
    struct File {
        QString localPath;
        DropboxCommitInfo commit;
        QString sessionId;
        // Bytes the session has accepted; the next append's cursor starts here.
        qint64 offset = 0;
        qint64 size = 0;
        bool uploaded = false;
    };
    QList<File> files;
    // The file being sent; every file at a lower index has already uploaded or failed.
    qsizetype index = 0;
    std::unique_ptr<QFile> reading;
    // The file's next piece, read on a thread of its own while the request before it is on
    // its way: a session takes its pieces one after the other, but reading need not wait.
    std::future<QByteArray> ahead;
    qint64 totalSent = 0;
    qint64 totalExpected = 0;
    Progress progress;
    BatchDone done;
    DropboxBatchResponse response;

    ~Upload() { stopReading(); }
    void readAhead()
    {
        try {
            // The thread reads the QFile alone until nextPiece or stopReading waits for it.
            // std::async throws system_error when it cannot start a thread, which leaves ahead
            // empty.
            ahead = std::async(std::launch::async,
                               [file = reading.get(), size = chunkSize()] { return file->read(size); });
        } catch (const std::system_error&) {
            // No thread to spare: the piece is read when it is needed.
        }
    }
    QByteArray nextPiece()
    {
        // A piece read ahead is taken once, which leaves the future empty; without one, the piece
        // is read here.
        return ahead.valid() ? ahead.get() : reading->read(chunkSize());
    }
    // The file is let go only once nothing reads it any more.
    // The file being sent fails with this error; the batch goes on with the next one.
    void failFile(const DropboxRequestError& error)
    {
        // Keyed by local path; the batch goes on from the next index.
        response.requestErrors.insert(files[index].localPath, error);
        ++index;
    }
    // Reading the file failed: it fails with the reason.
    void failFileReading()
    {
        DropboxRequestError error;
        error.summary = reading->errorString();
        failFile(error);
    }
    void stopReading()
    {
        // Waits for a read in flight before the file is closed, so the thread never reads a file
        // that is gone.
        if (ahead.valid())
            ahead.wait();
        ahead = {};
        reading.reset();
    }
};

DropboxClient::DropboxClient(DropboxEndpoints endpoints, QString appKey, DropboxToken token,
                             TokenChanged tokenChanged, QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this)),
      m_poster(new HttpBodyPoster(this)),
      m_endpoints(std::move(endpoints)), m_appKey(std::move(appKey)), m_token(std::move(token)),
      m_tokenChanged(std::move(tokenChanged))
{
}

DropboxClient::~DropboxClient() = default;

// Each unfinished reply carries the cancel reason before its abort, so its finished handler
// reports that reason when no status or a 2xx status had arrived.
void DropboxClient::cancel()
{
    m_poster->cancel();
    for (QNetworkReply* reply : m_network->findChildren<QNetworkReply*>()) {
        if (reply->isFinished())
            continue;
        reply->setProperty(StoppedProperty, QStringLiteral("The transfer was cancelled."));
        reply->abort();
    }
}

QByteArray DropboxClient::apiArgument(const QJsonObject& argument)
{
    const QString json = QString::fromUtf8(QJsonDocument(argument).toJson(QJsonDocument::Compact));
    QByteArray ascii;
    ascii.reserve(json.size());
    for (const QChar character : json) {
        if (character.unicode() > 0x7E)
            ascii += QStringLiteral("\\u%1")
                         .arg(character.unicode(), 4, 16, QLatin1Char('0'))
                         .toLatin1();
        else
            ascii += char(character.unicode());
    }
    return ascii;
}

void DropboxClient::send(std::shared_ptr<Call> call)
{
    QNetworkRequest request = call->request;
    // The token is set on each send, so a call sent again after a refresh carries the new one.
    request.setRawHeader("Authorization", "Bearer " + m_token.accessToken.toUtf8());
    if (call->largeBody) {
        // A large body goes through the poster with its reply capped at LargestJsonReply; an
        // incomplete reply counts as dropped.
        m_poster->post(request, call->body, LargestJsonReply,
                       [this, call](const HttpBodyPoster::Reply& reply) {
                           Call::Answer answer;
                           answer.status = reply.status;
                           answer.body = reply.body;
                           answer.dropped = !reply.complete();
                           answer.errorString = reply.errorString;
                           answerCall(call, answer);
                       });
        return;
    }
    QNetworkReply* reply = m_network->post(request, call->body);
    bound(reply);
    auto answer = std::make_shared<Call::Answer>();
    // Runs on each readyRead and once more at finish; once the answer is dropped it takes nothing
    // more.
    const auto take = [call, answer, reply] {
        if (answer->dropped)
            return;
        answer->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->readAll();
        // The API result is taken from the first read of a 200 reply.
        if (answer->status == 200 && answer->apiResult.isEmpty())
            answer->apiResult = reply->rawHeader("Dropbox-API-Result");
        // A successful download goes to the sink and never into body, so the JSON cap does not
        // limit it.
        if (answer->status == 200 && call->sink) {
            // A compressed reply announces the length of what was sent, not of what arrives.
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && !reply->hasRawHeader("Content-Encoding"))
                answer->announcedLength = length.toLongLong();
            // A refusal aborts the reply; marking the answer dropped first makes the finish
            // handler's own take do nothing.
            if (!call->sink(bytes)) {
                answer->sinkStopped = true;
                answer->dropped = true;
                reply->abort();
            }
            return;
        }
        // A body that would grow past LargestJsonReply drops the whole answer rather than keep
        // truncated JSON.
        if (answer->body.size() + bytes.size() > LargestJsonReply) {
            answer->dropped = true;
            answer->errorString = QStringLiteral("The reply is too large.");
            reply->abort();
            return;
        }
        answer->body += bytes;
    };
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [this, call, answer, reply, take] {
        // Deleted later, since the reply is still read below.
        reply->deleteLater();
        take();
        // An error with no status, or one after a 2xx start, drops the answer. An error with a
        // status such as 404 keeps the body, so the answer is read as an HTTP error.
        if (reply->error() != QNetworkReply::NoError && answer->status == 0) {
            answer->dropped = true;
        } else if (reply->error() != QNetworkReply::NoError && answer->status >= 200 &&
                   answer->status < 300) {
            // Cut off after a good start.
            answer->dropped = true;
        }
        if (answer->errorString.isEmpty() && answer->dropped)
            answer->errorString = errorStringOf(reply);
        answerCall(call, *answer);
    });
}

void DropboxClient::answerCall(const std::shared_ptr<Call>& call, const CallAnswer& answer)
{
    // Refreshes only on a 401 for a call not yet refreshed, and only when a refresh token is held;
    // a second 401 goes to the handler like any other answer.
    if (answer.status == 401 && !call->refreshed && !m_token.refreshToken.isEmpty()) {
        refreshThenResend(call, answer.status, answer.body);
        return;
    }
    call->answered(answer);
}

void DropboxClient::refreshThenResend(std::shared_ptr<Call> call, int status,
                                      const QByteArray& body)
{
    // Marked before the request, so the resend cannot trigger another refresh.
    call->refreshed = true;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), m_token.refreshToken);
    form.addQueryItem(QStringLiteral("client_id"), m_appKey);
    QNetworkRequest request(routeUrl(m_endpoints.api, QStringLiteral("/oauth2/token")));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = m_network->post(request, form.toString(QUrl::FullyEncoded).toLatin1());
    bound(reply);
    connect(reply, &QNetworkReply::finished, this, [this, call, status, body, reply] {
        reply->deleteLater();
        const int refreshStatus =
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Reads at most LargestJsonReply bytes of the token reply.
        const QByteArray answer = reply->read(LargestJsonReply);
        const QString access = jsonObjectOf(answer).value(QLatin1String("access_token")).toString();
        if (refreshStatus == 200 && !access.isEmpty()) {
            m_token.accessToken = access;
            if (m_tokenChanged)
                m_tokenChanged(m_token);
            send(call);
            return;
        }
        // Refused: the user signs in again next time. Unreachable: the token may still serve.
        if ((refreshStatus == 400 || refreshStatus == 401) && m_tokenChanged)
            m_tokenChanged(std::nullopt);
        // The handler gets the first 401's status and body with no error string, so requestError
        // reports an auth error.
        Call::Answer refused;
        refused.status = status;
        refused.body = body;
        call->answered(refused);
    });
}

void DropboxClient::downloadToFile(const QString& dropboxPath, const QString& localPath,
                                   DownloadDone done)
{
    auto call = std::make_shared<Call>();
    call->request =
        QNetworkRequest(routeUrl(m_endpoints.content, QStringLiteral("/2/files/download")));
    call->request.setRawHeader("Dropbox-API-Arg",
                               apiArgument({{QStringLiteral("path"), dropboxPath}}));
    call->request.setRawHeader("Content-Type", "application/octet-stream");
    // Written beside its place and moved there once complete. It is a copy to merge and
    // then delete, so it is not forced to disk first: it need only be whole.
    auto file = std::make_shared<QTemporaryFile>(localPath + QStringLiteral(".XXXXXX"));
    // Bytes handed to the sink; at the end they are compared with the file's size and the
    // announced length.
    auto received = std::make_shared<qint64>(0);
    auto writeError = std::make_shared<QString>();
    call->sink = [file, received, writeError](const QByteArray& bytes) {
        // The temporary file is opened on the first bytes, so a download that fails before any
        // bytes arrive makes no file.
        if (!file->isOpen() && !file->open()) {
            *writeError = file->errorString();
            return false;
        }
        *received += bytes.size();
        // Checked on the running total, so the download stops as soon as the limit is passed,
        // before those bytes are written.
        if (*received > largestDownload()) {
            *writeError = QStringLiteral("The file is larger than 2 GB.");
            return false;
        }
        if (file->write(bytes) != bytes.size()) {
            *writeError = file->errorString();
            return false;
        }
        return true;
    };
    call->answered = [file, received, writeError, localPath, done](const Call::Answer& answer) {
        // The temporary file has a name only once opened.
        const auto discard = [file] {
            if (!file->fileName().isEmpty())
                file->remove();
        };
        DropboxDownloadResponse response;
        response.revision =
            jsonObjectOf(answer.apiResult).value(QLatin1String("rev")).toString();
        // A refused write also marks the answer dropped, which would read as a Client error, so
        // the write error is reported instead.
        if (answer.sinkStopped) {
            discard();
            response.writeError = *writeError;
            done(response);
            return;
        }
        response.requestError = Call::requestError(answer);
        if (answer.status == 409)
            response.routeError = routeErrorOf(answer.body);
        if (!response.succeeded()) {
            discard();
            done(response);
            return;
        }
        // An empty file sent no bytes: it is written all the same.
        if (!file->isOpen() && !file->open()) {
            response.writeError = file->errorString();
        } else if (!file->flush()) {
            response.writeError = file->errorString();
        } else if (file->size() != *received ||
                   (answer.announcedLength >= 0 && answer.announcedLength != *received)) {
            // Never handed on short: every byte announced must be in the file.
            response.writeError = QStringLiteral("The download is incomplete.");
        } else {
            file->close();
            std::error_code error;
            // The temporary file is in the same directory as localPath and is renamed over it,
            // replacing any file already there.
            std::filesystem::rename(QFile::encodeName(file->fileName()).toStdString(),
                                    QFile::encodeName(localPath).toStdString(), error);
            if (error) {
                response.writeError = QString::fromStdString(error.message());
            } else {
                // The file now lives under localPath, so the temporary file object must not remove
                // it.
                file->setAutoRemove(false);
                response.written = true;
            }
        }
        // Any failure after opening leaves no temporary file behind.
        if (!response.written)
            discard();
        done(response);
    };
    send(call);
}

void DropboxClient::batchUploadFiles(const QList<std::pair<QString, DropboxCommitInfo>>& files,
                                     Progress progress, BatchDone done)
{
    auto upload = std::make_shared<Upload>();
    for (const auto& [path, commit] : files) {
        Upload::File file;
        file.localPath = path;
        file.commit = commit;
        // Sizes are taken before any upload, for the progress totals; a file that cannot be read
        // has size 0 here and fails when opened.
        file.size = QFile(path).size();
        upload->totalExpected += file.size;
        upload->files.append(file);
    }
    upload->progress = std::move(progress);
    upload->done = std::move(done);
    uploadNext(upload);
}

void DropboxClient::uploadNext(std::shared_ptr<Upload> upload)
{
    // Closes the previous file after waiting for any read ahead of it.
    upload->stopReading();
    if (upload->index >= upload->files.size()) {
        finishBatch(upload);
        return;
    }
    Upload::File& file = upload->files[upload->index];
    upload->reading = std::make_unique<QFile>(file.localPath);
    // A file that will not open fails at once, and the batch moves on to the next.
    if (!upload->reading->open(QIODevice::ReadOnly)) {
        upload->failFileReading();
        uploadNext(upload);
        return;
    }
    // The first piece is read while the session start goes out.
    upload->readAhead();
    auto call = std::make_shared<Call>();
    call->request = QNetworkRequest(
        routeUrl(m_endpoints.content, QStringLiteral("/2/files/upload_session/start")));
    // The session starts empty and open; the pieces follow as appends.
    call->request.setRawHeader("Dropbox-API-Arg", apiArgument({{QStringLiteral("close"), false}}));
    call->request.setHeader(QNetworkRequest::ContentTypeHeader,
                            QStringLiteral("application/octet-stream"));
    call->answered = [this, upload](const Call::Answer& answer) {
        Upload::File& file = upload->files[upload->index];
        std::optional<DropboxRequestError> error = Call::requestError(answer);
        const QString session =
            jsonObjectOf(answer.body).value(QLatin1String("session_id")).toString();
        // A success without a session id is treated as an error of its status.
        if (!error && session.isEmpty())
            error = DropboxRequestError::ofStatus(answer.status, summaryOf(answer.body));
        if (error) {
            upload->failFile(*error);
            uploadNext(upload);
            return;
        }
        file.sessionId = session;
        appendNext(upload);
    };
    send(call);
}

void DropboxClient::appendNext(std::shared_ptr<Upload> upload)
{
    Upload::File& file = upload->files[upload->index];
    auto call = std::make_shared<Call>();
    call->body = upload->nextPiece();
    // A piece is the last when it reaches the size taken at the start or the file is at its end.
    // With 4 MB pieces, a 10 MB file sends 4, 4 and 2 MB, and the third, at offset 8 MB, reaches
    // 10 and is the last.
    const bool last = file.offset + call->body.size() >= file.size || upload->reading->atEnd();
    // A piece that could not be read, or none before the end, would be sent again and again.
    if (upload->reading->error() != QFileDevice::NoError || (call->body.isEmpty() && !last)) {
        upload->failFileReading();
        uploadNext(upload);
        return;
    }
    // Every append goes through the poster on a connection of its own.
    call->largeBody = true;
    call->request = QNetworkRequest(
        routeUrl(m_endpoints.content, QStringLiteral("/2/files/upload_session/append_v2")));
    const QJsonObject cursor{{QStringLiteral("session_id"), file.sessionId},
                             {QStringLiteral("offset"), double(file.offset)}};
    call->request.setRawHeader("Dropbox-API-Arg", apiArgument({{QStringLiteral("cursor"), cursor},
                                                               {QStringLiteral("close"), last}}));
    call->request.setHeader(QNetworkRequest::ContentTypeHeader,
                            QStringLiteral("application/octet-stream"));
    const qint64 sent = call->body.size();
    call->answered = [this, upload, sent, last](const Call::Answer& answer) {
        Upload::File& file = upload->files[upload->index];
        std::optional<DropboxRequestError> error = Call::requestError(answer);
        // A 409 on an append fails the file with an error of its status.
        if (!error && answer.status == 409)
            error = DropboxRequestError::ofStatus(answer.status, summaryOf(answer.body));
        if (error) {
            // Waits for the read ahead before moving on to the next file.
            upload->stopReading();
            upload->failFile(*error);
            uploadNext(upload);
            return;
        }
        file.offset += sent;
        upload->totalSent += sent;
        // Progress reports the piece, the batch total sent so far and the total expected.
        if (upload->progress)
            upload->progress(sent, upload->totalSent, upload->totalExpected);
        if (!last) {
            appendNext(upload);
            return;
        }
        file.uploaded = true;
        upload->stopReading();
        ++upload->index;
        uploadNext(upload);
    };
    send(call);
    // Read after sending, so the next piece is read while this one is on its way; nothing is read
    // after the last piece.
    if (!last)
        upload->readAhead();
}

void DropboxClient::finishBatch(std::shared_ptr<Upload> upload)
{
    QJsonArray entries;
    // Only uploaded files enter the batch, in the files' order; resultsWith relies on that order
    // to pair each file with its entry.
    for (const Upload::File& file : upload->files) {
        if (!file.uploaded)
            continue;
        // Uses the commit mode as given, or an update of the given revision: {".tag": "update",
        // "update": rev}.
        const QJsonValue mode =
            file.commit.updateRevision.isEmpty()
                ? QJsonValue(file.commit.mode)
                : QJsonValue(QJsonObject{{QStringLiteral(".tag"), QStringLiteral("update")},
                                         {QStringLiteral("update"), file.commit.updateRevision}});
        entries.append(QJsonObject{
            {QStringLiteral("cursor"),
             QJsonObject{{QStringLiteral("session_id"), file.sessionId},
                         {QStringLiteral("offset"), double(file.offset)}}},
            {QStringLiteral("commit"), QJsonObject{{QStringLiteral("path"), file.commit.path},
                                                   {QStringLiteral("mode"), mode}}}});
    }
    // Every file that did not reach the service has failed, with its request error.
    const auto resultsWith = [upload](const QJsonArray& finished) {
        // Each file gets an entry. An uploaded file takes the next finished entry; the others keep
        // a default entry, their reason already recorded in requestErrors.
        QList<std::pair<QString, DropboxBatchResultEntry>> results;
        qsizetype next = 0;
        for (const Upload::File& file : upload->files) {
            DropboxBatchResultEntry entry;
            if (file.uploaded) {
                const QJsonObject answer = finished.at(next++).toObject();
                entry.success =
                    answer.value(QLatin1String(".tag")).toString() == QLatin1String("success");
                entry.pathDisplay = answer.value(QLatin1String("path_display")).toString();
                if (!entry.success) {
                    const QJsonObject failure = answer.value(QLatin1String("failure")).toObject();
                    entry.failure = failure.value(QLatin1String(".tag")).toString();
                    // A conflict is a path failure whose own tag is conflict.
                    entry.conflict = *entry.failure == QLatin1String("path") &&
                                     failure.value(QLatin1String("path"))
                                             .toObject()
                                             .value(QLatin1String(".tag"))
                                             .toString() == QLatin1String("conflict");
                }
            }
            results.append({file.localPath, entry});
        }
        return results;
    };
    // When no file uploaded there is nothing to finish, and no request is sent.
    if (entries.isEmpty()) {
        upload->response.results = resultsWith({});
        upload->done(upload->response);
        return;
    }
    auto call = std::make_shared<Call>();
    call->request = QNetworkRequest(
        routeUrl(m_endpoints.api, QStringLiteral("/2/files/upload_session/finish_batch_v2")));
    call->request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    call->body = QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}})
                     .toJson(QJsonDocument::Compact);
    const qsizetype expected = entries.size();
    call->answered = [upload, resultsWith, expected](const Call::Answer& answer) {
        upload->response.finishRequestError = Call::requestError(answer);
        if (answer.status == 409)
            upload->response.finishRouteError = routeErrorOf(answer.body);
        if (!upload->response.finishRequestError && !upload->response.finishRouteError) {
            const QJsonArray finished =
                jsonObjectOf(answer.body).value(QLatin1String("entries")).toArray();
            // A reply with a different count of entries could pair results with the wrong files,
            // so it is treated as a request error.
            if (finished.size() == expected)
                upload->response.results = resultsWith(finished);
            else
                upload->response.finishRequestError = DropboxRequestError::ofStatus(
                    answer.status, QStringLiteral("The reply lists other files."));
        }
        upload->done(upload->response);
    };
    send(call);
}
