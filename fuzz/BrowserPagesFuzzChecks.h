#pragma once

// What a browser's files give the web capture, whatever their bytes: the session store its
// front page or none, the same from the file as from the text it holds, and always one of
// the session's own entries; the DevTools list the first page target it names or none.
// An address is never empty and neither it nor a title is longer than the readers allow.
#include "DevToolsPageReader.h"
#include "SessionStoreReader.h"

#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <optional>

// A session store file holding the text as it is: the header, the text's size and one
// LZ4 block of literals alone.
inline QByteArray sessionStoreFile(QByteArrayView text)
{
    const qsizetype length = text.size();
    QByteArray file("mozLz40\0", 8);
    char size[4];
    qToLittleEndian(quint32(length), size);
    file.append(size, 4);
    file += char(std::min<qsizetype>(length, 15) << 4);
    if (length >= 15) {
        qsizetype rest = length - 15;
        for (; rest >= 255; rest -= 255)
            file += char(255);
        file += char(rest);
    }
    file += text;
    return file;
}

namespace browserfuzz {

using Page = DevToolsPageReader::Page;

inline bool bounded(const std::optional<Page>& page)
{
    return !page ||
           (!page->url.isEmpty() && page->url.size() <= DevToolsPageReader::MostStringLength &&
            (!page->title || page->title->size() <= DevToolsPageReader::MostStringLength));
}

inline bool same(const std::optional<Page>& a, const std::optional<Page>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->url == b->url && a->title == b->title));
}

// Whether the address is that of an entry of a tab of a window of the session.
inline bool isSessionEntry(const QByteArray& json, const QString& url)
{
    const QJsonArray windows =
        QJsonDocument::fromJson(json).object().value(QStringLiteral("windows")).toArray();
    for (const QJsonValue& window : windows) {
        for (const QJsonValue& tab : window.toObject().value(QStringLiteral("tabs")).toArray()) {
            for (const QJsonValue& entry :
                 tab.toObject().value(QStringLiteral("entries")).toArray()) {
                if (entry.toObject().value(QStringLiteral("url")).toString() == url)
                    return true;
            }
        }
    }
    return false;
}

} // namespace browserfuzz

inline bool sessionStoreHolds(QByteArrayView bytes)
{
    using namespace browserfuzz;
    const QByteArray raw = bytes.toByteArray();
    // The bytes as a file: a page only from what they decompress to.
    const std::optional<Page> fromFile = SessionStoreReader::frontPage(raw);
    const std::optional<QByteArray> text = SessionStoreReader::decompress(raw);
    if (text ? !same(fromFile, SessionStoreReader::frontPageInSession(*text))
             : fromFile.has_value())
        return false;
    // The bytes as the text a file holds.
    const std::optional<Page> page = SessionStoreReader::frontPageInSession(raw);
    if (!bounded(page) || (page && !isSessionEntry(raw, page->url)))
        return false;
    if (raw.isEmpty() || raw.size() > SessionStoreReader::MostStoreBytes)
        return true;
    return SessionStoreReader::decompress(sessionStoreFile(raw)) == raw &&
           same(SessionStoreReader::frontPage(sessionStoreFile(raw)), page);
}

inline bool devToolsListHolds(QByteArrayView bytes)
{
    using namespace browserfuzz;
    const QByteArray json = bytes.toByteArray();
    const std::optional<Page> page = DevToolsPageReader::pageInList(json);
    if (!bounded(page))
        return false;
    // The first target of type "page" decides; a list without one gives none.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    std::optional<QJsonObject> first;
    if (error.error == QJsonParseError::NoError && document.isArray()) {
        for (const QJsonValue& target : document.array()) {
            if (target.toObject().value(QStringLiteral("type")).toString() ==
                QStringLiteral("page")) {
                first = target.toObject();
                break;
            }
        }
    }
    if (!first)
        return !page;
    const QJsonValue url = first->value(QStringLiteral("url"));
    if (page.has_value() != (url.isString() && !url.toString().isEmpty() &&
                             url.toString().size() <= DevToolsPageReader::MostStringLength))
        return false;
    if (!page)
        return true;
    // A title too long is none; unescaping never lengthens one.
    const QJsonValue title = first->value(QStringLiteral("title"));
    return url.toString() == page->url &&
           page->title.has_value() ==
               (title.isString() &&
                title.toString().size() <= DevToolsPageReader::MostStringLength) &&
           (!page->title || page->title->size() <= title.toString().size());
}
