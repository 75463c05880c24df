#include "DevToolsPageReader.h"

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace {

// A list of hundreds of tabs stays far below this; a larger answer is not a browser's.
constexpr qint64 MostListBytes = 4 * 1024 * 1024;

// The endpoint gives titles HTML-escaped ("&amp;", "&#39;"); a record keeps the text.
QString unescaped(const QString& text)
{
    // Only these six names are known. Any other name, such as "&copy;", is left as written.
    static const QHash<QString, QChar> named = {
        {QStringLiteral("amp"), u'&'},   {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},    {QStringLiteral("quot"), u'"'},
        {QStringLiteral("apos"), u'\''}, {QStringLiteral("nbsp"), QChar(0xa0)},
    };
    QString result;
    result.reserve(text.size());
    // Scans character by character. At an "&" it looks for the next ";", and when the reference is
    // recognised it appends the character and jumps past the reference.
    for (qsizetype index = 0; index < text.size(); ++index) {
        const qsizetype end = text.at(index) == u'&' ? text.indexOf(u';', index + 1) : -1;
        // A reference is short; a lone "&" stays as it is.
        if (end < 0 || end - index > 10) {
            result.append(text.at(index));
            continue;
        }
        // The text between "&" and ";": for "&#39;" it is "#39".
        const QStringView name = QStringView(text).sliced(index + 1, end - index - 1);
        std::optional<char32_t> character;
        if (name.startsWith(u'#')) {
            bool number = false;
            // A numeric reference is decimal unless its second character is x or X. "#39" reads 39
            // in base 10 and "#x27" reads 0x27, the same value. "#" or "#x" alone leave nothing to
            // parse and fail.
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const uint value = name.sliced(hex ? 2 : 1).toUInt(&number, hex ? 16 : 10);
            // Zero, values past U+10FFFF and the surrogate range U+D800 to U+DFFF are no
            // characters. So "&#0;" and "&#xD800;" stay as written.
            if (number && value > 0 && value <= 0x10ffff && (value < 0xd800 || value > 0xdfff))
                character = char32_t(value);
        } else if (const auto found = named.constFind(name.toString()); found != named.cend()) {
            character = found->unicode();
        }
        // An unknown or invalid reference copies only its "&" here. The rest of it is copied by
        // the following iterations.
        if (!character) {
            result.append(text.at(index));
            continue;
        }
        // Not QString::fromUcs4, which takes U+FEFF for a byte order mark and drops it.
        result.append(QStringView(QChar::fromUcs4(*character)));
        // Moves to the ";", which the loop's increment then steps past.
        index = end;
    }
    return result;
}

} // namespace

// Only the first line is read, limited in length, and trimmed of its line end. "9222\n" gives
// 9222, while an empty file, text, 0 or 70000 give none.
std::optional<quint16> DevToolsPageReader::activePort(const QString& profileFolder)
{
    QFile file(profileFolder + QStringLiteral("/DevToolsActivePort"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool number = false;
    const uint port = file.readLine(16).trimmed().toUInt(&number);
    if (!number || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

// Targets are taken in the endpoint's order and only the first page counts. A first page whose
// address is missing, empty or too long ends the search with none; no later page is tried. A
// missing or too-long title still gives a page, just without a title.
std::optional<DevToolsPageReader::Page> DevToolsPageReader::pageInList(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    for (const QJsonValue& value : document.array()) {
        // A non-object element becomes an empty object, whose type is not "page", so it is
        // skipped.
        const QJsonObject target = value.toObject();
        if (target.value(QStringLiteral("type")).toString() != QStringLiteral("page"))
            continue;
        const QJsonValue url = target.value(QStringLiteral("url"));
        if (!url.isString() || url.toString().isEmpty() || url.toString().size() > MostStringLength)
            return std::nullopt;
        const QJsonValue title = target.value(QStringLiteral("title"));
        Page page{url.toString(), std::nullopt};
        if (title.isString() && title.toString().size() <= MostStringLength)
            page.title = unescaped(title.toString());
        return page;
    }
    return std::nullopt;
}

std::optional<DevToolsPageReader::Page> DevToolsPageReader::frontPage(
    quint16 port, std::chrono::milliseconds limit)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(QStringLiteral("/json/list"));

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Redirects are not followed. A 3xx answer fails the 200 check below, so no other host is ever
    // asked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // The transfer timeout ends a stalled transfer. The deadline timer bounds the whole wait,
    // however slowly data keeps arriving.
    request.setTransferTimeout(int(limit.count()));
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    // received is the count of bytes so far, so an oversized list is aborted while it downloads
    // rather than after.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > MostListBytes)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(limit);
    // Keyboard and mouse events are held back until the loop returns. Timers and network events
    // keep being handled.
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    std::optional<Page> page;
    // Only an error-free answer with status 200 is parsed; an aborted reply carries an error and
    // gives none. read takes at most MostListBytes, so a body that grew past the limit between
    // progress reports is cut and fails to parse.
    if (reply->error() == QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
        page = pageInList(reply->read(MostListBytes));
    delete reply;
    return page;
}
