#include "ModemProbe.h"

#include "ModemSerial.h"
#include "SystemLog.h"

#include <QMetaObject>

#include <unistd.h>

ModemProbe::ModemProbe(ModemSleeper::Duration duration) : m_sleeper(std::move(duration))
{
}

ModemProbe::~ModemProbe()
{
    m_sleeper.cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void ModemProbe::start(const QString& path)
{
    if (m_running || m_worker.joinable())
        return;
    m_running = true;
    m_path = path;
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
                Q_EMIT finished(answers);
            },
            Qt::QueuedConnection);
    });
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
    sleeper.sleep(60);
    tell(Step::AskingForOk);
    bool answers = InitializeModem3(port.fd, sleeper);
    if (!answers) {
        SystemLog::log(QStringLiteral("Modem NOT Found 2\n"));
    } else {
        tell(Step::Identifying);
        const QByteArray identify = QByteArrayLiteral("ATI4\r");
        const bool written = ::write(port.fd, identify.constData(), size_t(identify.size())) ==
                             ssize_t(identify.size());
        if (written) {
            sleeper.sleep(60);
            if (readFromPort3(port.fd).isEmpty()) {
                SystemLog::log(QStringLiteral("Modem NOT Found 1\n"));
                answers = false;
            }
        }
    }
    tell(Step::HangingUp);
    closeSerialPort3(port, sleeper);
    return answers;
}
