/*
 * Checks that a quitting copy of the program gives up its run guard as its last step. A gate takes
 * the guard's semaphore, so the copy has to stop where it tries to release the guard, and the test
 * can look at what is left at that moment. System V calls show from outside whether the guard's
 * segment is still attached and whether someone waits on the semaphore.
 */
#include "apptestsupport/GuardRelease.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include "core/application_manager.h"
#include "core/program_quit.h"

namespace apptest {

namespace {

key_t keyOfFile(const QString& file)
{
    // The project id 'Q' must match the one used when the segment and semaphore were created, or
    // the lookups would find nothing.
    return QFile::exists(file) ? ::ftok(QFile::encodeName(file).constData(), 'Q') : -1;
}

} // namespace

GuardReleaseGate::GuardReleaseGate(const QString& key)
    : m_segmentFile(proc::RunGuard::segmentKeyFile(key)), m_semaphoreFile(proc::RunGuard::semaphoreKeyFile(key)),
      m_gate(proc::RunGuard::getSHA1(key), 1, QSystemSemaphore::Open)
{
    // Takes the semaphore's single unit, so the next process to acquire it blocks. A failure is
    // kept in m_closed and reported by waitForRelease.
    m_closed = m_gate.acquire();
}

GuardReleaseGate::~GuardReleaseGate()
{
    open();
}

void GuardReleaseGate::open()
{
    // Releases at most once: a second release would raise the count to 2 and let two processes in
    // together. The destructor relies on this when open() was already called.
    if (m_closed)
        m_gate.release();
    m_closed = false;
}

bool GuardReleaseGate::guardHeld() const
{
    const key_t key = keyOfFile(m_segmentFile);
    // Size 0 and no flags look the segment up without creating it. It counts as held while at
    // least one process is attached.
    const int id = key == -1 ? -1 : ::shmget(key, 0, 0);
    shmid_ds state{};
    return id != -1 && ::shmctl(id, IPC_STAT, &state) == 0 && state.shm_nattch > 0;
}

int GuardReleaseGate::waitingAtTheGate() const
{
    // Looked up each time: the semaphore goes with the object that made it.
    const key_t key = keyOfFile(m_semaphoreFile);
    const int id = key == -1 ? -1 : ::semget(key, 1, 0);
    return id == -1 ? 0 : ::semctl(id, 0, GETNCNT);
}

::testing::AssertionResult GuardReleaseGate::waitForRelease(const std::function<bool(int ms)>& endedWithin,
                                                            int timeoutMs)
{
    if (!m_closed)
        return ::testing::AssertionFailure() << "the gate could not be closed";
    QElapsedTimer since;
    since.start();
    for (;;) {
        // At the gate first: a copy stopped there still holds its guard.
        if (waitingAtTheGate() > 0)
            return ::testing::AssertionSuccess();
        if (!guardHeld())
            return ::testing::AssertionFailure() << "the guard went without its release";
        // This wait of up to 10 ms is also what paces the loop.
        if (endedWithin(10))
            return ::testing::AssertionFailure() << "the copy ended without letting its guard go";
        if (since.elapsed() > timeoutMs)
            return ::testing::AssertionFailure() << "no release of the guard within " << timeoutMs << " ms";
    }
}

qint64 expectTheGuardGoesLast(const std::function<void()>& quit, const std::function<bool(int ms)>& endedWithin,
                              const std::function<void()>& atRelease, bool pastTheWatchdog)
{
    const QString marker = QStringLiteral("/dev/shm/") + QString::fromLatin1(proc::kRunMarkerName);
    const QString markerSemaphore = QStringLiteral("/dev/shm/sem.") + QString::fromLatin1(proc::kRunMarkerName);
    // The gate must close before quit() runs, or the copy could release its guard unseen.
    GuardReleaseGate gate;
    QElapsedTimer since;
    since.start();
    quit();
    const ::testing::AssertionResult released = gate.waitForRelease(endedWithin, 60000);
    // Taken before atRelease and the watchdog wait, so neither adds to the returned time.
    const qint64 releaseMs = since.elapsed();
    EXPECT_TRUE(released);
    if (released) {
        EXPECT_FALSE(QFile::exists(marker)) << "the run marker outlived the guard";
        EXPECT_FALSE(QFile::exists(markerSemaphore)) << "the run marker's semaphore outlived the guard";
    }
    atRelease();
    // Keeps the copy blocked until 500 ms past the watchdog's limit, counted from just before
    // quit().
    while (pastTheWatchdog && since.elapsed() < proc::ProgramQuit::kWatchdogMs + 500)
        QThread::msleep(20);
    gate.open();
    return releaseMs;
}

} // namespace apptest
