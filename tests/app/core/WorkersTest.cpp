// Device worker threads on the in-process chip emulator: results and errors
// arrive only as queued signals, exactly one per run.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>

#include "apptestsupport/EmulatedDrive.h"
#include "QtPrinters.h"
#include "core/app_settings.h"
#include "core/checkadminpassword.h"
#include "core/connectsecuredpartition.h"
#include "core/device_worker.h"
#include "core/factoryreset.h"
#include "core/geteventlog.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/UserLanguage.h"

using apptest::Bytes;
using apptest::EmulatedDrive;

namespace {

using namespace apptest::opcodes;

// The expected text comes from the same function and tables, so a comparison holds in whichever
// language the run uses.
QString appletErrorFor(int64_t code)
{
    return appletErrorText(StolvexAppletException(code));
}

// Takes the characters without a terminating zero, so the buffer is exactly as long as the
// password.
SecureBuffer secret(const std::string& s)
{
    return SecureBuffer(s.begin(), s.end());
}
SecureBuffer secret(const Bytes& b)
{
    return SecureBuffer(b);
}

// Waits for the run's one signal and checks that the other never came.
template <typename Worker> struct WorkerRun {
    // Both spies are attached while the members are built, before the constructor's body starts
    // the thread. Starting the worker earlier could lose a signal sent at once.
    QSignalSpy ok;
    QSignalSpy failed;
    template <typename OkSignal>
    WorkerRun(Worker* w, OkSignal okSignal) : ok(w, okSignal), failed(w, &Worker::errorOccurred)
    {
        w->start();
    }
    // The count is looked at first because QSignalSpy::wait() waits for a new emission and would
    // time out on a signal already received. The 20 ms of event loop afterwards let a wrongly sent
    // second or opposite signal arrive before the counts are compared. If the run fails instead,
    // this takes the full 10 s and returns false.
    bool waitOk()
    {
        const bool got = ok.count() > 0 || ok.wait(10000);
        QTest::qWait(20);
        return got && ok.count() == 1 && failed.count() == 0;
    }
    // Unlike waitOk(), this records its own test failures, so a caller may ignore the result. On a
    // timeout it returns an empty string without touching the spy's list. The signal's first
    // argument is the text, its second the flag that refused() reads.
    QString waitError()
    {
        if (failed.count() == 0 && !failed.wait(10000)) {
            ADD_FAILURE() << "no error signal";
            return QString();
        }
        QTest::qWait(20);
        EXPECT_EQ(ok.count(), 0);
        EXPECT_EQ(failed.count(), 1);
        return failed.at(0).at(0).toString();
    }
    // Whether the failure was a refused password (after waitError).
    bool refused() const { return failed.count() == 1 && failed.at(0).at(1).toBool(); }
};

// Account 1 holds the session when the worker starts. The check must still succeed and leave the
// session with account 0.
TEST(CheckAdminPasswordWorker, CorrectPasswordClosesAUserSessionFirst)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    Bytes user = EmulatedDrive::kUserPassword;
    ASSERT_TRUE(drive.device->signIn(1, user));

    // The QPointer turns null when the worker is deleted, which is how the end of the test sees
    // that the worker deleted itself. A plain pointer would dangle by then.
    QPointer<DeviceWorker_CheckAdminPassword> worker =
        new DeviceWorker_CheckAdminPassword(drive.device, AppSettings::defaultAdminPassword());
    WorkerRun<DeviceWorker_CheckAdminPassword> run(worker, &DeviceWorker_CheckAdminPassword::passwordChecked);
    ASSERT_TRUE(run.waitOk());
    EXPECT_TRUE(run.ok.at(0).at(0).toBool());
    EXPECT_EQ(drive.chip().sessionAccount(), std::optional<uint32_t>(0));
    // Without a parent it goes once its thread has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 5000));
}

TEST(CheckAdminPasswordWorker, FailuresArriveAsTexts)
{
    {
        EmulatedDrive drive;
        auto* worker = new DeviceWorker_CheckAdminPassword(drive.device, secret("wrong password"));
        WorkerRun<DeviceWorker_CheckAdminPassword> run(worker, &DeviceWorker_CheckAdminPassword::passwordChecked);
        // The chip's failed key exchange reads as the wrong password it is.
        const QString text = run.waitError();
        EXPECT_EQ(text, appletErrorFor(0x6703)) << text.toStdString();
        EXPECT_TRUE(run.refused());
        // A failed check leaves no authenticated session behind.
        EXPECT_FALSE(drive.device->currentSessionIsAuthenticated());
    }
    {
        // The drive is pulled out before the worker runs.
        EmulatedDrive drive;
        drive.pullOut();
        auto* worker = new DeviceWorker_CheckAdminPassword(drive.device, AppSettings::defaultAdminPassword());
        WorkerRun<DeviceWorker_CheckAdminPassword> run(worker, &DeviceWorker_CheckAdminPassword::passwordChecked);
        // The text is the worker's own prefix followed by the cause, here a drive that gives no
        // answer.
        EXPECT_EQ(run.waitError().toStdString(), "Error while checking admin password: The drive did not answer. "
                                                 "Check that it is connected and try again");
        // A lost drive must not be reported as a refused password, since the password was not
        // judged at all.
        EXPECT_FALSE(run.refused());
    }
}

class ConnectWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { drive.initializeWithUser(); }
    // Runs one connection of account 1 that is expected to fail and returns its text. The worker
    // lives on the stack, so waitError() has to finish before the return destroys the spies and
    // then the worker.
    QString connectError(const SecureBuffer& password, bool readOnly = false)
    {
        DeviceWorker_ConnectSecuredPartition worker(drive.device, 1, password, readOnly);
        WorkerRun<DeviceWorker_ConnectSecuredPartition> run(
            &worker, &DeviceWorker_ConnectSecuredPartition::securedPartitionExecuted);
        return run.waitError();
    }
    EmulatedDrive drive;
};

TEST_F(ConnectWorkerTest, ConnectsTheAccountsLunReadWriteOrReadOnly)
{
    for (bool readOnly : {false, true}) {
        // Each pass starts signed out, so the worker has to sign in itself with the password it
        // was given.
        drive.device->signOut();
        DeviceWorker_ConnectSecuredPartition worker(drive.device, 1, secret(EmulatedDrive::kUserPassword), readOnly);
        WorkerRun<DeviceWorker_ConnectSecuredPartition> run(
            &worker, &DeviceWorker_ConnectSecuredPartition::securedPartitionExecuted);
        ASSERT_TRUE(run.waitOk());
        const DeviceLUNStatus status = run.ok.at(0).at(0).value<DeviceLUNStatus>();
        EXPECT_EQ(status.lun(), 1);
        // State 3 is connected read-write and 2 read-only: the first pass expects 3, the second 2.
        // The next line compares the chip's own state, so that the worker's report is not taken on
        // its word.
        EXPECT_EQ(status.state(), readOnly ? 2 : 3);
        EXPECT_EQ(drive.chip().lunState(1), readOnly ? 2u : 3u);
    }
    // An open session of the account with the same password needs no sign-in.
    drive.clearCodes();
    DeviceWorker_ConnectSecuredPartition worker(drive.device, 1, secret(EmulatedDrive::kUserPassword), false);
    WorkerRun<DeviceWorker_ConnectSecuredPartition> run(
        &worker, &DeviceWorker_ConnectSecuredPartition::securedPartitionExecuted);
    ASSERT_TRUE(run.waitOk());
    // The session left by the loop's last pass is reused, so the connection is the one command
    // recorded. A sign-in would add its own codes to the list.
    EXPECT_EQ(drive.codes(), std::vector<int>{kDiskConnection});
}

TEST_F(ConnectWorkerTest, OpenSessionWithAnotherPasswordSwitchesNothing)
{
    Bytes user = EmulatedDrive::kUserPassword;
    ASSERT_TRUE(drive.device->signIn(1, user));
    drive.clearCodes();
    // The open session does not excuse a wrong password. The refusal is reached without sending
    // the drive a command, as the empty code list below shows.
    EXPECT_EQ(connectError(secret("Another1")), QStringLiteral("Current password is incorrect"));
    EXPECT_TRUE(drive.codes().empty());
    EXPECT_EQ(drive.chip().lunState(1), 1u);
}

TEST_F(ConnectWorkerTest, DeviceErrorsEndInTheirTexts)
{
    // The applet refuses the connection.
    drive.script([](const Bytes& c) -> std::optional<Bytes> {
        // Only the connection is answered here. Returning nullopt leaves a command to the emulated
        // chip, so the sign-in before it goes through as usual.
        if (apptest::mainCode(c) == kDiskConnection)
            return apptest::statusWord(0x6761);
        return std::nullopt;
    });
    const QString refused = connectError(secret(EmulatedDrive::kUserPassword));
    EXPECT_EQ(refused, appletErrorFor(0x6761));
    // The literal wording is compared only when the user's language is not Russian; the comparison
    // above covers both.
    if (!UserLanguage::isRussian()) {
        EXPECT_EQ(refused.toStdString(), "You must first disconnect the disk");
    }
    EXPECT_EQ(drive.chip().lunState(1), 1u);

    // The drive goes away between the sign-in and the connection.
    EmulatedDrive other("STX10002");
    other.initializeWithUser();
    // Pulling the drive out from inside the script places the loss exactly at the connection
    // command, after the sign-in has been answered.
    other.script([&](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) != kDiskConnection)
            return std::nullopt;
        other.pullOut();
        return Bytes{}; // no answer
    });
    DeviceWorker_ConnectSecuredPartition worker(other.device, 1, secret(EmulatedDrive::kUserPassword), false);
    WorkerRun<DeviceWorker_ConnectSecuredPartition> run(
        &worker, &DeviceWorker_ConnectSecuredPartition::securedPartitionExecuted);
    const QString text = run.waitError();
    EXPECT_FALSE(text.isEmpty());
    // The exact wording is left open, but a lost drive must not read like the applet's refusal
    // above.
    EXPECT_NE(text, appletErrorFor(0x6761));
}

TEST_F(ConnectWorkerTest, ClosingTheDialogWaitsForTheRunningConnection)
{
    // The drive holds the connection's answer until the dialog goes, then
    // answers late: a dialog that let its worker go would find the partition
    // not connected yet.
    std::promise<void> asked, closing;
    // A shared_future can be copied into the script's lambda, while a plain future could only be
    // moved.
    std::shared_future<void> closed = closing.get_future().share();
    drive.script([&asked, closed](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) == kDiskConnection) {
            // A promise can be set once, so this script allows for a single connection command.
            asked.set_value();
            closed.wait_for(std::chrono::seconds(10));
            // The extra 300 ms outlast a dialog that does not wait for its worker; without them
            // the check after the scope could pass by luck.
            QThread::msleep(300);
        }
        return std::nullopt;
    });
    {
        QObject dialog;
        auto* worker = new DeviceWorker_ConnectSecuredPartition(drive.device, 1, secret(EmulatedDrive::kUserPassword),
                                                                false, &dialog);
        // Before its children go.
        QObject::connect(&dialog, &QObject::destroyed, [&closing] { closing.set_value(); });
        worker->start();
        ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(worker->isRunning());
    } // the dialog and its worker go while the connection runs
    // Read straight after the scope, with no waiting of its own: the state is 3 only if destroying
    // the dialog waited for the late answer.
    EXPECT_EQ(drive.chip().lunState(1), 3u);
}

TEST(FactoryResetWorker, ResetsWithTheFactoryResetPassword)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    ASSERT_EQ(drive.chip().state().accounts.size(), 2u);
    {
        auto* worker = new DeviceWorker_FactoryReset(drive.device, secret("Wrong"));
        WorkerRun<DeviceWorker_FactoryReset> run(worker, &DeviceWorker_FactoryReset::commandExecuted);
        const QString text = run.waitError();
        EXPECT_FALSE(text.isEmpty());
        // A refused reset leaves both accounts in place; the successful one below takes the count
        // from 2 to 1.
        EXPECT_EQ(drive.chip().state().accounts.size(), 2u);
    }
    QPointer<DeviceWorker_FactoryReset> worker = new DeviceWorker_FactoryReset(drive.device, secret("FactoryReset"));
    WorkerRun<DeviceWorker_FactoryReset> run(worker.data(), &DeviceWorker_FactoryReset::commandExecuted);
    ASSERT_TRUE(run.waitOk());
    EXPECT_EQ(drive.chip().state().accounts.size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 5000));

    drive.pullOut();
    auto* gone = new DeviceWorker_FactoryReset(drive.device, secret("FactoryReset"));
    WorkerRun<DeviceWorker_FactoryReset> lost(gone, &DeviceWorker_FactoryReset::commandExecuted);
    EXPECT_TRUE(lost.waitError().startsWith(QStringLiteral("Error where reset to factory settings: ")));
}

TEST(GetEventLogWorker, OneWorkerReadsAgainAndAgain)
{
    // One worker object serves all the runs below; each WorkerRun attaches fresh spies and starts
    // it again, so counts begin at zero.
    DeviceWorker_GetEventLog worker;
    {
        WorkerRun<DeviceWorker_GetEventLog> run(&worker, &DeviceWorker_GetEventLog::commandExecuted);
        EXPECT_EQ(run.waitError(), QStringLiteral("Auth or device didn't set where running GetEventLog worker"));
    }
    // A null device is reported just like one that was not set.
    worker.setDevice(nullptr);
    {
        WorkerRun<DeviceWorker_GetEventLog> run(&worker, &DeviceWorker_GetEventLog::commandExecuted);
        EXPECT_EQ(run.waitError(), QStringLiteral("Auth or device didn't set where running GetEventLog worker"));
    }

    EmulatedDrive drive;
    drive.initializeWithUser(); // the initialization leaves journal records
    ASSERT_TRUE(drive.signInAdmin());
    for (int i = 0; i < 2; ++i) {
        worker.setDevice(drive.device);
        WorkerRun<DeviceWorker_GetEventLog> run(&worker, &DeviceWorker_GetEventLog::commandExecuted);
        ASSERT_TRUE(run.waitOk());
        const auto journal = run.ok.at(0).at(0).value<std::vector<uint8_t>>();
        // More than 16 bytes means records follow, as a bare header, like the one scripted below,
        // is 16 bytes long.
        EXPECT_GT(journal.size(), 16u);
        EXPECT_EQ(journal, worker.journal());
    }

    // A journal whose access is blocked (read in clear).
    drive.device->signOut();
    // The answer ends in 90 00, the status word for success, so the error has to come from the
    // header's contents and not from a failed command. The worker still has the device set in the
    // loop.
    drive.script([](const Bytes& c) -> std::optional<Bytes> {
        if (apptest::mainCode(c) != kGetJournal)
            return std::nullopt;
        Bytes header(16, 0);
        header[1] = 0x10;
        header[9] = 0x02;
        header.push_back(0x90);
        header.push_back(0x00);
        return header;
    });
    {
        WorkerRun<DeviceWorker_GetEventLog> run(&worker, &DeviceWorker_GetEventLog::commandExecuted);
        EXPECT_EQ(run.waitError().toStdString(),
                  "Error where read event log: Access to the event log is blocked on the device");
    }

    // The scripted answer is dropped first, so that the last run meets the missing drive and not
    // the blocked journal.
    drive.script({});
    drive.pullOut();
    WorkerRun<DeviceWorker_GetEventLog> run(&worker, &DeviceWorker_GetEventLog::commandExecuted);
    EXPECT_TRUE(run.waitError().startsWith(QStringLiteral("Error where read event log: ")));
}

} // namespace

namespace {

TEST(WorkerLogs, PasswordsNeverReachTheLog)
{
    EmulatedDrive drive;
    drive.initializeWithUser();
    const std::string password = "Zq8secretXY";
    // Capturing starts after the drive is initialized, so the output searched below is that of the
    // two workers' runs.
    testing::internal::CaptureStdout();
    {
        auto* check = new DeviceWorker_CheckAdminPassword(drive.device, secret(password));
        WorkerRun<DeviceWorker_CheckAdminPassword> run(check, &DeviceWorker_CheckAdminPassword::passwordChecked);
        run.waitError();
    }
    {
        DeviceWorker_ConnectSecuredPartition connect(drive.device, 1, secret(password), true);
        WorkerRun<DeviceWorker_ConnectSecuredPartition> run(
            &connect, &DeviceWorker_ConnectSecuredPartition::securedPartitionExecuted);
        run.waitError();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // Shows that the log was really captured; with an empty capture the two searches for the
    // password would pass without proving anything.
    EXPECT_NE(out.find("DeviceWorker_ConnectSecuredPartition(id: 1 ronly: yes)"), std::string::npos);
    EXPECT_EQ(out.find(password), std::string::npos);
    // The password is also searched for as a byte dump in spaced capitals: "Zq8" would appear as
    // "5A 71 38".
    const QByteArray hex = QByteArray::fromStdString(password).toHex(' ').toUpper();
    EXPECT_EQ(out.find(hex.toStdString()), std::string::npos);
}

} // namespace

namespace {

TEST(DeviceMetaTypes, RegisteredWithTheApplicationObject)
{
    // QMetaType::type() gives UnknownType for a name nobody registered, and Qt cannot queue a
    // signal with an argument of such a type. The test registers nothing itself.
    for (const char* name : {"DeviceLUNStatus", "std::vector<uint8_t>", "AccountParameters"})
        EXPECT_NE(QMetaType::type(name), static_cast<int>(QMetaType::UnknownType)) << name;
}

} // namespace
