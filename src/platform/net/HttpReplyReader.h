#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reads one HTTP/1.1 reply from the bytes as they arrive: the status line, the headers, and
// a body framed by Content-Length, by the chunked transfer coding, or by the end of the
// connection. Interim 1xx replies are passed over. It knows nothing of sockets.
class HttpReplyReader {
public:
    enum class State { Reading, Complete, Failed };

    // A body longer than largestBody fails the reply.
    explicit HttpReplyReader(qint64 largestBody);

    State feed(QByteArrayView bytes);
    // The peer closed the connection: a body framed by the end is complete, anything
    // else still short fails.
    State closed();

    State state() const { return m_state; }
    int status() const { return m_status; }
    const QByteArray& body() const { return m_body; }
    QString errorString() const { return m_error; }

    static constexpr qsizetype LargestHead = 64 * 1024;

private:
    enum class Part { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };
    enum class Framing { Length, Chunked, UntilClosed };

    State fail(const QString& error);
    // Each takes what it can from m_pending; false when it needs more bytes.
    bool readHead();
    bool readBody();
    bool readChunkSize();
    bool readChunkData();
    bool readLine(QByteArray& line);
    bool takeBody(QByteArrayView bytes);

    qint64 m_largestBody;
    State m_state = State::Reading;
    Part m_part = Part::Head;
    Framing m_framing = Framing::UntilClosed;
    QByteArray m_pending;
    qint64 m_remaining = 0; // of the body (Length) or of the chunk (ChunkData)
    int m_status = 0;
    QByteArray m_body;
    QString m_error;
};
