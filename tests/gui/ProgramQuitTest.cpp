// Quitting the whole program. It locks the drive again (the secured
// partition disconnected, the session signed out), as its last commands.
// While a drive does not answer (SIGTERM or the tray's "Close application"
// during a command that the drive answers only 30 s later, on a pool thread,
// on a dialog's worker thread and in the reader monitor's probe) the program
// ends without waiting for the drive's 30 s, sends no command of its work
// after the signal, and lets its single-instance guard go as its very last
// act. The quit's own times are tested on the instance harness
// (tests/app/core); here the end is judged against the drive's silence,
// which a loaded machine does not shorten.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

#include <signal.h>

#include "CloseWindow.h"
#include "Desk.h"
#include "ManageProgram.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"
#include "WizardWalk.h"
#include "apptestsupport/GuardRelease.h"
#include "dialogs/signin_dialog.h"
#include "stolvex/Device.h"
#include "stolvex/StolvexAppletException.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

namespace {

constexpr int kSilentMs = 30000;
// Half the silence: a quit that waited for the drive ends after all of it.
constexpr int kQuitBoundMs = kSilentMs / 2;

const QString kCommand = QStringLiteral("capdu: ");
// The event of every command sent to a drive.
const QString kSent = QStringLiteral("command");

class ProgramQuit : public ProgramFixture {};

// The lock's last command when a session is open: the sign-out's closing of
// the secure channel (SET SECURE CHANNEL STATE).
const char* const kCloseChannel = "2002";
const QString kSwitchLogged = QStringLiteral("| UPDATE DISK CONNECTION STATE");

// The program's end watched at its release of the guard (QUIT asks for
// it): by then DRIVE has been sent the lock's last command LOCK_LAST (its
// P1P2; none for a drive the lock cannot reach), and afterwards the program
// writes nothing more, neither a line nor a command to a drive. Gives the
// time from QUIT to the release.
qint64 expectTheGuardGoesLast(Program& program, const std::function<void()>& quit, testsupport::EmulatorProcess& drive,
                              const char* lockLast)
{
    EXPECT_TRUE(drive.control("served reset"));
    QString outAtRelease;
    int sentAtRelease = 0;
    const qint64 releaseMs = apptest::expectTheGuardGoesLast(
        quit, [&program](int ms) { return program.waitForExit(ms); },
        [&] {
            outAtRelease = program.out();
            sentAtRelease = program.eventCount(kSent);
            if (lockLast) {
                EXPECT_TRUE(drive.control(std::string("served ") + lockLast + " 1"))
                    << "the lock's last command " << lockLast << " before the guard's release: " << drive.lastReply();
            }
        });
    EXPECT_TRUE(program.waitForExit(kSilentMs));
    EXPECT_EQ(program.out().mid(outAtRelease.size()).toStdString(), "") << "written after the guard's release";
    EXPECT_EQ(program.eventCount(kSent), sentAtRelease) << "a command sent after the guard's release";
    return releaseMs;
}

// The quit (SIGTERM, or the answer to the tray's question), its end watched
// at the guard's release; the delay to the release, the quit's last act, is
// recorded as FIGURE and held to the bound. False when the program did not
// end.
bool quitAndTimeTheEnd(Program& program, bool byTray, const char* figure, testsupport::EmulatorProcess& drive,
                       const char* lockLast, int boundMs = kQuitBoundMs)
{
    const qint64 releaseMs = expectTheGuardGoesLast(
        program,
        [&] {
            if (byTray)
                key(QStringLiteral("Return"));
            else
                program.terminate();
        },
        drive, lockLast);
    if (!program.waitForExit(kSilentMs))
        return false;
    ::testing::Test::RecordProperty(figure, static_cast<int>(releaseMs));
    EXPECT_LT(releaseMs, boundMs);
    return true;
}

// Up to the tray's question: the window closed to the tray, the menu's
// "Close application"; the question's accepting button has the focus.
::testing::AssertionResult askToCloseFromTheTray(Program& program)
{
    const unsigned long main = program.window();
    if (!main || !requestWindowClose(main))
        return ::testing::AssertionFailure() << "no main window to close";
    if (!program.waitForNoWindow(5000, kMainTitle))
        return ::testing::AssertionFailure() << "the window stayed after its close";
    return askToQuitFromTheTray(program);
}

// The administrator's sign-in from the device page, its drive answering
// LATE_MS late; true once its first command is on its way.
bool signInWithALateAnswer(Program& program, testsupport::EmulatorProcess& drive, int lateMs)
{
    clickWidget(program.window(), kMainPage, "settings_btn");
    if (!program.waitForWindow(5000, kSignInTitle))
        return false;
    const unsigned long dialog = program.window(kSignInTitle);
    const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::Administrator), windowSize(dialog));
    const int sent = program.eventCount(kSent);
    return drive.control("delay " + std::to_string(lateMs)) &&
           enterPassword(dialog, rects, "lineEdit", "signin_btn", QString::fromLatin1(kChangedAdminPassword)) &&
           program.waitForEvent(kSent, 10000, sent + 1);
}

TEST_F(ProgramQuit, QuitDuringASilentDrivesCommandEndsTheProgramAtOnce)
{
    using SilentCommand = std::function<bool(Program&, testsupport::EmulatorProcess&)>;
    const SilentCommand probe = [](Program& program, testsupport::EmulatorProcess& drive) {
        return drive.control("delay " + std::to_string(kSilentMs)) && program.start() && program.waitForWindow(10000) &&
               program.waitForEvent(kSent, 10000);
    };
    struct Case {
        const char* name;
        const char* figure; // the exit's delay, recorded under this name
        // Brings the program to a command that the drive answers late; false
        // when it could not.
        SilentCommand silentCommand;
        bool byTray; // else SIGTERM
    };
    const Case cases[] = {
        {"a pool thread's command (generator self-test)", "exit_after_sigterm_ms_pool",
         [this](Program& program, testsupport::EmulatorProcess& drive) {
             if (!startAndWaitForDrive(program) || !openAdministrationPage(program))
                 return false;
             const int sent = program.eventCount(kSent);
             if (!drive.control("delay " + std::to_string(kSilentMs)))
                 return false;
             clickWidget(program.window(), kAdminPage, "regulatory_ctrl_of_pdsch");
             return program.waitForEvent(kSent, 10000, sent + 1);
         },
         false},
        {"a dialog's worker thread (sign-in)", "exit_after_sigterm_ms_signin",
         [this](Program& program, testsupport::EmulatorProcess& drive) {
             return startAndWaitForDrive(program) && signInWithALateAnswer(program, drive, kSilentMs);
         },
         false},
        {"the reader monitor's probe of a new drive", "exit_after_sigterm_ms_probe", probe, false},
        {"the tray's close during the probe", "exit_after_tray_close_ms_probe", probe, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = startUsersDrive();
        ASSERT_NE(drive, nullptr);
        Program program;
        ASSERT_TRUE(c.silentCommand(program, *drive)) << program.out().toStdString();

        if (c.byTray) {
            ASSERT_TRUE(askToCloseFromTheTray(program));
        }

        // The drive is busy with the late command: the lock cannot reach it.
        ASSERT_TRUE(quitAndTimeTheEnd(program, c.byTray, c.figure, *drive, nullptr));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);

        const QString out = program.out();
        const int signalAt =
            out.indexOf(c.byTray ? kQuitting : QStringLiteral("[handleSignalStatic] Received hard signal 15."));
        ASSERT_GE(signalAt, 0) << out.toStdString();
        // The drive is busy with the late command: the lock cannot reach it
        // either, and nothing else is sent.
        EXPECT_EQ(out.indexOf(kCommand, signalAt), -1) << out.mid(signalAt).toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("the program ends without waiting for the drive")))
            << out.mid(signalAt > 2000 ? signalAt - 2000 : 0).toStdString();
    }
}

// The user connects the secured partition, then the program is quit by
// SIGTERM or by the tray's "Close application": its last commands
// disconnect the partition and close the session, so the chip holds neither
// once the program is gone. A drive that answers each command 1.5 s late is
// waited for, as answering, and locked. Where the drive does not let it
// (silent, a refused disconnect, no session left after an administrator's
// visit), the program still ends within the quit's time, names the drive,
// the reason and "left unlocked", and exits with status 2; never 0.
TEST_F(ProgramQuit, QuittingLocksTheDriveAgain)
{
    using Arrange = std::function<bool(Program&, testsupport::EmulatorProcess&)>;
    const Arrange nothing = [](Program&, testsupport::EmulatorProcess&) { return true; };
    const Arrange signInAsAdmin = [](Program& program, testsupport::EmulatorProcess&) {
        return openAdministrationPage(program);
    };
    struct Case {
        const char* name;
        const char* figure;
        bool byTray;
        // After the user's connection, before the quit; false when it failed.
        Arrange arrange;
        int exitCode;
        // The "left unlocked" line, for exit code 2.
        const char* leftUnlocked;
        // The lock's last command (P1P2), sent before the guard goes: the
        // sign-out's, or the refused disconnect when no session is left;
        // none when the drive is silent.
        const char* lockLast;
        int boundMs = kQuitBoundMs;
        // A line the log holds meanwhile.
        const char* told = "";
    };
    const Case cases[] = {
        {"SIGTERM", "lock_at_sigterm_ms", false, nothing, 0, "", kCloseChannel},
        {"the tray's close", "lock_at_tray_close_ms", true, nothing, 0, "", kCloseChannel},
        {"SIGTERM, the drive silent", "exit_after_sigterm_ms_silent_lock", false,
         [](Program&, testsupport::EmulatorProcess& drive) {
             return drive.control("delay " + std::to_string(kSilentMs));
         },
         2, "The drive STX10001 did not answer at the quit: left unlocked", nullptr},
        // Slow, not silent: the lock's seven commands (three of them the
        // applet's selection) at 1.5 s each.
        {"SIGTERM, the drive answering each command 1.5 s late", "lock_at_sigterm_ms_slow_drive", false,
         [](Program&, testsupport::EmulatorProcess& drive) { return drive.control("delay 1500 each"); }, 0, "",
         kCloseChannel, 7 * 1500 + kQuitBoundMs,
         "Waiting for the drive STX10001 to answer its lock at the quit (up to 6 s for an answer)"},
        // The administrator's session has the rights on the user's partition.
        {"SIGTERM in an administrator's session", "lock_at_sigterm_ms_admin", false, signInAsAdmin, 0, "",
         kCloseChannel},
        // The back arrow's sign-out ended the only session: the chip refuses
        // the disconnect, and the quit has no password to sign in with.
        {"SIGTERM after the administrator left", "lock_at_sigterm_ms_admin_left", false,
         [signInAsAdmin](Program& program, testsupport::EmulatorProcess& drive) {
             if (!signInAsAdmin(program, drive))
                 return false;
             clickWidget(program.window(), kAdminPage, "back_btn_2");
             return waitForPage(program.window(), kMainPage) &&
                    program.waitForOutput(QStringLiteral("It was entered to guest mod"), 10000);
         },
         2,
         "The drive STX10001 did not disconnect its secured partition (PRE_AUTHENTICATION_REQUIRED): left "
         "unlocked",
         "3001"},
        {"SIGTERM, the drive refuses the disconnect", "lock_at_sigterm_ms_refused", false,
         [](Program&, testsupport::EmulatorProcess& drive) { return drive.control("sw 6A82 on 3001"); }, 2,
         "The drive STX10001 did not disconnect its secured partition (", kCloseChannel},
        // A state that cannot be read does not stop the disconnect.
        {"SIGTERM, the state query answered with no data", "lock_at_sigterm_ms_no_state", false,
         [](Program&, testsupport::EmulatorProcess& drive) { return drive.control("sw 9000 on 0006"); }, 0, "",
         kCloseChannel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = startUsersDrive();
        ASSERT_NE(drive, nullptr);
        Program program;
        ASSERT_TRUE(startAndWaitForDrive(program));
        ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
        ASSERT_TRUE(c.arrange(program, *drive)) << program.out().toStdString();
        if (c.byTray) {
            ASSERT_TRUE(askToCloseFromTheTray(program));
        }
        ASSERT_TRUE(quitAndTimeTheEnd(program, c.byTray, c.figure, *drive, c.lockLast, c.boundMs));
        drive->control("delay 0 each");
        const QString out = program.out();
        const int quitAt = out.indexOf(kQuitting);
        ASSERT_GE(quitAt, 0) << out.toStdString();
        EXPECT_TRUE(out.indexOf(QString::fromLatin1(c.told), quitAt) > 0) << out.mid(quitAt).toStdString();
        EXPECT_EQ(program.exitCode(), c.exitCode) << out.mid(quitAt).toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(out.indexOf(QString::fromLatin1(c.leftUnlocked), quitAt) > 0) << out.mid(quitAt).toStdString();
            continue;
        }
        EXPECT_FALSE(out.contains(QStringLiteral("left unlocked"))) << out.mid(quitAt).toStdString();
        EXPECT_EQ(out.indexOf(kSwitchLogged, quitAt) >= 0, true) << out.mid(quitAt).toStdString();
        const ChipAfterQuit chip = askTheChip();
        EXPECT_FALSE(chip.partitionConnected);
        EXPECT_FALSE(chip.sessionOpen);
    }
}

// SIGTERM while a dialog opened by exec() waits for a late answer of its
// drive (3 s, longer than the work's time at the quit): the sign-in's first
// command, or the connection's switch after its CHECK PASSWORD. The quit
// ends inside the dialog's loop, so the dialog stays as it is and nothing
// after its exec() runs: neither the caller's redraw from the drive nor the
// connection dialog's destructor, which waits for its worker. Its lock then
// takes a second per command, so the wait note paints while the worker's
// failure, refused at the quit, lies queued with the box it would open. The
// log names the work the quit abandoned and its drive, which is locked;
// status 2 for the abandoned work, no watchdog.
TEST_F(ProgramQuit, AQuitWhileADialogWaitsForALateDriveNamesTheAbandonedWork)
{
    using Start = std::function<bool(Program&, testsupport::EmulatorProcess&)>;
    struct Case {
        const char* name;
        // Arms the late answer and starts the dialog's work; true once the
        // late command is on its way.
        Start start;
        const char* abandoned;
    };
    const Case cases[] = {
        {"the administrator's sign-in",
         [](Program& program, testsupport::EmulatorProcess& drive) {
             return signInWithALateAnswer(program, drive, 3000);
         },
         "The quit abandoned signing in on the drive STX10001; the drive is locked"},
        {"the connection dialog",
         [](Program& program, testsupport::EmulatorProcess& drive) {
             // Late: the command after CHECK PASSWORD (the applet's selection
             // before the switch).
             const QString checked = QStringLiteral("command CHECK PASSWORD");
             if (!drive.control("delay 3000 after 4000") ||
                 !enterUserPassword(program, QString::fromLatin1(kUserPassword)) ||
                 !program.waitForEvent(checked, 10000))
                 return false;
             const QStringList events = program.events();
             const int upToTheCheck = static_cast<int>(
                 std::count_if(events.begin(), events.begin() + events.indexOf(checked) + 1,
                               [](const QString& e) { return e.startsWith(kSent + QLatin1Char(' ')); }));
             return program.waitForEvent(kSent, 10000, upToTheCheck + 1);
         },
         "The quit abandoned connecting the secured partition on the drive STX10001; the drive is locked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drive = startUsersDrive();
        ASSERT_NE(drive, nullptr);
        Program program;
        ASSERT_TRUE(startAndWaitForDrive(program));
        ASSERT_TRUE(c.start(program, *drive)) << program.out().toStdString();
        program.terminate();
        ASSERT_TRUE(drive->control("delay 1000 each"));
        ASSERT_TRUE(program.waitForExit(kSilentMs));
        drive->control("delay 0 each");
        const QString out = program.out();
        const int quitAt = out.indexOf(kQuitting);
        ASSERT_GE(quitAt, 0) << out.toStdString();
        const QString quit = out.mid(quitAt);
        EXPECT_EQ(program.exitCode(), 2) << quit.toStdString();
        EXPECT_TRUE(quit.contains(QStringLiteral("Device work did not end in time"))) << quit.toStdString();
        EXPECT_TRUE(quit.contains(QStringLiteral("Waiting for the drive STX10001 to answer its lock at the quit")))
            << quit.toStdString();
        EXPECT_TRUE(quit.contains(QString::fromLatin1(c.abandoned))) << quit.toStdString();
        EXPECT_FALSE(quit.contains(QStringLiteral("left unlocked"))) << quit.toStdString();
        EXPECT_FALSE(quit.contains(QStringLiteral("Device work did not end within"))) << quit.toStdString();
        const ChipAfterQuit chip = askTheChip();
        EXPECT_FALSE(chip.partitionConnected);
        EXPECT_FALSE(chip.sessionOpen);
    }
}

// SIGTERM in the middle of an initialization, while the drive answers (its
// first command answered 1.5 s late, the signal sent meanwhile: a slow
// answer, not a silence): the initialization runs to its end, its last
// command included, then the program ends in order; the drive is left
// initialized with its user, not half-set. A second start stays refused
// throughout.
TEST_F(ProgramQuit, SigtermDuringAnInitializationLetsItEnd)
{
    auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--admin-changed"}));
    ASSERT_NE(drive, nullptr);
    const std::shared_ptr<Device> before = reachTheChip(0);
    ASSERT_NE(before, nullptr) << "the reader service never showed the drive";
    const uint8_t factoryLifecycle = before->getMemoryCardInfo().lifecycle;
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(openAdministrationPage(program));
    const QString lifecycle = QStringLiteral("| UPDATE LIFECYCLE");
    int sent = 0;
    ASSERT_TRUE(initializeThroughTheWizard(program, [&] {
        sent = program.eventCount(kSent);
        drive->control("delay 1500");
    }));
    ASSERT_TRUE(program.waitForEvent(kSent, 15000, sent + 1)) << program.out().toStdString();
    const qint64 releaseMs = expectTheGuardGoesLast(
        program, [&] { program.terminate(); }, *drive, kCloseChannel);
    ASSERT_TRUE(program.waitForExit(kSilentMs));
    ::testing::Test::RecordProperty("initialization_after_sigterm_ms", static_cast<int>(releaseMs));
    EXPECT_EQ(program.exitCode(), 0);

    const QString out = program.out();
    const int signalAt = out.indexOf(QStringLiteral("[handleSignalStatic] Received hard signal 15."));
    ASSERT_GE(signalAt, 0) << out.toStdString();
    EXPECT_GT(out.indexOf(QStringLiteral("Quitting once the change of the drive in progress has ended"), signalAt), 0);
    EXPECT_GT(out.indexOf(lifecycle, signalAt), signalAt) << out.mid(signalAt).toStdString();
    EXPECT_LT(out.indexOf(lifecycle, signalAt), out.indexOf(kQuitting, signalAt));

    const std::shared_ptr<Device> device = reachTheChip(0);
    ASSERT_NE(device, nullptr) << "the drive did not come back after its restart";
    EXPECT_NE(device->getMemoryCardInfo().lifecycle, factoryLifecycle);
    const std::vector<uint32_t> accounts = device->getAccountIds();
    EXPECT_EQ(accounts.size(), 2u);
}

// The window closed by the window manager's button while its Disconnect
// waits for a drive 5 s late: the close is refused with the busy note and
// the window stays. The forced-unmount question then comes over it, and its
// Cancel leaves the program running, the partition connected; the quit
// from the tray locks the drive as usual.
class ProgramQuitWithVolumes : public manageprogram::ProgramManage {};

TEST_F(ProgramQuitWithVolumes, ClosingTheWindowWhileItsActionWaitsIsRefused)
{
    auto drive = startUsersDrive();
    ASSERT_NE(drive, nullptr);
    Program program;
    announceVolumesTo(program);
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
    ASSERT_TRUE(announceVolume(QStringLiteral("STX10001"), QStringLiteral("open"), 0x10000));
    ASSERT_TRUE(announceVolume(QStringLiteral("STX10001"), QStringLiteral("secured"), 0x20000));
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("DFW::The logical drive added to table"), 5000, 2))
        << program.out().toStdString();

    ASSERT_NO_FATAL_FAILURE(closeWhileTheDisconnectWaits(program, *drive, QStringLiteral("close-while-busy")));

    const QString question = QStringLiteral("^Warning$");
    ASSERT_TRUE(answerDialog(program, question, unmountQuestion, "text:Cancel", 15000)) << program.out().toStdString();
    ASSERT_TRUE(program.waitForNoWindow(5000, question));
    EXPECT_FALSE(program.waitForExit(3000)) << "the program ended with the question";
    EXPECT_NE(program.window(), 0u);
    EXPECT_EQ(program.out().count(kSwitchLogged), 1) << "disconnected after Cancel";

    ASSERT_TRUE(askToCloseFromTheTray(program));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(program.waitForExit(15000));
    EXPECT_EQ(program.exitCode(), 0) << program.out().toStdString();
    const ChipAfterQuit chip = askTheChip();
    EXPECT_FALSE(chip.partitionConnected);
    EXPECT_FALSE(chip.sessionOpen);
}

// The X server ends under the program while the drive refuses the lock's
// disconnect: the toolkit ends the event loop with 1, a failure, but a
// drive left unlocked is what the status tells first: 2, with the drive's
// line; the chip still holds the partition, and its session is closed.
// Last in this program: the display is gone afterwards.
class ProgramQuitAtLast : public ProgramFixture {};

TEST_F(ProgramQuitAtLast, TheDisplayGoneWithADriveLeftUnlockedEndsWith2)
{
    const qint64 server = qEnvironmentVariable("STOLVEX_XVFB_PID").toLongLong();
    ASSERT_GT(server, 0);
    auto drive = startDrive(0, "STX10001", provisionedState("STX10001", {"--user", "--admin-changed"}));
    ASSERT_NE(drive, nullptr);
    Program program;
    ASSERT_TRUE(startAndWaitForDrive(program));
    ASSERT_TRUE(connectAsUser(program)) << program.out().toStdString();
    ASSERT_TRUE(drive->control("sw 6A82 on 3001"));
    QElapsedTimer since;
    since.start();
    ::kill(static_cast<pid_t>(server), SIGTERM);
    ASSERT_TRUE(program.waitForExit(kSilentMs));
    ::testing::Test::RecordProperty("exit_after_display_gone_left_unlocked_ms", static_cast<int>(since.elapsed()));
    const QString out = program.out();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2) << out.right(3000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("The drive STX10001 did not disconnect its secured partition (")))
        << out.right(3000).toStdString();
    const ChipAfterQuit chip = askTheChip();
    EXPECT_TRUE(chip.partitionConnected);
    EXPECT_FALSE(chip.sessionOpen);
}

} // namespace
