/*
 * Sends one HTTP/1.1 request over a plain QTcpSocket and spins a local QEventLoop until the reply
 * is read, the connection fails, a timer fires or cancel() quits it. send() writes a head it
 * builds itself, then streams the body from the QIODevice in bounded chunks, feeding every read
 * into ReplyReader, which decides when the reply is done or broken. While the loop runs, a
 * CancelAreaGate filter (or ExcludeUserInputEvents when no cancel area is set) holds back user
 * input, g_waiting counts sends nested in one another, and waitingSends() lists their loops for
 * cancel(). Work given to whenIdle() during a wait is held and posted once the outermost send
 * returns.
 */
#include "HttpExchange.h"

#include "Localization.h"
#include "StringFormat.h"
#include "TransferDeadline.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Depth of sends now inside their event loops; a send started from an event that another send's
// loop lets through raises it to 2 or more.
int g_waiting = 0;
// The process-wide reply cap; send() uses the smaller of this and its own maxReplySize.
qint64 g_maxReplySize = HttpExchange::MaxReplySize;
// A QPointer, so a destroyed cancel area reads as null and later sends exclude all user input
// instead.
QPointer<QObject> g_cancelArea;
// Empty means no extra receivers; CancelAreaGate asks it before walking to the cancel area.
std::function<bool(QObject*)> g_inputAllowed;

// A send waiting now; cancel() quits each.
struct Waiting {
    // The loop of the send; the Waiting lives on send()'s stack and is unlisted right after exec()
    // returns, before send() returns.
    QEventLoop* loop = nullptr;
    // Set by cancel() so send() reports cancellation rather than whatever state the quit left the
    // socket in.
    bool cancelled = false;
};

// A function-local static, so the list exists on first use whatever order static objects are set
// up in.
std::vector<Waiting*>& waitingSends()
{
    static std::vector<Waiting*> sends;
    return sends;
}

// The event types CancelAreaGate may drop; every other event, painting and timers included,
// passes.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// Lets input through to the cancel area only. Input meant for a window reaches its
// widgets, where it is sorted out.
class CancelAreaGate : public QObject {
public:
    explicit CancelAreaGate(QObject* area) : m_area(area) {}

protected:
    // Returning true drops the event. A widget inside the cancel area passes because the walk up
    // its QObject parent chain reaches m_area; a button elsewhere is dropped. If the area has been
    // destroyed, m_area is null and no receiver matches it.
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (!isUserInput(event->type()) || receiver->isWindowType())
            return false;
        if (g_inputAllowed && g_inputAllowed(receiver))
            return false;
        for (QObject* object = receiver; object; object = object->parent())
            if (object == m_area)
                return false;
        return true;
    }

private:
    QPointer<QObject> m_area;
};

// Work held by whenIdle() during a wait; the context is the object it is posted to, and the work
// is dropped if that object is gone.
struct HeldWork {
    QPointer<QObject> context;
    std::function<void()> work;
};

std::vector<HeldWork>& heldWork()
{
    static std::vector<HeldWork> held;
    return held;
}

// Empties the shared list before posting, so each held item is posted once, and items whose
// context was destroyed are dropped.
void runHeldWork()
{
    std::vector<HeldWork> held;
    held.swap(heldWork());
    for (HeldWork& item : held) {
        QObject* context = item.context.data();
        if (!context)
            continue;
        // After the caller of the send has finished with its reply.
        QTimer::singleShot(0, context, std::move(item.work));
    }
}

// Errors without a phrase here keep the given fallback text; a cancelled operation shares the
// timeout wording.
QString reasonFor(QNetworkReply::NetworkError error, const QString& fallback)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return localized(QStringLiteral("The server refused the connection."));
    case QNetworkReply::HostNotFoundError:
        return localized(QStringLiteral("The server could not be found."));
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return localized(QStringLiteral("The request timed out."));
    case QNetworkReply::RemoteHostClosedError:
        return localized(QStringLiteral("The server closed the connection before it answered."));
    case QNetworkReply::UnknownNetworkError:
        return localized(QStringLiteral("The connection to the server failed."));
    default:
        return fallback;
    }
}

} // namespace

// Zero or a negative value restores MaxReplySize.
void HttpExchange::setMaxReplySizeForTesting(qint64 bytes)
{
    g_maxReplySize = bytes > 0 ? bytes : MaxReplySize;
}

// Quits the loop of every waiting send, nested ones included; each send builds its cancelled
// result after its exec() returns.
void HttpExchange::cancel()
{
    for (Waiting* waiting : waitingSends()) {
        waiting->cancelled = true;
        waiting->loop->quit();
    }
}

void HttpExchange::setCancelArea(QObject* area)
{
    g_cancelArea = area;
}

void HttpExchange::setInputAllowed(std::function<bool(QObject*)> allowed)
{
    g_inputAllowed = std::move(allowed);
}

// Turns a reply with a non-2xx status into a failure: code takes the HTTP status and data stays
// empty, so succeeded() is false. Example: status 413 with text "Payload Too Large" gives the
// reason The server answered "413 Payload Too Large"; with empty text, trimmed() leaves "413".
// Failed and accepted results come back unchanged.
HttpExchange::Result HttpExchange::Result::asUpload() const
{
    if (!succeeded() || accepted())
        return *this;
    Result refused;
    refused.status = status;
    refused.statusText = statusText;
    refused.code = status;
    refused.description = localized(QStringLiteral("The server did not take the upload."));
    const QString answer =
        QString::fromLatin1(QByteArray::number(status) + ' ' + statusText).trimmed();
    refused.reason =
        stringWithFormat(localized(QStringLiteral("The server answered \"%@\".")), answer);
    return refused;
}

bool HttpExchange::isWaiting()
{
    return g_waiting > 0;
}

// With no send waiting, the work runs at once, inside this call.
void HttpExchange::whenIdle(QObject* context, std::function<void()> work)
{
    if (!isWaiting()) {
        work();
        return;
    }
    heldWork().push_back({context, std::move(work)});
}

namespace {

// The reply as it comes in: status line and headers, then the body by its length, in
// chunks, or up to the close.
class ReplyReader {
public:
    // Head and Body are being parsed; Done and Failed are final, and take() parses nothing more
    // once one is reached.
    enum class State { Head, Body, Done, Failed };

    explicit ReplyReader(qint64 cap) : m_cap(cap) {}

    State state() const { return m_state; }
    bool tooLarge() const { return m_tooLarge; }
    int status() const { return m_status; }
    const QByteArray& statusText() const { return m_statusText; }
    QByteArray takeBody() { return std::move(m_body); }

    // Keeps parsing while a step returns true, meaning it moved on and the buffer may hold more:
    // interim heads, a head and its body, can all arrive in one read.
    void take(const QByteArray& bytes)
    {
        m_buffer += bytes;
        while (m_state == State::Head || m_state == State::Body) {
            if (m_state == State::Head ? !readHead() : !readBody())
                return;
        }
    }
    // The connection closed: a body without a length ends there.
    void closed()
    {
        // A Content-Length or chunked body cut short stays unfinished, and send() then reports the
        // close as a failure.
        if (m_state == State::Body && m_length < 0 && !m_chunked)
            m_state = State::Done;
    }

private:
    // Returns true when a head was consumed and parsing goes on; false when more bytes are needed
    // or the reader failed. A head not ended within 1 MiB fails without tooLarge, so send()
    // reports it as not HTTP.
    bool readHead()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > (1 << 20))
                m_state = State::Failed;
            return false;
        }
        const QByteArray head = m_buffer.left(end);
        m_buffer.remove(0, end + 4);
        // Splitting on LF leaves each CR at a line's end; the trimmed() calls below remove it.
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        if (!status.value(0).startsWith("HTTP/")) {
            m_state = State::Failed;
            return false;
        }
        // A missing or non-numeric code gives 0.
        const int code = status.value(1).toInt();
        // "100 Continue" and the like precede the reply itself.
        if (code >= 100 && code < 200)
            return true;
        m_status = code;
        // Example: "HTTP/1.1 404 Not Found" gives status 404 and text "Not Found".
        m_statusText = status.mid(2).join(' ');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length")
                m_length = value.toLongLong();
            else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                m_chunked = true;
        }
        // Checked up front so an announced oversized body fails before any of it is buffered.
        if (m_length > m_cap) {
            fail();
            return false;
        }
        // With no length and no chunks, m_length stays -1 and the body runs until the connection
        // closes.
        m_state = (m_length == 0 && !m_chunked) ? State::Done : State::Body;
        return true;
    }

    // Plain body: the whole buffer is appended, then cut back to Content-Length, dropping anything
    // past it. Chunked: m_chunkLeft counts the chunk's data plus its closing CR LF, and only the
    // data is appended. Example: a chunk of 5 with 6 bytes buffered appends 5 data bytes and
    // consumes the CR, leaving m_chunkLeft 1; the next call consumes the LF, appends nothing, and
    // a size line is read after it.
    bool readBody()
    {
        if (!m_chunked) {
            if (!append(m_buffer))
                return false;
            m_buffer.clear();
            if (m_length >= 0 && m_body.size() >= m_length) {
                m_body.truncate(m_length);
                m_state = State::Done;
                return true;
            }
            return false;
        }
        if (m_chunkLeft == 0) {
            const qsizetype lineEnd = m_buffer.indexOf("\r\n");
            if (lineEnd < 0)
                return false;
            bool ok = false;
            const QByteArray sizeText = m_buffer.left(lineEnd).split(';').value(0).trimmed();
            const qint64 size = sizeText.toLongLong(&ok, 16);
            if (!ok || size < 0) {
                m_state = State::Failed;
                return false;
            }
            // The last chunk: trailer lines after it are not read, since the reader is done.
            if (size == 0) {
                m_state = State::Done;
                return true;
            }
            m_buffer.remove(0, lineEnd + 2);
            m_chunkLeft = size + 2; // with its CR LF
        }
        const qint64 part = std::min<qint64>(m_chunkLeft, m_buffer.size());
        if (part == 0)
            return false;
        const qint64 data = std::min<qint64>(part, std::max<qint64>(0, m_chunkLeft - 2));
        if (!append(m_buffer.left(data)))
            return false;
        m_buffer.remove(0, part);
        m_chunkLeft -= part;
        return true;
    }

    // Keeps the body within m_cap; going over sets tooLarge, so send() reports the reply as too
    // large rather than unreadable.
    bool append(const QByteArray& bytes)
    {
        if (m_body.size() + bytes.size() > m_cap) {
            fail();
            return false;
        }
        m_body += bytes;
        return true;
    }

    void fail()
    {
        m_tooLarge = true;
        m_state = State::Failed;
    }

    qint64 m_cap;
    int m_status = 0;
    QByteArray m_statusText;
    State m_state = State::Head;
    QByteArray m_buffer;
    QByteArray m_body;
    qint64 m_length = -1;
    bool m_chunked = false;
    qint64 m_chunkLeft = 0;
    bool m_tooLarge = false;
};

// Maps socket errors onto QNetworkReply codes so Result::code and reasonFor() share one numbering;
// qint64 matches Result::code.
qint64 networkErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

// Our own client on a socket: Qt's would tidy the path, and the mobile app is asked with
// the path exactly as built ("//name").
HttpExchange::Result HttpExchange::send(QNetworkRequest request, const QByteArray& method,
                                        QIODevice* body, qint64 maxReplySize)
{
    // The request target is the encoded path and query only, with no scheme, authority or
    // fragment.
    const QUrl url = request.url();
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty())
        target = "/";
    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + url.host().toUtf8();
    if (url.port() >= 0)
        head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    // Content-Type comes from the known header and is skipped among the raw ones, so it is sent
    // once.
    const QVariant contentType = request.header(QNetworkRequest::ContentTypeHeader);
    if (contentType.isValid())
        head += "Content-Type: " + contentType.toString().toUtf8() + "\r\n";
    for (const QByteArray& name : request.rawHeaderList())
        if (name.toLower() != "content-type")
            head += name + ": " + request.rawHeader(name) + "\r\n";
    // An exact length, so the body is never sent in chunks.
    const qint64 bodyLength = body ? body->size() - body->pos() : 0;
    // A POST without a body still announces a length of 0.
    if (body || method == "POST")
        head += "Content-Length: " + QByteArray::number(bodyLength) + "\r\n";
    // The server closes after the reply, which ends a body sent without a length and makes the
    // disconnected handler part of a normal finish.
    head += "Connection: close\r\n\r\n";

    // The handlers below capture these locals by reference; they are cut off at
    // socket.disconnect() before send() returns.
    QTcpSocket socket;
    // The smaller of the caller's cap and the process-wide one.
    ReplyReader reader(std::min(maxReplySize, g_maxReplySize));
    QEventLoop loop;
    // Restarted on each attempt to write and on each read, so it fires only after TransferTimeout
    // ms with neither.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(TransferTimeout);
    TransferDeadline deadline;
    // Polls deadline.expired() every 250 ms; the deadline is fed through moved() on each write and
    // read.
    QTimer watch;
    watch.setInterval(250);
    std::optional<QAbstractSocket::SocketError> failure;
    bool timedOut = false;
    bool tookTooLong = false;
    bool bodyUnread = false;
    qint64 sent = 0;
    const auto finishIfDone = [&] {
        if (reader.state() == ReplyReader::State::Done || reader.state() == ReplyReader::State::Failed)
            loop.quit();
    };
    // Keeps about 4 MiB queued in the socket, reading the body 1 MiB at a time; each bytesWritten
    // tops the queue up. Example: for a 10 MiB body the first call queues four chunks behind the
    // head, then one more each time enough has drained.
    const auto sendMore = [&] {
        idle.start();
        // A few chunks in flight at a time: the file is never read whole.
        while (body && sent < bodyLength && socket.bytesToWrite() < (4 << 20)) {
            const QByteArray chunk = body->read(std::min<qint64>(1 << 20, bodyLength - sent));
            // The device ended or failed before the announced length, so the request cannot be
            // finished and the wait stops.
            if (chunk.isEmpty()) {
                bodyUnread = true;
                loop.quit();
                return;
            }
            sent += chunk.size();
            socket.write(chunk);
        }
    };
    const auto takeReply = [&] {
        const QByteArray bytes = socket.readAll();
        deadline.moved(bytes.size());
        reader.take(bytes);
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        socket.write(head);
        sendMore();
    });
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &loop, [&](qint64 bytes) {
        deadline.moved(bytes);
        sendMore();
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] {
        idle.start();
        takeReply();
        finishIfDone();
    });
    // A close by the server may be the normal end of a body without a length, so the remaining
    // bytes are read first and the close counts as a failure only if the reply is still
    // unfinished.
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError) {
            takeReply();
            reader.closed();
            if (reader.state() == ReplyReader::State::Done || reader.state() == ReplyReader::State::Failed) {
                loop.quit();
                return;
            }
        }
        failure = error;
        loop.quit();
    });
    // Reached on a normal finish too; a close that leaves the reply unfinished becomes
    // RemoteHostClosedError unless an error was already recorded.
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        takeReply();
        reader.closed();
        if (reader.state() != ReplyReader::State::Done && reader.state() != ReplyReader::State::Failed &&
            !failure)
            failure = QAbstractSocket::RemoteHostClosedError;
        loop.quit();
    });
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (!deadline.expired())
            return;
        tookTooLong = true;
        loop.quit();
    });
    idle.start();
    watch.start();
    // Plain TCP, to port 80 unless the URL names one; connecting proceeds once the loop runs.
    socket.connectToHost(url.host(), quint16(url.port(80)));
    // Listed before exec() so cancel() can reach this loop.
    Waiting waiting{&loop};
    waitingSends().push_back(&waiting);
    ++g_waiting;
    // With a cancel area, user input is delivered but filtered by the gate; without one, the loop
    // excludes all user input events. The gate is removed before it leaves scope.
    if (g_cancelArea) {
        CancelAreaGate gate(g_cancelArea);
        QCoreApplication::instance()->installEventFilter(&gate);
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&gate);
    } else {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    --g_waiting;
    std::erase(waitingSends(), &waiting);
    // Cuts the handlers off before abort(), so the abort's own signals change neither the reader
    // nor failure.
    socket.disconnect();
    socket.abort();

    Result result;
    result.status = reader.status();
    result.statusText = reader.statusText();
    // The order decides which reason wins when several flags are set: a whole reply beats cancel,
    // cancel beats every failure, and the idle timeout or socket error comes last.
    if (reader.state() == ReplyReader::State::Done) {
        // Any HTTP reply is an answer, whatever its status.
        result.data = reader.takeBody();
    } else if (waiting.cancelled) {
        result.code = QNetworkReply::OperationCanceledError;
        result.description = localized(QStringLiteral("The request was cancelled."));
        result.reason = localized(QStringLiteral("It was stopped before the server answered."));
    } else if (reader.tooLarge()) {
        result.code = QNetworkReply::UnknownContentError;
        result.description = localized(QStringLiteral("The reply could not be taken in."));
        result.reason = localized(QStringLiteral("The reply is too large."));
    } else if (reader.state() == ReplyReader::State::Failed) {
        result.code = QNetworkReply::ProtocolFailure;
        result.description = localized(QStringLiteral("The reply could not be read."));
        result.reason = localized(QStringLiteral("The server did not answer in HTTP."));
    } else if (bodyUnread) {
        result.code = QNetworkReply::UnknownContentError;
        result.description = localized(QStringLiteral("The file to send could not be read."));
        // An empty errorString means the device simply ran short of the length measured before
        // sending.
        result.reason = body->errorString().isEmpty()
                            ? localized(QStringLiteral("It ended before its length."))
                            : body->errorString();
    } else if (tookTooLong) {
        result.code = QNetworkReply::TimeoutError;
        result.description = localized(QStringLiteral("The server took too long to answer."));
        result.reason = localized(QStringLiteral("It sent no whole reply in time."));
    } else {
        // With neither a timeout nor a recorded error, UnknownSocketError is used, which maps to
        // UnknownNetworkError.
        const QAbstractSocket::SocketError error =
            timedOut ? QAbstractSocket::SocketTimeoutError
                     : failure.value_or(QAbstractSocket::UnknownSocketError);
        result.code = networkErrorOf(error);
        result.description = timedOut ? localized(QStringLiteral("The connection timed out."))
                                      : socket.errorString();
        result.reason = reasonFor(QNetworkReply::NetworkError(result.code), result.description);
    }
    // Held work is released only when the outermost send returns; a nested send leaves it for the
    // one around it.
    if (!isWaiting())
        runHeldWork();
    return result;
}
