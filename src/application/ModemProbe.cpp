#include "ModemProbe.h"

#include "ModemPortClaims.h"
#include "ModemSerial.h"
#include "SystemLog.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <system_error>
#include <utility>

#include <poll.h>
#include <unistd.h>

namespace {

// A port just opened may still be settling.
constexpr double settleSeconds = 0.5;
constexpr int okTries = 3;
// A modem begins its reply within milliseconds; one that has not in this time is silent.
constexpr int replyStartMilliseconds = 1000;
// Once a reply has begun, its bytes come close together.
constexpr int replyGapMilliseconds = 100;
// The escape "+++" counts only after and before a second of silence.
constexpr double escapeGuardSeconds = 1.2;
// How often a wait for a reply looks whether the test was cancelled.
constexpr int cancelCheckMilliseconds = 50;

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0)
            return false;
        written += result;
    }
    return true;
}

// What the modem sends back, empty when it stays silent or the test is cancelled.
QByteArray awaitReply(int fd, const ModemSleeper& sleeper)
{
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    qint64 lastByte = -1;
    while (!sleeper.isCancelled()) {
        const qint64 now = timer.elapsed();
        const qint64 left =
            lastByte < 0 ? replyStartMilliseconds - now : replyGapMilliseconds - (now - lastByte);
        if (left <= 0)
            break;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, int(std::min<qint64>(left, cancelCheckMilliseconds)));
        if (polled < 0)
            break;
        if (polled == 0 || !(ready.revents & POLLIN))
            continue;
        char buffer[256];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0)
            break;
        reply.append(buffer, count);
        lastByte = timer.elapsed();
    }
    return sleeper.isCancelled() ? QByteArray() : reply;
}

bool answersOk(int fd, ModemSleeper& sleeper)
{
    for (int attempt = 0; attempt < okTries && !sleeper.isCancelled(); ++attempt) {
        if (!writeAll(fd, QByteArrayLiteral("AT\r")))
            return false;
        QByteArray reply = awaitReply(fd, sleeper);
        while (!reply.isEmpty() && (reply.endsWith('\r') || reply.endsWith('\n')))
            reply.chop(1);
        if (reply.endsWith("OK"))
            return true;
    }
    return false;
}

} // namespace

ModemProbe::ModemProbe(ModemSleeper::Duration duration) : m_sleeper(std::move(duration))
{
}

ModemProbe::~ModemProbe()
{
    m_sleeper.cancel();
    if (m_worker.joinable())
        m_worker.join();
    releasePort();
}

void ModemProbe::releasePort()
{
    if (std::exchange(m_claimed, false))
        ModemPortClaims::releaseTest(m_path);
}

bool ModemProbe::start(const QString& path)
{
    if (m_running || m_worker.joinable())
        return false;
    if (!ModemPortClaims::claimForTest(path))
        return false;
    m_claimed = true;
    m_running = true;
    m_path = path;
    try {
        m_worker = std::thread([this, path] {
            // Dropped when the probe is gone by then.
            const bool answers = modemAnswers(path, m_sleeper, [this](Step step) {
                QMetaObject::invokeMethod(
                    this, [this, step] { Q_EMIT progress(step); }, Qt::QueuedConnection);
            });
            QMetaObject::invokeMethod(
                this,
                [this, answers] {
                    m_running = false;
                    // The worker closed the port before it said so.
                    releasePort();
                    Q_EMIT finished(answers);
                },
                Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread could be made: the address space is used up.
        m_running = false;
        releasePort();
        return false;
    }
    return true;
}

bool ModemProbe::modemAnswers(const QString& path, ModemSleeper& sleeper,
                              const std::function<void(Step)>& report)
{
    const auto tell = [&report](Step step) {
        if (report)
            report(step);
    };
    tell(Step::Opening);
    ModemPort port = openSerialPort3(path);
    if (!port.isOpen()) {
        SystemLog::log(QStringLiteral("Modem NOT Found 3\n"));
        return false;
    }
    bool answers = false;
    if (sleeper.sleep(settleSeconds)) {
        tell(Step::AskingForOk);
        answers = answersOk(port.fd, sleeper);
        if (!answers) {
            SystemLog::log(QStringLiteral("Modem NOT Found 2\n"));
        } else {
            tell(Step::Identifying);
            if (!writeAll(port.fd, QByteArrayLiteral("ATI4\r")) ||
                awaitReply(port.fd, sleeper).isEmpty()) {
                SystemLog::log(QStringLiteral("Modem NOT Found 1\n"));
                answers = false;
            }
        }
    }
    // Cancelled: the port is given back at once, and nothing more is sent.
    if (!sleeper.isCancelled()) {
        tell(Step::HangingUp);
        writeAll(port.fd, QByteArrayLiteral("ATH\r"));
        if (sleeper.sleep(escapeGuardSeconds)) {
            writeAll(port.fd, QByteArrayLiteral("+++"));
            if (sleeper.sleep(escapeGuardSeconds))
                writeAll(port.fd, QByteArrayLiteral("ATZ0\r"));
        }
    }
    restoreSerialPort(port);
    return answers && !sleeper.isCancelled();
}
