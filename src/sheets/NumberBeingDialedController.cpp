/*
 * Shows the number being dialled in a sheet while it is dialled by modem or speaker.
 * dialPhoneShowingNumber fills the number field, opens the sheet, adds the dialling steps for the
 * chosen method, then a last step that cancels the sheet, and starts the steps.
 */
#include "NumberBeingDialedController.h"

#include "EditorDialingController.h"
#include "Localization.h"
#include "ModemDialingDefaults.h"

#include <QDialog>
#include <QLabel>

NumberBeingDialedController::NumberBeingDialedController()
    : DialingSheetController(ModemDialingPort::Command::OneWrite)
{
}

void NumberBeingDialedController::buildInterface(QDialog* window)
{
    m_nowDialingField = makeNumberField(window);
    buildDialWindow(window, {{localized(QStringLiteral("Now dialing:")), m_nowDialingField}}, {});
}

void NumberBeingDialedController::dialPhoneShowingNumber(const QString& number, QWidget* window,
                                                         const QString& modemPath,
                                                         int dialingMethod)
{
    this->window();
    startDial(modemPath, dialingMethod);
    m_nowDialingField->setText(number);
    beginDialSheet(window);
    if (dialsByModem()) {
        // When the modem cannot be set up, the steps are neither added nor started.
        if (!setUpModem(modemPath))
            return;
        doModemDialing(number);
    } else if (dialingMethod == EditorDialingController::speakerDialingMethod) {
        doSpeakerDialing(number);
    }
    // The last step closes the sheet once dialling is done, giving an empty string.
    dialSteps().addStep([this] {
        cancel();
        return QString();
    });
    dialSteps().start();
}

void NumberBeingDialedController::doModemDialing(const QString& number)
{
    // Only the first of the dial command writes is sent, then the steps wait for the dialling
    // delay.
    addWrite(port().dialCommandWrites(ModemDialingDefaults::startCallsString(), number).constFirst());
    dialSteps().addWait(ModemDialingDefaults::dialingDelay());
}
