#include "DialingSteps.h"

#include "DialingClock.h"
#include "DtmfTones.h"
#include "SpeakerToneOutput.h"

DialingSteps::DialingSteps(QObject* parent) : QObject(parent) {}

void DialingSteps::addStep(Action action)
{
    m_steps.emplace_back(std::move(action));
}

void DialingSteps::addWait(double seconds)
{
    if (seconds > 0)
        m_steps.emplace_back(Wait{seconds});
}

void DialingSteps::addSpeakerDialing(const QString& number, double toneDialDelay)
{
    QStringList tones;
    for (const QChar character : number)
        if (const QString tone = toneNameForCharacter(character); !tone.isEmpty())
            tones.append(tone);
    if (tones.isEmpty())
        return;
    // One stream for all the tones, handed over as the first is due: each tone is heard
    // for its whole wait, and none waits for the device to start or for a timer. The
    // steps keep the beat for what follows the tones.
    const QByteArray samples = DtmfTones::samplesForNumber(number, toneDialDelay);
    addStep([this, samples, first = tones.constFirst()] {
        m_tonesPlaying = true;
        SpeakerToneOutput::shared().play(samples);
        return first;
    });
    addWait(toneDialDelay);
    for (qsizetype index = 1; index < tones.size(); ++index) {
        addStep([tone = tones.at(index)] { return tone; });
        addWait(toneDialDelay);
    }
}

QString DialingSteps::toneNameForCharacter(QChar character)
{
    if (character < QLatin1Char('0') || character > QLatin1Char('9'))
        return {};
    QString name = QStringLiteral("n222s_0");
    name.back() = character;
    return name;
}

void DialingSteps::start()
{
    if (!m_waiting)
        runSteps();
}

void DialingSteps::cancel()
{
    // Tones still to come are silenced; the last ones of a dial that ran its course play out.
    if (m_tonesPlaying && isRunning())
        SpeakerToneOutput::shared().stop();
    m_tonesPlaying = false;
    ++m_run;
    m_steps.clear();
    m_waiting = false;
}

void DialingSteps::runSteps()
{
    // A step that starts the run again (its finishing ends a sheet that is begun anew)
    // leaves the steps to this loop.
    if (m_running)
        return;
    m_running = true;
    while (!m_steps.empty()) {
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        if (const auto* wait = std::get_if<Wait>(&step)) {
            m_trace.append(QString::number(wait->seconds));
            m_waiting = true;
            const quint64 run = m_run;
            m_running = false;
            DialingClock::shared().wait(wait->seconds, this, [this, run] {
                if (run != m_run)
                    return;
                m_waiting = false;
                runSteps();
            });
            return;
        }
        const QString done = std::get<Action>(step)();
        if (!done.isEmpty())
            m_trace.append(done);
    }
    m_running = false;
}
