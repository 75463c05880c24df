/*
 * Talks to a dial-up modem over a raw serial port. Opening saves the port's terminal attributes so
 * that closing can put them back. The modem list's own calls open the port, initialise the modem
 * with an AT exchange and hang it up. Every wait goes through a ModemSleeper, and a false from it
 * cuts a byte-by-byte write or an initialisation short. Reads poll before reading, so they never
 * wait past the reply's start and gap limits.
 */
#include "ModemSerial.h"

#include "ModemSleeper.h"
#include "SystemLog.h"

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int replyStartMilliseconds = 1000;
// Once a reply has begun, its bytes come close together.
constexpr int replyGapMilliseconds = 100;

// write may take fewer bytes than asked, so it is called again for the rest. Stops with false at
// the first error.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0)
            return false;
        written += result;
    }
    return true;
}

} // namespace

ModemPort openRawSerialPort(const QString& path, int minimumBytes)
{
    ModemPort port;
    const QByteArray native = path.toLocal8Bit();
    // O_NONBLOCK keeps open from waiting on the modem lines. The fcntl below clears the status
    // flags again, so later reads block as VMIN and VTIME say.
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd == -1)
        return port;
    termios raw{};
    // From here on, every failing step closes the descriptor, so the returned port is either fully
    // set up or not open.
    if (::fcntl(fd, F_SETFL, 0) == -1 || ::tcgetattr(fd, &port.savedAttributes) == -1) {
        ::close(fd);
        return port;
    }
    // Starts from the saved attributes, so that settings not touched here, such as input flags and
    // the line speed, are kept.
    raw = port.savedAttributes;
    raw.c_cflag |= (CREAD | CLOCAL);
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ISIG);
    raw.c_oflag &= ~tcflag_t(OPOST);
    // A read returns once VMIN bytes have come. VTIME counts tenths of a second, so 10 allows one
    // second between bytes.
    raw.c_cc[VMIN] = cc_t(minimumBytes);
    raw.c_cc[VTIME] = 10;
    if (::tcsetattr(fd, TCSANOW, &raw) == -1) {
        ::close(fd);
        return port;
    }
    port.fd = fd;
    return port;
}

void restoreSerialPort(ModemPort& port)
{
    if (!port.isOpen())
        return;
    ::tcsetattr(port.fd, TCSANOW, &port.savedAttributes);
    ::close(port.fd);
    // Marks the port closed, so a second call does nothing.
    port.fd = -1;
}

ModemPort openSerialPort3(const QString& path)
{
    return openRawSerialPort(path, 1);
}

void closeSerialPort3(ModemPort& port, ModemSleeper& sleeper)
{
    if (!port.isOpen())
        return;
    // A cancelled wait ends at once: the modem is still hung up and the port given back.
    writeAll(port.fd, QByteArrayLiteral("ATH\r"));
    sleeper.sleep(90);
    writeAll(port.fd, QByteArrayLiteral("+++"));
    sleeper.sleep(90);
    writeAll(port.fd, QByteArrayLiteral("ATZ0\r"));
    restoreSerialPort(port);
}

int WriteToPort3(int fd, const QByteArray& bytes, ModemSleeper& sleeper)
{
    // Each byte waits first. A false from the sleeper leaves the rest unsent.
    for (const char byte : bytes) {
        if (!sleeper.sleep(10))
            break;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    return 0;
}

QByteArray readFromPort3(int fd, int maxBytes)
{
    QByteArray reply;
    // The first byte may take up to a second. After each chunk the wait drops to the gap, so a
    // pause of that length ends the reply.
    int timeout = replyStartMilliseconds;
    while (reply.size() < maxBytes) {
        pollfd ready{fd, POLLIN, 0};
        // Ends on a time-out, a poll error, or readiness without data, such as a hang-up alone.
        if (::poll(&ready, 1, timeout) <= 0 || !(ready.revents & POLLIN))
            break;
        char buffer[256];
        // Never asks for more than the buffer holds or than is left of maxBytes.
        const ssize_t count = ::read(fd, buffer, size_t(std::min<qsizetype>(256, maxBytes - reply.size())));
        if (count <= 0)
            break;
        reply.append(buffer, count);
        timeout = replyGapMilliseconds;
    }
    return reply;
}

bool InitializeModem3(int fd, ModemSleeper& sleeper)
{
    // Each try sends AT and waits before reading. A false from the sleeper gives up at once with
    // false.
    for (int attempt = 0; attempt < 3; ++attempt) {
        WriteToPort3(fd, QByteArrayLiteral("AT\r"), sleeper);
        if (!sleeper.sleep(60))
            return false;
        QByteArray reply = readFromPort3(fd);
        SystemLog::log(QStringLiteral("Init Modem1\n"));
        SystemLog::log(QStringLiteral("Init Modem2\n"));
        // Trailing carriage returns and line feeds are dropped, so a reply such as
        // "AT\r\r\nOK\r\n" counts as ending in OK.
        while (!reply.isEmpty() && (reply.endsWith('\r') || reply.endsWith('\n')))
            reply.chop(1);
        if (reply.endsWith("OK"))
            return true;
    }
    return false;
}

// Matches anywhere in the path, whatever the case.
bool isWirelessPort(const QString& path)
{
    return path.contains(QLatin1String("bluetooth"), Qt::CaseInsensitive) ||
           path.contains(QLatin1String("rfcomm"), Qt::CaseInsensitive);
}
