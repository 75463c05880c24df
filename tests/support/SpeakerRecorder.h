#pragma once

// The speaker of the dialing tests: keeps the samples the dialing plays, in order, and
// reads the digits back from them by their frequencies, as a listener on the line would.
// Installed while it lives.
#include "DtmfTones.h"
#include "SpeakerToneOutput.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtEndian>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

class SpeakerRecorder : public SpeakerToneOutput {
public:
    SpeakerRecorder() { SpeakerToneOutput::setSharedForTesting(this); }
    ~SpeakerRecorder() override { SpeakerToneOutput::setSharedForTesting(nullptr); }

    void play(const QByteArray& samples) override
    {
        m_samples.append(samples);
        ++m_playCount;
    }
    void stop() override { ++m_stopCount; }

    const QByteArray& samples() const { return m_samples; }
    int playCount() const { return m_playCount; }
    int stopCount() const { return m_stopCount; }
    void clear()
    {
        m_samples.clear();
        m_playCount = 0;
        m_stopCount = 0;
    }

    // One tone heard: its digit, where it begins and how long it lasts, in seconds.
    struct Tone {
        QChar digit;
        double start = 0;
        double seconds = 0;
    };

    // The tones of the samples (16-bit mono at DtmfTones::sampleRate), found in windows of
    // 20 ms by Goertzel's recurrence at the eight keypad frequencies: a window holds a digit
    // when one row and one column frequency stand well above the others.
    static QList<Tone> decode(const QByteArray& pcm)
    {
        constexpr int rate = DtmfTones::sampleRate;
        constexpr int window = rate / 50;
        constexpr std::array rows{697.0, 770.0, 852.0, 941.0};
        constexpr std::array columns{1209.0, 1336.0, 1477.0, 1633.0};
        const char keys[4][4] = {{'1', '2', '3', 'A'},
                                 {'4', '5', '6', 'B'},
                                 {'7', '8', '9', 'C'},
                                 {'*', '0', '#', 'D'}};
        std::vector<double> samples;
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
            samples.push_back(qFromLittleEndian<qint16>(pcm.constData() + i) / 32768.0);

        QList<Tone> tones;
        const auto strongest = [](const std::array<double, 4>& levels, double& second) {
            int best = 0;
            for (int i = 1; i < 4; ++i)
                if (levels[size_t(i)] > levels[size_t(best)])
                    best = i;
            second = 0;
            for (int i = 0; i < 4; ++i)
                if (i != best)
                    second = std::max(second, levels[size_t(i)]);
            return best;
        };
        for (size_t at = 0; at + window <= samples.size(); at += window) {
            std::array<double, 4> rowLevels{};
            std::array<double, 4> columnLevels{};
            for (size_t i = 0; i < 4; ++i) {
                rowLevels[i] = amplitude(samples, at, window, rows[i]);
                columnLevels[i] = amplitude(samples, at, window, columns[i]);
            }
            double otherRow = 0;
            double otherColumn = 0;
            const int row = strongest(rowLevels, otherRow);
            const int column = strongest(columnLevels, otherColumn);
            const bool heard = rowLevels[size_t(row)] > 0.1 && columnLevels[size_t(column)] > 0.1 &&
                               rowLevels[size_t(row)] > 3 * otherRow &&
                               columnLevels[size_t(column)] > 3 * otherColumn;
            const double start = double(at) / rate;
            if (!heard)
                continue;
            const QChar digit = QLatin1Char(keys[row][column]);
            // A window right after one of the same digit goes on with its tone.
            if (!tones.isEmpty() && tones.last().digit == digit &&
                std::abs(tones.last().start + tones.last().seconds - start) < 1e-9) {
                tones.last().seconds += double(window) / rate;
                continue;
            }
            tones.append({digit, start, double(window) / rate});
        }
        return tones;
    }

    static QString digitsOf(const QList<Tone>& tones)
    {
        QString digits;
        for (const Tone& tone : tones)
            digits.append(tone.digit);
        return digits;
    }

private:
    static double amplitude(const std::vector<double>& samples, size_t from, size_t count,
                            double frequency)
    {
        const double coefficient =
            2 * std::cos(2 * std::numbers::pi * frequency / DtmfTones::sampleRate);
        double previous = 0;
        double beforePrevious = 0;
        for (size_t i = from; i < from + count; ++i) {
            const double current = samples[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        const double power = previous * previous + beforePrevious * beforePrevious -
                             coefficient * previous * beforePrevious;
        return 2 * std::sqrt(std::max(0.0, power)) / double(count);
    }

    QByteArray m_samples;
    int m_playCount = 0;
    int m_stopCount = 0;
};
