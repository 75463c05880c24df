/*
 * Tells the user that a dial could not open the modem's port. The claim table decides the wording:
 * a test under way, or the system's error text for errno. Either alert's single OK opens the
 * Preferences and then its Modem tab, as a sheet on the given window or, with no window, after a
 * modal alert returns.
 */
#include "ModemUnavailable.h"

#include "ActionRouter.h"
#include "Application.h"
#include "Localization.h"
#include "ModemPortClaims.h"
#include "Presenter.h"
#include "Responder.h"

#include <cstring>

namespace ModemUnavailable {

void report(const QString& path, int error, QWidget* window)
{
    AlertRequest alert;
    // Whether a test holds the port is looked up again at reporting time; the error code is used
    // only in the other branch.
    if (ModemPortClaims::isUnderTest(path)) {
        alert.messageText = localized(QStringLiteral("The modem is being tested."));
        alert.informativeText =
            localized(QStringLiteral("Norva does not dial through the modem at %1 while the Modem "
                                     "preferences test it. Wait for the test to end, or cancel "
                                     "it, and dial again."))
                .arg(path);
    } else {
        alert.messageText = localized(QStringLiteral("The modem does not answer."));
        alert.informativeText =
            localized(QStringLiteral("Norva cannot open the modem at %1: %2.\n\nMake sure that "
                                     "the modem is attached and turned on, or choose another one "
                                     "in the Modem preferences."))
                .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    alert.buttons = {localized(QStringLiteral("OK"))};
    // The response is not read: with one button, any answer opens the Preferences and then the
    // Modem tab, in that order.
    const auto openModemPane = [](const AlertResponse&) {
        auto* application = dynamic_cast<Responder*>(Application::shared().delegate());
        ActionRouter::sendAction(QStringLiteral("startPreferences:"), application, nullptr);
        ActionRouter::sendAction(QStringLiteral("showModemPrefTab:"), application, nullptr);
    };
    if (window) {
        Presenter::shared().beginAlertSheet(alert, window, openModemPane);
        return;
    }
    // Without a window the alert blocks until it is answered, and the pane opens after it returns.
    openModemPane(Presenter::shared().runModalAlert(alert));
}

} // namespace ModemUnavailable
