/*
 * Serves service requests over a local socket and also sends them as a client, using one frame
 * format both ways: a four-byte big-endian length followed by a binary property list. The endpoint
 * listens on a socket restricted to the user. Each accepted socket gets a Connection, which
 * buffers until its frame is whole, waits on RequestHold, hands the service name and the rebuilt
 * pasteboard to the provider, writes one framed reply dictionary and disconnects. send() is the
 * blocking client side and encodes only the pasteboardTypes() formats the pasteboard has.
 */
#include "ServicesEndpoint.h"

#include "RequestHold.h"

#include "InstanceChannel.h"
#include "Localization.h"
#include "Pasteboard.h"
#include "PropertyList.h"
#include "SystemLog.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr int connectMilliseconds = 3000;
// Opening a large datafile before the record is added takes its time.
constexpr int answerMilliseconds = 120000;
constexpr int lengthSize = 4;

const QString serviceKey = QStringLiteral("Service");
const QString typesKey = QStringLiteral("Types");
const QString resultKey = QStringLiteral("Result");
const QString reasonKey = QStringLiteral("Reason");

// Example: a 300-byte list gets the prefix 00 00 01 2C, making 304 bytes in all.
QByteArray framed(const PlistValue& value)
{
    const QByteArray list = propertyListBytes(value, PlistFormat::Binary);
    QByteArray bytes(lengthSize, '\0');
    qToBigEndian(quint32(list.size()), bytes.data());
    return bytes + list;
}

// Reads only the first four bytes, so callers first check that the buffer holds lengthSize bytes.
quint32 frameLength(const QByteArray& bytes)
{
    return qFromBigEndian<quint32>(bytes.constData());
}

} // namespace

// One client's request: read whole (or refused), answered once, then closed.
class ServicesEndpoint::Connection : public QObject {
public:
    // The connection is the socket's child, so deleting the socket also deletes the connection and
    // its timer.
    Connection(QLocalSocket* socket, ServicesEndpoint& endpoint)
        : QObject(socket), m_socket(socket), m_endpoint(endpoint)
    {
        connect(socket, &QLocalSocket::readyRead, this, [this] { read(); });
        // A client that leaves before its request is whole is owed no answer. While the
        // request is served (which may run the event loop) the connection stays.
        connect(socket, &QLocalSocket::disconnected, this, [this] {
            if (!m_serving)
                m_socket->deleteLater();
        });
        m_timeout.setSingleShot(true);
        connect(&m_timeout, &QTimer::timeout, this,
                [this] { refuse(localized(QStringLiteral("The request did not arrive whole."))); });
        // The timer runs from acceptance until the frame is whole, which bounds a client that
        // sends part of a request and stalls.
        m_timeout.start(endpoint.m_requestTimeout);
        // Picks up bytes that arrived before the readyRead connection was made.
        read();
    }

private:
    void read()
    {
        // Once a request is queued or answered, later bytes are ignored and the buffer the queued
        // request reads stays as it is.
        if (m_answered || m_serving)
            return;
        // Asks for no more than a frame of the largest allowed size, so the buffer never grows
        // past lengthSize plus largestRequest; any extra bytes stay in the socket.
        m_buffer += m_socket->read(lengthSize + qint64(largestRequest) - m_buffer.size());
        if (m_buffer.size() < lengthSize)
            return;
        const quint32 length = frameLength(m_buffer);
        // The length is checked as soon as the prefix arrives, so an oversized frame is refused
        // before its body is awaited.
        if (length > largestRequest) {
            refuse(localized(QStringLiteral("The request is larger than 64 MiB.")));
            return;
        }
        if (m_buffer.size() < lengthSize + qint64(length))
            return;
        m_timeout.stop();
        // While set, a disconnect does not delete the socket, or the connection with it, during
        // the wait in RequestHold or the serving.
        m_serving = true;
        // Not while a save's worker reads the datafile the request may change.
        RequestHold::shared().run(this, [this, length] {
            // Only the announced length after the prefix is served; bytes past the frame are
            // ignored.
            const Reply reply = serve(QByteArrayView(m_buffer).sliced(lengthSize, length));
            m_serving = false;
            answer(reply);
        });
    }

    // A list that does not decode, a missing Service string, a Types entry that is not a
    // dictionary or a value that is not data each give a refusal; only a well-formed request
    // reaches the provider.
    Reply serve(QByteArrayView request) const
    {
        const PlistReadResult read = readPropertyList(request);
        const PlistDictionary* top = read.ok() ? read.value.asDictionary() : nullptr;
        const PlistValue service = top ? top->value(serviceKey) : PlistValue();
        const PlistValue types = top ? top->value(typesKey) : PlistValue();
        if (!service.isString() || !types.isDictionary())
            return {false, localized(QStringLiteral("The request is not a service request."))};
        // Each entry of Types becomes a MIME format, so the provider sees the formats
        // encodeRequest put in.
        QMimeData pasteboard;
        for (const auto& [type, data] : *types.asDictionary()) {
            if (!data.isData())
                return {false, localized(QStringLiteral("The request is not a service request."))};
            pasteboard.setData(type, *data.asData());
        }
        // A well-formed request is still answered, with a refusal, when no provider is set.
        if (!m_endpoint.m_provider)
            return {false, localized(QStringLiteral("Norva offers no services yet."))};
        return m_endpoint.m_provider(*service.asString(), pasteboard);
    }

    void refuse(const QString& reason)
    {
        SystemLog::log(QStringLiteral("Service request refused: %1").arg(reason));
        answer({false, reason});
    }

    // Served, refused and timed-out requests all end here; m_answered makes every later read()
    // return at once.
    void answer(const Reply& reply)
    {
        m_answered = true;
        m_timeout.stop();
        // The client may have gone while the request was served.
        if (m_socket->state() != QLocalSocket::ConnectedState) {
            m_socket->deleteLater();
            return;
        }
        m_socket->write(
            framed(PlistDictionary{{resultKey, reply.result}, {reasonKey, reply.reason}}));
        m_socket->flush();
        // After this the disconnected signal fires with m_serving false, so the socket, and the
        // connection with it, is deleted.
        m_socket->disconnectFromServer();
    }

    QLocalSocket* m_socket; // the connection's parent
    ServicesEndpoint& m_endpoint;
    QByteArray m_buffer;
    QTimer m_timeout;
    bool m_answered = false;
    bool m_serving = false;
};

// The formats a request carries; a pasteboard's other formats are not sent.
const QStringList& ServicesEndpoint::pasteboardTypes()
{
    static const QStringList types{QStringLiteral("text/plain"), Pasteboard::RtfType,
                                   Pasteboard::RtfdType, QStringLiteral("image/png"),
                                   QStringLiteral("image/tiff")};
    return types;
}

QString ServicesEndpoint::defaultPath()
{
    return InstanceChannel::sessionPath(QStringLiteral("norva-services"));
}

// Example: a pasteboard holding only text/plain gives a Types dictionary with that one entry.
QByteArray ServicesEndpoint::encodeRequest(const QString& service, const QMimeData& pasteboard)
{
    PlistDictionary types;
    for (const QString& type : pasteboardTypes()) {
        if (pasteboard.hasFormat(type))
            types.insert(type, pasteboard.data(type));
    }
    return framed(PlistDictionary{{serviceKey, service}, {typesKey, types}});
}

std::optional<ServicesEndpoint::Reply>
ServicesEndpoint::send(const QString& path, const QString& service, const QMimeData& pasteboard)
{
    // Blocks the caller, without an event loop, for up to connectMilliseconds to connect and
    // answerMilliseconds for the reply.
    QLocalSocket socket;
    socket.connectToServer(path);
    // nullopt means nothing answered at the path; a server that connects but never replies gives
    // the silent reply instead, so callers can tell the two apart.
    if (!socket.waitForConnected(connectMilliseconds))
        return std::nullopt;
    socket.write(encodeRequest(service, pasteboard));
    const Reply silent{false, localized(QStringLiteral("Norva did not answer the request."))};
    QByteArray answer;
    QDeadlineTimer deadline(answerMilliseconds);
    // Loops until the prefix and the whole body it announces are in; the short-circuit means
    // frameLength is read only once four bytes are there.
    while (answer.size() < lengthSize || answer.size() < lengthSize + qint64(frameLength(answer))) {
        // remainingTime shrinks with each wait, so the deadline bounds the whole answer rather
        // than each read.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return silent;
        answer += socket.readAll();
    }
    const PlistReadResult read =
        readPropertyList(QByteArrayView(answer).sliced(lengthSize, frameLength(answer)));
    const PlistDictionary* reply = read.ok() ? read.value.asDictionary() : nullptr;
    if (!reply)
        return silent;
    return Reply{reply->value(resultKey).boolValue(), reply->value(reasonKey).stringValue()};
}

ServicesEndpoint::ServicesEndpoint(QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this))
{
    // Only the current user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ServicesEndpoint::accept);
}

ServicesEndpoint::~ServicesEndpoint() = default;

// Returns false without listening when another process already answers at the path.
bool ServicesEndpoint::listen(const QString& path)
{
    // Listening would take the path over from another running Norva: ask first.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(connectMilliseconds))
        return false;
    // A socket left by one that died.
    QLocalServer::removeServer(path);
    return m_server->listen(path);
}

bool ServicesEndpoint::isListening() const
{
    return m_server->isListening();
}

void ServicesEndpoint::accept()
{
    // Each Connection is parented to its socket, so the result of new needs no owner here.
    while (QLocalSocket* socket = m_server->nextPendingConnection())
        new Connection(socket, *this);
}
