/*
 * Builds a page's address by appending its name to baseAddress and opens it through Presenter,
 * showing an alert when nothing could open it.
 */
#include "UserGuide.h"

#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"

const QString UserGuide::baseAddress = QStringLiteral("https://norva.app/guide/");

QUrl UserGuide::urlForPage(const QString& pageName)
{
    return QUrl(baseAddress + pageName);
}

void UserGuide::openPage(const QString& pageName)
{
    openAddress(urlForPage(pageName));
}

void UserGuide::openAddress(const QUrl& address)
{
    // The address is captured by value so the alert can still show it when the result arrives
    // after openAddress has returned.
    Presenter::shared().openUrlThen(address, [address](bool opened) {
        if (opened)
            return;
        AlertRequest alert;
        alert.messageText = localized(QStringLiteral("The page could not be shown."));
        alert.informativeText = stringWithFormat(
            localized(QStringLiteral("No program on this computer would open %@.")),
            address.toDisplayString());
        alert.buttons = {localized(QStringLiteral("OK"))};
        Presenter::shared().runModalAlert(alert);
    });
}
