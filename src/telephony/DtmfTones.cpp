/*
 * Builds touch tones as bare 16-bit little-endian mono samples at sampleRate. A digit gives a row
 * and a column frequency, whose two sines are summed under a linear fade at each edge.
 * samplesForNumber lays a number out as beats of equal length, each one tone padded with silence,
 * and wavForDigit puts one toneSeconds tone behind a RIFF header.
 */
#include "DtmfTones.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr std::array rowFrequencies{697, 770, 852, 941};
constexpr std::array columnFrequencies{1209, 1336, 1477, 1633};
// Each of the two sines at half of full scale less a margin, so that their sum never clips.
constexpr double amplitude = 0.45 * 32767;
// Rising and falling over 5 ms, so that the tone starts and ends without a click.
constexpr double rampSeconds = 0.005;

void appendLittleEndian32(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLittleEndian16(QByteArray& bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

} // namespace

std::pair<int, int> DtmfTones::frequenciesForDigit(int digit)
{
    // The keypad: 1 2 3 / 4 5 6 / 7 8 9 / * 0 #.
    if (digit == 0)
        return {rowFrequencies[3], columnFrequencies[1]};
    const int key = digit - 1;
    // For 1-9 the key's row is key / 3 and its column key % 3: digit 5 gives key 4, so row 1 (770
    // Hz) and column 1 (1336 Hz).
    return {rowFrequencies[size_t(key / 3)], columnFrequencies[size_t(key % 3)]};
}

QByteArray DtmfTones::samplesForDigit(int digit, double seconds)
{
    const auto [row, column] = frequenciesForDigit(digit);
    // Rounded to whole samples, and clamped so that negative seconds give none: 0.2 s gives 4410
    // samples. The ramp is int(110.25), so 110 samples.
    const int sampleCount = std::max(0, int(std::lround(seconds * sampleRate)));
    const int rampSamples = int(rampSeconds * sampleRate);
    QByteArray samples;
    samples.reserve(sampleCount * 2);
    for (int i = 0; i < sampleCount; ++i) {
        const double t = double(i) / sampleRate;
        // The distance to the nearer end, so the envelope rises from 0 over the first 110 samples
        // and falls back to 0 over the last 110.
        const int fromEdge = std::min(i, sampleCount - 1 - i);
        const double envelope = fromEdge < rampSamples ? double(fromEdge) / rampSamples : 1.0;
        const double value = envelope * amplitude *
                             (std::sin(2 * std::numbers::pi * row * t) +
                              std::sin(2 * std::numbers::pi * column * t));
        // The peak is at most 0.9 * 32767, so the rounded value fits a qint16. The unsigned cast
        // keeps its two's-complement bits for the write.
        appendLittleEndian16(samples, quint16(qint16(std::lround(value))));
    }
    return samples;
}

QByteArray DtmfTones::silence(double seconds)
{
    return QByteArray(std::max(0, int(std::lround(seconds * sampleRate))) * 2, '\0');
}

QByteArray DtmfTones::samplesForNumber(const QString& number, double toneDialDelay)
{
    // With a delay of 0.25 the tone lasts 0.2 s, 4410 samples or 8820 bytes. The beat is
    // lround(5512.5) = 5513 samples, 11026 bytes. A delay of 0.05 or less leaves a beat of silence
    // only.
    const double toneLength = std::max(0.0, toneDialDelay - pauseBetweenTones);
    const qsizetype beatBytes = silence(toneDialDelay).size();
    QByteArray samples;
    for (const QChar character : number) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            continue;
        QByteArray beat = samplesForDigit(character.unicode() - u'0', toneLength);
        // Pads the tone with silence to the beat: 11026 - 8820 = 2206 bytes in the example above.
        // A tone already as long as the beat gets nothing.
        beat.append(QByteArray(std::max<qsizetype>(0, beatBytes - beat.size()), '\0'));
        samples.append(beat);
    }
    return samples;
}

QByteArray DtmfTones::wavForDigit(int digit)
{
    const QByteArray samples = samplesForDigit(digit, toneSeconds);
    QByteArray wav("RIFF");
    // The RIFF size counts what follows it: 36 bytes of header ("WAVE", the 8-byte format chunk
    // header and its 16 bytes, the 8-byte data header) plus the samples.
    appendLittleEndian32(wav, quint32(36 + samples.size()));
    wav.append("WAVEfmt ");
    appendLittleEndian32(wav, 16); // the format chunk's size
    appendLittleEndian16(wav, 1);  // PCM
    appendLittleEndian16(wav, 1);  // mono
    appendLittleEndian32(wav, sampleRate);
    appendLittleEndian32(wav, sampleRate * 2); // bytes a second
    appendLittleEndian16(wav, 2);              // bytes a frame
    appendLittleEndian16(wav, 16);             // bits a sample
    wav.append("data");
    appendLittleEndian32(wav, quint32(samples.size()));
    wav.append(samples);
    return wav;
}
