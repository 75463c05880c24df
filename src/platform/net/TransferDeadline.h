#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <atomic>

// How long one request may take in all: a fixed allowance, and more for every byte that
// moved either way at no less than a slow link's pace. A peer that answers a byte now and
// then, or not at all, runs out of it however often it sends; a large file on a working
// link never does.
class TransferDeadline {
public:
    static constexpr qint64 Allowance = 120000;      // ms
    static constexpr qint64 SlowestRate = 16 * 1024; // bytes a second

    TransferDeadline() { m_clock.start(); }

    void moved(qint64 bytes) { m_moved += std::max<qint64>(bytes, 0); }
    qint64 elapsed() const { return m_clock.elapsed(); }
    bool expired() const { return m_clock.elapsed() > allowance() + m_moved * 1000 / SlowestRate; }

    static qint64 allowance() { return testAllowance().load(); }
    // Tests make the allowance shorter; 0 puts back Allowance.
    static void setAllowanceForTesting(qint64 milliseconds)
    {
        testAllowance() = milliseconds > 0 ? milliseconds : Allowance;
    }

private:
    static std::atomic<qint64>& testAllowance()
    {
        static std::atomic<qint64> milliseconds = Allowance;
        return milliseconds;
    }

    QElapsedTimer m_clock;
    qint64 m_moved = 0;
};
