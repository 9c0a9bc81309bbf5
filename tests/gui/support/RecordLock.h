#pragma once
// This computer's record of unfinished initializations made unable to take
// its last change in the running program: once the initialization's first
// command that changes the drive has gone, this test process takes the
// record's lock and keeps it until the program has given up on it, which
// ends the initialization with its entry left.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Desk.h"
#include "core/pending_inits.h"
#include "testsupport/EmulatorProcess.h"

namespace desk {

class RecordLockHeld {
public:
    RecordLockHeld() = default;
    ~RecordLockHeld() { release(); }
    RecordLockHeld(const RecordLockHeld&) = delete;
    RecordLockHeld& operator=(const RecordLockHeld&) = delete;

    // Runs START, which begins the initialization of DRIVE (its answers made
    // late meanwhile, so that its set-up is still going), and takes the lock
    // once the program has logged MARKER, the first changing command.
    ::testing::AssertionResult takeAfter(Program& program, testsupport::EmulatorProcess& drive, const QString& marker,
                                         const std::function<bool()>& start)
    {
        if (!drive.control("delay 300 each"))
            return ::testing::AssertionFailure() << "the emulator took no delay";
        const int before = program.out().count(marker);
        if (!start() || !program.waitForOutput(marker, 30000, before + 1))
            return ::testing::AssertionFailure() << program.out().right(3000).toStdString();
        m_fd = ::open(PendingInits::lockPath().c_str(), O_RDWR | O_CLOEXEC);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            return ::testing::AssertionFailure() << "the record's lock could not be taken";
        if (!drive.control("delay 0 each"))
            return ::testing::AssertionFailure() << "the emulator took no delay";
        return ::testing::AssertionSuccess();
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The box of an initialization that ran to its end while the record could
// not be updated, on a drive whose life cycle shows that end.
inline QString recordNotUpdatedText()
{
    return QCoreApplication::translate("DeviceOperations", "The device was initialized; this computer's record could "
                                                           "not be updated: its folder %1 cannot be written.")
               .arg(QString::fromStdString(PendingInits::folderPath())) +
           QLatin1Char(' ') +
           QCoreApplication::translate(
               "DeviceOperations",
               "The device shows that its initialization finished: it reads as initialized all the same.");
}

} // namespace desk
