/*
 * Parses an HTTP/1.x reply from bytes fed in whatever pieces they arrive, collecting its status
 * and body. feed() appends to m_pending and runs the step for the current part (head, plain body,
 * chunk size, chunk data, chunk end, trailer) while that step reports progress; each step consumes
 * what it can and leaves the rest for the next feed. closed() settles a reply whose body ends with
 * the connection. Once the state leaves Reading, further input is ignored; fail() records the
 * message and drops buffered bytes.
 */
#include "HttpReplyReader.h"

#include <QList>

#include <algorithm>

namespace {

// Plain ASCII digits only, rejecting the sign, spaces or empty text that toLongLong() handles on
// its own terms.
bool isDigits(QByteArrayView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

HttpReplyReader::HttpReplyReader(qint64 largestBody) : m_largestBody(largestBody) {}

HttpReplyReader::State HttpReplyReader::fail(const QString& error)
{
    m_state = State::Failed;
    m_error = error;
    m_pending.clear();
    return m_state;
}

// A step returns true when it has moved on and another step may find bytes to read, false when it
// needs more input or has ended the reply.
HttpReplyReader::State HttpReplyReader::feed(QByteArrayView bytes)
{
    if (m_state != State::Reading)
        return m_state;
    m_pending.append(bytes);
    bool more = true;
    while (more && m_state == State::Reading) {
        switch (m_part) {
        case Part::Head:
            more = readHead();
            break;
        case Part::Body:
            more = readBody();
            break;
        case Part::ChunkSize:
            more = readChunkSize();
            break;
        case Part::ChunkData:
            more = readChunkData();
            break;
        // After a chunk's data the next line must be empty, the chunk's own CR LF.
        case Part::ChunkEnd: {
            QByteArray line;
            more = readLine(line);
            if (more && !line.isEmpty())
                fail(QStringLiteral("The reply's chunks are malformed."));
            else if (more)
                m_part = Part::ChunkSize;
            break;
        }
        // Trailer lines are read and dropped until the empty line that ends the reply.
        case Part::Trailer: {
            QByteArray line;
            more = readLine(line);
            if (more && line.isEmpty())
                m_state = State::Complete;
            break;
        }
        }
    }
    return m_state;
}

HttpReplyReader::State HttpReplyReader::closed()
{
    if (m_state != State::Reading)
        return m_state;
    // Only a body framed by neither length nor chunks may end at the close; a close anywhere else,
    // the head included, fails.
    if (m_part == Part::Body && m_framing == Framing::UntilClosed) {
        m_state = State::Complete;
        return m_state;
    }
    return fail(QStringLiteral("The connection closed before the reply was complete."));
}

// A line without CR LF fails once m_pending exceeds LargestHead, as the head does.
bool HttpReplyReader::readLine(QByteArray& line)
{
    const qsizetype end = m_pending.indexOf("\r\n");
    if (end < 0) {
        if (m_pending.size() > LargestHead)
            fail(QStringLiteral("The reply's head is too large."));
        return false;
    }
    line = m_pending.left(end);
    m_pending.remove(0, end + 2);
    return true;
}

bool HttpReplyReader::readHead()
{
    const qsizetype end = m_pending.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_pending.size() > LargestHead)
            fail(QStringLiteral("The reply's head is too large."));
        return false;
    }
    const QList<QByteArray> lines = m_pending.left(end).split('\n');
    m_pending.remove(0, end + 4);

    // "HTTP/1.1 200 OK"
    const QByteArray statusLine = lines.front().trimmed();
    // Example: "HTTP/1.1 200 OK" has a space at 8, "200" at 9 to 11 and a space at 12; "HTTP/1.1
    // 200" with no phrase also passes.
    const QByteArray code = statusLine.mid(9, 3);
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ' ||
        !isDigits(code) || (statusLine.size() > 12 && statusLine[12] != ' ')) {
        fail(QStringLiteral("The reply is not HTTP."));
        return false;
    }
    m_status = code.toInt();
    // 101 is not interim here: it ends the reply with no body below.
    if (m_status >= 100 && m_status < 200 && m_status != 101)
        return true; // an interim reply: the real one follows

    // Until-close unless the headers give chunks or a length; chunked wins over Content-Length.
    m_framing = Framing::UntilClosed;
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            // Chunked only when it is the last coding named, as in "gzip, chunked".
            if (value.toLower().endsWith("chunked"))
                m_framing = Framing::Chunked;
        } else if (name == "content-length") {
            bool ok = isDigits(value);
            const qint64 given = ok ? value.toLongLong(&ok) : -1;
            // Repeated Content-Length headers must agree; a value too large for qint64 fails
            // through ok.
            if (!ok || (length >= 0 && given != length)) {
                fail(QStringLiteral("The reply's length is malformed."));
                return false;
            }
            length = given;
        }
    }
    if (m_framing != Framing::Chunked && length >= 0)
        m_framing = Framing::Length;

    const bool bodiless = m_status == 204 || m_status == 304 || m_status == 101;
    // Returns false: the reply is complete, and any bytes after it stay unread.
    if (bodiless || (m_framing == Framing::Length && length == 0)) {
        m_state = State::Complete;
        return false;
    }
    // An announced oversized body fails before any of it is buffered.
    if (m_framing == Framing::Length && length > m_largestBody) {
        fail(QStringLiteral("The reply is too large."));
        return false;
    }
    // -1 for an until-close body, where m_remaining is not used.
    m_remaining = length;
    m_part = m_framing == Framing::Chunked ? Part::ChunkSize : Part::Body;
    return true;
}

bool HttpReplyReader::takeBody(QByteArrayView bytes)
{
    if (m_body.size() + bytes.size() > m_largestBody) {
        fail(QStringLiteral("The reply is too large."));
        return false;
    }
    m_body.append(bytes);
    return true;
}

bool HttpReplyReader::readBody()
{
    if (m_pending.isEmpty())
        return false;
    // A length-framed body takes at most what remains, so bytes beyond it stay in m_pending.
    const qsizetype taken = m_framing == Framing::Length
                                ? qsizetype(std::min<qint64>(m_remaining, m_pending.size()))
                                : m_pending.size();
    if (!takeBody(QByteArrayView(m_pending).first(taken)))
        return false;
    m_pending.remove(0, taken);
    if (m_framing == Framing::Length) {
        m_remaining -= taken;
        if (m_remaining == 0)
            m_state = State::Complete;
    }
    return m_state == State::Reading && !m_pending.isEmpty();
}

bool HttpReplyReader::readChunkSize()
{
    QByteArray line;
    if (!readLine(line))
        return false;
    // "1a2b;name=value": the extensions mean nothing here.
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray digits = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    // At most 15 hex digits, so the value fits qint64 and stays non-negative; "1a;x=y" gives 26.
    bool ok = !digits.isEmpty() && digits.size() <= 15;
    const qint64 size = ok ? digits.toLongLong(&ok, 16) : -1;
    if (!ok || size < 0) {
        fail(QStringLiteral("The reply's chunks are malformed."));
        return false;
    }
    // Checked against the room left, so an oversized chunk fails on its size line, before its data
    // arrives.
    if (size > m_largestBody - m_body.size()) {
        fail(QStringLiteral("The reply is too large."));
        return false;
    }
    m_remaining = size;
    m_part = size == 0 ? Part::Trailer : Part::ChunkData;
    return true;
}

bool HttpReplyReader::readChunkData()
{
    if (m_pending.isEmpty())
        return false;
    const qsizetype taken = qsizetype(std::min<qint64>(m_remaining, m_pending.size()));
    if (!takeBody(QByteArrayView(m_pending).first(taken)))
        return false;
    m_pending.remove(0, taken);
    m_remaining -= taken;
    if (m_remaining == 0)
        m_part = Part::ChunkEnd;
    // True at a chunk's end even with nothing pending, so feed() moves on to ChunkEnd and waits
    // for the CR LF there.
    return !m_pending.isEmpty() || m_remaining == 0;
}
