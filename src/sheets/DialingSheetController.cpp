/*
 * Provides what both dial sheets share: the window with number fields and Cancel, the choice
 * between modem and speaker dialing, the sheet's serial port, and the queue of dial steps. A
 * subclass calls startDial, then beginDialSheet, then setUpModem when dialing by modem; it then
 * queues writes or tones and starts the steps. stopDialing cancels the queue and closes the port.
 * It is reached from Cancel, recycle, a new dial, or the window's destruction.
 */
#include "DialingSheetController.h"

#include "EditorDialingController.h"
#include "Localization.h"
#include "ModemUnavailable.h"

#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>

DialingSheetController::DialingSheetController(ModemDialingPort::Command command)
    : m_port(command)
{
}

DialingSheetController::~DialingSheetController()
{
    // The base deletes the window after this object's parts are gone.
    QObject::disconnect(m_windowGone);
}

void DialingSheetController::buildDialWindow(QDialog* window, const QList<NumberField>& fields,
                                             const QList<QPushButton*>& buttons)
{
    window->setWindowTitle(localized(QStringLiteral("Dialing")));
    window->setMinimumWidth(340);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Each pair gives a right-aligned caption and its field, in list order.
    for (const auto& [caption, field] : fields)
        form->addRow(caption, field);
    auto* cancel = new QPushButton(localized(QStringLiteral("Cancel")), window);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(cancel);
    for (QPushButton* button : buttons)
        row->addWidget(button);
    auto* box = new QVBoxLayout(window);
    box->addLayout(form);
    box->addSpacing(8);
    box->addLayout(row);
    // Cancel sits before the sheet's own buttons and is handed to the base as its cancel button.
    setCancelButton(cancel);
    // A parent window that goes takes the sheet with it: the dial stops there.
    m_windowGone = connect(window, &QObject::destroyed, this, [this] { stopDialing(); });
}

QLabel* DialingSheetController::makeNumberField(QWidget* parent)
{
    auto* field = new QLabel(parent);
    field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = field->font();
    // Example: a 10-point label font becomes 15 points, bold.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    field->setFont(font);
    field->setMinimumWidth(200);
    return field;
}

void DialingSheetController::startDial(const QString& modemPath, int dialingMethod)
{
    // Stopping first keeps a dial left running from an earlier use of the sheet out of the new
    // one's port and trace.
    stopDialing();
    m_steps.clearTrace();
    m_modemPath = modemPath;
    m_dialingMethod = dialingMethod;
}

bool DialingSheetController::dialsByModem() const
{
    // Any dialing method other than the editor's modem value counts as speaker dialing.
    return m_dialingMethod == EditorDialingController::modemDialingMethod;
}

void DialingSheetController::beginDialSheet(QWidget* window)
{
    // The parent is kept so that setUpModem can still hand it to the failure report.
    m_parentWindow = window;
    beginSheetModalForWindow(window, [this](QWidget* sheet, int returnCode) {
        dialExtensionsDidEnd(sheet, returnCode);
    });
    this->window()->repaint();
}

bool DialingSheetController::setUpModem(const QString& path)
{
    if (m_port.openSerialPort(path) == -1) {
        // errno is read at once, before the note and cancel below can change it.
        const int error = errno;
        m_steps.note(QStringLiteral("open failed"));
        // Nothing goes out: the sheet must not show a number as if it did.
        const QPointer<QWidget> window = m_parentWindow;
        cancel();
        ModemUnavailable::report(path, error, window);
        return false;
    }
    m_steps.note(QStringLiteral("open"));
    m_steps.addWait(modemSettleSeconds);
    return true;
}

void DialingSheetController::doSpeakerDialing(const QString& number)
{
    m_steps.addSpeakerDialing(number, toneDialDelay);
}

void DialingSheetController::addWrite(const QByteArray& bytes)
{
    // The bytes are captured by value and written when the step runs, not when it is queued. What
    // writeCommand returns, read as UTF-8, becomes the step's result.
    m_steps.addStep([this, bytes] { return QString::fromUtf8(m_port.writeCommand(bytes)); });
}

void DialingSheetController::stopDialing()
{
    m_steps.cancel();
    m_port.closeSerialPort();
}

void DialingSheetController::cancel(QObject* sender)
{
    // A close is noted only when a port was open, so speaker dials leave no close in the trace.
    if (m_port.isOpen())
        m_steps.note(QStringLiteral("close"));
    stopDialing();
    VKSheetController::cancel(sender);
}

void DialingSheetController::dialExtensionsDidEnd(QWidget*, int) {}

// Recycling also stops any dial, so a reused sheet starts with its port closed.
void DialingSheetController::recycle()
{
    VKSheetController::recycle();
    stopDialing();
}
