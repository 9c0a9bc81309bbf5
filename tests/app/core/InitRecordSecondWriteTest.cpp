// The record of unfinished initializations is written twice before an
// initialization changes the drive: first with the time the initialization
// writes, then with what the drive held before (its record's time and life
// cycle), read from the drive in between. When the first write succeeds
// and the second fails, the entry could not tell a cut initialization from
// an old one: no initialization starts, and the user reads which folder is
// at fault.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

#include <chrono>
#include <csignal>
#include <functional>
#include <future>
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

// The lock of the record in the way: held by another process, or something
// else in the lock file's place. Nothing goes to the drive, and the user
// reads what stands in the way and what to do.

QString lockPath()
{
    return QString::fromStdString(PendingInits::lockPath());
}

QString text(const char* source)
{
    return QCoreApplication::translate("DeviceOperations", source);
}

// A factory-fresh drive and a master, for the wizard's initialization or a
// slave's; the commands sent for it are counted from the start.
struct Initialization {
    explicit Initialization(bool asSlave) : slave(asSlave)
    {
        EXPECT_TRUE(master.signInAdmin());
        if (!slave) {
            EXPECT_TRUE(drive.signInAdmin());
        }
        drive.clearCodes();
    }
    // The refusal's text; empty when the initialization ran.
    QString run()
    {
        std::vector<uint8_t> password = EmulatedDrive::kUserPassword;
        try {
            if (slave)
                DeviceOperations::initializeSlave(master.device, drive.device, apptest::sampleTemplate(),
                                                  SecureBuffer(std::vector<uint8_t>(32, 0x5A)), newRecord, password);
            else
                DeviceOperations::initDevice(drive.device, apptest::sampleTemplate(), newRecord(), password);
        } catch (const DeviceOperations::InitRecordUnwritable& e) {
            return e.text();
        }
        return QString();
    }

    const bool slave;
    EmulatedDrive drive;
    EmulatedDrive master{"STX10002", "Stolvex Virtual Drive 00 01"};
};

TEST(InitRecordLock, HeldByAnotherProcessRefusesTheInitializationAfterItsWait)
{
    QFile::remove(QString::fromStdString(PendingInits::filePath()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(PendingInits::folderPath())));
    QProcess holder;
    holder.start(QStringLiteral(PENDING_INITS_HELPER_PATH), {QStringLiteral("hold")});
    QByteArray out;
    while (!out.contains("held\n") && holder.waitForReadyRead(20000))
        out += holder.readAllStandardOutput();
    ASSERT_TRUE(out.contains("held\n")) << holder.readAllStandardError().toStdString();
    const QString pid = QString::number(holder.processId());

    for (const bool slave : {false, true}) {
        SCOPED_TRACE(slave ? "a slave by its master" : "the wizard");
        Initialization init(slave);
        // A wait without end would hold the worker for ever: the test gives
        // it twelve times the lock's wait, then lets the lock go.
        std::future<QString> refusal = std::async(std::launch::async, [&init] { return init.run(); });
        const bool ended = refusal.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (!ended) {
            holder.write("go\n");
            holder.waitForBytesWritten(5000);
        }
        const QString told = refusal.get();
        ASSERT_TRUE(ended) << "the initialization still waited for the lock after a minute";
        ASSERT_FALSE(told.isEmpty()) << "the initialization ran while another process held the record's lock";
        EXPECT_TRUE(told.contains(lockPath())) << told.toStdString();
        EXPECT_TRUE(told.contains(text("Its lock %1 is held by the process %2 (%3). Close that program, and try "
                                       "again.")
                                      .arg(lockPath(), pid, QStringLiteral("pending_inits_h"))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(text("The disk may be full. Free space there, and try again.")))
            << told.toStdString();
        EXPECT_TRUE(init.drive.codes().empty());
    }
    // Held by another copy of the same program.
    QProcess copy;
    copy.start(QStringLiteral(PENDING_INITS_HELPER_PATH), {QStringLiteral("refusal")});
    ASSERT_TRUE(copy.waitForFinished(20000));
    const QString copyTold = QString::fromUtf8(copy.readAllStandardOutput());
    EXPECT_TRUE(copyTold.contains(
        text("Its lock %1 is held by another copy of the program (process %2). Close that copy, and try again.")
            .arg(lockPath(), pid)))
        << copyTold.toStdString();
    holder.write("go\n");
    EXPECT_TRUE(holder.waitForFinished(20000));
}

TEST(InitRecordLock, SomethingInItsPlaceIsNamedWithItsRemedy)
{
    const QString folder = QString::fromStdString(PendingInits::folderPath());
    const QString elsewhere = folder + QStringLiteral("/elsewhere");
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* remedy;
    };
    const std::vector<Case> cases = {
        {"a folder", [] { return QDir().mkpath(lockPath()); },
         "In place of its lock %1 there is a folder. Remove the folder, and try again."},
        {"a link to a file",
         [elsewhere] {
             QFile file(elsewhere);
             return file.open(QIODevice::WriteOnly) && QFile::link(elsewhere, lockPath());
         },
         "In place of its lock %1 there is a symbolic link. Remove the link, and try again."},
        {"a link to nothing", [] { return QFile::link(QStringLiteral("/nonexistent/lock"), lockPath()); },
         "In place of its lock %1 there is a symbolic link. Remove the link, and try again."},
    };
    for (const Case& c : cases) {
        for (const bool slave : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (slave ? ", a slave" : ", the wizard"));
            QDir(folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(c.make());
            Initialization init(slave);
            const QString told = init.run();
            ASSERT_FALSE(told.isEmpty()) << "the initialization ran";
            EXPECT_TRUE(told.contains(text(c.remedy).arg(lockPath()))) << told.toStdString();
            EXPECT_TRUE(init.drive.codes().empty());
        }
    }
    QDir(folder).removeRecursively();
}

} // namespace
