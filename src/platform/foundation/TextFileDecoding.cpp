#include "TextFileDecoding.h"

#include <QMimeDatabase>
#include <QStringDecoder>

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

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
};

// The four-byte marks first: UTF-32 little-endian begins like UTF-16 little-endian.
const ByteOrderMark marks[] = {
    {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE, 4},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE, 4},
    {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, 1},
    {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, 2},
    {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, 2},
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
// side of the units; bytes without a zero byte are never taken for it.
std::optional<QString> utf16WithoutMark(QByteArrayView bytes)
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
        if (zeros[side] * 4 < units || zeros[1 - side] * 20 > zeros[side])
            continue;
        std::optional<QString> text = strictlyDecoded(bytes, side == 1 ? QStringConverter::Utf16LE
                                                                       : QStringConverter::Utf16BE);
        if (text && std::none_of(text->cbegin(), text->cend(), [](QChar c) {
                return c.unicode() < 0x80 && isControl(char(c.unicode()));
            }))
            return text;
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

// Whether the bytes read as Western European text in Windows-1252: every byte defined, the
// bytes above ASCII letters or the punctuation such texts use, seldom three in a row, and
// no symbol stuck to a letter. Other single-byte sets put symbols amid words, and the
// multi-byte ones long runs of high bytes.
bool readsAsWestern(QByteArrayView bytes)
{
    static const QString punctuation = QStringLiteral(
        "\u20ac\u201a\u201e\u2026\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u2122\u00ab\u00bb"
        "\u00b0\u00a3\u00a7\u00a9\u00ae\u00a1\u00bf\u00b7\u00a0");
    static const QString amidWords = QStringLiteral("\u2019\u00b7");
    qsizetype high = 0;
    qsizetype inLongRuns = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80)
            ++end;
        high += end - at;
        if (end - at >= 3)
            inLongRuns += end - at;
        at = end;
    }
    if (high == 0)
        return true;
    if (inLongRuns * 2 > high)
        return false;
    const std::optional<QString> text = strictlyDecoded(bytes, "windows-1252");
    if (!text || text->size() != bytes.size())
        return false;
    const auto letterAt = [&](qsizetype at) {
        return at >= 0 && at < text->size() && text->at(at).isLetter();
    };
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80)
            continue;
        const QChar character = text->at(at);
        // Windows-1252 leaves five bytes undefined; ICU reads them as C1 controls.
        if (character.category() == QChar::Other_Control)
            return false;
        if (character.isLetter())
            continue;
        const bool nextToLetter = letterAt(at - 1) || letterAt(at + 1);
        const bool betweenLetters = letterAt(at - 1) && letterAt(at + 1);
        if (!punctuation.contains(character) ? nextToLetter
                                             : betweenLetters && !amidWords.contains(character))
            return false;
    }
    return true;
}

bool isMultiByte(const char* name)
{
    for (const char* multiByte : {"GB18030", "Big5", "Shift_JIS", "EUC-JP", "EUC-KR"}) {
        if (qstrcmp(name, multiByte) == 0)
            return true;
    }
    return false;
}

// Every character outside ASCII a letter, a blank or punctuation, and no half-width kana,
// which multi-byte sets make of bytes they do not own.
bool holdsOnlyWords(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        if (c.unicode() < 0x80)
            return true;
        if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)
            return false;
        return c.isLetter() || c.isPunct() || c.isSpace();
    });
}

struct Candidate {
    QString text;
    bool kana = false;
    int confidence = 0;
    int tieOrder = 0;
};

// A text that is not Western: the character sets ICU finds, those that read every byte
// into words, kana first, then by ICU's confidence. A multi-byte set needs more than one
// character of its own.
std::optional<QString> nonWestern(QByteArrayView bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                              &ucsdet_close);
    if (U_FAILURE(status) || bytes.size() > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    ucsdet_setText(detector.get(), bytes.data(), int32_t(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || !matches)
        return std::nullopt;
    std::vector<Candidate> candidates;
    for (int32_t index = 0; index < count; ++index) {
        const char* name = ucsdet_getName(matches[index], &status);
        const int confidence = ucsdet_getConfidence(matches[index], &status);
        if (U_FAILURE(status) || !name)
            return std::nullopt;
        if (qstrncmp(name, "UTF-", 4) == 0 || qstrcmp(name, "ISO-8859-1") == 0 ||
            qstrcmp(name, "windows-1252") == 0)
            continue;
        std::optional<QString> text = strictlyDecoded(bytes, name);
        if (!text || !holdsOnlyWords(*text))
            continue;
        if (isMultiByte(name) && std::count_if(text->cbegin(), text->cend(),
                                               [](QChar c) { return c.unicode() >= 0x100; }) < 2)
            continue;
        Candidate candidate;
        candidate.kana = std::any_of(text->cbegin(), text->cend(), [](QChar c) {
            return c.unicode() >= 0x3040 && c.unicode() <= 0x30FF;
        });
        candidate.confidence = confidence;
        candidate.tieOrder = isMultiByte(name) ? 0 : 1;
        candidate.text = std::move(*text);
        candidates.push_back(std::move(candidate));
    }
    const auto best = std::min_element(candidates.begin(), candidates.end(),
                                       [](const Candidate& a, const Candidate& b) {
                                           if (a.kana != b.kana)
                                               return a.kana;
                                           if (a.confidence != b.confidence)
                                               return a.confidence > b.confidence;
                                           return a.tieOrder < b.tieOrder;
                                       });
    if (best == candidates.end())
        return std::nullopt;
    return best->text;
}

} // namespace

std::optional<QString> TextFileDecoding::decode(QByteArrayView bytes)
{
    for (const ByteOrderMark& mark : marks) {
        if (!bytes.startsWith(mark.bytes))
            continue;
        // The decoder keeps a last unit cut short to itself.
        if (bytes.size() % mark.unitSize != 0)
            return std::nullopt;
        return strictlyDecoded(bytes, mark.encoding);
    }
    if (std::optional<QString> text = utf16WithoutMark(bytes))
        return text;
    bytes = withoutPadding(bytes);
    std::optional<QString> utf8 = strictlyDecoded(bytes, QStringConverter::Utf8);
    if (isBinary(bytes, utf8.has_value()))
        return std::nullopt;
    if (utf8)
        return utf8;
    if (readsAsWestern(bytes))
        return strictlyDecoded(bytes, "windows-1252");
    if (std::optional<QString> text = nonWestern(bytes))
        return text;
    // Nothing reads it whole: a byte for a character, as near to Western text as it gets.
    return QString::fromLatin1(bytes);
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
