/*
 * Builds the addresses, requests and user-facing texts for the mobile app's WiFi server as static
 * functions that hold no state. readReply classifies a GET's bytes. baseURL and datafileURL escape
 * the server path and a datafile's name into URLs. sendUpload sends a file as a multipart body,
 * and failureSentence and explained turn a failed exchange into a sentence for the user followed
 * by technical detail. writeDownload puts fetched bytes on disk only as a brand-new file.
 */
#include "WiFiRequests.h"

#include "Localization.h"
#include "MultipartUploadBody.h"
#include "StringFormat.h"
#include "VKInternetStringCategories.h"

#include <QByteArrayView>
#include <QFile>
#include <QNetworkReply>

WiFiRequests::Reply WiFiRequests::readReply(const QByteArray& data)
{
    // The checks run in order. Empty or non-UTF-8 bytes are Empty before any text comparison, then
    // an exact match on the not-found text is tested, and only then does the marker search choose
    // between Datafile and Other.
    if (data.isEmpty() || !QByteArrayView(data).isValidUtf8())
        return Reply::Empty;
    if (data == FileNotFound)
        return Reply::FileNotFound;
    return data.contains(AcceptanceMarker) ? Reply::Datafile : Reply::Other;
}

QUrl WiFiRequests::baseURL(const QString& base)
{
    if (base.isEmpty())
        return QUrl();
    // With StrictMode, fromEncoded rejects malformed text instead of repairing it, so an address
    // the escaping leaves broken gives an invalid URL.
    return QUrl::fromEncoded(VKInternetStringCategories::stringByAddingPercentEscapes(base).toLatin1(),
                             QUrl::StrictMode);
}

QUrl WiFiRequests::datafileURL(const QString& base, const QString& fileName)
{
    QString text =
        VKInternetStringCategories::stringByAddingPercentEscapes(stringWithFormat(QStringLiteral("%@/%@"), base, fileName));
    // Left as they are, "#" and "?" would end the path and ask for another datafile.
    const qsizetype nameStart = text.size() - VKInternetStringCategories::stringByAddingPercentEscapes(fileName).size();
    QString name = text.mid(nameStart);
    name.replace(QLatin1Char('#'), QLatin1String("%23"));
    name.replace(QLatin1Char('?'), QLatin1String("%3F"));
    text = text.left(nameStart) + name;
    return QUrl::fromEncoded(text.toLatin1(), QUrl::StrictMode);
}

HttpExchange::Result WiFiRequests::sendUpload(const QUrl& url, const QByteArray& method, const QString& fileName,
                                              const QString& filePath, qint64 maxReplySize)
{
    MultipartUploadBody body(fileName, filePath);
    // A body that cannot be opened sends nothing. It returns a Result coded UnknownContentError,
    // which failureSentence turns into its could-not-be-completed sentence, with the body's own
    // error as the reason.
    if (!body.open(QIODevice::ReadOnly)) {
        HttpExchange::Result unread;
        unread.code = QNetworkReply::UnknownContentError;
        unread.description = localized(QStringLiteral("The datafile could not be read."));
        unread.reason = body.errorString();
        return unread;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, MultipartUploadBody::contentType());
    return HttpExchange::send(request, method, &body, maxReplySize);
}

QString WiFiRequests::downloadFailureText(const HttpExchange::Result& result)
{
    return stringWithFormat(QStringLiteral("Description = %@\n\nReason = %@\n\nCode = %ld"), result.description,
                            result.reason, result.code);
}

QString WiFiRequests::connectionFailureText(const HttpExchange::Result& result)
{
    const QString text =
        stringWithFormat(QStringLiteral("Description = %@\n\nReason = %@"), result.description, result.reason);
    // Gives the same two labelled parts as downloadFailureText, with the code appended in a second
    // format step.
    return stringWithFormat(QStringLiteral("%@\n\nCode = %lu"), text, result.code);
}

QString WiFiRequests::editionName(bool mobileDatafile)
{
    return mobileDatafile ? QStringLiteral("Norva Mobile") : QStringLiteral("Norva Mobile PLUS");
}

QString WiFiRequests::failureSentence(const HttpExchange::Result& result, const QString& edition)
{
    // Any code not listed falls to the default sentence naming the edition. The cancel and
    // unreadable-content cases name no edition.
    switch (result.code) {
    case QNetworkReply::ConnectionRefusedError:
        return stringWithFormat(localized(QStringLiteral(
                                    "%@ did not accept the connection. Make sure its WiFi "
                                    "Server page is open.")),
                                edition);
    case QNetworkReply::RemoteHostClosedError:
        return stringWithFormat(localized(QStringLiteral(
                                    "%@ ended the connection before the transfer was complete.")),
                                edition);
    case QNetworkReply::HostNotFoundError:
        return stringWithFormat(
            localized(QStringLiteral("%@ could not be found on the network.")), edition);
    case QNetworkReply::TimeoutError:
        return stringWithFormat(
            localized(QStringLiteral("%@ stopped answering, so the transfer was given up.")),
            edition);
    case QNetworkReply::OperationCanceledError:
        return localized(QStringLiteral("The transfer was cancelled."));
    case QNetworkReply::UnknownContentError:
        return localized(QStringLiteral("The transfer could not be completed."));
    default:
        return stringWithFormat(localized(QStringLiteral("The connection to %@ failed.")), edition);
    }
}

QString WiFiRequests::explained(const HttpExchange::Result& result, const QString& technical,
                                const QString& edition)
{
    // The sentence comes first and the technical text follows a blank line. keptPairedText depends
    // on this when it splits at the first "\n\n".
    return failureSentence(result, edition) + QStringLiteral("\n\n") + technical;
}

QString WiFiRequests::incorrectDatafileTypeText(bool mobileDatafile)
{
    return mobileDatafile
               ? localized(QStringLiteral("An nvm datafile cannot be synced to Norva Mobile PLUS.\nIt "
                                          "requires Norva Mobile."))
               : localized(QStringLiteral("An nv3 datafile cannot be synced to Norva Mobile.\nIt "
                                          "requires Norva Mobile PLUS."));
}

bool WiFiRequests::nameBreaksUpload(const QString& displayName)
{
    // A name holding a carriage return or line feed is refused before any request is built.
    // refusesName shows the alert for it.
    return displayName.contains(QLatin1Char('\r')) || displayName.contains(QLatin1Char('\n'));
}

SafeFileWriter::Result WiFiRequests::writeDownload(const QString& path, const QByteArray& data)
{
    QFile file(path);
    const auto failure = [&path](const QString& reason) {
        return SafeFileWriter::Result{false,
                                      QStringLiteral("Cannot write %1: %2").arg(path, reason)};
    };
    // Never over a file of the user's that happens to have the name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failure(file.errorString());
    // A short write and a failed flush both count as failure. The error text is read before the
    // partial file is removed, so the removal cannot replace the reason.
    if (file.write(data) != data.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();
        return failure(reason);
    }
    return {true, {}};
}
