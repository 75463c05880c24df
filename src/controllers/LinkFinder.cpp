#include "LinkFinder.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace {

const QString URLCharacters = QStringLiteral(
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.!~*'();/?:@&=+$,#%");
// At most one of these is dropped from a link's end: "x.org." gives "x.org", while "x.org.." keeps
// one dot.
const QString TrailingPunctuation = QStringLiteral(".!?,");

// The starts searched, in the order that settles a tie; then "www." and "@". A telephone
// link is written "tel://" here and "tel:" by the desktop's programs.
constexpr std::size_t StartCount = 10;
const std::array<QString, StartCount>& starts()
{
    static const std::array<QString, StartCount> texts = {
        QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("uuid://"),
        QStringLiteral("ftp://"),  QStringLiteral("file://"),  QStringLiteral("mailto:"),
        QStringLiteral("tel://"),  QStringLiteral("tel:"),     QStringLiteral("www."),
        QStringLiteral("@")};
    return texts;
}
constexpr std::size_t Www = 8;
constexpr std::size_t At = 9;

// A telephone link holds a number, not the word before a colon ("Hotel:").
bool holdsNumberIfTelephone(const QString& text)
{
    return !text.startsWith(QLatin1String("tel:")) ||
           std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
}

const std::array<bool, 128>& urlCharacterTable()
{
    // Built once, on first use, from URLCharacters; every character there is ASCII, so 128 entries
    // cover them.
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> characters{};
        for (const QChar character : URLCharacters)
            characters[character.unicode()] = true;
        return characters;
    }();
    return table;
}

qsizetype withoutTrailingPunctuation(const QString& string, qsizetype start, qsizetype stop)
{
    return stop > start && TrailingPunctuation.contains(string.at(stop - 1)) ? stop - 1 : stop;
}

} // namespace

// Where each start text next occurs. A scan that moves forward asks each text again only
// once it has passed the occurrence found before, so a whole text costs one pass per start
// text, however many links it holds.
class LinkFinder::NextStarts {
public:
    explicit NextStarts(const QString& string) : m_string(string) { m_searchedFrom.fill(-1); }

    // The occurrence at or after from that ends by end; -1 for none.
    qsizetype find(std::size_t which, qsizetype from, qsizetype end)
    {
        const QString& text = starts()[which];
        // Searched again only when never searched, when asked from before the last search, or when
        // the cached occurrence lies before from. Otherwise the cache stands, since a miss from an
        // earlier position means there is none after from either.
        if (m_searchedFrom[which] < 0 || from < m_searchedFrom[which] ||
            (m_at[which] >= 0 && m_at[which] < from)) {
            m_searchedFrom[which] = from;
            m_at[which] = m_string.indexOf(text, from, Qt::CaseSensitive);
        }
        const qsizetype at = m_at[which];
        // The whole start text must end by end; a cached occurrence beyond it gives -1 but is kept
        // for a later, wider range.
        return at >= 0 && at + text.size() <= end ? at : -1;
    }

private:
    const QString& m_string;
    std::array<qsizetype, StartCount> m_searchedFrom;
    std::array<qsizetype, StartCount> m_at{};
};

bool LinkFinder::isURLCharacter(QChar character, Characters characters)
{
    const char16_t unit = character.unicode();
    return (unit < 128 && urlCharacterTable()[unit]) ||
           (characters == Characters::FreeformText && (unit == u'[' || unit == u']'));
}

LinkFinder::Found LinkFinder::urlRangeInString(const QString& string, Range range,
                                               Characters characters)
{
    NextStarts next(string);
    return urlRangeInString(string, range, characters, next);
}

LinkFinder::Found LinkFinder::urlRangeInString(const QString& string, Range range,
                                               Characters characters, NextStarts& next)
{
    const qsizetype end = std::min(range.location + range.length, string.size());
    Found found;
    qsizetype bestStart = end;
    qsizetype bestLength = 0;
    for (std::size_t which = 0; which < Www; ++which) {
        const qsizetype at = next.find(which, range.location, end);
        if (at >= 0 && at < bestStart) {
            bestStart = at;
            bestLength = starts()[which].size();
        }
    }
    const qsizetype www = next.find(Www, range.location, end);
    if (www >= 0 && www < bestStart) {
        bestStart = www;
        bestLength = 4;
        found.needHttp = true;
    }
    const qsizetype at = next.find(At, range.location, end);
    if (at >= 0 && at < bestStart) {
        found.needHttp = false;
        found.needMailto = true;
        qsizetype stop = at + 1;
        while (stop < end && isURLCharacter(string.at(stop), characters))
            ++stop;
        // Backwards the scan may leave the range searched.
        qsizetype start = at;
        while (start > 0 && isURLCharacter(string.at(start - 1), characters))
            --start;
        stop = withoutTrailingPunctuation(string, start, stop);
        found.range = {start, stop - start};
        return found;
    }
    // Nothing found: an empty range at the range's end, which ends the loop in linksInString once
    // the range reaches the string's end.
    if (bestLength == 0) {
        found.range = {end, 0};
        return found;
    }
    qsizetype stop = bestStart + bestLength;
    while (stop < end && isURLCharacter(string.at(stop), characters))
        ++stop;
    stop = withoutTrailingPunctuation(string, bestStart, stop);
    found.range = {bestStart, stop - bestStart};
    return found;
}

bool LinkFinder::isCompleteMailAddress(const QString& address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const qsizetype dot = address.indexOf(QLatin1Char('.'), at + 2);
    return dot >= 0 && dot <= address.size() - 2;
}

QList<LinkFinder::Link> LinkFinder::linksInString(const QString& string, Characters characters)
{
    QList<Link> links;
    // One cache for the whole scan, since each call starts at or after the last.
    NextStarts next(string);
    qsizetype position = 0;
    while (position < string.size()) {
        const Found found =
            urlRangeInString(string, {position, string.size() - position}, characters, next);
        const QString text = string.mid(found.range.location, found.range.length);
        if (text.size() >= 3 && (!found.needMailto || isCompleteMailAddress(text)) &&
            holdsNumberIfTelephone(text)) {
            const QString url = found.needHttp     ? QStringLiteral("http://") + text
                                : found.needMailto ? QStringLiteral("mailto:") + text
                                                   : text;
            if (QUrl(url, QUrl::StrictMode).isValid())
                links.append({found.range, url});
        }
        // At least one step on, so an empty range cannot stall the loop.
        position = std::max(position + 1, found.range.location + found.range.length);
    }
    return links;
}

bool LinkFinder::isOpenedBySystem(const QUrl& url)
{
    // Record links ("uuid://") never reach the system: the editor follows them itself.
    static const QStringList schemes{QStringLiteral("http"),   QStringLiteral("https"),
                                     QStringLiteral("ftp"),    QStringLiteral("mailto"),
                                     QStringLiteral("tel"),    QStringLiteral("file")};
    return url.isValid() && schemes.contains(url.scheme(), Qt::CaseInsensitive);
}
