/*
 * Decodes mail bodies on raw bytes: base64 through a lookup table built at compile time,
 * quoted-printable escapes, and soft line breaks. Every in-place routine keeps its write pointer
 * at or behind its read pointer and truncates at the end, so no second buffer is needed.
 * Character-set decoding is handed on to TextFileDecoding.
 */
#include "MimeBodyDecoders.h"

#include "TextFileDecoding.h"

#include <array>
#include <cstring>

namespace {

constexpr unsigned char NotInAlphabet = 64;

// Every byte starts as NotInAlphabet, so only the 64 alphabet characters get values 0..63; 'a', at
// index 26, maps to 26.
constexpr std::array<unsigned char, 256> base64Values()
{
    std::array<unsigned char, 256> values{};
    for (unsigned char& value : values)
        value = NotInAlphabet;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char index = 0; index < 64; ++index)
        values[static_cast<unsigned char>(alphabet[index])] = index;
    return values;
}

constexpr std::array<unsigned char, 256> valueOf = base64Values();

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    return -1;
}

} // namespace

quint64 MimeBodyDecoders::Base64decode(char* bufplain, const char* bufcoded, qsizetype length)
{
    char* out = bufplain;
    quint32 group = 0;
    int inGroup = 0;
    int padding = 0;
    for (qsizetype index = 0; index < length; ++index) {
        const unsigned char value = valueOf[static_cast<unsigned char>(bufcoded[index])];
        if (value == NotInAlphabet) {
            // Padding that completes a group ends the data; line ends, blanks and any other
            // byte are passed over, as mail readers do.
            if (bufcoded[index] == '=' && inGroup >= 2 && inGroup + ++padding >= 4)
                break;
            continue;
        }
        padding = 0;
        group = group << 6 | value;
        if (++inGroup == 4) {
            *out++ = char(group >> 16);
            *out++ = char(group >> 8);
            *out++ = char(group);
            group = 0;
            inGroup = 0;
        }
    }
    // Two leftover characters hold 12 bits and give one byte (shift 4); three hold 18 bits and
    // give two (shifts 10 and 2). For "QQ" the group is 1040, and 1040 >> 4 = 65, the byte 'A'.
    if (inGroup >= 2)
        *out++ = char(group >> (inGroup == 2 ? 4 : 10));
    if (inGroup == 3)
        *out++ = char(group >> 2);
    *out = '\0';
    return quint64(out - bufplain);
}

QByteArray MimeBodyDecoders::convertBase64(QByteArrayView text)
{
    // Four input bytes give at most three output bytes, plus one for the trailing zero. Eight
    // characters reserve 7 bytes, write at most 6, and the truncate drops the zero.
    QByteArray decoded(text.size() * 3 / 4 + 1, Qt::Uninitialized);
    decoded.truncate(qsizetype(Base64decode(decoded.data(), text.data(), text.size())));
    return decoded;
}

namespace {

// As replace(marker, "") does, left to right and never overlapping, but found by the '='
// each marker opens with: a general search is slow for markers this short.
qsizetype removeEvery(QByteArray& text, QByteArrayView marker)
{
    char* const begin = text.data();
    const char* const end = begin + text.size();
    char* out = begin;
    const char* in = begin;
    qsizetype removed = 0;
    // An '=' that does not start the marker is copied along with the bytes before it, so the next
    // search begins just past it.
    while (const char* at = static_cast<const char*>(std::memchr(in, '=', size_t(end - in)))) {
        if (end - at < marker.size() || QByteArrayView(at, marker.size()) != marker) {
            ++at;
            std::memmove(out, in, size_t(at - in));
            out += at - in;
            in = at;
            continue;
        }
        std::memmove(out, in, size_t(at - in));
        out += at - in;
        in = at + marker.size();
        ++removed;
    }
    std::memmove(out, in, size_t(end - in));
    out += end - in;
    text.truncate(out - begin);
    return removed;
}

} // namespace

qsizetype MimeBodyDecoders::removeSoftReturns(QByteArray& text, int /*client*/)
{
    // "=\r\n" goes first; removing "=\r" first would strand the "\n" of each "=\r\n".
    qsizetype count = 2 * removeEvery(text, "=\r\n");
    count += removeEvery(text, "=\n");
    count += removeEvery(text, "=\r");
    return count;
}

void MimeBodyDecoders::decodeQuotedPrintable(QByteArray& text)
{
    char* out = text.data();
    const char* in = text.constData();
    const char* end = in + text.size();
    while (in < end) {
        // A final '=' with fewer than two bytes after it, or one not followed by two hex digits,
        // is copied unchanged.
        if (*in != '=' || end - in < 3) {
            *out++ = *in++;
            continue;
        }
        const int high = hexValue(in[1]);
        const int low = hexValue(in[2]);
        if (high < 0 || low < 0) {
            *out++ = *in++;
            continue;
        }
        const char byte = char(high << 4 | low);
        in += 3;
        // A line end written as CR LF, CR or LF is one line feed.
        if (byte == '\r') {
            if (end - in >= 3 && in[0] == '=' && in[1] == '0' && (in[2] == 'A' || in[2] == 'a'))
                in += 3;
            *out++ = '\n';
        } else {
            *out++ = byte;
        }
    }
    text.truncate(out - text.constData());
}

void MimeBodyDecoders::convertQuotedPrintableSimple(QByteArray& text)
{
    decodeQuotedPrintable(text);
}

void MimeBodyDecoders::convertQuotedPrintable(QByteArray& text, bool /*isLatin1*/)
{
    decodeQuotedPrintable(text);
}

std::optional<QString> MimeBodyDecoders::decodeCharset(QByteArrayView bytes, const char* charset,
                                                       bool lossy)
{
    // Bytes from the first zero on are dropped. With no charset given, the bytes are read as
    // "macintosh".
    if (const qsizetype zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    return TextFileDecoding::decodeCharset(bytes, charset ? charset : "macintosh", lossy);
}
