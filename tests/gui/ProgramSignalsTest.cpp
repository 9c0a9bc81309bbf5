// Every way the program ends runs the same orderly quit: the drive the user
// connected is locked again (secured partition disconnected, session signed
// out) and the exit status says how it ended, whether the program was ended
// by a signal (any that would end the process, during its start too),
// stopped in the middle of its quit, started without standard descriptors,
// wrote into a pipe whose reader went away, or lost its display (during its
// quit too).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CloseWindow.h"
#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"

using namespace desk;

namespace {

class ProgramSignals : public TwoDriveFixture {};

void send(Program& program, int number)
{
    ::kill(static_cast<pid_t>(program.pid()), number);
}

// What the chip holds and how the program ended, after ENDING was done to a
// program with the user's partition connected: the exit's delay is recorded
// as FIGURE. The log is read when the program wrote it to its file.
void expectLockedAfter(Program& program, const std::function<void()>& ending, int status, const char* figure,
                       int boundMs, bool logRead = true)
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
    if (logRead) {
        EXPECT_TRUE(out.contains(kQuitting)) << program.err().toStdString();
    }
    const ChipAfterQuit chip = askTheChip();
    EXPECT_FALSE(chip.partitionConnected);
    EXPECT_FALSE(chip.sessionOpen);
}

// Every signal whose default would end the process ends it in order, within
// the quit's time, with both drives locked: SIGINT, SIGTERM, SIGHUP (the
// terminal the program was started from closed), SIGQUIT (Ctrl-\), SIGUSR1,
// SIGUSR2, SIGALRM; so does SIGTERM when the process is stopped in the
// middle of its quit (the drive answers each command 100 ms late, so the
// lock takes a while) and continued 3 s later: the time stopped does not
// count against the quit, which still locks the drive and ends with 0 (3 s
// of the stop plus the quit's time). With the output piped into a reader
// that went away (`stolvex 2>&1 | tee run.log`, then Ctrl-C), each line meets
// a pipe with no reader: that ends nothing, so SIGINT and SIGTERM still end
// the program in order, and a drive that arrives meanwhile (its log lines
// written into the dead pipe) ends nothing either. SIGPIPE sent alone is
// ignored. The table keeps to the signals a user or the system sends a
// desktop program, each row a whole start of the program: SIGVTALRM,
// SIGPROF, SIGXCPU, SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT and the real-time
// signals take the same handler from the same list, and InstanceTest
// (tests/app/core) holds every one of them to the orderly quit on the
// harness that ends as the program does; only there is one caught when it
// is dropped from the list.
TEST_F(ProgramSignals, EverySignalRunsTheOrderlyQuit)
{
    struct Case {
        const char* name;
        const char* figure;
        std::vector<int> signals;
        int stoppedMs;   // between SIGSTOP and SIGCONT, once the quit began
        bool readerGoes; // the output goes to a pipe whose reader goes first
        // After the reader went: the second drive arrives, its lines written
        // into the dead pipe.
        bool driveArrives;
        // The signals end nothing: SIGTERM then ends the program.
        bool goesOn;
    };
    const Case cases[] = {
        {"SIGTERM", "exit_after_sigterm_ms", {SIGTERM}, 0, false, false, false},
        {"SIGINT", "exit_after_sigint_ms", {SIGINT}, 0, false, false, false},
        {"SIGHUP", "exit_after_sighup_ms", {SIGHUP}, 0, false, false, false},
        {"SIGQUIT", "exit_after_sigquit_ms", {SIGQUIT}, 0, false, false, false},
        {"SIGUSR1", "exit_after_sigusr1_ms", {SIGUSR1}, 0, false, false, false},
        {"SIGUSR2", "exit_after_sigusr2_ms", {SIGUSR2}, 0, false, false, false},
        {"SIGALRM", "exit_after_sigalrm_ms", {SIGALRM}, 0, false, false, false},
        {"SIGTERM, stopped 3 s, continued", "exit_after_sigterm_stop_3s_cont_ms", {SIGTERM}, 3000, false, false, false},
        {"the pipe's reader gone, then SIGINT", "exit_after_reader_gone_sigint_ms", {SIGINT}, 0, true, false, false},
        {"the pipe's reader gone, then SIGTERM", "exit_after_reader_gone_sigterm_ms", {SIGTERM}, 0, true, false, false},
        {"the pipe's reader gone, then a drive arrives",
         "exit_after_reader_gone_drive_arrived_ms",
         {},
         0,
         true,
         true,
         true},
        {"SIGPIPE alone", "exit_after_sigpipe_then_sigterm_ms", {SIGPIPE}, 0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_second.reset();
        PipeReader reader(m_dir.path());
        Program program;
        if (c.readerGoes)
            program.startAfter(reader.redirections());
        ASSERT_TRUE(startConnected(program)) << program.out().toStdString();
        if (!c.driveArrives) {
            ASSERT_TRUE(addSecondDrive(program)) << program.out().toStdString();
        }
        if (c.readerGoes)
            reader.leave();
        if (c.driveArrives && !addSecondDrive(program)) {
            ADD_FAILURE() << "the second drive did not come";
            continue;
        }
        if (c.goesOn) {
            for (int number : c.signals)
                send(program, number);
            // Before, the program was dead within 0.6 s.
            EXPECT_FALSE(program.waitForExit(2000)) << "ended by " << c.name;
            if (program.waitForExit(0))
                continue;
        }
        expectLockedAfter(
            program,
            [&] {
                if (c.stoppedMs)
                    m_drive->control("delay 100 each");
                for (int number : c.goesOn ? std::vector<int>{SIGTERM} : c.signals)
                    send(program, number);
                if (c.stoppedMs) {
                    ASSERT_TRUE(program.waitForOutput(kQuitting, 5000));
                    send(program, SIGSTOP);
                    QThread::msleep(static_cast<unsigned long>(c.stoppedMs));
                    send(program, SIGCONT);
                }
            },
            0, c.figure, c.stoppedMs + 5000, !c.readerGoes);
        EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
    }
}

// The program with the test's library preloaded (support/preload_probe.cpp).
void preloadProbe(Program& program)
{
    program.setEnv(QStringLiteral("LD_PRELOAD"), QStringLiteral(STOLVEX_PRELOAD_PROBE));
    program.setEnv(QStringLiteral("STOLVEX_PROBE_PROGRAM"), QStringLiteral(STOLVEX_PROGRAM));
}

// A signal while the program starts, before its handler exists: the
// signals that run the quit are held from the program's first instruction
// of its own, so SIGTERM sent then waits for the handler and the quit runs
// once the event loop turns (exit 0, nothing left with a session), instead
// of ending the process. The preloaded probe holds the start at the
// handler's setting until the test's SIGTERM is pending.
TEST_F(ProgramSignals, ASignalDuringTheStartRunsTheQuit)
{
    m_drive = startUsersDrive();
    ASSERT_NE(m_drive, nullptr);
    const QString waiting = m_dir.filePath(QStringLiteral("before-handler"));
    QFile::remove(waiting);
    Program program;
    preloadProbe(program);
    program.setEnv(QStringLiteral("STOLVEX_PROBE_BEFORE_HANDLER"), waiting);
    ASSERT_TRUE(program.start());
    QElapsedTimer since;
    since.start();
    while (!QFile::exists(waiting) && !program.waitForExit(0) && since.elapsed() < 30000)
        QThread::msleep(10);
    ASSERT_TRUE(QFile::exists(waiting)) << "the start never reached its handler\n" << program.out().toStdString();
    send(program, SIGTERM);
    ASSERT_TRUE(program.waitForExit(30000));
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(program.exitCode(), 0) << program.out().toStdString();
    EXPECT_TRUE(program.out().contains(QStringLiteral("[handleSignalStatic] Received hard signal 15.")))
        << program.out().toStdString();
    EXPECT_TRUE(driveLocked(kFirstSlot, "STX10001"));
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

// "Before anything else" holds against the libraries' own initializers:
// the program's one pre-initializer runs before any of them, so a library
// whose initializer opens a file or a pipe (here the preloaded test
// library's, which looks first) finds the standard descriptors taken by
// /dev/null; and the null device came first, before the signals were held.
TEST_F(ProgramSignals, TheNullDeviceComesBeforeAnyLibraryInitializer)
{
    for (const char* redirections : {"0<&- 1>&- 2>&-", "0<&-", "2>&-"}) {
        SCOPED_TRACE(redirections);
        const QString report = m_dir.filePath(QStringLiteral("start-probe"));
        QFile::remove(report);
        Program program;
        preloadProbe(program);
        program.setEnv(QStringLiteral("STOLVEX_PROBE_START"), report);
        program.startAfter(QString::fromLatin1(redirections));
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForExit(10000));
        EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the probe wrote no report";
        EXPECT_EQ(file.readAll().toStdString(),
                  "open at library start: 1\nheld at library start: 1\nopen when held: 1\n");
    }
}

// exit() called on a thread other than the GUI thread (a library's thread,
// here the preloaded test library's) still runs the orderly quit: both
// drives are locked, the log says so, and the status is a failure's 1.
TEST_F(ProgramSignals, AnExitOnAnotherThreadStillLocksTheDrives)
{
    const QString fifo = m_dir.filePath(QStringLiteral("exit-fifo"));
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_second.reset();
    Program program;
    preloadProbe(program);
    program.setEnv(QStringLiteral("STOLVEX_PROBE_EXIT_FIFO"), fifo);
    ASSERT_TRUE(startConnected(program)) << program.out().toStdString();
    ASSERT_TRUE(addSecondDrive(program)) << program.out().toStdString();
    expectLockedAfter(
        program,
        [&] {
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            ASSERT_GE(fd, 0) << "nobody reads the probe's pipe";
            EXPECT_EQ(::write(fd, "x", 1), 1);
            ::close(fd);
        },
        1, "exit_after_exit_on_another_thread_ms", 5000);
    EXPECT_TRUE(program.out().contains(QStringLiteral("The program is ending outside its quit (exit called)")));
    EXPECT_TRUE(driveLocked(kSecondSlot, "STX10002"));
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

// A log-out with a slow drive: the session's SIGTERM (the window showing) or
// the tray's "Close application" (the window hidden), the drive answering
// each command 1.5 s late, then the display ends while the quit's note tells
// the lock's wait. The quit goes on without painting and ends with its own
// verdict, never the watchdog's: 0, with the lock's disconnect sent once;
// with the disconnect refused, 2 and the line naming the drive and the
// refusal. One display a row: each row is a ctest entry of its own.
struct EndInTheQuit {
    bool byTray;
    bool refused;
};
const EndInTheQuit kEndsInTheQuit[] = {{false, false}, {true, false}, {false, true}, {true, true}};

class ProgramDisplayEndInTheQuit : public ProgramFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ProgramDisplayEndInTheQuit, TheQuitEndsWithItsOwnVerdict)
{
    const EndInTheQuit row = kEndsInTheQuit[GetParam()];
    const qint64 server = qEnvironmentVariable("STOLVEX_XVFB_PID").toLongLong();
    ASSERT_GT(server, 0);
    Program program;
    ASSERT_TRUE(startConnected(program));
    const auto& drive = m_drive;
    const unsigned long main = program.window();
    ASSERT_NE(main, 0u);
    if (row.byTray) {
        ASSERT_TRUE(requestWindowClose(main));
        ASSERT_TRUE(program.waitForNoWindow(5000, kMainTitle));
        ASSERT_TRUE(askToQuitFromTheTray(program));
    }
    ASSERT_TRUE(drive->control("served reset"));
    if (row.refused) {
        ASSERT_TRUE(drive->control("sw 6A82 on 3001"));
    }
    constexpr int kLateMs = 1500;
    ASSERT_TRUE(drive->control("delay " + std::to_string(kLateMs) + " each"));
    if (row.byTray)
        key(QStringLiteral("Return"));
    else
        program.terminate();
    ASSERT_TRUE(program.waitForOutput(QStringLiteral("Waiting for the drive STX10001 to answer its lock at the quit"),
                                      20 * kLateMs))
        << program.out().toStdString();
    if (row.byTray) {
        EXPECT_TRUE(waitFor([&] { return program.tooltip() != 0; }, 10 * kLateMs)) << "no message on the tray";
    } else {
        EXPECT_TRUE(waitFor([&] { return showsBusyNote(screenshot(main, QStringLiteral("quit-note"))); }, 10 * kLateMs))
            << "no note on the window";
    }
    ::kill(static_cast<pid_t>(server), SIGTERM);
    ASSERT_TRUE(program.waitForExit(30000));
    drive->control("delay 0 each");
    const QString out = program.out();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), row.refused ? 2 : 0) << out.right(3000).toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("The display went away during the quit"))) << out.right(3000).toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Device work did not end within"))) << out.right(3000).toStdString();
    EXPECT_TRUE(drive->control("served 3001 1")) << "the lock's disconnect not sent once: " << drive->lastReply();
    if (row.refused) {
        EXPECT_TRUE(out.contains(QStringLiteral("The drive STX10001 did not disconnect its secured partition (")))
            << out.right(3000).toStdString();
    } else {
        EXPECT_FALSE(out.contains(QStringLiteral("left unlocked"))) << out.right(3000).toStdString();
        EXPECT_TRUE(driveLocked(kFirstSlot, "STX10001"));
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ProgramDisplayEndInTheQuit, ::testing::Range(0, 4));

} // namespace
