/*
 * A class-wide dialer built on one lazily created Client, which holds a port that sends the dial
 * in one write ending in a line feed, together with the step queue that paces the dial. A dial is
 * queued as steps and started at once: tones for the speaker; or open, write, wait and close for
 * the modem. dialPhoneNumber cancels whatever is still going out and clears the trace first, so
 * each dial's trace stands alone.
 */
#include "EditorDialingController.h"

#include "DialingSteps.h"
#include "ModemDialingDefaults.h"
#include "ModemDialingPort.h"
#include "ModemUnavailable.h"

#include <QApplication>

#include <cerrno>

#include <memory>

namespace {

struct Client {
    ModemDialingPort port{ModemDialingPort::Command::OneWriteWithLineFeed};
    DialingSteps steps;
};

// Made by sharedClient on first use and destroyed by the post routine registered at that time.
std::unique_ptr<Client> client;

Client& sharedClient()
{
    if (!client) {
        // The post routine is registered only here, where the Client is created, so it is
        // registered once.
        client = std::make_unique<Client>();
        // Quitting mid-dial still gives the port back.
        qAddPostRoutine([] { client.reset(); });
    }
    return *client;
}

} // namespace

int EditorDialingController::openSerialPort(const QString& path)
{
    return sharedClient().port.openSerialPort(path);
}

void EditorDialingController::closeSerialPort(int fileDescriptor)
{
    ModemDialingPort& port = sharedClient().port;
    // A -1 or stale descriptor leaves the port as it is; only the descriptor now open closes it.
    if (fileDescriptor != -1 && port.fileDescriptor() == fileDescriptor)
        port.closeSerialPort();
}

void EditorDialingController::doSpeakerDialing(const QString& number)
{
    DialingSteps& steps = sharedClient().steps;
    steps.addSpeakerDialing(number, toneDialDelay);
    steps.start();
}

void EditorDialingController::doModemDialing(const QString& number, const QString& modemPath)
{
    Client& shared = sharedClient();
    const int delay = ModemDialingDefaults::dialingDelay();
    // This port's command kind yields exactly one write, so the first is the whole command.
    const QByteArray command =
        shared.port.dialCommandWrites(ModemDialingDefaults::startCallsString(), number).constFirst();
    // The steps capture the Client by reference; it lives until the post routine resets it. When
    // the open fails, errno is read before anything else can change it, and cancel drops the
    // write, wait and close steps still queued, so nothing is sent.
    shared.steps.addStep([&shared, modemPath] {
        if (openSerialPort(modemPath) != -1)
            return QStringLiteral("open");
        const int error = errno;
        shared.steps.cancel();
        // The dial came from the window in front.
        ModemUnavailable::report(modemPath, error, QApplication::activeWindow());
        return QStringLiteral("open failed");
    });
    shared.steps.addStep([&shared, command] {
        return QString::fromUtf8(shared.port.writeCommand(command));
    });
    // The dialing delay in seconds; a delay of zero or less adds no wait, so the close follows the
    // write at once.
    shared.steps.addWait(delay);
    shared.steps.addStep([&shared] {
        closeSerialPort(shared.port.fileDescriptor());
        return QStringLiteral("close");
    });
    shared.steps.start();
}

void EditorDialingController::dialPhoneNumber(const QString& number, const QString& modemPath,
                                              int dialingMethod)
{
    // Drops the previous dial's pending steps and closes its port before the new one is queued.
    cancelDialing();
    sharedClient().steps.clearTrace();
    if (dialingMethod == speakerDialingMethod)
        doSpeakerDialing(number);
    else
        doModemDialing(number, modemPath);
}

void EditorDialingController::cancelDialing()
{
    Client& shared = sharedClient();
    shared.steps.cancel();
    shared.port.closeSerialPort();
}

const DialingSteps& EditorDialingController::steps()
{
    return sharedClient().steps;
}
