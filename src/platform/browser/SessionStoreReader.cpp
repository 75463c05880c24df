/*
 * Reads the front page of a Firefox-family session store. decompress checks the header and expands
 * the LZ4 block. frontPageInSession then follows the JSON from the selected window to its selected
 * tab and that tab's current entry. At each level pick falls back to the last element when the
 * index is missing or out of range.
 */
#include "SessionStoreReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <lz4.h>

namespace {

// Eight bytes, the zero included. Four size bytes follow, making the 12-byte header.
const QByteArray Magic("mozLz40\0", 8);
constexpr qsizetype HeaderBytes = 12;

// The element a 1-based index names, the last one when the index is missing or out of
// range, as the browser reads its own. The index is any JSON number, 1e300 too: it is
// compared as a number before it becomes one.
QJsonObject pick(const QJsonArray& array, const QJsonValue& oneBased)
{
    if (array.isEmpty())
        return {};
    // A missing or non-number index reads 0, which is out of range.
    const double number = oneBased.toDouble(0);
    // With 3 elements, 2 picks the second and 3.9 truncates to the third. 0, 4 and 1e300 fall back
    // to the last. The range test runs on the double, so no huge value reaches the cast.
    const bool inRange = number >= 1 && number < double(array.size()) + 1;
    return array.at(inRange ? qsizetype(number) - 1 : array.size() - 1).toObject();
}

} // namespace

std::optional<QByteArray> SessionStoreReader::decompress(const QByteArray& file)
{
    if (file.size() < HeaderBytes || !file.startsWith(Magic))
        return std::nullopt;
    const quint32 size = qFromLittleEndian<quint32>(file.constData() + Magic.size());
    if (size == 0 || size > quint32(MostStoreBytes))
        return std::nullopt;
    QByteArray text(qsizetype(size), Qt::Uninitialized);
    // LZ4_decompress_safe writes no more than size bytes and returns a negative value for a
    // malformed block. Only an exact fill is accepted.
    const int written = LZ4_decompress_safe(file.constData() + HeaderBytes, text.data(),
                                            int(file.size() - HeaderBytes), int(size));
    if (written != int(size))
        return std::nullopt;
    return text;
}

std::optional<DevToolsPageReader::Page> SessionStoreReader::frontPage(const QByteArray& file)
{
    const std::optional<QByteArray> text = decompress(file);
    if (!text)
        return std::nullopt;
    return frontPageInSession(*text);
}

std::optional<DevToolsPageReader::Page>
SessionStoreReader::frontPageInSession(const QByteArray& json)
{
    // Invalid JSON gives an empty document with an empty object. Each pick then sees an empty
    // array, and the url test fails.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonObject session = document.object();
    const QJsonObject window = pick(session.value(QStringLiteral("windows")).toArray(),
                                    session.value(QStringLiteral("selectedWindow")));
    const QJsonObject tab = pick(window.value(QStringLiteral("tabs")).toArray(),
                                 window.value(QStringLiteral("selected")));
    const QJsonObject entry =
        pick(tab.value(QStringLiteral("entries")).toArray(), tab.value(QStringLiteral("index")));
    const QString url = entry.value(QStringLiteral("url")).toString();
    if (url.isEmpty() || url.size() > DevToolsPageReader::MostStringLength)
        return std::nullopt;
    DevToolsPageReader::Page page{url, std::nullopt};
    if (const QJsonValue title = entry.value(QStringLiteral("title"));
        title.isString() && title.toString().size() <= DevToolsPageReader::MostStringLength)
        page.title = title.toString();
    return page;
}
