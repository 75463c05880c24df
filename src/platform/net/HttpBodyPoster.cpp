/*
 * Sends each POST on its own thread, writing the request head and body by hand over a plain or TLS
 * socket and reading the reply through an HttpReplyReader. post() keeps each exchange in m_posts
 * as a Post whose stop and cancelled flags the thread polls. When the exchange ends, its result is
 * queued back to the poster's thread, which removes the Post, joins its thread and calls done.
 * cancel() makes running exchanges end as cancelled but still answer; the destructor sets stop
 * instead, so threads end without answering, and waits for them all.
 */
#include "HttpBodyPoster.h"

#include "HttpReplyReader.h"
#include "ThreadStart.h"
#include "TransferDeadline.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

// A function-local static, so tests can change the stall limit; the setter puts StallTimeout back
// for zero or negative values.
int& stallTimeout()
{
    static int milliseconds = HttpBodyPoster::StallTimeout;
    return milliseconds;
}

// An empty path becomes "/"; Host comes from the URL's authority without user info. Host,
// Content-Length and Connection are dropped from the request's headers because they are written
// here; "Connection: close" lets the end of the reply be the server's close.
QByteArray headOf(const QNetworkRequest& request, qint64 length)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " +
                      url.authority(QUrl::RemoveUserInfo | QUrl::FullyEncoded).toLatin1() + "\r\n";
    for (const QByteArray& name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        if (lower == "host" || lower == "content-length" || lower == "connection")
            continue;
        head += name + ": " + request.rawHeader(name) + "\r\n";
    }
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    return head;
}

// The whole exchange on the calling thread, which it turns until the reply is read, the
// connection fails, nothing moves for too long, or stop is set.
HttpBodyPoster::Reply exchange(const QNetworkRequest& request, const QByteArray& body,
                               qint64 largestReply, const std::atomic<bool>& stop,
                               const std::atomic<bool>& cancelled)
{
    const QUrl url = request.url();
    // Only "https" gets TLS, with the request's SSL configuration; any other scheme goes over
    // plain TCP to port 80 by default.
    const bool secure = url.scheme() == QLatin1String("https");
    std::unique_ptr<QTcpSocket> socket;
    QSslSocket* ssl = nullptr;
    if (secure) {
        auto encrypted = std::make_unique<QSslSocket>();
        ssl = encrypted.get();
        ssl->setSslConfiguration(request.sslConfiguration());
        socket = std::move(encrypted);
    } else {
        socket = std::make_unique<QTcpSocket>();
    }

    QEventLoop loop;
    HttpReplyReader reader(largestReply);
    HttpBodyPoster::Reply reply;
    bool finished = false;
    // Only the first call counts; later calls from the other handlers are ignored. Status and body
    // are taken only when the error is empty.
    const auto finish = [&](const QString& error) {
        if (finished)
            return;
        finished = true;
        reply.errorString = error;
        if (error.isEmpty()) {
            reply.status = reader.status();
            reply.body = reader.body();
        }
        loop.quit();
    };
    // Feeds whatever has arrived to the reader and finishes on a complete or a malformed reply;
    // otherwise it waits for more.
    const auto read = [&] {
        if (!socket->isOpen())
            return;
        if (reader.feed(socket->readAll()) == HttpReplyReader::State::Complete)
            finish({});
        else if (reader.state() == HttpReplyReader::State::Failed)
            finish(reader.errorString());
    };

    QElapsedTimer idle;
    idle.start();
    TransferDeadline deadline;
    QTimer watch;
    // Every 100 ms the checks run in this order, so a stop is reported as "Stopped." even when the
    // transfer is also cancelled or late. The deadline's text equals
    // DropboxRequestError::TookTooLong, which timedOut() compares against.
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (stop)
            finish(QStringLiteral("Stopped."));
        else if (cancelled)
            finish(QStringLiteral("The transfer was cancelled."));
        else if (idle.hasExpired(stallTimeout()))
            finish(QStringLiteral("The connection timed out."));
        else if (deadline.expired())
            finish(QStringLiteral("The service took too long to answer."));
    });
    // Head and body are written only once the connection, and for TLS the handshake, is up.
    const auto send = [&] {
        idle.restart();
        socket->write(headOf(request, body.size()));
        socket->write(body);
    };
    // Every chunk written or received restarts the stall timer and tells the deadline how many
    // bytes moved.
    const auto wrote = [&](qint64 bytes) {
        idle.restart();
        deadline.moved(bytes);
    };
    if (ssl) {
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, send);
        QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, &loop, wrote);
    } else {
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, send);
        QObject::connect(socket.get(), &QTcpSocket::bytesWritten, &loop, wrote);
    }
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, [&] {
        idle.restart();
        deadline.moved(socket->bytesAvailable());
        read();
    });
    QObject::connect(socket.get(), &QTcpSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError error) {
                         // A reply may have come whole before the connection went, even
                         // one sent before the body was all read.
                         read();
                         // A close by the server counts as success when the reader finds the reply
                         // complete at end of stream.
                         if (error == QAbstractSocket::RemoteHostClosedError &&
                             reader.closed() == HttpReplyReader::State::Complete)
                             finish({});
                         else if (reader.state() == HttpReplyReader::State::Failed)
                             finish(reader.errorString());
                         else
                             finish(socket->errorString());
                     });
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, [&] {
        read();
        if (reader.closed() == HttpReplyReader::State::Complete)
            finish({});
        else
            finish(reader.errorString());
    });

    watch.start();
    if (ssl)
        ssl->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    else
        socket->connectToHost(url.host(), quint16(url.port(80)));
    // finish can run while connecting, for example on an immediate error; a quit() before exec()
    // would not stop the loop, so exec is skipped then.
    if (!finished)
        loop.exec();
    // Drops the connection at once on every way out, without flushing what is left to write.
    socket->abort();
    return reply;
}

} // namespace

// The thread writes reply; the owner's thread reads it only after joining the thread.
struct HttpBodyPoster::Post {
    std::atomic<bool> stop = false;
    std::atomic<bool> cancelled = false;
    std::unique_ptr<QThread> thread;
    Reply reply;
    Done done;
};

HttpBodyPoster::HttpBodyPoster(QObject* parent) : QObject(parent) {}

// Every stop flag is set before any thread is waited for, so the threads wind down together
// instead of one after another.
HttpBodyPoster::~HttpBodyPoster()
{
    for (const std::shared_ptr<Post>& post : m_posts)
        post->stop = true;
    for (const std::shared_ptr<Post>& post : m_posts)
        post->thread->wait();
}

void HttpBodyPoster::cancel()
{
    for (const std::shared_ptr<Post>& post : m_posts)
        post->cancelled = true;
}

void HttpBodyPoster::setStallTimeoutForTesting(int milliseconds)
{
    stallTimeout() = milliseconds > 0 ? milliseconds : StallTimeout;
}

void HttpBodyPoster::post(const QNetworkRequest& request, QByteArray body, qint64 largestReply,
                          Done done)
{
    auto post = std::make_shared<Post>();
    post->done = std::move(done);
    Post* posting = post.get();
    // The thread holds a raw pointer to its Post, which stays alive because m_posts owns it until
    // the queued lambda removes it, and the destructor joins the thread first.
    post->thread.reset(QThread::create([this, posting, request, body = std::move(body),
                                        largestReply] {
        posting->reply = exchange(request, body, largestReply, posting->stop, posting->cancelled);
        // A stop means the poster is being destroyed, so nothing is queued back to it.
        if (posting->stop)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, posting] {
                // Looks the Post up by address and skips it when it is gone. It is erased before
                // done runs, so done may call post() again.
                const auto found = std::find_if(m_posts.begin(), m_posts.end(),
                                                [posting](const auto& p) { return p.get() == posting; });
                if (found == m_posts.end())
                    return;
                const std::shared_ptr<Post> post = *found;
                m_posts.erase(found);
                post->thread->wait();
                if (post->done)
                    post->done(post->reply);
            },
            Qt::QueuedConnection);
    }));
    m_posts.push_back(post);
    if (startThread(*post->thread))
        return;
    // No thread could be made for it: the address space is used up. Told later, as a post
    // that went out is.
    m_posts.pop_back();
    post->reply.errorString = QStringLiteral("there was not enough memory");
    QMetaObject::invokeMethod(
        this,
        [post] {
            if (post->done)
                post->done(post->reply);
        },
        Qt::QueuedConnection);
}
