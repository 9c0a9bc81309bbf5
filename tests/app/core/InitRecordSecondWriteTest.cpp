// The record of unfinished initializations is written twice before an
// initialization changes the drive: first with the time the initialization
// writes, then with what the drive held before (its record's time and life
// cycle), read from the drive in between. When the first write succeeds
// and the second fails, the entry could not tell a cut initialization from
// an old one: no initialization starts, and the user reads which folder is
// at fault.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "apptestsupport/EmulatedDrive.h"
#include "apptestsupport/SampleSettings.h"
#include "core/device_operations.h"
#include "core/global_libstolvex_helper.h"
#include "core/pending_inits.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceState.h"

using apptest::EmulatedDrive;

namespace {

AdditionalInitInformation newRecord()
{
    return getAdditionalInitInformationBy(apptest::sampleTemplate(), 1, QStringLiteral("Dept"), QStringLiteral("Pos"),
                                          QStringLiteral("Ivan Ivanov"), QString(), QStringLiteral("A-1"));
}

// What the chip holds that an initialization changes.
struct Held {
    uint32_t recordTime;
    int lifecycle;
    std::size_t accounts;
    bool operator==(const Held& o) const
    {
        return recordTime == o.recordTime && lifecycle == o.lifecycle && accounts == o.accounts;
    }
};

Held held(EmulatedDrive& drive)
{
    return {DeviceState::recordTime(drive.device->getAdditionalInitInformation()),
            drive.device->getMemoryCardInfo().lifecycle, drive.chip().state().accounts.size()};
}

// From the first command after the record's first write on, no file may
// grow (for root as for any user): the second write fails.
class FullAfterTheFirstWrite {
public:
    FullAfterTheFirstWrite()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_xfsz = ::signal(SIGXFSZ, SIG_IGN);
    }
    ~FullAfterTheFirstWrite()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        ::signal(SIGXFSZ, m_xfsz);
    }
    FullAfterTheFirstWrite(const FullAfterTheFirstWrite&) = delete;
    FullAfterTheFirstWrite& operator=(const FullAfterTheFirstWrite&) = delete;

    EmulatedDrive::Script script()
    {
        return [this](const apptest::Bytes&) -> std::optional<apptest::Bytes> {
            if (!m_full && QFile::exists(QString::fromStdString(PendingInits::filePath()))) {
                struct rlimit limit = m_saved;
                limit.rlim_cur = 0;
                m_full = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
            }
            return std::nullopt;
        };
    }
    bool full() const { return m_full; }

private:
    struct rlimit m_saved {};
    sighandler_t m_xfsz = SIG_DFL;
    bool m_full = false;
};

TEST(InitRecordSecondWrite, ItsFailureStartsNoInitializationAndTellsTheUser)
{
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    for (const bool slave : {false, true}) {
        SCOPED_TRACE(slave ? "a slave by its master" : "the wizard");
        QFile::remove(QString::fromStdString(PendingInits::filePath()));
        EmulatedDrive drive;
        EmulatedDrive master("STX10002", "Stolvex Virtual Drive 00 01");
        drive.initializeWithUser();
        ASSERT_TRUE(master.signInAdmin());
        if (!slave) {
            ASSERT_TRUE(drive.signInAdmin());
        }
        const Held before = held(drive);

        QString told;
        {
            FullAfterTheFirstWrite fault;
            drive.script(fault.script());
            std::vector<uint8_t> password = EmulatedDrive::kUserPassword;
            try {
                if (slave)
                    DeviceOperations::initializeSlave(master.device, drive.device, apptest::sampleTemplate(),
                                                      SecureBuffer(std::vector<uint8_t>(32, 0x5A)), newRecord,
                                                      password);
                else
                    DeviceOperations::initDevice(drive.device, apptest::sampleTemplate(), newRecord(), password);
                ADD_FAILURE() << "the initialization ran";
            } catch (const DeviceOperations::InitRecordUnwritable& e) {
                told = e.text();
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            drive.script({});
            // The fault struck between the two writes, not before the first.
            EXPECT_TRUE(fault.full());
        }
        EXPECT_TRUE(told.contains(folder)) << told.toStdString();
        drive.device->signOut();
        EXPECT_TRUE(held(drive) == before);
    }
    QFile::remove(QString::fromStdString(PendingInits::filePath()));
}

} // namespace
