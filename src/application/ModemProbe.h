#pragma once

#include "ModemSleeper.h"
#include "SerialPortList.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <thread>

// Tests the one port the user chose for a modem, on a worker thread, so that Norva stays
// responsive meanwhile: the port is opened, asked for "OK", then for its identification
// ("ATI4\r"), the modem is hung up and reset, and the port closed again. A modem answers
// in moments, so each wait lasts a second or two and the whole test some seconds even
// when nothing answers. While it runs the port is claimed for the test, so no dial goes
// out on it. Destroying the probe stops the test at once and closes the port.
class ModemProbe : public QObject {
    Q_OBJECT

public:
    // The ports to choose from; listing them opens none.
    using Finder = std::function<QList<SerialPortEntry>()>;
    enum class Step { Opening, AskingForOk, Identifying, HangingUp };

    // Empty seam: the waits as the modem needs them.
    explicit ModemProbe(ModemSleeper::Duration duration = {});
    ~ModemProbe() override;

    // Once; progress() on the way, finished() at the end, on this object's thread. False,
    // and nothing done, when a dial holds the port.
    bool start(const QString& path);
    bool isRunning() const { return m_running; }
    QString path() const { return m_path; }

    // The test itself, on the calling thread: whether a modem answered at the path. A
    // cancelled sleeper ends it at once, with the port closed.
    static bool modemAnswers(const QString& path, ModemSleeper& sleeper,
                             const std::function<void(Step)>& report = {});

Q_SIGNALS:
    void progress(ModemProbe::Step step);
    void finished(bool answers);

private:
    void releasePort();

    ModemSleeper m_sleeper;
    std::thread m_worker;
    QString m_path;
    bool m_running = false;
    bool m_claimed = false;
};
