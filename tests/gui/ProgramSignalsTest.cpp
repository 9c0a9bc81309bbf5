// Every way the program ends runs the same orderly quit: the drive the user
// connected is locked again (secured partition disconnected, session signed
// out) and the exit status says how it ended, whether the program was ended
// by a signal, stopped in the middle of its quit, started without standard
// descriptors, or lost its display.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <vector>

#include <signal.h>

#include "CloseWindow.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"

using namespace desk;

namespace {

class ProgramSignals : public TwoDriveFixture {};

const QString kQuitting = QStringLiteral("Quitting: no further command is sent to a device");

void send(Program& program, int number)
{
    ::kill(static_cast<pid_t>(program.pid()), number);
}

// What the chip holds and how the program ended, after ENDING was done to a
// program with the user's partition connected: the exit's delay is recorded
// as FIGURE.
void expectLockedAfter(Program& program, const std::function<void()>& ending, int status, const char* figure,
                       int boundMs)
{
    QElapsedTimer since;
    since.start();
    ending();
    ASSERT_TRUE(program.waitForExit(30000));
    const qint64 exitMs = since.elapsed();
    ::testing::Test::RecordProperty(figure, static_cast<int>(exitMs));
    EXPECT_LT(exitMs, boundMs);
    const QString out = program.out();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), status) << out.right(3000).toStdString() << program.err().toStdString();
    EXPECT_TRUE(out.contains(kQuitting)) << program.err().toStdString();
    const ChipAfterQuit chip = askTheChip();
    EXPECT_FALSE(chip.partitionConnected);
    EXPECT_FALSE(chip.sessionOpen);
}

// SIGINT, SIGTERM and SIGHUP (the terminal the program was started from
// closed) each end it in order, within the quit's time; so does SIGTERM when
// the process is stopped in the middle of its quit (the drive answers each
// command 100 ms late, so the lock takes most of its time) and continued 3 s
// later: the time stopped does not count against the quit, which still
// locks the drive and ends with 0 (3 s of the stop plus the quit's time).
TEST_F(ProgramSignals, EverySignalRunsTheOrderlyQuit)
{
    struct Case {
        const char* name;
        const char* figure;
        std::vector<int> signals;
        int stoppedMs; // between SIGSTOP and SIGCONT, once the quit began
    };
    const Case cases[] = {
        {"SIGTERM", "exit_after_sigterm_ms", {SIGTERM}, 0},
        {"SIGINT", "exit_after_sigint_ms", {SIGINT}, 0},
        {"SIGHUP", "exit_after_sighup_ms", {SIGHUP}, 0},
        {"SIGTERM, stopped 3 s, continued", "exit_after_sigterm_stop_3s_cont_ms", {SIGTERM}, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        ASSERT_TRUE(startConnected(program)) << program.out().toStdString();
        expectLockedAfter(
            program,
            [&] {
                if (c.stoppedMs)
                    m_drive->control("delay 100");
                for (int number : c.signals)
                    send(program, number);
                if (c.stoppedMs) {
                    ASSERT_TRUE(program.waitForOutput(kQuitting, 5000));
                    send(program, SIGSTOP);
                    QThread::msleep(static_cast<unsigned long>(c.stoppedMs));
                    send(program, SIGCONT);
                }
            },
            0, c.figure, c.stoppedMs + 5000);
    }
}

// Started with standard descriptors closed, the program gets /dev/null on
// each before anything else: nothing of its own (the signal pipe) takes
// their numbers, so its log is not read back as signals and it does not end
// by itself; SIGTERM then ends it with 0.
TEST_F(ProgramSignals, ClosedStandardDescriptorsGetTheNullDevice)
{
    struct Case {
        const char* name;
        const char* redirections;
        std::vector<int> closed;
    };
    const Case cases[] = {
        {"standard input and output closed", "0<&- 1>&-", {0, 1}},
        {"standard output and error closed", "1>&- 2>&-", {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program program;
        program.startAfter(QString::fromLatin1(c.redirections));
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForWindow(10000));
        for (int fd : c.closed) {
            const QString target =
                QFileInfo(QStringLiteral("/proc/%1/fd/%2").arg(program.pid()).arg(fd)).symLinkTarget();
            EXPECT_EQ(target, QStringLiteral("/dev/null")) << fd;
        }
        // Before, it ended by itself within 0.7 to 2 s.
        EXPECT_FALSE(program.waitForExit(4000));
        ASSERT_TRUE(program.end());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// The X server ends under the program as scripts/run-app sets it up: two
// drives, each drive's open volume mounted, the user's secured partition
// connected and mounted, the window closed into the tray. The toolkit ends
// the event loop with 1, and the quit still locks both drives. Last in this
// program: the display is gone afterwards.
TEST_F(ProgramSignals, TheDisplayGoingAwayStillLocksTheDrives)
{
    const qint64 server = qEnvironmentVariable("STOLVEX_XVFB_PID").toLongLong();
    ASSERT_GT(server, 0);
    Program program;
    announceVolumesTo(program);
    ASSERT_TRUE(startConnected(program)) << program.out().toStdString() << program.err().toStdString();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().toStdString() << program.err().toStdString();
    ASSERT_TRUE(announceVolume(QStringLiteral("STX10001"), QStringLiteral("open"), 0x10000));
    ASSERT_TRUE(announceVolume(QStringLiteral("STX10002"), QStringLiteral("open"), 0x10000));
    ASSERT_TRUE(announceVolume(QStringLiteral("STX10001"), QStringLiteral("secured"), 0x20000));
    ASSERT_TRUE(program.waitForEvent(QStringLiteral("drive-table-added"), 10000, 3)) << program.out().toStdString();
    ASSERT_TRUE(requestWindowClose(program.window()));
    ASSERT_TRUE(program.waitForNoWindow(5000, kMainTitle));
    ASSERT_TRUE(waitFor([] { return trayIconWindow() != 0; }, 5000)) << "no tray icon";
    expectLockedAfter(
        program, [server] { ::kill(static_cast<pid_t>(server), SIGTERM); }, 1, "exit_after_display_gone_ms", 5000);
    EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
}

} // namespace
