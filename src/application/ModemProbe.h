#pragma once

#include "ModemSleeper.h"
#include "SerialPortList.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <thread>

// Tests the one port the user chose for a modem, on a worker thread, so that Norva stays
// responsive through the minutes a modem needs: the port is opened, asked for "OK",
// then for its identification ("ATI4\r"), and closed again. Destroying the probe wakes
// its waits and waits for the port to be given back.
class ModemProbe : public QObject {
    Q_OBJECT

public:
    // The ports to choose from; listing them opens none.
    using Finder = std::function<QList<SerialPortEntry>()>;
    enum class Step { Opening, AskingForOk, Identifying, HangingUp };

    // Empty seam: the waits as long as the modem needs.
    explicit ModemProbe(ModemSleeper::Duration duration = {});
    ~ModemProbe() override;

    // Once; progress() on the way, finished() at the end, on this object's thread.
    void start(const QString& path);
    bool isRunning() const { return m_running; }
    QString path() const { return m_path; }

    // The test itself, on the calling thread: whether a modem answered at the path.
    static bool modemAnswers(const QString& path, ModemSleeper& sleeper,
                             const std::function<void(Step)>& report = {});

Q_SIGNALS:
    void progress(ModemProbe::Step step);
    void finished(bool answers);

private:
    ModemSleeper m_sleeper;
    std::thread m_worker;
    QString m_path;
    bool m_running = false;
};
