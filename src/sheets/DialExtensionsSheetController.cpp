/*
 * Dials a number split into pieces, one piece at a time. The sheet shows the piece now dialing and
 * the one after it, and Next, enabled once a piece's steps finish, dials the following piece.
 * After the last piece the sheet cancels itself, which closes the port. By modem, the port is
 * opened first and the modem given time to settle, and each piece then goes out as three queued
 * writes.
 */
#include "DialExtensionsSheetController.h"

#include "Localization.h"
#include "ModemDialingDefaults.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

// The port is set up for the escape-then-three-writes command, and dialPhoneNumber reads writes 0
// to 2 of what it builds.
DialExtensionsSheetController::DialExtensionsSheetController()
    : DialingSheetController(ModemDialingPort::Command::EscapeThenThreeWrites)
{
    registerAction(QStringLiteral("dialNextNumber:"),
                   [this](QObject* sender) { dialNextNumber(sender); });
}

void DialExtensionsSheetController::buildInterface(QDialog* window)
{
    m_nowDialingField = makeNumberField(window);
    m_nextNumberField = makeNumberField(window);
    m_nextButton = new QPushButton(localized(QStringLiteral("Next")), window);
    m_nextButton->setDefault(true);
    connectButton(m_nextButton, QStringLiteral("dialNextNumber:"));
    buildDialWindow(window,
                    {{localized(QStringLiteral("Now dialing:")), m_nowDialingField},
                     {localized(QStringLiteral("Next number:")), m_nextNumberField}},
                    {m_nextButton});
}

void DialExtensionsSheetController::dialExtensions(const QStringList& pieces, QWidget* window,
                                                   const QString& modemPath, int dialingMethod)
{
    this->window();
    startDial(modemPath, dialingMethod);
    _numberArray = pieces;
    _numberCount = uint(pieces.size());
    // Starting at the largest unsigned value makes the first increment in dialNextNumber wrap to
    // 0, the first piece.
    _currentNumberIndex = ~0u;
    m_nowDialingField->setText(pieces.value(0));
    m_nextNumberField->clear();
    m_nextButton->setEnabled(false);
    // On screen at once, so that Cancel reaches the modem's settling too.
    beginDialSheet(window);
    // setUpModem cancels the sheet itself when the port fails, so returning here leaves nothing
    // more to do.
    if (dialsByModem() && !setUpModem(modemPath))
        return;
    // The first piece is dialed from a step, so by modem it waits behind the settling wait that
    // setUpModem queued. For speaker dialing there is no wait before it.
    dialSteps().addStep([this] {
        m_nowDialingField->clear();
        m_nextNumberField->clear();
        this->window()->repaint();
        dialNextNumber();
        return QString();
    });
    dialSteps().start();
}

void DialExtensionsSheetController::dialNextNumber(QObject*)
{
    // A press while steps are still running is ignored, so Next cannot start a piece over one
    // still going out.
    if (dialSteps().isRunning())
        return;
    ++_currentNumberIndex;
    // Running past the last piece ends the sheet. With no pieces, _numberCount is 0 and the first
    // call cancels.
    if (_currentNumberIndex >= _numberCount) {
        cancel();
        return;
    }
    if (_currentNumberIndex > 0)
        dialSteps().note(QStringLiteral("Next"));
    const QString piece = _numberArray.at(int(_currentNumberIndex));
    m_nowDialingField->setText(piece);
    m_nextNumberField->setText(isLastPiece() ? QString() : _numberArray.at(int(_currentNumberIndex) + 1));
    m_nextButton->setEnabled(false);
    window()->repaint();

    if (dialsByModem())
        dialPhoneNumber(piece);
    else
        doSpeakerDialing(piece);
    // The last piece ends the sheet itself once its steps run, after a wait of three dialing
    // delays by modem. Any other piece only enables Next, leaving the pace to the user.
    if (isLastPiece()) {
        if (dialsByModem())
            dialSteps().addWait(3.0 * ModemDialingDefaults::dialingDelay());
        dialSteps().addStep([this] {
            cancel();
            return QString();
        });
    } else {
        dialSteps().addStep([this] {
            m_nextButton->setEnabled(true);
            return QString();
        });
    }
    dialSteps().start();
}

// The guard wait is queued both before and after the first write, and the second and third writes
// follow without a pause. Nothing is written until the steps start.
void DialExtensionsSheetController::dialPhoneNumber(const QString& piece)
{
    const QList<QByteArray> writes =
        port().dialCommandWrites(ModemDialingDefaults::startCallsString(), piece);
    dialSteps().addWait(escapeGuardSeconds);
    addWrite(writes.at(0));
    dialSteps().addWait(escapeGuardSeconds);
    addWrite(writes.at(1));
    addWrite(writes.at(2));
}
