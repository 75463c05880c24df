/*
 * Opens a modem port for a dial only after claiming it in ModemPortClaims, and closes it by
 * dropping DTR, restoring its attributes and releasing the claim. The claim is held for exactly as
 * long as the port is open. It also builds the dial writes for the chosen Command and sends one at
 * a time.
 */
#include "ModemDialingPort.h"

#include "ModemPortClaims.h"

#include <cerrno>

#include <sys/ioctl.h>
#include <unistd.h>

#include <utility>

int ModemDialingPort::openSerialPort(const QString& path)
{
    closeSerialPort();
    // Claimed before opening; EBUSY tells the caller that a test holds the port.
    if (!ModemPortClaims::claimForDial(path)) {
        errno = EBUSY;
        return -1;
    }
    m_port = openRawSerialPort(path, 0);
    if (!m_port.isOpen()) {
        // The reason the open failed is the caller's to tell.
        const int error = errno;
        // The release works on file paths and may change errno, so the open's errno is saved first
        // and put back afterwards.
        ModemPortClaims::releaseDial(path);
        errno = error;
        return -1;
    }
    m_path = path;
    return m_port.fd;
}

void ModemDialingPort::closeSerialPort()
{
    if (!m_port.isOpen())
        return;
    // Restored attributes without HUPCL would keep the line off hook; a pseudo-terminal
    // has no DTR and refuses, which is no matter.
    int dataTerminalReady = TIOCM_DTR;
    ::ioctl(m_port.fd, TIOCMBIC, &dataTerminalReady);
    restoreSerialPort(m_port);
    // The path is emptied as it is released, so it names a claimed port only while one is open.
    ModemPortClaims::releaseDial(std::exchange(m_path, QString()));
}

QList<QByteArray> ModemDialingPort::dialCommandWrites(const QString& startString,
                                                      const QString& number) const
{
    switch (m_command) {
    case Command::OneWriteWithLineFeed:
        // A start string S and the number 123 give the single write "S123;\r\n".
        return {(startString + number + QStringLiteral(";\r\n")).toUtf8()};
    case Command::OneWrite:
        return {(startString + number + QStringLiteral(";\r")).toUtf8()};
    case Command::EscapeThenThreeWrites:
        break;
    }
    // EscapeThenThreeWrites leaves the switch to reach here.
    return {QByteArrayLiteral("+++"), startString.toUtf8(), (number + QStringLiteral(";\r")).toUtf8()};
}

QByteArray ModemDialingPort::writeCommand(const QByteArray& bytes)
{
    if (!m_port.isOpen() || bytes.isEmpty())
        return {};
    const QByteArray command = bytes.left(maximumWriteBytes);
    const ssize_t written = ::write(m_port.fd, command.constData(), size_t(command.size()));
    // Only the bytes the system accepted: a partial write gives its prefix, and an error or zero
    // gives empty.
    return written > 0 ? command.left(written) : QByteArray();
}
