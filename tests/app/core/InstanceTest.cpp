// Single-instance guard, run marker and signal handling. The whole
// executable runs in a private IPC namespace with its own /dev/shm.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "core/application_manager.h"
#include "stolvex/Logger.h"

namespace {

const QString kMarker = QStringLiteral("/dev/shm/stolvek_23_");
const QString kMarkerSemaphore = QStringLiteral("/dev/shm/sem.stolvek_23_");

// The marker's byte, or -1 when there is no marker.
int markerByte()
{
    QFile f(kMarker);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.read(1);
    return b.size() == 1 ? static_cast<unsigned char>(b[0]) : -1;
}

class Copy {
public:
    explicit Copy(const QStringList& args = {}) { m_process.start(QStringLiteral(INSTANCE_HARNESS_PATH), args); }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool waitReady()
    {
        while (!m_out.contains("ready\n")) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_out += m_process.readAllStandardOutput();
        }
        return true;
    }
    // Waits until the standard output holds LINE.
    bool waitFor(const char* line)
    {
        while (!m_out.contains(line)) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_out += m_process.readAllStandardOutput();
        }
        return true;
    }
    bool finish()
    {
        const bool done = m_process.waitForFinished(10000);
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return done;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    const QByteArray& out() const { return m_out; }
    const QByteArray& err() const { return m_err; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

int occurrences(const QByteArray& text, const char* what)
{
    return text.count(what);
}

void expectOrderlyEnd(Copy& copy, int number)
{
    ASSERT_TRUE(copy.finish());
    EXPECT_EQ(copy.exitCode(), 0);
    const std::string info = "[handleSignalStatic] Received hard signal " + std::to_string(number) + ".";
    const std::string warn =
        "[handleSignalStatic] Signal: " + std::to_string(number) + ". Can be processed without free some memory!";
    EXPECT_EQ(occurrences(copy.out(), info.c_str()), 1) << copy.out().toStdString();
    EXPECT_EQ(occurrences(copy.out(), warn.c_str()), 1);
    EXPECT_TRUE(copy.out().contains("event loop ended, marker held: 0"));
    EXPECT_FALSE(QFile::exists(kMarker));
    EXPECT_FALSE(QFile::exists(kMarkerSemaphore));
}

TEST(InstanceTest, TerminatingSignalsEndTheLoopAndCleanUpOnce)
{
    for (int number : {SIGTERM, SIGINT}) {
        Copy copy;
        ASSERT_TRUE(copy.waitReady());
        EXPECT_EQ(markerByte(), 23);
        EXPECT_TRUE(QFile::exists(kMarkerSemaphore));
        copy.signal(number);
        expectOrderlyEnd(copy, number);
    }
}

TEST(InstanceTest, SecondCopyIsRefusedAndLeavesTheMarker)
{
    Copy first;
    ASSERT_TRUE(first.waitReady());
    Copy second;
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(occurrences(second.err(), "Application already running\n"), 1);
    EXPECT_FALSE(second.out().contains("ready"));
    // The running copy's marker and guard are untouched.
    EXPECT_EQ(markerByte(), 23);
    EXPECT_TRUE(QFile::exists(kMarkerSemaphore));
    Copy third;
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(third.exitCode(), 1);

    first.signal(SIGTERM);
    expectOrderlyEnd(first, SIGTERM);
}

TEST(InstanceTest, KilledCopyDoesNotBlockTheNextStart)
{
    {
        Copy killed;
        ASSERT_TRUE(killed.waitReady());
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.finish());
    }
    EXPECT_EQ(markerByte(), 23); // left behind
    Copy next;
    ASSERT_TRUE(next.waitReady());
    EXPECT_EQ(markerByte(), 23);
    next.signal(SIGTERM);
    expectOrderlyEnd(next, SIGTERM);
}

// SIGTERM while work waits for a drive that answers 30 s late, on a pool
// thread or on the GUI thread itself: the process ends within the quit's
// 1.2 s (1.5 s when the GUI thread waits), not the drive's 30 s (5 s allows
// for a loaded machine); a second start meanwhile is refused, since the
// guard goes last; the marker is cleaned up and what was logged reaches the
// output.
TEST(InstanceTest, QuitDoesNotWaitForWorkStuckOnADrive)
{
    struct Case {
        const char* option;
        const char* lastLine; // logged on the way out
    };
    for (const Case& c : {Case{"--stuck-pool", "event loop ended, marker held: 0"},
                          Case{"--stuck-gui", "the program ends without waiting for the drive"}}) {
        SCOPED_TRACE(c.option);
        Copy copy({QString::fromLatin1(c.option)});
        ASSERT_TRUE(copy.waitFor("stuck\n"));
        QElapsedTimer since;
        since.start();
        copy.signal(SIGTERM);
        // What a second start checks first; with the pool's work, also once
        // the event loop has ended, where the guard once went.
        for (const bool loopEnded : {false, true}) {
            if (loopEnded && !copy.waitFor(c.lastLine))
                break;
            proc::RunGuard second(QStringLiteral("stolvex-app"));
            EXPECT_TRUE(second.isAnotherRunning()) << (loopEnded ? "after the event loop" : "at once");
            if (std::strcmp(c.option, "--stuck-gui") == 0)
                break;
        }
        applicationManager.cleanup(); // in case a check above took the guard
        ASSERT_TRUE(copy.finish());
        EXPECT_LT(since.elapsed(), 5000);
        EXPECT_EQ(copy.exitCode(), 0);
        EXPECT_TRUE(copy.out().contains(c.lastLine)) << copy.out().toStdString();
        EXPECT_FALSE(QFile::exists(kMarker));
        EXPECT_FALSE(QFile::exists(kMarkerSemaphore));

        // The guard was released on the way out.
        Copy next;
        ASSERT_TRUE(next.waitReady());
        next.signal(SIGTERM);
        expectOrderlyEnd(next, SIGTERM);
    }
}

TEST(InstanceTest, SignalBeforeTheApplicationObjectIsHandledByTheLoop)
{
    Copy copy({QStringLiteral("--early-signal")});
    expectOrderlyEnd(copy, SIGTERM);
}

TEST(RunMarkerTest, CleanupActsOnlyOnce)
{
    const char* name = "stolvex_test_marker";
    proc::ApplicationManager first(name);
    first.create();
    ASSERT_TRUE(first.holdsMarker());
    const std::string path = std::string("/dev/shm/") + name;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    first.cleanup();
    EXPECT_FALSE(first.holdsMarker());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString("/dev/shm/sem." + std::string(name))));

    // A later holder of the same name is not disturbed by a repeated clean-up.
    proc::ApplicationManager second(name);
    second.create();
    first.cleanup();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    second.cleanup();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST(RunGuardTest, KeyIsTheSha1CutAtTheFirstZeroByte)
{
    for (const QString& text : {QStringLiteral("stolvex-app"), QString::fromUtf8("ключ"), QString()}) {
        QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
        const int zero = digest.indexOf('\0');
        if (zero >= 0)
            digest.truncate(zero);
        EXPECT_EQ(proc::RunGuard::getSHA1(text), QString::fromUtf8(digest));
    }
}

std::vector<std::string> g_logged;
void captureLog(int, const char* message)
{
    g_logged.emplace_back(message);
}

TEST(MonitorErrorTest, TextIsLoggedLiterally)
{
    g_logged.clear();
    const sxlog::SyslogSink previous = sxlog::setSyslogSink(captureLog);
    proc::handleMonitorError(QString::fromUtf8("PC/SC service %s%n%d не запущен"));
    sxlog::setSyslogSink(previous);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], "PC/SC service %s%n%d не запущен");
}

} // namespace
