/*
 * Text and number helpers shared across the program: formatting counts, byte sizes, durations and
 * identifiers; slicing, comparing and rewriting strings; splitting version strings into parts; and
 * measuring or shortening text to fit a font and width. Each function stands alone and keeps no
 * state except the per-thread block of random words that universallyUniqueIdentifier draws from.
 * Null and empty strings are told apart throughout: several helpers return a null string to mean
 * "nothing" and an empty non-null one to mean "empty text". The value-returning variants copy
 * their argument and then call the in-place ones (replaceAllOccurrencesOf, deleteLeadingSpaces,
 * appendPrefix).
 */
#include "VKStringCategories.h"

#include "Localization.h"
#include "StringFormat.h"

#include <QFontMetricsF>
#include <QRandomGenerator>

#include <algorithm>
#include <array>
#include <cstring>

namespace VKStringCategories {

namespace {

// Name of the localization table that the byte-size strings are looked up in.
const QString sharedTable = QStringLiteral("Shared");

// Line feed, vertical tab, form feed, carriage return, next line, line separator and paragraph
// separator all count as line ends.
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// "%d word" with the word for the number; null when a word is missing.
QString part(int value, const QString& format, const QString& singular, const QString& plural)
{
    // Either word null makes the whole part null, which stringWithSeconds takes as "leave this
    // part out".
    if (singular.isNull() || plural.isNull())
        return {};
    return stringWithFormat(format, value, stringWithIntValue(value, QString(), singular, plural));
}

} // namespace

QString universallyUniqueIdentifier()
{
    // A random (version 4) identifier from the global generator, which the system's
    // source seeded once: asking that source for every one of a large import's records
    // costs more than making them. Each thread draws a block of words at a time: records
    // made on many threads at once would otherwise wait on each other for the generator.
    struct Drawn {
        // 256 words, which is 64 identifiers of four words each per refill.
        std::array<quint32, 4 * 64> words;
        // Starting out "used up" makes the first call on each thread fill the block.
        size_t used = words.size();
    };
    thread_local Drawn drawn;
    if (drawn.used == drawn.words.size()) {
        QRandomGenerator::global()->fillRange(drawn.words.data(), qsizetype(drawn.words.size()));
        drawn.used = 0;
    }
    std::array<uchar, 16> bytes;
    // Four words give the 16 bytes, laid out in the host's byte order; any order is as random as
    // another.
    std::memcpy(bytes.data(), drawn.words.data() + drawn.used, bytes.size());
    drawn.used += 4;
    // The high nibble of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant, so 122 of the 128 bits stay random.
    bytes[6] = uchar((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uchar((bytes[8] & 0x3F) | 0x80);
    // Written out directly in the form QUuid writes, upper case: going through QUuid and
    // toUpper() costs more than the rest of making a large import's records.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    // 16 bytes give 32 hex digits, and dashes before bytes 4, 6, 8 and 10 add four more, for
    // 8-4-4-4-12 characters in all.
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    for (size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10)
            *out++ = QLatin1Char('-');
        *out++ = QChar(digits[bytes[index] >> 4]);
        *out++ = QChar(digits[bytes[index] & 0x0F]);
    }
    return text;
}

// 0 with a null zero word falls through to plural, since only 1 picks the singular; a null
// singular also falls through to plural.
QString stringWithIntValue(int value, const QString& zero, const QString& singular,
                           const QString& plural)
{
    if (value == 0 && !zero.isNull())
        return zero;
    if (value == 1 && !singular.isNull())
        return singular;
    return plural;
}

// 125 seconds gives minutes 2 and remainder 5, so both parts are joined; 59 gives only the seconds
// part, and 120 only the minutes part. A null minute word leaves just the seconds.
QString stringWithSeconds(int seconds, const QString& minuteSingular, const QString& minutesPlural,
                          const QString& secondSingular, const QString& secondsPlural)
{
    const int minutes = seconds / 60;
    const int remainder = seconds % 60;
    const QString minutesPart =
        part(minutes, QStringLiteral("%d %@"), minuteSingular, minutesPlural);
    const QString secondsPart =
        part(remainder, localized(QStringLiteral("%d %@")), secondSingular, secondsPlural);
    if (seconds < 60)
        return secondsPart;
    if (remainder == 0)
        return minutesPart;
    if (minutesPart.isNull())
        return secondsPart;
    if (secondsPart.isNull())
        return minutesPart;
    return stringWithFormat(QStringLiteral("%@ %@"), minutesPart, secondsPart);
}

// Only minLength, the pad character and its side are used: 7 with minLength 3, '0' and padLeft
// gives "007", while a number already longer than minLength is returned whole.
QString stringWithIntValue(int value, int minLength, int maxLength, QChar paddedWith, bool padLeft,
                           bool useEllipsis)
{
    Q_UNUSED(maxLength);
    Q_UNUSED(useEllipsis);
    const QString number = QString::number(value);
    return padLeft ? number.rightJustified(minLength, paddedWith)
                   : number.leftJustified(minLength, paddedWith);
}

QString stringWithLeadingZeroesForIntValue(int value, int digits)
{
    // Keeps the last digits characters of the formatted number, so a digits of zero or below gives
    // an empty string.
    return right(stringWithFormat(QStringLiteral("%0.10d"), value), std::max(digits, 0));
}

// 1536 gives 1536/1024 = 1.5 in the KB form. Gigabytes are tested first, then anything under 1024,
// which also takes every negative count, is shown as plain bytes.
QString stringAsBytesWithInt(int bytes)
{
    if (bytes == 0)
        return localized(QStringLiteral("Zero KB"), sharedTable);
    const float count = float(bytes);
    if (bytes >= 1073741824)
        return stringWithFormat(localized(QStringLiteral("%.1f GB"), sharedTable),
                                double(count / 1073741824.0f));
    if (bytes < 1024)
        return stringWithFormat(localized(QStringLiteral("%d bytes"), sharedTable), bytes);
    if (bytes < 1048576)
        return stringWithFormat(localized(QStringLiteral("%.1f KB"), sharedTable),
                                double(count / 1024.0f));
    return stringWithFormat(localized(QStringLiteral("%.1f MB"), sharedTable),
                            double(count / 1048576.0f));
}

QString stringWithPrefix(const QString& prefix, const QString& keyword, const QString& suffix,
                         const QString& alternative)
{
    // Only when both are null is the result null; otherwise it starts from an empty non-null
    // string, so an empty keyword with no alternative still gives "".
    if (keyword.isNull() && alternative.isNull())
        return {};
    QString result(QLatin1String(""));
    appendPrefix(result, prefix, keyword, suffix, alternative);
    return result;
}

QString or_(const QString& string, const QString& other)
{
    // Only a null other falls back: an empty non-null other is returned as it is.
    return other.isNull() ? string : other;
}

bool containsString(const QString& string, const QString& text)
{
    // QString::contains finds an empty needle in any string, so an empty text is made never to
    // match.
    return !text.isEmpty() && string.contains(text);
}

// Only U+0020 is removed, not tabs or other spaces; "New York" and "newyork" compare as equal.
int caseAndSpaceInsensitiveCompare(const QString& string, const QString& other)
{
    QString a = string;
    QString b = other;
    a.remove(u' ');
    b.remove(u' ');
    return a.compare(b, Qt::CaseInsensitive);
}

QString left(const QString& string, qsizetype length)
{
    return string.left(length);
}

QString right(const QString& string, qsizetype length)
{
    return string.right(length);
}

// An index outside the string gives an empty non-null string, and a negative length takes the
// rest, so fromLength("hello", 1, -1) is "ello".
QString fromLength(const QString& string, qsizetype index, qsizetype length)
{
    if (index < 0 || index >= string.size())
        return QString(QLatin1String(""));
    return string.mid(index, length < 0 ? -1 : length);
}

// last is inclusive: fromTo("hello", 1, 3) asks for 3 characters and gives "ell".
QString fromTo(const QString& string, qsizetype index, qsizetype last)
{
    if (last < index)
        return QString(QLatin1String(""));
    return fromLength(string, index, last - index + 1);
}

QString reverse(const QString& string)
{
    QString result;
    result.reserve(string.size());
    for (qsizetype i = string.size() - 1; i >= 0; --i) {
        // A surrogate pair is copied in its own order so a character outside the Basic
        // Multilingual Plane stays whole; a lone surrogate is copied as it is.
        if (i > 0 && string.at(i).isLowSurrogate() && string.at(i - 1).isHighSurrogate()) {
            result.append(string.at(i - 1));
            result.append(string.at(i));
            --i;
        } else {
            result.append(string.at(i));
        }
    }
    return result;
}

QString lastPathComponentWithoutExtension(const QString& path)
{
    QStringView name(path);
    // Trailing slashes are dropped, but a lone "/" is kept, which leaves an empty name after the
    // slash: "/a/b.txt/" gives "b", "/" gives "".
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    name = name.mid(name.lastIndexOf(u'/') + 1);
    // A leading dot names a hidden file, not an extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > 0 ? name.left(dot) : name).toString();
}

// Spaces, tabs, line ends and punctuation are skipped before a word, but only a space or tab ends
// one, so "a\nb" and "a,b" each count as one word.
int wordCount(const QString& string)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype size = string.size();
    while (i < size) {
        while (i < size &&
               (isSpaceOrTab(string.at(i)) || isNewline(string.at(i)) || string.at(i).isPunct()))
            ++i;
        if (i == size)
            break;
        ++count;
        while (i < size && !isSpaceOrTab(string.at(i)))
            ++i;
    }
    return count;
}

// "1.2.3b4" gives General "1.2.3", Major "1", Minor "2", Bug "3", IsGeneral false, Kind "b" and
// Stage "4"; "1.2" gives IsGeneral true and no Bug, Kind or Stage. The parts are stored as
// strings, and a fourth dotted part is dropped.
PlistDictionary dictionaryWithVersionComponents(const QString& version)
{
    PlistDictionary result;
    result.insert(QStringLiteral("Version"), version);
    const auto letter =
        std::find_if(version.cbegin(), version.cend(), [](QChar c) { return c.isLetter(); });
    const qsizetype letterAt = letter - version.cbegin();
    const QString general = version.left(letterAt);
    result.insert(QStringLiteral("General"), general);
    result.insert(QStringLiteral("IsGeneral"), letter == version.cend());
    if (!general.isEmpty()) {
        const QStringList parts = general.split(u'.');
        const char* const names[] = {"Major", "Minor", "Bug"};
        for (qsizetype i = 0; i < std::min<qsizetype>(parts.size(), 3); ++i)
            result.insert(QString::fromLatin1(names[i]), parts.at(i));
    }
    if (letter != version.cend()) {
        result.insert(QStringLiteral("Kind"), QString(*letter));
        const QString stage = version.mid(letterAt + 1);
        if (!stage.isEmpty())
            result.insert(QStringLiteral("Stage"), stage);
    }
    return result;
}

// Quotes are dropped, and each space between them becomes "&SP&": a "b c" gives a b&SP&c. Spaces
// outside quotes stay, and an unmatched quote marks the rest of the string as quoted.
QString stringByRemovingQuotesAndSpaces(const QString& string)
{
    QString result;
    result.reserve(string.size());
    bool quoted = false;
    for (QChar c : string) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u' ' && quoted)
            result.append(QLatin1String("&SP&"));
        else
            result.append(c);
    }
    return result;
}

QString stringByReplacingAllOccurrencesOf(const QString& string, const QString& target,
                                          const QString& replacement)
{
    QString result = string;
    replaceAllOccurrencesOf(result, target, replacement);
    return result;
}

void replaceAllOccurrencesOf(QString& string, const QString& target, const QString& replacement)
{
    if (target.isEmpty())
        return;
    // Searching again from the start can only run forever when the string does not
    // shrink; such a replacement is made in a single pass instead.
    if (replacement.size() >= target.size()) {
        string.replace(target, replacement);
        return;
    }
    // A new occurrence must overlap the replaced text: nothing before it can match.
    qsizetype from = string.indexOf(target);
    while (from >= 0) {
        string.replace(from, target.size(), replacement);
        from = string.indexOf(target, std::max<qsizetype>(0, from - target.size() + 1));
    }
}

QString stringByDeletingLeadingSpaces(const QString& string, bool leading, bool trailing)
{
    QString result = string;
    deleteLeadingSpaces(result, leading, trailing);
    return result;
}

// Only U+0020 counts as a space here; tabs and other white space stay.
void deleteLeadingSpaces(QString& string, bool leading, bool trailing)
{
    if (trailing) {
        qsizetype end = string.size();
        while (end > 0 && string.at(end - 1) == u' ')
            --end;
        string.truncate(end);
    }
    if (leading) {
        qsizetype start = 0;
        while (start < string.size() && string.at(start) == u' ')
            ++start;
        string.remove(0, start);
    }
}

// Empty and null text count alike, and neither is appended; then the alternative is used if it has
// text.
void appendString(QString& string, const QString& text, const QString& alternative)
{
    if (!text.isEmpty())
        string.append(text);
    else if (!alternative.isEmpty())
        string.append(alternative);
}

void appendPrefix(QString& string, const QString& prefix, const QString& keyword,
                  const QString& suffix, const QString& alternative)
{
    if (keyword.isEmpty()) {
        if (!alternative.isEmpty())
            string.append(alternative);
        return;
    }
    string.append(prefix);
    string.append(keyword);
    string.append(suffix);
}

// The text is laid out before it is measured, so a line break adds to the height and the width is
// that of the widest line.
float widthOfStringWithFont(const QString& string, const QFont& font)
{
    return float(QFontMetricsF(font).size(0, string).width());
}

float heightOfStringWithFont(const QString& string, const QFont& font)
{
    return float(QFontMetricsF(font).size(0, string).height());
}

QString truncatedStringWithIndicator(const QString& string, const QString& indicator,
                                     const QFont& font, int width, bool trimLeft)
{
    const QString mark = indicator.isNull() ? QStringLiteral("...") : indicator;
    // A string that already fits comes back without the mark.
    if (float(width) >= widthOfStringWithFont(string, font))
        return string;

    // A coarse halving search: it ends once the step falls below 4 characters.
    const qsizetype length = string.size();
    // The search starts from half the string and moves the cut by half the last step each round:
    // for 100 characters the steps run 25, 12, 6, 3 and 1. A string under 4 characters skips the
    // search and keeps its first or last half.
    qsizetype step = length / 2;
    qsizetype keep = step;
    const auto cut = [&] { return trimLeft ? string.right(keep) : string.left(keep); };
    QString part = cut();
    if (length >= 4) {
        const int markWidth = int(widthOfStringWithFont(mark, font));
        qsizetype lastStep = 0;
        bool done = false;
        do {
            const int measured = int(widthOfStringWithFont(part, font) + float(markWidth));
            lastStep = step;
            step /= 2;
            // The mark's width counts with the part's, so the cut is made for the text and its
            // mark together; an exact fit ends the search at once.
            if (measured > width)
                keep -= step;
            else if (measured < width)
                keep += step;
            else
                done = true;
            part = cut();
        } while (!done && lastStep >= 4);
    }
    // With trimLeft the end of the string is kept and the mark goes before it.
    return trimLeft ? mark + part : part + mark;
}

} // namespace VKStringCategories
