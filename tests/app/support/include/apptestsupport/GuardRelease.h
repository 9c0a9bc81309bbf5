#pragma once
// The moment a copy of the program lets its single-instance guard go, held
// still. The guard (proc::RunGuard) is a shared-memory segment that a copy
// detaches under the guard's semaphore. While a test holds that semaphore
// (the toolkit's QSystemSemaphore on the same key file), a copy that lets
// its guard go stops inside the release with the guard still held, until
// the test opens the gate or the copy's wait (proc::RunGuard::kWaitMs)
// ends: what the copy did before its release is looked at at that very
// moment, however long the copy then takes to end.
#include <gtest/gtest.h>

#include <QString>
#include <QSystemSemaphore>

#include <functional>

namespace apptest {

class GuardReleaseGate {
public:
    // Closes the gate on the guard taken with KEY.
    explicit GuardReleaseGate(const QString& key = QStringLiteral("stolvex-app"));
    // Opens the gate if it is still closed.
    ~GuardReleaseGate();
    GuardReleaseGate(const GuardReleaseGate&) = delete;
    GuardReleaseGate& operator=(const GuardReleaseGate&) = delete;

    // Some process is attached to the guard's segment: a second start is
    // refused.
    bool guardHeld() const;
    // Success once a copy waits at the gate, its guard held all along until
    // then. ENDED_WITHIN(ms) waits that long for the copy's end and tells
    // whether it ended; a copy that ends, or a guard that goes, without a
    // release at the gate fails, and so does no release within TIMEOUT_MS.
    ::testing::AssertionResult waitForRelease(const std::function<bool(int ms)>& endedWithin, int timeoutMs);
    // Lets the waiting copy finish its release.
    void open();

private:
    int waitingAtTheGate() const;

    QString m_segmentFile;
    QString m_semaphoreFile;
    QSystemSemaphore m_gate;
    bool m_closed = false;
};

// A copy's end watched at its release of the guard: QUIT asks it to end
// with the gate closed, so the guard stays held until the copy lets it go,
// its very last act. There the run marker and its semaphore are already gone
// and AT_RELEASE checks the rest; then the gate opens. With
// PAST_THE_WATCHDOG the copy first stands at its release until its
// watchdog's time since QUIT is over, as a copy slow in its last act would,
// so that whatever another thread of it writes meanwhile comes after the
// release. ENDED_WITHIN is as for waitForRelease. Gives the time from QUIT to
// the release.
qint64 expectTheGuardGoesLast(const std::function<void()>& quit, const std::function<bool(int ms)>& endedWithin,
                              const std::function<void()>& atRelease, bool pastTheWatchdog = false);

} // namespace apptest
