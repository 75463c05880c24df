#include "TextFileDecoding.h"

#include "CharsetGuess.h"
#include "ParallelChunks.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>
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

// Most files are UTF-8 without control bytes. Such text is told and converted in stretches
// on several cores: each stretch surveyed a word at a time, validated, then converted
// straight into its place in the one string.
constexpr qsizetype Utf8Stretch = 1 << 20;

struct Utf8Survey {
    bool controls = false;
    bool ascii = true;
    // The UTF-16 units the bytes make when they are valid UTF-8: one for each byte that
    // begins a character, two for a four-byte one.
    qsizetype units = 0;
};

Utf8Survey surveyed(QByteArrayView bytes, bool stopAtControl)
{
    constexpr uint64_t Ones = 0x0101010101010101;
    constexpr uint64_t Highs = 0x8080808080808080;
    Utf8Survey survey;
    const char* data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    const auto byByte = [&](qsizetype end) {
        for (; at < end; ++at) {
            const auto code = static_cast<unsigned char>(data[at]);
            if (isControl(char(code))) {
                survey.controls = true;
                if (stopAtControl)
                    return;
            }
            survey.ascii = survey.ascii && code < 0x80;
            survey.units += ((code & 0xC0) != 0x80) + (code >= 0xF0);
        }
    };
    for (; at + 8 <= size; at += 8) {
        uint64_t word;
        std::memcpy(&word, data + at, sizeof(word));
        // Some byte below 0x20: tabs and line ends mostly, a control byte seldom.
        if (((word - Ones * 0x20) & ~word & Highs) != 0) {
            byByte(at + 8);
            at -= 8;
            if (survey.controls && stopAtControl)
                return survey;
            continue;
        }
        const uint64_t high = word & Highs;
        if (high == 0) {
            survey.units += 8;
            continue;
        }
        survey.ascii = false;
        // Bit 7 of each byte: set and bit 6 clear is a continuation byte; 7 to 4 set is a
        // four-byte lead.
        const uint64_t continuation = high & ~(word << 1);
        const uint64_t fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & Highs;
        survey.units += 8 - std::popcount(continuation) + std::popcount(fourByteLead);
    }
    byByte(size);
    return survey;
}

// Whether the stretch is to be converted: no control byte unless allowed, and valid UTF-8,
// so that its count of units is right and converting in place safe.
bool convertible(QByteArrayView stretch, bool controlsAllowed, Utf8Survey& survey)
{
    survey = surveyed(stretch, !controlsAllowed);
    return !(survey.controls && !controlsAllowed) && (survey.ascii || stretch.isValidUtf8());
}

// The stretch converted into its place, which holds exactly its units.
bool convertedInto(QChar* out, QByteArrayView stretch, qsizetype units)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QChar* end = decoder.appendToBuffer(out, stretch);
    return !decoder.hasError() && end == out + units;
}

// The bytes as UTF-8, converted once; nothing when they are not valid UTF-8, or, unless
// controls are allowed, when they hold a control byte. A byte-order mark is the caller's to
// skip: here it is a character.
std::optional<QString> utf8Converted(QByteArrayView bytes, bool controlsAllowed)
{
    // A small file on the calling thread: asking for the cores costs more than converting it.
    if (bytes.size() < 2 * Utf8Stretch) {
        Utf8Survey survey;
        if (!convertible(bytes, controlsAllowed, survey))
            return std::nullopt;
        QString text(survey.units, Qt::Uninitialized);
        if (!convertedInto(text.data(), bytes, survey.units))
            return std::nullopt;
        return text;
    }
    static const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype stretches = std::min(bytes.size() / Utf8Stretch, cores * 4);
    // Each stretch begins with a byte that begins a character, or one that is not valid
    // anywhere: a cut inside a character would make two invalid halves of a valid one.
    std::vector<qsizetype> bounds{0};
    for (qsizetype index = 1; index < stretches; ++index) {
        qsizetype at = std::max(bounds.back(), bytes.size() * index / stretches);
        for (int step = 0; step < 3 && at < bytes.size() &&
                           (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
             ++step)
            ++at;
        bounds.push_back(at);
    }
    bounds.push_back(bytes.size());
    const auto stretch = [&](qsizetype index) {
        return bytes.sliced(bounds[size_t(index)],
                            bounds[size_t(index + 1)] - bounds[size_t(index)]);
    };

    std::vector<Utf8Survey> surveys(static_cast<size_t>(stretches));
    std::atomic<bool> rejected{false};
    forEachChunk(
        stretches,
        [&](qsizetype first, qsizetype last) {
            for (qsizetype index = first; index < last && !rejected; ++index) {
                if (!convertible(stretch(index), controlsAllowed, surveys[size_t(index)]))
                    rejected = true;
            }
        },
        1);
    if (rejected)
        return std::nullopt;
    std::vector<qsizetype> offsets{0};
    for (const Utf8Survey& survey : surveys)
        offsets.push_back(offsets.back() + survey.units);
    QString text(offsets.back(), Qt::Uninitialized);
    QChar* out = text.data();
    forEachChunk(
        stretches,
        [&](qsizetype first, qsizetype last) {
            for (qsizetype index = first; index < last; ++index) {
                if (!convertedInto(out + offsets[size_t(index)], stretch(index),
                                   surveys[size_t(index)].units))
                    rejected = true;
            }
        },
        1);
    if (rejected)
        return std::nullopt;
    return text;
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
                std::move(*text), side == 1 ? "UTF-16LE" : "UTF-16BE", true, {}, {}, {}};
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

// The bytes in the set the file declares; nothing when ICU knows no set of that name.
std::optional<TextFileDecoding::Reading> declared(QByteArrayView bytes, QByteArrayView name)
{
    const QByteArray lower = name.trimmed().toByteArray().toLower();
    if (lower.startsWith("utf-16") || lower.startsWith("utf-32") || lower.startsWith("ucs"))
        return std::nullopt;
    const QByteArray charset = TextFileDecoding::charsetMeant(name, bytes);
    if (charset.isEmpty())
        return std::nullopt;
    std::optional<QString> text = TextFileDecoding::decodeCharset(bytes, charset.constData(), true);
    if (!text)
        return std::nullopt;
    return TextFileDecoding::Reading{std::move(*text), charset, true, {}, {}, {}};
}

// Where the line at `at` ends, its line end included: after a line feed, or after a carriage
// return that no line feed follows (old Macs' text).
qsizetype lineEndAfter(QByteArrayView bytes, qsizetype at)
{
    const auto end = std::find_if(bytes.begin() + at, bytes.end(),
                                  [](char byte) { return byte == '\n' || byte == '\r'; });
    if (end == bytes.end())
        return bytes.size();
    const qsizetype found = end - bytes.begin();
    return found + (*end == '\r' && found + 1 < bytes.size() && bytes[found + 1] == '\n' ? 2 : 1);
}

// The length of the valid UTF-8 sequence at the start of `bytes`; 0 when there is none.
int utf8SequenceLength(const unsigned char* bytes, qsizetype left)
{
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    if (length == 0 || left < length)
        return 0;
    for (int at = 1; at < length; ++at) {
        if ((bytes[at] & 0xC0) != 0x80)
            return 0;
    }
    // Overlong forms, surrogates and what lies beyond U+10FFFF.
    if ((lead == 0xE0 && bytes[1] < 0xA0) || (lead == 0xED && bytes[1] > 0x9F) ||
        (lead == 0xF0 && bytes[1] < 0x90) || (lead == 0xF4 && bytes[1] > 0x8F))
        return 0;
    return length;
}

// Whether a line that is not valid UTF-8 is another set's text throughout: fewer of its bytes
// beyond ASCII make UTF-8 than do not. Windows-1251's "Пё" makes a UTF-8 character by chance,
// amid bytes that make none; a UTF-8 line with one stray byte is UTF-8 but for that byte.
bool isOtherSetsLine(QByteArrayView line)
{
    const auto* data = reinterpret_cast<const unsigned char*>(line.data());
    qsizetype utf8 = 0;
    qsizetype other = 0;
    for (qsizetype at = 0; at < line.size();) {
        const int length = utf8SequenceLength(data + at, line.size() - at);
        if (length > 1)
            utf8 += length;
        else if (length == 0)
            ++other;
        at += std::max(length, 1);
    }
    return utf8 < other;
}

// Each line that is valid UTF-8 as UTF-8; another set's line (isOtherSetsLine) whole in the
// 8-bit set; in any other line each stretch of valid UTF-8 as UTF-8 and the bytes between in
// the 8-bit set.
QString utf8WithOtherBytes(QByteArrayView bytes, const char* otherCharset)
{
    const auto other = [&](QByteArrayView stretch) {
        return TextFileDecoding::decodeCharset(stretch, otherCharset, true)
            .value_or(QString(stretch.size(), QChar::ReplacementCharacter));
    };
    QString text;
    text.reserve(bytes.size());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype at = 0; at < bytes.size();) {
        // A run of UTF-8 lines converted at once.
        const qsizetype utf8Start = at;
        qsizetype end = lineEndAfter(bytes, at);
        while (at < bytes.size() && bytes.sliced(at, end - at).isValidUtf8()) {
            at = end;
            end = lineEndAfter(bytes, at);
        }
        text += QString::fromUtf8(bytes.sliced(utf8Start, at - utf8Start));
        if (at == bytes.size())
            break;
        const QByteArrayView line = bytes.sliced(at, end - at);
        if (isOtherSetsLine(line)) {
            text += other(line);
            at = end;
            continue;
        }
        while (at < end) {
            const qsizetype utf8Stretch = at;
            for (int length; at < end && (length = utf8SequenceLength(data + at, end - at)) > 0;)
                at += length;
            text += QString::fromUtf8(bytes.sliced(utf8Stretch, at - utf8Stretch));
            const qsizetype otherStretch = at;
            while (at < end && utf8SequenceLength(data + at, end - at) == 0)
                ++at;
            if (at > otherStretch)
                text += other(bytes.sliced(otherStretch, at - otherStretch));
        }
    }
    return text;
}

bool isSingleByte(const QByteArray& charset)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        ucnv_open(charset.constData(), &status), &ucnv_close);
    return U_SUCCESS(status) && ucnv_getMaxCharSize(converter.get()) == 1;
}

// Two files joined, one in UTF-8 and one in an 8-bit set: most of the bytes beyond ASCII are
// in lines of valid UTF-8. Those stay UTF-8 and the rest are read in the 8-bit set that reads
// them into words; the user is shown the lines read that way. A line of 8-bit text that
// happens to be valid UTF-8 is seldom more than a few bytes, and multi-byte sets' text is not
// joined that way.
std::optional<TextFileDecoding::Reading> utf8WithOtherLines(QByteArrayView bytes,
                                                            QByteArrayView preferred)
{
    constexpr qsizetype Enough = 64 * 1024;
    qsizetype utf8High = 0;
    qsizetype otherHigh = 0;
    QByteArray others;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype end = lineEndAfter(bytes, at);
        const QByteArrayView line = bytes.sliced(at, end - at);
        at = end;
        const qsizetype high = std::count_if(line.begin(), line.end(), [](char byte) {
            return static_cast<unsigned char>(byte) >= 0x80;
        });
        if (high == 0)
            continue;
        if (line.isValidUtf8()) {
            utf8High += high;
        } else {
            otherHigh += high;
            // Another set's line tells its set whole; elsewhere the bytes that are not UTF-8
            // and the ASCII about them do, the UTF-8 beside them reading as signs in any 8-bit
            // set.
            if (isOtherSetsLine(line)) {
                others.append(line.first(std::min(line.size(), Enough - others.size())));
                continue;
            }
            const auto* data = reinterpret_cast<const unsigned char*>(line.data());
            for (qsizetype in = 0; in < line.size() && others.size() < Enough;) {
                const int length = utf8SequenceLength(data + in, line.size() - in);
                if (length <= 1)
                    others.append(line[in]);
                in += std::max(length, 1);
            }
        }
    }
    if (utf8High < 4 || utf8High * 4 < otherHigh)
        return std::nullopt;
    const std::vector<CharsetGuess::Reading> readings = CharsetGuess::readings(others, preferred);
    // Lines of a multi-byte set are that set's text, whatever of it is valid UTF-8.
    if (readings.empty() || !isSingleByte(readings.front().charset))
        return std::nullopt;
    const QByteArray& other = readings.front().charset;
    TextFileDecoding::Reading read;
    read.text = utf8WithOtherBytes(bytes, other.constData());
    read.charset = "UTF-8";
    read.certain = false;
    read.otherBytesCharset = other;
    read.otherBytesCharsets.append(other);
    std::vector<const CharsetGuess::Reading*> othersRead;
    for (const CharsetGuess::Reading& reading : readings)
        othersRead.push_back(&reading);
    std::sort(othersRead.begin(), othersRead.end(),
              [](const auto* a, const auto* b) { return a->tableOrder < b->tableOrder; });
    for (const CharsetGuess::Reading* reading : othersRead) {
        if (reading->charset != other && isSingleByte(reading->charset))
            read.otherBytesCharsets.append(reading->charset);
    }
    read.charsets.append("UTF-8");
    // The whole read in one 8-bit set, should the UTF-8 be what is wrong.
    std::vector<CharsetGuess::Reading> whole = CharsetGuess::readings(sampleOf(bytes));
    std::sort(whole.begin(), whole.end(),
              [](const auto& a, const auto& b) { return a.tableOrder < b.tableOrder; });
    for (const CharsetGuess::Reading& reading : whole) {
        if (isSingleByte(reading.charset))
            read.charsets.append(reading.charset);
    }
    return read;
}

} // namespace

std::optional<TextFileDecoding::Reading> TextFileDecoding::read(QByteArrayView bytes,
                                                                QByteArrayView preferredCharset,
                                                                QByteArrayView declaredCharset)
{
    const auto certainly = [](std::optional<QString> text,
                              const char* charset) -> std::optional<Reading> {
        if (!text)
            return std::nullopt;
        return Reading{std::move(*text), charset, true, {}, {}, {}};
    };
    for (const ByteOrderMark& mark : marks) {
        if (!bytes.startsWith(mark.bytes))
            continue;
        if (mark.encoding == QStringConverter::Utf8)
            return certainly(utf8Converted(bytes.sliced(mark.bytes.size()), true), mark.name);
        // The decoder keeps a last unit cut short to itself.
        if (bytes.size() % mark.unitSize != 0)
            return std::nullopt;
        return certainly(strictlyDecoded(bytes, mark.encoding), mark.name);
    }
    // Without a control byte the bytes are neither UTF-16 nor padded nor binary: valid UTF-8
    // is settled in one pass, anything else goes the long way.
    if (std::optional<QString> text = utf8Converted(bytes, false))
        return certainly(std::move(text), "UTF-8");
    if (std::optional<Reading> text = utf16WithoutMark(bytes))
        return text;
    bytes = withoutPadding(bytes);
    std::optional<QString> utf8 = strictlyDecoded(bytes, QStringConverter::Utf8);
    if (isBinary(bytes, utf8.has_value()))
        return std::nullopt;
    if (utf8)
        return certainly(std::move(utf8), "UTF-8");
    if (!declaredCharset.isEmpty()) {
        if (std::optional<Reading> text = declared(bytes, declaredCharset))
            return text;
    }
    if (std::optional<Reading> text = utf8WithOtherLines(bytes, preferredCharset))
        return text;
    if (std::optional<Reading> text = guessed(bytes, preferredCharset))
        return text;
    // Nothing reads it whole: a byte for a character, as near to Western text as it gets.
    return Reading{QString::fromLatin1(bytes), "ISO-8859-1", false, {"ISO-8859-1"}, {}, {}};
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

QString TextFileDecoding::decodeAsUtf8With(QByteArrayView bytes, const char* otherBytesCharset)
{
    return utf8WithOtherBytes(withoutPadding(bytes), otherBytesCharset);
}

QList<TextFileDecoding::Line> TextFileDecoding::linesNotUtf8(QByteArrayView bytes, qsizetype count)
{
    QList<Line> lines;
    qsizetype number = 1;
    for (qsizetype at = 0; at < bytes.size() && lines.size() < count; ++number) {
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        if (!bytes.sliced(at, end - at).isValidUtf8())
            lines.append({number, bytes.sliced(at, end - at)});
        at = end;
    }
    return lines;
}

QByteArray TextFileDecoding::charsetMeant(QByteArrayView label, QByteArrayView bytes)
{
    QByteArray name = label.trimmed().toByteArray();
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        name = name.sliced(1, name.size() - 2);
    const QByteArray lower = name.toLower();
    if (lower == "utf-8" || lower == "utf8")
        return "UTF-8";
    const auto among = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&](const char* known) { return lower == known; });
    };
    if (among({"us-ascii", "ascii", "us", "ansi_x3.4-1968", "iso646-us", "iso-ir-6", "cp367",
               "ibm367", "csascii"}))
        return bytes.isValidUtf8() ? "UTF-8" : "windows-1252";
    if (among({"iso-8859-1", "iso8859-1", "iso_8859-1", "iso_8859-1:1987", "iso-ir-100", "latin1",
               "latin-1", "l1", "cp819", "ibm819", "csisolatin1"}))
        return "windows-1252";
    if (among({"gb2312", "gb_2312", "gb_2312-80", "csgb2312", "euc-cn", "x-euc-cn", "gbk", "x-gbk",
               "cp936", "ms936", "windows-936", "chinese", "iso-ir-58"}))
        return "GB18030";
    if (among({"tis-620", "tis620", "iso-8859-11", "iso8859-11", "iso_8859-11"}))
        return "windows-874";
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(
        name.isEmpty() ? nullptr : ucnv_open(name.constData(), &status), &ucnv_close);
    if (!converter || U_FAILURE(status))
        return {};
    return name;
}

std::optional<QString> TextFileDecoding::decodeDeclared(QByteArrayView bytes, QByteArrayView label)
{
    const QByteArray charset = charsetMeant(label, bytes);
    if (charset.isEmpty())
        return std::nullopt;
    // Most mail is valid UTF-8: Qt's converter is the quicker there.
    if (charset == "UTF-8" && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    return decodeCharset(bytes, charset.constData(), true);
}

namespace {

// One replacement character for each byte or sequence that is not of the set: ICU's own
// substitute is a control character for some 8-bit sets.
void writeReplacement(const void*, UConverterToUnicodeArgs* arguments, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* status)
{
    if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR)
        return;
    static const UChar replacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(arguments, &replacement, 1, 0, status);
}

bool isVietnamese(UConverter* converter)
{
    static const QByteArray vietnamese = [] {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<UConverter, decltype(&ucnv_close)> known(
            ucnv_open("windows-1258", &status), &ucnv_close);
        return U_SUCCESS(status) ? QByteArray(ucnv_getName(known.get(), &status)) : QByteArray();
    }();
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &status);
    return U_SUCCESS(status) && !vietnamese.isEmpty() && vietnamese == name;
}

} // namespace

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
    ucnv_setToUCallBack(converter.get(), lossy ? writeReplacement : UCNV_TO_U_CALLBACK_STOP,
                        nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // No character set makes more than two UTF-16 units of one byte.
    const int32_t capacity = int32_t(bytes.size()) * 2 + 1;
    QString text(capacity, Qt::Uninitialized);
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                         capacity, bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status) || length < 0 || length > capacity)
        return std::nullopt;
    text.truncate(length);
    if (isVietnamese(converter.get()))
        return text.normalized(QString::NormalizationForm_C);
    return text;
}
