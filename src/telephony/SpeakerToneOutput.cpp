#include "SpeakerToneOutput.h"

#include "DtmfTones.h"
#include "ToneStream.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QTimer>

#include <memory>

namespace {

// Before the first tone: the device takes a moment to start, and whatever it is given
// meanwhile may go unheard.
constexpr double leadInSeconds = 0.15;
// How long the sink stays open once it has played everything: what it took last is still
// in the device's buffer for a while, and the next piece of a number may follow.
constexpr int idleCloseMilliseconds = 2000;

class SystemToneOutput : public SpeakerToneOutput {
public:
    void play(const QByteArray& samples) override
    {
        if (samples.isEmpty())
            return;
        if (!m_sink && !openSink())
            return;
        m_idleClose.stop();
        m_stream->append(samples);
        // A sink that ran out of samples takes the new ones as they come.
        if (m_sink->state() == QAudio::SuspendedState)
            m_sink->resume();
    }

    void stop() override { closeSink(); }

private:
    bool openSink()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat format;
        format.setSampleRate(DtmfTones::sampleRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_stream = std::make_unique<ToneStream>();
        m_stream->append(DtmfTones::silence(leadInSeconds));
        m_sink = std::make_unique<QAudioSink>(device, format);
        QObject::connect(m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
                         [this](QAudio::State state) {
                             if (state == QAudio::IdleState)
                                 m_idleClose.start();
                             else
                                 m_idleClose.stop();
                         });
        m_idleClose.setSingleShot(true);
        m_idleClose.setInterval(idleCloseMilliseconds);
        m_idleClose.callOnTimeout([this] {
            if (m_stream && m_stream->queued() == 0)
                closeSink();
        });
        m_sink->start(m_stream.get());
        if (m_sink->error() != QAudio::NoError) {
            closeSink();
            return false;
        }
        return true;
    }

    void closeSink()
    {
        m_idleClose.stop();
        if (m_sink) {
            m_sink->disconnect();
            m_sink->stop();
        }
        m_sink.reset();
        m_stream.reset();
    }

    std::unique_ptr<ToneStream> m_stream;
    std::unique_ptr<QAudioSink> m_sink;
    QTimer m_idleClose;
};

SpeakerToneOutput* installed = nullptr;

SpeakerToneOutput& systemOutput()
{
    static SystemToneOutput* output = [] {
        auto* made = new SystemToneOutput;
        // Gone with the application, before the audio system it holds.
        qAddPostRoutine([] { systemOutput().stop(); });
        return made;
    }();
    return *output;
}

} // namespace

SpeakerToneOutput& SpeakerToneOutput::shared()
{
    return installed ? *installed : systemOutput();
}

void SpeakerToneOutput::setSharedForTesting(SpeakerToneOutput* output)
{
    installed = output;
}
