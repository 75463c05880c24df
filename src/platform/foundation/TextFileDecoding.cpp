#include "TextFileDecoding.h"

#include "CharsetGuess.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace {

struct ByteOrderMark {
    QByteArrayView bytes;
    QStringConverter::Encoding encoding;
    qsizetype unitSize;
    const char* name;
};

// The four-byte marks first: UTF-32 little-endian begins like UTF-16 little-endian.
const ByteOrderMark marks[] = {
    {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE, 4, "UTF-32LE"},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE, 4, "UTF-32BE"},
    {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, 1, "UTF-8"},
    {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, 2, "UTF-16LE"},
    {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, 2, "UTF-16BE"},
};

std::optional<QString> strictlyDecoded(QByteArrayView bytes, QStringConverter::Encoding encoding)
{
    // Skips the byte-order mark; a sequence cut short at the end is an error too.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> strictlyDecoded(QByteArrayView bytes, const char* charset)
{
    return TextFileDecoding::decodeCharset(bytes, charset, false);
}

bool isControl(char byte)
{
    const auto code = static_cast<unsigned char>(byte);
    return code < 0x20 && code != '\t' && code != '\n' && code != '\v' && code != '\f' &&
           code != '\r' && code != 0x1B;
}

// UTF-16 without a mark shows itself by the zero bytes of its ASCII characters, all on one
// side of the units: two of them at least, and a unit in four. One zero byte is as likely a
// NUL in 8-bit text.
std::optional<TextFileDecoding::Reading> utf16WithoutMark(QByteArrayView bytes)
{
    if (bytes.size() < 2 || bytes.size() % 2 != 0)
        return std::nullopt;
    std::array<qsizetype, 2> zeros{};
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == 0)
            ++zeros[at % 2];
    }
    const qsizetype units = bytes.size() / 2;
    for (const int side : {1, 0}) {
        if (zeros[side] < 2 || zeros[side] * 4 < units || zeros[1 - side] * 20 > zeros[side])
            continue;
        std::optional<QString> text = strictlyDecoded(bytes, side == 1 ? QStringConverter::Utf16LE
                                                                       : QStringConverter::Utf16BE);
        if (text && std::none_of(text->cbegin(), text->cend(), [](QChar c) {
                return c.unicode() < 0x80 && isControl(char(c.unicode()));
            }))
            return TextFileDecoding::Reading{
                std::move(*text), side == 1 ? "UTF-16LE" : "UTF-16BE", true, {}};
    }
    return std::nullopt;
}

// A file of records padded to its end with NUL bytes, or closed by the DOS end-of-file
// mark: the padding is not text.
QByteArrayView withoutPadding(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\x1A'))
        --end;
    return bytes.first(end);
}

// An image, an archive, a PDF ... says so in its first bytes; anything else with control
// bytes is binary when they are too many for stray ones in a text.
bool isBinary(QByteArrayView bytes, bool utf8)
{
    const qsizetype controls = std::count_if(bytes.begin(), bytes.end(), isControl);
    if (controls == 0)
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForData(
        bytes.first(std::min<qsizetype>(bytes.size(), 4096)).toByteArray());
    if (!type.inherits(QStringLiteral("text/plain")) &&
        type.name() != QLatin1String("application/octet-stream"))
        return true;
    return utf8 ? controls * 3 > bytes.size() : controls > 1 && controls * 20 > bytes.size();
}

// The lines that hold bytes beyond ASCII, the evidence of a set, up to a size that tells
// it; all of the bytes when they are no more.
QByteArray sampleOf(QByteArrayView bytes)
{
    constexpr qsizetype Enough = 64 * 1024;
    if (bytes.size() <= Enough)
        return bytes.toByteArray();
    QByteArray sample;
    for (qsizetype at = 0; at < bytes.size() && sample.size() < Enough;) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        QByteArrayView line = bytes.sliced(at, end - at);
        at = end;
        if (std::none_of(line.begin(), line.end(),
                         [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }))
            continue;
        if (sample.size() + line.size() > Enough) {
            // Cut after a byte no multi-byte set takes into a character.
            line = line.first(Enough - sample.size());
            while (!line.isEmpty() && static_cast<unsigned char>(line.back()) >= 0x40)
                line.chop(1);
        }
        sample.append(line);
    }
    return sample;
}

// Bytes of an 8-bit set: the set whose reading of them is likeliest; the whole read in it,
// or in the next likeliest when a byte beyond the sample does not belong to it.
std::optional<TextFileDecoding::Reading> guessed(QByteArrayView bytes, QByteArrayView preferred)
{
    const std::vector<CharsetGuess::Reading> readings =
        CharsetGuess::readings(sampleOf(bytes), preferred);
    for (const CharsetGuess::Reading& reading : readings) {
        std::optional<QString> text = strictlyDecoded(bytes, reading.charset.constData());
        if (!text)
            continue;
        TextFileDecoding::Reading read;
        read.text = std::move(*text);
        read.charset = reading.charset;
        read.certain =
            reading.charset == readings.front().charset && CharsetGuess::isClear(readings);
        if (!read.certain) {
            // In the table's order, a region's sets together, for the user to find one.
            std::vector<const CharsetGuess::Reading*> listed;
            for (const CharsetGuess::Reading& other : readings)
                listed.push_back(&other);
            std::sort(listed.begin(), listed.end(),
                      [](const auto* a, const auto* b) { return a->tableOrder < b->tableOrder; });
            for (const CharsetGuess::Reading* other : listed)
                read.charsets.append(other->charset);
        }
        return read;
    }
    return std::nullopt;
}

} // namespace

std::optional<TextFileDecoding::Reading> TextFileDecoding::read(QByteArrayView bytes,
                                                                QByteArrayView preferredCharset)
{
    const auto certainly = [](std::optional<QString> text,
                              const char* charset) -> std::optional<Reading> {
        if (!text)
            return std::nullopt;
        return Reading{std::move(*text), charset, true, {}};
    };
    for (const ByteOrderMark& mark : marks) {
        if (!bytes.startsWith(mark.bytes))
            continue;
        // The decoder keeps a last unit cut short to itself.
        if (bytes.size() % mark.unitSize != 0)
            return std::nullopt;
        return certainly(strictlyDecoded(bytes, mark.encoding), mark.name);
    }
    if (std::optional<Reading> text = utf16WithoutMark(bytes))
        return text;
    bytes = withoutPadding(bytes);
    std::optional<QString> utf8 = strictlyDecoded(bytes, QStringConverter::Utf8);
    if (isBinary(bytes, utf8.has_value()))
        return std::nullopt;
    if (utf8)
        return certainly(std::move(utf8), "UTF-8");
    if (std::optional<Reading> text = guessed(bytes, preferredCharset))
        return text;
    // Nothing reads it whole: a byte for a character, as near to Western text as it gets.
    return Reading{QString::fromLatin1(bytes), "ISO-8859-1", false, {"ISO-8859-1"}};
}

std::optional<QString> TextFileDecoding::decode(QByteArrayView bytes)
{
    std::optional<Reading> reading = read(bytes);
    if (!reading)
        return std::nullopt;
    return std::move(reading->text);
}

QString TextFileDecoding::decodeAs(QByteArrayView bytes, const char* charset)
{
    return decodeCharset(withoutPadding(bytes), charset, true).value_or(QString());
}

std::optional<QString> TextFileDecoding::decodeCharset(QByteArrayView bytes, const char* charset,
                                                       bool lossy)
{
    if (bytes.size() > std::numeric_limits<int32_t>::max() / 2)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(charset, &status),
                                                                       &ucnv_close);
    if (U_FAILURE(status))
        return std::nullopt;
    if (!lossy) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        if (U_FAILURE(status))
            return std::nullopt;
    }
    // No character set makes more than two UTF-16 units of one byte.
    const int32_t capacity = int32_t(bytes.size()) * 2 + 1;
    QString text(capacity, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                         capacity, bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status) || length < 0 || length > capacity)
        return std::nullopt;
    text.truncate(length);
    return text;
}
