#pragma once
// Whether the window waited for a late drive: the drive's delay, and a
// heartbeat on the GUI thread that fails only when the thread stalled for a
// large part of that delay, never on the short pauses of a loaded machine.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace apptest {

// How late a late drive answers. A window that waits for the drive stalls
// for all of it; the pauses of a loaded machine stay well below half of it.
constexpr int kLateDriveMs = 3000;

// Whether a pause of STALL ms of the GUI thread is the machine's own rather
// than a wait for a drive LATE ms late: it must stay under half the delay.
inline ::testing::AssertionResult stalledLessThanTheDrive(qint64 stallMs, int lateMs = kLateDriveMs)
{
    if (stallMs * 2 < lateMs)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the GUI thread stalled for " << stallMs << " ms of the drive's " << lateMs
                                         << " ms delay: the window waited for the drive";
}

// Ticks of a timer on the GUI thread from its construction on, and the
// longest pause between two of them (a window that waited for the drive
// shows as one long pause).
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGap = std::max(m_longestGap, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    // The pause that is still running counts too.
    qint64 longestGapMs() const { return std::max(m_longestGap, m_clock.elapsed() - m_last); }

    // The beat ran through a drive LATE ms late, and the GUI thread never
    // stalled for a large part of that delay. A beat shorter than the delay
    // proves nothing: the drive was not late while it ran.
    ::testing::AssertionResult keptRunning(int lateMs = kLateDriveMs) const
    {
        const qint64 ran = m_clock.elapsed();
        if (ran < lateMs)
            return ::testing::AssertionFailure() << "the heartbeat ran " << ran << " ms, less than the drive's "
                                                 << lateMs << " ms delay: the drive was not late while it ran";
        return stalledLessThanTheDrive(longestGapMs(), lateMs);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
};

} // namespace apptest
