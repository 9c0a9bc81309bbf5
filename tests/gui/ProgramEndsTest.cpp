// Ends that once skipped a step of the quit, in the whole program. The
// display killed at several commands of an initialization whose drive
// answers late: the initialization runs to its end, as on a signal. A quit
// while a dialog's device work waits for a late drive: the lock follows the
// work's command, never the watchdog. A storm of quit signals: one quit.
// pcscd, the drives and the program ended together: the lock ends by its own
// rule and names each drive it leaves. Each end's time, status and what the
// chips hold afterwards are recorded as the test's properties.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

#include "ChipStateFile.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "WizardWalk.h"

using namespace desk;

namespace {

// The event of every command sent to a drive.
const QString kSent = QStringLiteral("command");
const QString kWatchdog = QStringLiteral("Device work did not end within");
const QString kWaitsForTheChange = QStringLiteral("Quitting once the change of the drive in progress has ended");

// The lines of OUT that tell how the end went: the drives it left and why,
// the work it gave up, the watchdog.
std::string endLines(const QString& out)
{
    std::string lines;
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("left unlocked")) || line.contains(QStringLiteral("Device work did not")) ||
            line.contains(QStringLiteral("cut: ")) || line.contains(QStringLiteral("none was acted on")))
            lines += line.mid(line.indexOf(QStringLiteral("]: ")) + 3).toStdString() + " | ";
    return lines;
}

// Records NAME's time to the end, its status and what the chip on SLOT
// holds, for the record of every end.
void recordTheEnd(const std::string& name, qint64 ms, int status, const ChipAfterQuit& chip, int slot = kFirstSlot)
{
    ::testing::Test::RecordProperty(name + "_ms", static_cast<int>(ms));
    ::testing::Test::RecordProperty(name + "_status", status);
    ::testing::Test::RecordProperty(name + "_slot" + std::to_string(slot),
                                    std::string(chip.partitionConnected ? "partition connected" : "partition closed") +
                                        (chip.sessionOpen ? ", session open" : ", no session"));
}

// The administrator's initialization through the wizard, its drive
// answering every command 400 ms late from the wizard's first command on,
// then the X server killed once K of its commands were sent, KILLED started.
::testing::AssertionResult killTheDisplayDuringTheInitialization(Program& program, testsupport::EmulatorProcess& drive,
                                                                 int k, QElapsedTimer& killed)
{
    const qint64 server = qEnvironmentVariable("STOLVEX_XVFB_PID").toLongLong();
    if (server <= 0)
        return ::testing::AssertionFailure() << "no X server's pid";
    if (!openAdministrationPage(program))
        return ::testing::AssertionFailure() << "no administration page";
    int sent = 0;
    if (!initializeThroughTheWizard(program, [&] {
            sent = program.eventCount(kSent);
            drive.control("delay 400 each");
        }))
        return ::testing::AssertionFailure() << "the wizard did not start the initialization";
    if (!program.waitForEvent(kSent, 60000, sent + k))
        return ::testing::AssertionFailure()
               << "fewer than " << k << " commands: " << program.out().right(3000).toStdString();
    killed.start();
    ::kill(static_cast<pid_t>(server), SIGTERM);
    return ::testing::AssertionSuccess();
}

// The X server killed after the Kth command of an initialization whose
// drive answers every command 400 ms late: the toolkit calls exit(), and the
// initialization still runs to its end while the drive answers, its last
// command before the quit's; the status is the display's 1, the drive
// initialized whole (life cycle, both accounts, cipher type) and locked. One
// display a row: each row is a ctest entry of its own.
class ProgramDisplayCut : public ProgramFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramDisplayCut, TheInitializationEndsWholeWhenTheDisplayGoes)
{
    const int k = GetParam();
    auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--admin-changed"}));
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    QElapsedTimer since;
    ASSERT_TRUE(killTheDisplayDuringTheInitialization(program, *drive, k, since));
    ASSERT_TRUE(program.waitForExit(90000));
    const qint64 endMs = since.elapsed();
    drive->control("delay 0 each");
    const QString out = program.out();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1) << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains(kWatchdog)) << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("left unlocked"))) << out.right(3000).toStdString();
    const int exitAt = out.indexOf(QStringLiteral("The program is ending outside its quit (exit called)"));
    ASSERT_GE(exitAt, 0) << out.right(3000).toStdString();
    EXPECT_GT(out.indexOf(kWaitsForTheChange, exitAt), exitAt) << out.mid(exitAt).toStdString();
    // The initialization's last command (the life cycle's) before the quit's.
    const QString lifecycle = QStringLiteral("| UPDATE LIFECYCLE");
    EXPECT_GT(out.indexOf(lifecycle, exitAt), exitAt) << out.mid(exitAt).toStdString();
    EXPECT_LT(out.indexOf(lifecycle, exitAt), out.indexOf(kQuitting, exitAt)) << out.mid(exitAt).toStdString();

    const chipemu::ChipState state = chipState(*drive);
    EXPECT_EQ(state.lifecycle, 1);
    EXPECT_EQ(state.accounts.size(), 2u);
    EXPECT_NE(state.partitions.at(1).flags[1] & 7u, 1u) << "1 is the factory cipher type";
    const ChipAfterQuit chip = askTheChip();
    EXPECT_FALSE(chip.partitionConnected);
    EXPECT_FALSE(chip.sessionOpen);
    recordTheEnd("display_gone_at_command_" + std::to_string(k), endMs, program.exitCode(), chip);
    ::testing::Test::RecordProperty("display_gone_at_command_" + std::to_string(k) + "_told", endLines(out));
    ::testing::Test::RecordProperty("display_gone_at_command_" + std::to_string(k) + "_chip",
                                    "life cycle " + std::to_string(state.lifecycle) + ", " +
                                        std::to_string(state.accounts.size()) + " accounts");
}

// The wizard's commands after which the display goes: early in the record,
// among the accounts, around the cipher type and just before the life cycle.
INSTANTIATE_TEST_SUITE_P(Commands, ProgramDisplayCut, ::testing::Values(3, 8, 14, 16, 19));

// As a row above, with a second drive in, and the initialization's drive
// falls silent once the program is ending at exit() (its next answer a
// minute late): the quit cuts the change after the silence, says which, and
// locks the other drive by its own rule, not the watchdog's: status 2, the
// first drive named as left unlocked, the second locked.
class ProgramDisplayCutSilent : public TwoDriveFixture {};

TEST_F(ProgramDisplayCutSilent, TheChangeIsCutWhenItsDriveFallsSilentAfterTheDisplayWent)
{
    auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--admin-changed"}));
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(addSecondDrive(program)) << program.out().toStdString();
    QElapsedTimer killed;
    ASSERT_TRUE(killTheDisplayDuringTheInitialization(program, *drive, 8, killed));
    ASSERT_TRUE(program.waitForOutput(kWaitsForTheChange, 30000)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(drive->control("delay 60000"));
    ASSERT_TRUE(program.waitForExit(60000));
    const qint64 endMs = killed.elapsed();
    const QString out = program.out();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2) << out.right(3000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("quitting, cut: the initialization of the drive STX10001")))
        << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains(kWatchdog)) << out.right(3000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("The drive STX10001 did not answer at the quit: left unlocked")))
        << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("The drive STX10002"))) << out.right(3000).toStdString();
    EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
    recordTheEnd("display_gone_then_drive_silent", endMs, program.exitCode(), askTheChip(kSecondSlot), kSecondSlot);
    ::testing::Test::RecordProperty("display_gone_then_drive_silent_told", endLines(out));
}

class ProgramEnds : public TwoDriveFixture {};

// A dialog's device work waits for a drive's answer 3 s late when SIGTERM
// comes: the administrator's sign-in (the user's partition connected
// before) and the user's connection. The program ends by its lock, after
// the work's late answer, with both drives locked; not by the watchdog.
// The work outlived the quit's time for work: the status says so (2), and
// no drive is named as left unlocked.
TEST_F(ProgramEnds, AQuitWhileADialogWaitsForALateDriveLocksTheDrives)
{
    struct Case {
        const char* name;
        bool connectFirst;
        // Opens the dialog and types the password; its window, 0 when not.
        unsigned long (*enter)(Program&, const QString&);
        const char* password;
        const QString* title;
    };
    const Case cases[] = {
        {"signin_waits", true, enterAdministratorPassword, kChangedAdminPassword, &kSignInTitle},
        {"connection_waits", false, enterUserPassword, kUserPassword, &kConnectTitle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        if (c.connectFirst) {
            ASSERT_TRUE(startConnected(program)) << program.out().right(3000).toStdString();
        } else {
            ASSERT_TRUE(startWithUsersDrive(program)) << program.out().right(3000).toStdString();
        }
        ASSERT_TRUE(addSecondDrive(program)) << program.out().right(3000).toStdString();
        ASSERT_TRUE(m_drive->control("delay 3000"));
        const int sent = program.eventCount(kSent);
        ASSERT_NE(c.enter(program, QString::fromLatin1(c.password)), 0u) << program.out().right(3000).toStdString();
        ASSERT_TRUE(program.waitForEvent(kSent, 15000, sent + 1)) << program.out().right(3000).toStdString();
        ASSERT_NE(program.window(*c.title), 0u) << "the dialog closed before the quit";
        QElapsedTimer since;
        since.start();
        program.terminate();
        ASSERT_TRUE(program.waitForExit(60000));
        const qint64 endMs = since.elapsed();
        const QString out = program.out();
        EXPECT_FALSE(out.contains(kWatchdog)) << out.right(3000).toStdString();
        EXPECT_EQ(program.exitCode(), 2) << out.right(3000).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Device work did not end in time"))) << out.right(3000).toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("left unlocked"))) << out.right(3000).toStdString();
        EXPECT_TRUE(driveLocked(kFirstSlot, "STX10001")) << out.right(8000).toStdString();
        EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002")) << out.right(8000).toStdString();
        ::testing::Test::RecordProperty(std::string(c.name) + "_told", endLines(out));
        recordTheEnd(c.name, endMs, program.exitCode(), askTheChip());
        recordTheEnd(c.name, endMs, program.exitCode(), askTheChip(kSecondSlot), kSecondSlot);
        m_drive.reset();
        m_second.reset();
    }
}

// Four threads send every quit signal for 3 s (or until the program is
// gone): the first signal's quit is the one acted on, the rest are counted
// and told in one line; both drives locked, status 0.
TEST_F(ProgramEnds, AStormOfSignalsRunsOneQuit)
{
    Program program;
    ASSERT_TRUE(startConnected(program)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().right(3000).toStdString();
    std::vector<int> signals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM};
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        signals.push_back(number);
    const pid_t pid = static_cast<pid_t>(program.pid());
    std::atomic<long> sentSignals{0};
    QElapsedTimer since;
    since.start();
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&, t] {
            // Until the process is gone (a zombie still takes signals, so
            // its pid is never another's meanwhile).
            for (std::size_t i = t; since.elapsed() < 3000; ++i) {
                if (::kill(pid, signals[i % signals.size()]) != 0)
                    return;
                ++sentSignals;
            }
        });
    const bool ended = program.waitForExit(60000);
    const qint64 endMs = since.elapsed();
    for (std::thread& sender : senders)
        sender.join();
    const QString out = program.out();
    ASSERT_TRUE(ended) << out.right(5000).toStdString();
    EXPECT_EQ(out.count(QStringLiteral("Received hard signal")), 1) << out.right(3000).toStdString();
    EXPECT_EQ(out.count(QStringLiteral("more quit signal(s) came after the first; none was acted on")), 1)
        << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains(kWatchdog)) << out.right(3000).toStdString();
    expectBothLocked(program);
    ::testing::Test::RecordProperty("storm_signals_sent", static_cast<int>(sentSignals.load()));
    ::testing::Test::RecordProperty("storm_told", endLines(out));
    recordTheEnd("storm", endMs, program.exitCode(), askTheChip());
    recordTheEnd("storm", endMs, program.exitCode(), askTheChip(kSecondSlot), kSecondSlot);
}

// pcscd, both drives' emulators and the program ended at once, as Ctrl-C at
// a terminal that runs them in one process group does: pcscd, ending
// meanwhile, answers nothing
// (stopped at that moment, ended after the program), the emulators and the
// program get SIGINT. The readers' monitor's cancel then never returns; the
// quit does not wait for it, and its lock ends by its own rule, naming each
// drive it leaves; not the watchdog. The chips' state files keep what they
// held (nothing of a session or connection outlives the emulator). Last:
// pcscd is gone after it.
TEST_F(ProgramEnds, PcscdTheDrivesAndTheProgramEndedTogether)
{
    Program program;
    ASSERT_TRUE(startConnected(program)) << program.out().right(3000).toStdString();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().right(3000).toStdString();
    QFile pidFile(qEnvironmentVariable("STOLVEX_PCSCD_DIR") + QStringLiteral("/pcscd.pid"));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pcscd = static_cast<pid_t>(pidFile.readAll().trimmed().toLong());
    ASSERT_GT(pcscd, 0);
    QElapsedTimer since;
    since.start();
    ::kill(pcscd, SIGSTOP);
    for (pid_t pid : {m_drive->pid(), m_second->pid(), static_cast<pid_t>(program.pid())})
        ::kill(pid, SIGINT);
    const bool ended = program.waitForExit(60000);
    const qint64 endMs = since.elapsed();
    ::kill(pcscd, SIGCONT);
    ::kill(pcscd, SIGINT);
    ASSERT_TRUE(ended);
    const QString out = program.out();
    EXPECT_FALSE(out.contains(kWatchdog)) << out.right(3000).toStdString();
    // Neither drive answers its lock: each is named, with the reason.
    for (const char* serial : {"STX10001", "STX10002"}) {
        const QString line = QStringLiteral("The drive %1 did not answer at the quit: left unlocked").arg(serial);
        EXPECT_TRUE(out.contains(line)) << serial << out.right(3000).toStdString();
    }
    EXPECT_EQ(program.exitCode(), 2) << out.right(3000).toStdString();
    ::testing::Test::RecordProperty("pcscd_drives_program_together_ms", static_cast<int>(endMs));
    ::testing::Test::RecordProperty("pcscd_drives_program_together_status", program.exitCode());
    ::testing::Test::RecordProperty("pcscd_drives_program_together_told", endLines(out));
    for (testsupport::EmulatorProcess* drive : {m_drive.get(), m_second.get()}) {
        drive->stop();
        chipemu::Chip chip;
        std::string error;
        ASSERT_TRUE(chip.load(drive->stateFile(), &error)) << error;
        ::testing::Test::RecordProperty("pcscd_drives_program_together_" + drive->serial(),
                                        "life cycle " + std::to_string(chip.state().lifecycle) + ", " +
                                            std::to_string(chip.state().accounts.size()) + " accounts");
        EXPECT_EQ(chip.state().accounts.size(), 2u);
    }
    m_drive.reset();
    m_second.reset();
}

} // namespace
