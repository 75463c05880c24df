#include "EmailMessage.h"

#include "EmailTextReader.h"
#include "MimeBodyDecoders.h"
#include "TextFileDecoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>

namespace {

using MimeBodyDecoders::convertBase64;

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

// The first occurrence lying wholly in [from, to), or -1.
qsizetype findIn(QByteArrayView hay, QByteArrayView needle, qsizetype from, qsizetype to,
                 bool caseInsensitive)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, hay.size());
    if (needle.isEmpty() || to - from < needle.size())
        return -1;
    const char* begin = hay.data() + from;
    const char* end = hay.data() + to;
    if (!caseInsensitive) {
        const qsizetype at = QByteArrayView(begin, end - begin).indexOf(needle);
        return at < 0 ? -1 : at + from;
    }
    // Horspool's search with a table of all 256 bytes: the needles are short markers,
    // searched for over and over in long bodies.
    // A byte a shift: the table is filled on every call, and a shorter shift is never wrong.
    const qsizetype last = needle.size() - 1;
    std::array<uchar, 256> skip;
    skip.fill(uchar(std::min<qsizetype>(needle.size(), 255)));
    for (qsizetype i = 0; i < last; ++i) {
        const char c = needle[i];
        const auto shift = uchar(std::min<qsizetype>(last - i, 255));
        skip[uchar(lower(c))] = shift;
        skip[uchar(upper(c))] = shift;
    }
    for (const char* at = begin; end - at >= needle.size();) {
        const char tail = at[last];
        if (lower(tail) == lower(needle[last])) {
            qsizetype i = 0;
            while (i < last && lower(at[i]) == lower(needle[i]))
                ++i;
            if (i == last)
                return at - hay.data();
        }
        at += skip[uchar(tail)];
    }
    return -1;
}

qsizetype findCI(QByteArrayView hay, QByteArrayView needle, qsizetype from, qsizetype to)
{
    return findIn(hay, needle, from, to, true);
}

qsizetype findLiteral(QByteArrayView hay, QByteArrayView needle, qsizetype from, qsizetype to)
{
    return findIn(hay, needle, from, to, false);
}

// The last occurrence lying wholly in [from, to), case-insensitively, or -1.
qsizetype findLastCI(QByteArrayView hay, QByteArrayView needle, qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, hay.size());
    for (qsizetype at = to - needle.size(); at >= from; --at) {
        if (QByteArrayView(hay.data() + at, needle.size()).compare(needle, Qt::CaseInsensitive) ==
            0)
            return at;
    }
    return -1;
}

QByteArray withoutLineEnds(QByteArray bytes)
{
    bytes.removeIf([](char c) { return c == '\r' || c == '\n'; });
    return bytes;
}

struct Markers {
    QByteArray end;
    QByteArray endEnd;
    QByteArray endEndEnd;
    QByteArray delimiter;
    QByteArray plainPart;
    QByteArray htmlPart;
    QByteArray quotedPrintable;

    explicit Markers(bool carriageReturns)
        : end(carriageReturns ? "\r" : "\n"), endEnd(end + end), endEndEnd(endEnd + end),
          delimiter(end + "--"), plainPart(end + "Content-Type: text/plain"),
          htmlPart(end + "Content-Type: text/html"),
          quotedPrintable(end + "Content-Transfer-Encoding: quoted-printable")
    {
    }
};

// Preferred in this order when a message declares several; the first declared one ICU
// knows otherwise. Only what a part without a set of its own falls back on.
const char* const preferredCharsets[] = {
    "ISO-8859-1", "windows-1252", "Big5", "ISO-2022-JP", "UTF-8", "GB2312", "HZ-GB-2312",
};

bool isKnownCharset(const QByteArray& name)
{
    return !TextFileDecoding::charsetMeant(name, {}).isEmpty();
}

bool isTokenCharacter(char c)
{
    return uchar(c) > ' ' && c != '"' && c != '\'' && c != ';' && c != '>' && c != ',';
}

// The set named by the charset parameter whose name ends at `at`, as RFC 2045 and 2231 write
// it: blanks (a folded line too) around "=", the value quoted or not, in single quotes as some
// senders quote it, or, after "charset*", RFC 2231's set'language'value, whose value names the
// set, or its own set when the value is empty. Empty when no value follows.
QByteArray charsetValueAfter(QByteArrayView text, qsizetype at)
{
    const auto blanks = [&] {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
    };
    // "charset*" and the first piece of a continued one, "charset*0*".
    bool extended = false;
    if (at < text.size() && text[at] == '*') {
        extended = true;
        ++at;
        if (at < text.size() && text[at] == '0') {
            ++at;
            extended = at < text.size() && text[at] == '*';
            at += extended ? 1 : 0;
        }
    }
    blanks();
    if (at >= text.size() || text[at] != '=')
        return {};
    ++at;
    blanks();
    if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
        const char quote = text[at++];
        const qsizetype close = text.indexOf(quote, at);
        const qsizetype stop = close < 0 ? text.size() : close;
        QByteArrayView value = text.sliced(at, stop - at);
        // A value in quotes holds no blank a set's name has.
        if (const qsizetype blank = value.indexOf(' '); blank >= 0)
            value = value.first(blank);
        return value.trimmed().toByteArray();
    }
    const qsizetype start = at;
    while (at < text.size() && (isTokenCharacter(text[at]) || (extended && text[at] == '\'')))
        ++at;
    QByteArray value = text.sliced(start, at - start).toByteArray();
    if (extended && value.count('\'') >= 2) {
        const QList<QByteArray> pieces = value.split('\'');
        value = pieces.constLast().isEmpty() ? pieces.constFirst()
                                             : QByteArray::fromPercentEncoding(pieces.constLast());
    }
    return value;
}

const QByteArrayView charsetKey("charset");

// Every set a charset parameter in [from, to) names, in order; a word "charset" that is no
// parameter's name names none.
template <typename Each>
void forEachCharset(QByteArrayView message, qsizetype from, qsizetype to, Each each)
{
    const QByteArrayView range = message.first(std::min(to, message.size()));
    for (qsizetype at = findCI(range, charsetKey, from, range.size()); at >= 0;
         at = findCI(range, charsetKey, at + charsetKey.size(), range.size())) {
        if (at > 0 && std::isalnum(uchar(range[at - 1])))
            continue;
        QByteArray name = charsetValueAfter(range, at + charsetKey.size());
        if (!name.isEmpty() && !each(std::move(name)))
            return;
    }
}

// The character set the message declares anywhere, whatever case and quoting; empty with
// none that ICU can read.
QByteArray declaredCharset(QByteArrayView message)
{
    QList<QByteArray> declared;
    forEachCharset(message, 0, message.size(), [&](QByteArray name) {
        if (!declared.contains(name))
            declared.append(std::move(name));
        return true;
    });
    for (const char* preferred : preferredCharsets) {
        for (const QByteArray& name : std::as_const(declared)) {
            if (name.compare(preferred, Qt::CaseInsensitive) == 0)
                return preferred;
        }
    }
    for (const QByteArray& name : std::as_const(declared)) {
        if (isKnownCharset(name))
            return name;
    }
    return {};
}

// The set the header lines in [from, to) declare; empty with none that ICU can read.
QByteArray charsetIn(QByteArrayView message, qsizetype from, qsizetype to)
{
    QByteArray first;
    forEachCharset(message, from, to, [&](QByteArray name) {
        first = std::move(name);
        return false;
    });
    return !first.isEmpty() && isKnownCharset(first) ? first : QByteArray();
}

const char* const wideUnicodeNames[] = {"utf-16", "utf16", "utf-32", "utf32", "ucs-2", "ucs-4"};

// Whether a set writes each character in units of two or four bytes, zero bytes among them.
bool isWideUnicode(QByteArrayView label)
{
    const QByteArrayView name = label.trimmed();
    if (name.isEmpty() || (name.front() != 'u' && name.front() != 'U'))
        return false;
    return std::any_of(
        std::begin(wideUnicodeNames), std::end(wideUnicodeNames), [&](const char* wide) {
            const auto length = qstrlen(wide);
            return name.size() >= qsizetype(length) && qstrnicmp(name.data(), wide, length) == 0;
        });
}

// A part in UTF-16 or UTF-32 read from its bytes: its mark decides the order, else the label's
// "le" or "be", else the side its ASCII characters' zero bytes stand on (little-endian, as
// Windows writes it, when they do not tell). Nothing for any other set.
std::optional<QString> wideUnicodeText(QByteArrayView bytes, QByteArrayView label)
{
    if (!isWideUnicode(label))
        return std::nullopt;
    const QByteArray lower = label.trimmed().toByteArray().toLower();
    const bool wide32 = lower.contains("32") || lower.contains("ucs-4");
    const qsizetype unit = wide32 ? 4 : 2;
    QStringConverter::Encoding encoding;
    if (wide32 ? bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4))
               : bytes.startsWith("\xFF\xFE")) {
        encoding = wide32 ? QStringConverter::Utf32LE : QStringConverter::Utf16LE;
    } else if (wide32 ? bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4))
                      : bytes.startsWith("\xFE\xFF")) {
        encoding = wide32 ? QStringConverter::Utf32BE : QStringConverter::Utf16BE;
    } else if (lower.endsWith("be")) {
        encoding = wide32 ? QStringConverter::Utf32BE : QStringConverter::Utf16BE;
    } else if (lower.endsWith("le")) {
        encoding = wide32 ? QStringConverter::Utf32LE : QStringConverter::Utf16LE;
    } else {
        // The high bytes of ASCII characters are zero: at the unit's end little-endian.
        qsizetype first = 0;
        qsizetype last = 0;
        for (qsizetype at = 0; at + unit <= bytes.size(); at += unit) {
            first += bytes[at] == '\0';
            last += bytes[at + unit - 1] == '\0';
        }
        const bool big = first > last;
        encoding = wide32 ? (big ? QStringConverter::Utf32BE : QStringConverter::Utf32LE)
                          : (big ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    }
    // A last unit cut short and a unit that is not a character are marked; the rest kept.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (bytes.size() % unit != 0)
        text += QChar::ReplacementCharacter;
    return text;
}

// A part's bytes read in the set its own header declares, as its senders mean the label; a
// character that does not belong to it marked, the rest kept. UTF-16 and UTF-32 are read whole;
// in any other set a zero byte ends the text. With none declared: UTF-8 when they are, else the
// set the message declares elsewhere, else the set the bytes tell for certain, else Mac OS
// Roman, one character a byte.
QString inPartCharset(QByteArrayView bytes, const QByteArray& own, const QByteArray& message)
{
    if (std::optional<QString> text = wideUnicodeText(bytes, own))
        return *text;
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    if (!own.isEmpty()) {
        if (std::optional<QString> text = TextFileDecoding::decodeDeclared(bytes, own))
            return *text;
    }
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    if (!message.isEmpty() && !isWideUnicode(message)) {
        if (std::optional<QString> text = TextFileDecoding::decodeDeclared(bytes, message))
            return *text;
    }
    // No set declared: the set the bytes tell, when they tell it for certain.
    if (std::optional<TextFileDecoding::Reading> reading = TextFileDecoding::read(bytes);
        reading && reading->certain)
        return std::move(reading->text);
    return MimeBodyDecoders::decodeCharset(bytes, nullptr, true).value_or(QString());
}

// Header text as it stands: UTF-8 when it is, else in the set the message declares, else one
// character a byte.
QString rawHeaderText(QByteArrayView bytes, QByteArrayView messageCharset)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    if (!messageCharset.isEmpty() && !isWideUnicode(messageCharset)) {
        if (std::optional<QString> declared =
                TextFileDecoding::decodeDeclared(bytes, messageCharset))
            return *declared;
    }
    return QString::fromLatin1(bytes);
}

// The bytes of an encoded word's text: "B" base64, "Q" quoted-printable with "_" a blank.
std::optional<QByteArray> encodedWordBytes(char encoding, QByteArrayView text)
{
    if (encoding == 'B' || encoding == 'b') {
        auto decoded = QByteArray::fromBase64Encoding(text.toByteArray());
        if (!decoded)
            return std::nullopt;
        return *decoded;
    }
    if (encoding != 'Q' && encoding != 'q')
        return std::nullopt;
    QByteArray bytes = text.toByteArray();
    bytes.replace('_', ' ');
    MimeBodyDecoders::decodeQuotedPrintable(bytes);
    return bytes;
}

} // namespace

QString EmailMessage::decodedHeaderValue(QByteArrayView raw, QByteArrayView messageCharset)
{
    QString decoded;
    QByteArray pending;
    QByteArray pendingCharset;
    const auto flush = [&] {
        if (pendingCharset.isEmpty())
            return;
        decoded += TextFileDecoding::decodeDeclared(pending, pendingCharset)
                       .value_or(QString::fromLatin1(pending));
        pending.clear();
        pendingCharset.clear();
    };
    qsizetype plainStart = 0;
    for (qsizetype start = raw.indexOf("=?"); start >= 0; start = raw.indexOf("=?", start + 2)) {
        // =?charset?encoding?text?= with no blank inside.
        const qsizetype charsetEnd = raw.indexOf('?', start + 2);
        if (charsetEnd < 0 || charsetEnd + 2 >= raw.size() || raw[charsetEnd + 2] != '?')
            continue;
        const qsizetype textEnd = raw.indexOf("?=", charsetEnd + 3);
        if (textEnd < 0)
            break;
        const QByteArrayView word = raw.sliced(start, textEnd + 2 - start);
        if (std::any_of(word.begin(), word.end(), [](char c) { return uchar(c) <= ' '; }))
            continue;
        // A language after "*" says nothing of the bytes.
        QByteArray charset = raw.sliced(start + 2, charsetEnd - start - 2).toByteArray();
        charset.truncate(charset.indexOf('*') < 0 ? charset.size() : charset.indexOf('*'));
        const std::optional<QByteArray> bytes = encodedWordBytes(
            raw[charsetEnd + 1], raw.sliced(charsetEnd + 3, textEnd - charsetEnd - 3));
        if (!bytes || charset.isEmpty() || !isKnownCharset(charset))
            continue;
        const QByteArrayView between = raw.sliced(plainStart, start - plainStart);
        // Blanks between two encoded words are not text.
        const bool onlyBlanks = std::all_of(between.begin(), between.end(),
                                            [](char c) { return c == ' ' || c == '\t'; });
        if (!(onlyBlanks && !pendingCharset.isEmpty())) {
            flush();
            decoded += rawHeaderText(between, messageCharset);
        }
        // Words in one character set are read together: a character may span two.
        if (charset.compare(pendingCharset, Qt::CaseInsensitive) != 0)
            flush();
        pendingCharset = charset;
        pending += *bytes;
        plainStart = textEnd + 2;
        start = textEnd;
    }
    flush();
    decoded += rawHeaderText(raw.sliced(plainStart), messageCharset);
    return decoded;
}

namespace {

// The header's value from just after its colon, with the lines that continue it (those
// beginning with a blank) joined, trimmed and its encoded words decoded; first occurrence
// of any of its names; nothing when missing or empty.
std::optional<QString> headerValue(QByteArrayView message, qsizetype headerEnd,
                                   const Markers& markers, std::initializer_list<const char*> names,
                                   QByteArrayView messageCharset)
{
    qsizetype found = -1;
    qsizetype nameSize = 0;
    for (const char* name : names) {
        const QByteArray marker = markers.end + name;
        const qsizetype at = findCI(message, marker, 0, found < 0 ? headerEnd : found);
        if (at >= 0 && (found < 0 || at < found)) {
            found = at;
            nameSize = marker.size();
        }
    }
    if (found < 0)
        return std::nullopt;
    const qsizetype valueStart = found + nameSize;
    qsizetype lineEnd = findLiteral(message, markers.end, valueStart, headerEnd);
    if (lineEnd < 0)
        return std::nullopt;
    QByteArray unfolded = message.sliced(valueStart, lineEnd - valueStart).toByteArray();
    for (;;) {
        const qsizetype next = lineEnd + markers.end.size();
        if (next >= headerEnd || (message[next] != ' ' && message[next] != '\t'))
            break;
        const qsizetype nextEnd = findLiteral(message, markers.end, next, headerEnd);
        if (nextEnd < 0)
            break;
        unfolded += message.sliced(next, nextEnd - next);
        lineEnd = nextEnd;
    }
    const QString value =
        EmailMessage::decodedHeaderValue(unfolded.trimmed(), messageCharset).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QByteArray boundaryOf(QByteArrayView message, qsizetype headerEnd, const Markers& markers)
{
    static const QByteArrayView key("boundary=");
    const qsizetype at = findCI(message, key, 0, headerEnd);
    if (at < 0)
        return {};
    const qsizetype start = at + key.size();
    const qsizetype lineEnd = findCI(message, markers.end, start, headerEnd);
    if (lineEnd < 0)
        return {};
    QByteArrayView text = message.sliced(start, lineEnd - start);
    if (text.startsWith('"'))
        text = text.sliced(1);
    // The whole value: up to its closing quote or the parameter after it.
    const auto stop =
        std::find_if(text.begin(), text.end(), [](char c) { return c == '"' || c == ';'; });
    return text.first(stop - text.begin()).toByteArray();
}

const QByteArrayView base64Encoding("Content-Transfer-Encoding: base64");

struct TextPart {
    QByteArray bytes;
    bool base64 = false;
    // The set its own header declares.
    QByteArray charset;
};

std::optional<TextPart> plainTextPart(QByteArrayView message, qsizetype bodyStart, qsizetype end,
                                      const Markers& markers, const QByteArray& boundary)
{
    const qsizetype p = findCI(message, markers.plainPart, bodyStart, end);
    if (p < 0)
        return std::nullopt;
    const qsizetype delimiter = findLastCI(message, markers.delimiter, bodyStart - 2, p);
    if (delimiter < 0) {
        const qsizetype blank = findLiteral(message, markers.endEndEnd, bodyStart, end);
        if (blank < 0)
            return std::nullopt;
        const qsizetype start = blank + markers.endEndEnd.size();
        if (start >= end)
            return std::nullopt;
        return TextPart{message.sliced(start, end - start).toByteArray(), false,
                        charsetIn(message, p, blank)};
    }
    const qsizetype lineStart = delimiter + markers.delimiter.size();
    const qsizetype headerBlank = findLiteral(message, markers.endEnd, p, end);
    if (headerBlank < 0)
        return std::nullopt;
    const qsizetype contentStart = headerBlank + markers.endEnd.size();
    TextPart part;
    part.base64 = findCI(message, base64Encoding, lineStart, contentStart) >= 0;
    part.charset = charsetIn(message, lineStart, contentStart);
    const qsizetype lineEnd = findLiteral(message, markers.end, lineStart, end);
    const QByteArrayView lineText =
        lineEnd < 0 ? QByteArrayView() : message.sliced(lineStart, lineEnd - lineStart);
    QByteArrayView closing;
    if (!boundary.isEmpty())
        closing = lineText.isEmpty() ? QByteArrayView(boundary) : lineText;
    else
        closing = markers.endEnd;
    qsizetype partEnd = findLiteral(message, closing, contentStart, end);
    if (partEnd < 0) {
        partEnd = end;
    } else if (!boundary.isEmpty() && partEnd - contentStart >= markers.delimiter.size() &&
               message.sliced(partEnd - markers.delimiter.size(), markers.delimiter.size()) ==
                   markers.delimiter) {
        // The line end and dashes that open the next delimiter line are not the text's.
        partEnd -= markers.delimiter.size();
    }
    if (partEnd <= contentStart)
        return std::nullopt;
    part.bytes = message.sliced(contentStart, partEnd - contentStart).toByteArray();
    return part;
}

// From the first "<html>" through the end of the first "</html>" after it, or to `to`.
QByteArray htmlBetween(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    const qsizetype start = findCI(bytes, "<html>", from, to);
    if (start < 0)
        return {};
    static const QByteArrayView closing("</html>");
    const qsizetype close = findCI(bytes, closing, start, to);
    const qsizetype stop = close < 0 ? to : close + closing.size();
    return bytes.sliced(start, stop - start).toByteArray();
}

std::optional<QByteArray> base64HtmlPart(QByteArrayView message, qsizetype bodyStart, qsizetype end,
                                         const Markers& markers, const QByteArray& boundary)
{
    const qsizetype encoding = findCI(message, base64Encoding, bodyStart, end);
    if (encoding < 0 || boundary.isEmpty())
        return std::nullopt;
    // The data follow the part's header lines.
    const qsizetype markerEnd = encoding + base64Encoding.size();
    const qsizetype blank = findLiteral(message, markers.endEnd, markerEnd, end);
    const qsizetype start = blank < 0 ? markerEnd + 2 : blank + markers.endEnd.size();
    const qsizetype close = findCI(message, boundary, start, end);
    if (close < 0 || close - 2 <= start)
        return std::nullopt;
    const QByteArray decoded =
        convertBase64(withoutLineEnds(message.sliced(start, close - 2 - start).toByteArray()));
    QByteArray html = htmlBetween(decoded, 0, decoded.size());
    if (html.isEmpty())
        return std::nullopt;
    return html;
}

} // namespace

const std::array<QString, EmailMessage::FieldCount>& EmailMessage::fieldNames()
{
    static const std::array<QString, FieldCount> names = {
        QStringLiteral("Subject"),   QStringLiteral("Date"),       QStringLiteral("From"),
        QStringLiteral("Reply to"),  QStringLiteral("To"),         QStringLiteral("cc"),
        QStringLiteral("File Name"), QStringLiteral("References"),
    };
    return names;
}

bool EmailMessage::usesCarriageReturns(int client)
{
    return client >= 0 && client <= 9 && ((0x398 >> client) & 1) != 0;
}

EmailMessage::Content EmailMessage::createRecordFromMessage(QByteArray message, qsizetype size,
                                                            int client, const QString& fileName,
                                                            bool textOnly)
{
    const Markers markers(usesCarriageReturns(client));
    Content content;
    qsizetype end = size;
    if (message.contains("\r\n")) {
        // Written with CR LF, it reads as the same message with the client's line ends.
        const qsizetype before = std::min(size, message.size());
        end -= QByteArrayView(message).first(before).count("\r\n");
        message.replace("\r\n", markers.end);
    }
    if (client == 4 && message.contains("<x-html>")) {
        message.replace("<x-html>", "<html>");
        message.replace("</x-html>", "</html>");
        end = message.size();
    }
    const bool quotedPrintable = findCI(message, markers.quotedPrintable, 0, message.size()) >= 0;
    // What a part without a set of its own falls back on.
    const QByteArray declared = declaredCharset(message);

    const qsizetype firstBlank = findLiteral(message, markers.endEnd, 0, message.size());
    const bool hasBody = firstBlank >= 0;
    qsizetype headerEnd = hasBody ? firstBlank + markers.endEnd.size() : message.size();
    bool plainHeader = findCI(message, markers.plainPart, 0, headerEnd) >= 0;
    if (client == 9 && !plainHeader && hasBody) {
        const qsizetype next = findLiteral(message, markers.endEnd, headerEnd, message.size());
        if (next >= 0) {
            headerEnd = next + markers.endEnd.size();
            plainHeader = findCI(message, markers.plainPart, 0, headerEnd) >= 0;
        }
    }
    const QByteArray boundary = boundaryOf(message, headerEnd, markers);

    content.fields[SubjectField] = headerValue(message, headerEnd, markers, {"Subject:"}, declared);
    content.fields[DateField] = headerValue(message, headerEnd, markers, {"Date:"}, declared);
    content.fields[FromField] = headerValue(message, headerEnd, markers, {"From:"}, declared);
    // Mail spells it with a hyphen; the blank is kept for what older stores wrote.
    content.fields[ReplyToField] =
        headerValue(message, headerEnd, markers, {"Reply to:", "Reply-To:"}, declared);
    content.fields[ToField] = headerValue(message, headerEnd, markers, {"To:"}, declared);
    content.fields[CcField] = headerValue(message, headerEnd, markers, {"cc:"}, declared);
    content.fields[FileNameField] = fileName;
    if (!hasBody) {
        content.text = QStringLiteral("<EMPTY MESSAGE>");
        return content;
    }
    content.fields[ReferencesField] =
        headerValue(message, headerEnd, markers, {"References:"}, declared);

    qsizetype bodyStart = headerEnd;
    if (end <= bodyStart)
        return content;
    const bool base64Header = findCI(message, base64Encoding, 0, headerEnd) >= 0;
    const QByteArray headerCharset = charsetIn(message, 0, headerEnd);
    if (end > message.size()) {
        // A body said to reach past the message holds nothing to trust.
        message = QByteArray("<Empty Message>");
        bodyStart = 0;
        end = message.size();
    }
    const QByteArrayView whole(message);
    const bool base64Somewhere = findCI(whole, base64Encoding, bodyStart, end) >= 0;
    const bool htmlHeader = findCI(whole, markers.htmlPart, bodyStart, end) >= 0;

    std::optional<TextPart> textPart;
    if (!plainHeader)
        textPart = plainTextPart(whole, bodyStart, end, markers, boundary);
    std::optional<QByteArray> html;
    bool htmlDecoded = false;
    // The set the HTML's part declares, from the header of the part that holds `at`.
    QByteArray htmlCharset = headerCharset;
    const auto partCharsetAt = [&](qsizetype at) {
        const qsizetype delimiter = findLastCI(whole, markers.delimiter, bodyStart - 2, at);
        if (delimiter < 0)
            return;
        const qsizetype blank = findLiteral(whole, markers.endEnd, delimiter, end);
        htmlCharset = charsetIn(whole, delimiter, blank < 0 ? end : blank);
    };
    if (!(textPart && textOnly)) {
        const qsizetype htmlStart = findCI(whole, "<html>", bodyStart, end);
        const bool htmlInBody = htmlStart >= 0;
        if (base64Somewhere && htmlHeader && !htmlInBody) {
            html = base64HtmlPart(whole, bodyStart, end, markers, boundary);
            partCharsetAt(findCI(whole, base64Encoding, bodyStart, end));
        } else if (htmlInBody) {
            html = htmlBetween(whole, bodyStart, end);
            partCharsetAt(htmlStart);
            if (quotedPrintable)
                MimeBodyDecoders::removeSoftReturns(*html, client);
        } else if (boundary.isEmpty() && findCI(whole, markers.htmlPart, 0, headerEnd) >= 0) {
            // A message that is one HTML part, with or without its <html>, in whatever
            // transfer encoding.
            if (base64Header) {
                html = convertBase64(
                    withoutLineEnds(whole.sliced(bodyStart, end - bodyStart).toByteArray()));
                const QByteArray within = htmlBetween(*html, 0, html->size());
                if (!within.isEmpty())
                    html = within;
                htmlDecoded = true;
            } else {
                html = whole.sliced(bodyStart, end - bodyStart).toByteArray();
                if (quotedPrintable)
                    MimeBodyDecoders::removeSoftReturns(*html, client);
            }
            if (html->isEmpty())
                html.reset();
        }
    }

    if (textPart && (textOnly || !html)) {
        QByteArray bytes = std::move(textPart->bytes);
        if (textPart->base64) {
            bytes = convertBase64(withoutLineEnds(std::move(bytes)));
        } else if (quotedPrintable) {
            MimeBodyDecoders::removeSoftReturns(bytes, client);
            MimeBodyDecoders::decodeQuotedPrintable(bytes);
        }
        content.text = inPartCharset(bytes, textPart->charset, declared);
        return content;
    }
    if (html) {
        if (quotedPrintable && !htmlDecoded)
            MimeBodyDecoders::decodeQuotedPrintable(*html);
        // A part that declares no set may say it in the HTML's own head.
        if (htmlCharset.isEmpty())
            htmlCharset = charsetIn(*html, 0, html->size());
        content.html = inPartCharset(*html, htmlCharset, declared);
        return content;
    }
    if (base64Somewhere)
        return content;
    const QByteArrayView body = whole.sliced(bodyStart, end - bodyStart);
    // Copied only once changed: a body can be a gigabyte.
    QByteArray bytes = QByteArray::fromRawData(body.data(), body.size());
    if (quotedPrintable) {
        MimeBodyDecoders::removeSoftReturns(bytes, client);
        MimeBodyDecoders::decodeQuotedPrintable(bytes);
    }
    if (plainHeader && base64Header)
        bytes = convertBase64(withoutLineEnds(body.toByteArray()));
    content.text = inPartCharset(bytes, headerCharset, declared);
    return content;
}

EmailMessage::RecordText EmailMessage::recordText(const Content& content, bool textOnly)
{
    return EmailTextReader().recordText(content, textOnly);
}
