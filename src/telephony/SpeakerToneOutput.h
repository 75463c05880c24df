#pragma once

#include <QByteArray>

// Where the speaker's dialing sounds: one stream of 16-bit mono samples at
// DtmfTones::sampleRate. The system's output plays it through one audio sink, opened ahead
// of the first tone and kept for every tone that follows, so that no tone is lost while
// the device starts and none is cut short by the next. A test installs one that keeps the
// samples.
class SpeakerToneOutput {
public:
    virtual ~SpeakerToneOutput() = default;

    // Plays the samples after what is still playing.
    virtual void play(const QByteArray& samples) = 0;
    // Silent at once: what is queued is dropped.
    virtual void stop() = 0;

    static SpeakerToneOutput& shared();
    // Nullptr puts the system's output back.
    static void setSharedForTesting(SpeakerToneOutput* output);
};
