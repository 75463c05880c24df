/*
 * Cuts a mailbox file into messages and lists the message files of mail folders. MailboxCutter
 * finds the first "From " that opens a line. Each call of next() then returns the bytes from just
 * after one separator up to the next. For line-feed clients, a Content-Length header is tried
 * first and used if it lands on a separator; otherwise the text is searched for the client's fixed
 * separator or, in the Unix form, for a "From " line that looks like an envelope or heads headers
 * after a blank line. MailFolder gathers message files, reads only regular files, and finds where
 * an .emlx message ends.
 */
#include "Mailbox.h"

#include "EmailMessage.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

// The first occurrence at or after `from`, or -1. The C library's search is several times
// faster than Qt's on the short separators over a file of a hundred megabytes.
qsizetype find(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    if (from < 0 || from > text.size())
        return -1;
    const void* at = memmem(text.data() + from, size_t(text.size() - from), needle.data(),
                            size_t(needle.size()));
    return at ? static_cast<const char*>(at) - text.data() : -1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The line at `at` without its line end, looked at no further than `limit` bytes: what
// decides whether a line opens a message stands at its start.
QByteArrayView lineAt(QByteArrayView text, qsizetype at, qsizetype limit = 256)
{
    // Only the first `limit` bytes are looked at, so a longer line comes back cut short, without
    // its line end.
    const QByteArrayView rest = text.sliced(at, std::min(limit, text.size() - at));
    qsizetype end = rest.indexOf('\n');
    if (end < 0)
        end = rest.size();
    if (end > 0 && rest[end - 1] == '\r')
        --end;
    return rest.first(end);
}

// "Name: value", the name printable and without blanks.
bool isHeaderLine(QByteArrayView line)
{
    qsizetype index = 0;
    // A blank, or a byte outside printable ASCII, ends the name. The line is a header only when
    // the name stops at a colon after at least one byte.
    while (index < line.size() && line[index] > ' ' && line[index] < 127 && line[index] != ':')
        ++index;
    return index > 0 && index < line.size() && line[index] == ':';
}

// "From sender Mon Mar  2 09:00:00 2026" as mailbox writers put it: an address, then a
// date with its weekday, a time and a year. A body line rarely has all three.
bool isEnvelopeLine(QByteArrayView line)
{
    // The first five bytes are taken to be "From "; the callers only pass lines that start with
    // it. A line shorter than six bytes has no address and so is not an envelope.
    qsizetype index = 5;
    const qsizetype address = index;
    while (index < line.size() && line[index] != ' ' && line[index] != '\t')
        ++index;
    if (index == address)
        return false;
    while (index < line.size() && (line[index] == ' ' || line[index] == '\t'))
        ++index;
    static constexpr std::string_view Weekdays[] = {"Mon", "Tue", "Wed", "Thu",
                                                    "Fri", "Sat", "Sun"};
    const QByteArrayView date = line.sliced(index);
    if (std::none_of(std::begin(Weekdays), std::end(Weekdays), [date](std::string_view day) {
            return date.startsWith(QByteArrayView(day.data(), qsizetype(day.size())));
        }))
        return false;
    bool time = false;
    bool year = false;
    // From the date's fourth byte on, each run of digits is tried: one or two digits followed by
    // ":" and two more give the time, and four digits not followed by ":" give the year. On "Mon
    // Mar  2 09:00:00 2026", "09" and "00" give the time, "2026" gives the year, and "2" gives
    // neither.
    for (qsizetype at = 3; at < date.size(); ++at) {
        if (!isDigit(date[at]) || isDigit(date[at - 1]))
            continue;
        qsizetype digits = at;
        while (digits < date.size() && isDigit(date[digits]))
            ++digits;
        if (digits - at <= 2 && digits + 2 < date.size() && date[digits] == ':' &&
            isDigit(date[digits + 1]) && isDigit(date[digits + 2]))
            time = true;
        else if (digits - at == 4 && (digits == date.size() || date[digits] != ':'))
            year = true;
    }
    return time && year;
}

// The value of a "Content-Length:" header line, or nothing.
std::optional<qint64> contentLength(QByteArrayView line, qint64 limit)
{
    static constexpr QByteArrayView Name("content-length:");
    if (line.size() < Name.size() ||
        QByteArrayView(line.first(Name.size())).compare(Name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    line = line.sliced(Name.size()).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    qint64 length = 0;
    for (const char digit : line) {
        if (!isDigit(digit))
            return std::nullopt;
        length = length * 10 + (digit - '0');
        // A length above `limit` cannot fit in the text, and stopping there also keeps the sum
        // from overflowing.
        if (length > limit)
            return std::nullopt;
    }
    return length;
}

} // namespace

MailboxCutter::MailboxCutter(QByteArrayView text, int client)
    : m_text(text), m_lineFeeds(!EmailMessage::usesCarriageReturns(client))
{
    // Each client writes its own separator ahead of "From ", and client 6 uses the Unix form,
    // which is tested line by line. Any other client gets no separator, so its text from the first
    // "From " on comes back as one message.
    switch (client) {
    case 3:
        m_separators = {"\r\rFrom ???@??? "};
        break;
    case 4:
    case 8:
        m_separators = {"\rFrom ???@??? "};
        break;
    case 5:
        m_separators = {"\n\nFrom ???@??? "};
        break;
    case 6:
        m_unix = true;
        break;
    case 7:
        m_separators = {"\rFrom -"};
        break;
    default:
        break;
    }
    m_found = QList<qsizetype>(m_separators.size(), NotSearched);
    // The first message opens a line: "From " inside a line is a word of the text. A mark
    // of UTF-8 may stand before it.
    qsizetype first = m_text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (!m_text.sliced(first).startsWith("From ")) {
        first = find(m_text, "From ", 1);
        while (first >= 0 && m_text[first - 1] != '\n' && m_text[first - 1] != '\r')
            first = find(m_text, "From ", first + 1);
    }
    if (first < 0) {
        m_done = true;
        return;
    }
    m_position = first;
    // m_position and m_opening mark the current separator: the next message starts right after its
    // m_opening bytes, which here are the five of "From ".
    m_opening = 5;
}

std::optional<MailboxCutter::Separator> MailboxCutter::unixSeparatorAt(qsizetype line,
                                                                       qsizetype from) const
{
    const qsizetype at = line - 1;
    if (at < from || m_text[at] != '\n' || !m_text.sliced(line).startsWith("From "))
        return std::nullopt;
    // The separator takes in the line ends before "From ", so the previous message ends without
    // them: "\n\n" or "\r\n\r\n" after a blank line, otherwise "\r\n" or "\n". Example: with
    // "\n\n" at 9 and 10 and "From " at 11, the separator starts at 9 and is 7 bytes long.
    qsizetype start = at;
    bool afterBlank = false;
    if (at - 1 >= from && m_text[at - 1] == '\n') {
        start = at - 1;
        afterBlank = true;
    } else if (at - 3 >= from && m_text.sliced(at - 3, 3) == QByteArrayView("\r\n\r")) {
        start = at - 3;
        afterBlank = true;
    } else if (at - 1 >= from && m_text[at - 1] == '\r') {
        start = at - 1;
    }
    // After a blank line, a "From " line followed by headers opens a message however it goes
    // on; one of text stays in the body it stands in.
    bool opens = isEnvelopeLine(lineAt(m_text, line));
    if (!opens && afterBlank) {
        const qsizetype lineEnd = find(m_text, "\n", line);
        opens = lineEnd >= 0 && isHeaderLine(lineAt(m_text, lineEnd + 1));
    }
    if (!opens)
        return std::nullopt;
    return Separator{start, line + 5 - start};
}

MailboxCutter::Separator MailboxCutter::nextUnixSeparator(qsizetype from) const
{
    for (qsizetype at = find(m_text, "\nFrom ", from); at >= 0;
         at = find(m_text, "\nFrom ", at + 1)) {
        if (const std::optional<Separator> separator = unixSeparatorAt(at + 1, from))
            return *separator;
    }
    return {-1, 0};
}

std::optional<MailboxCutter::Separator> MailboxCutter::separatorOpening(qsizetype line,
                                                                        qsizetype from) const
{
    if (m_unix)
        return line >= 1 ? unixSeparatorAt(line, from) : std::nullopt;
    for (const QByteArrayView separator : m_separators) {
        // `line` is where "From " stands, and the separator is checked as starting as many bytes
        // before it as its leading line ends take.
        const qsizetype start = line - separator.indexOf("From ");
        if (start >= from && m_text.sliced(start).startsWith(separator))
            return Separator{start, separator.size()};
    }
    return std::nullopt;
}

MailboxCutter::Separator MailboxCutter::nextSeparator(qsizetype from)
{
    if (m_unix)
        return nextUnixSeparator(from);
    Separator nearest{-1, 0};
    for (qsizetype index = 0; index < m_separators.size(); ++index) {
        // Each separator is looked for again only once the cut passed where it was found,
        // so one that never comes scans the file once, not once a message.
        qsizetype& at = m_found[index];
        if (at != NotFound && at < from)
            at = find(m_text, m_separators.at(index), from);
        if (at >= 0 && (nearest.first < 0 || at < nearest.first))
            nearest = {at, m_separators.at(index).size()};
    }
    return nearest;
}

std::optional<MailboxCutter::Separator> MailboxCutter::separatorAfterContent(qsizetype start) const
{
    // Only line-feed mailboxes are cut by Content-Length.
    if (!m_lineFeeds)
        return std::nullopt;
    // The header lines follow the rest of the "From" line.
    qsizetype line = find(m_text, "\n", start);
    if (line < 0)
        return std::nullopt;
    ++line;
    std::optional<qint64> length;
    qsizetype body = -1;
    while (body < 0) {
        const qsizetype lineEnd = find(m_text, "\n", line);
        if (lineEnd < 0)
            return std::nullopt;
        QByteArrayView header = m_text.sliced(line, lineEnd - line);
        if (header.endsWith('\r'))
            header.chop(1);
        // The first blank line ends the headers, and only the first Content-Length counts. A line
        // that is neither a header nor a folded continuation means these are not headers, so no
        // length is used.
        if (header.isEmpty())
            body = lineEnd + 1;
        else if (header[0] != ' ' && header[0] != '\t' && !isHeaderLine(header))
            return std::nullopt;
        else if (!length)
            length = contentLength(header, m_text.size());
        line = lineEnd + 1;
    }
    // A length that runs past the end of the text is not trusted.
    if (!length || *length > m_text.size() - body)
        return std::nullopt;
    const qsizetype end = body + qsizetype(*length);
    // One blank line may stand between the body and the next "From " line.
    qsizetype next = end;
    for (int lineEnds = 0; lineEnds < 2 && next < m_text.size(); ++lineEnds) {
        if (m_text[next] == '\n')
            next += 1;
        else if (m_text.sliced(next).startsWith("\r\n"))
            next += 2;
        else
            break;
    }
    // Content that runs to the end of the text gives a zero-length separator, which next() takes
    // as none, so the message ends with the text.
    if (next == m_text.size())
        return Separator{m_text.size(), 0};
    // The search may start two bytes before the content's end, so a separator whose leading line
    // ends were counted into the length still matches.
    return separatorOpening(next, std::max(start, end - 2));
}

std::optional<QByteArrayView> MailboxCutter::next()
{
    if (m_done)
        return std::nullopt;
    const qsizetype start = m_position + m_opening;
    const std::optional<Separator> landed = separatorAfterContent(start);
    // A separator given by the length is used when there is one; otherwise the text is searched
    // from the message's start.
    auto [separator, length] = landed ? *landed : nextSeparator(start);
    if (length == 0)
        separator = -1;
    const qsizetype end = separator < 0 ? m_text.size() : separator;
    // When the search makes no progress past the current separator, cutting ends instead of
    // looping.
    if (end <= m_position) {
        m_done = true;
        return std::nullopt;
    }
    const QByteArrayView message = m_text.sliced(start, end - start);
    if (separator < 0) {
        m_done = true;
    } else {
        m_position = separator;
        m_opening = length;
    }
    return message;
}

namespace {

void collectEmlx(const QString& folderPath, QStringList& files, QSet<QString>& searched)
{
    const QString canonical = QFileInfo(folderPath).canonicalFilePath();
    // Folders are keyed by their canonical path, so a link back to a folder already searched is
    // not entered again, and neither is a path that cannot be resolved.
    if (canonical.isEmpty() || searched.contains(canonical))
        return;
    searched.insert(canonical);
    const QFileInfoList entries =
        QDir(folderPath).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Entries come in name order, and each subfolder is searched where it is met, so the files
    // come depth-first in name order. Only the "emlx" suffix, in that exact case, is taken.
    for (const QFileInfo& entry : entries) {
        if (entry.suffix() == QLatin1String("emlx"))
            files.append(entry.filePath());
        else if (entry.isDir())
            collectEmlx(entry.filePath(), files, searched);
    }
}

} // namespace

QStringList MailFolder::buildLionEmailFileArray(const QString& folderPath)
{
    QStringList files;
    QSet<QString> searched;
    collectEmlx(folderPath, files, searched);
    return files;
}

QStringList MailFolder::outlookEmailFileArray(const QString& folderPath)
{
    QStringList files;
    // This takes every entry, files and folders alike, one level deep, in name order.
    for (const QFileInfo& entry :
         QDir(folderPath)
             .entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        files.append(entry.filePath());
    return files;
}

std::optional<QByteArray> MailFolder::readMessageFile(const QString& path, QString* failure)
{
    // A pipe listed in the folder would wait for a writer.
    RegularFile file(path);
    if (const RegularFile::Opened opened = file.openForReading(); !opened) {
        if (failure)
            *failure = opened.refusal == RegularFile::Refusal::NotRegular
                           ? RegularFile::notRegularFileMessage()
                           : opened.reason;
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // A read that fails part way returns nothing, not the bytes read so far.
    if (file.error() != QFileDevice::NoError) {
        if (failure)
            *failure = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

qsizetype MailFolder::emlxMessageEnd(QByteArrayView file)
{
    const qsizetype lineEnd = file.indexOf('\n');
    // A file with no line end has no count, so the result is 1, or 0 for an empty file.
    const QByteArrayView firstLine = lineEnd < 0 ? QByteArrayView() : file.first(lineEnd);
    // The first line holds the message's byte count after any spaces, and the message follows that
    // line. Example: "123\n" followed by the message gives min(123 + 3 + 1, size) = 127, the end
    // of the 123 bytes after the first line.
    qsizetype digits = 0;
    while (digits < firstLine.size() && firstLine[digits] == ' ')
        ++digits;
    qint64 length = 0;
    for (; digits < firstLine.size() && firstLine[digits] >= '0' && firstLine[digits] <= '9';
         ++digits) {
        length = length * 10 + (firstLine[digits] - '0');
        // Counting stops once the length passes the file's size, and the end is clamped to that
        // size anyway.
        if (length > file.size())
            break;
    }
    return qsizetype(std::min<qint64>(length + firstLine.size() + 1, file.size()));
}
