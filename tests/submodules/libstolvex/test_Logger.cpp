/*
 * Checks the logger's output end to end: the console line, the system log, the separate event
 * channel, and the time helpers of DeviceUtils. Most logger tests redirect descriptor 1 and
 * install a recording sink, call WriteLog, then compare the exact bytes. The logger is steered by
 * the globals current_log_level and daemon_flag, which the fixture sets before each test. Cases
 * that change process-wide state, such as the mounts under /dev or the once-read event file name,
 * run in a forked child and report through its exit code.
 */
#include "stolvex/DeviceUtils.h"
#include "stolvex/EventChannel.h"
#include "stolvex/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Redirects file descriptor 1 into a temporary file for the life of the object.
class StdoutCapture {
public:
    StdoutCapture()
    {
        // Text already buffered belongs to the old output; without this flush it would end up in
        // the capture file.
        fflush(stdout);
        char path[] = "/tmp/sxlogXXXXXX";
        m_fd = mkstemp(path);
        // The name goes at once, but the file lives on while a descriptor is open, so nothing is
        // left in /tmp even if a test aborts.
        unlink(path);
        m_saved = dup(1);
        dup2(m_fd, 1);
    }
    ~StdoutCapture() { restore(); }
    std::string take()
    {
        // Restoring first also flushes stdio into the file, so the read below sees everything that
        // was printed.
        restore();
        std::string out;
        // After dup2, descriptor 1 and m_fd share one file offset, which the captured writes have
        // moved to the end.
        lseek(m_fd, 0, SEEK_SET);
        char buf[8192];
        ssize_t n;
        while ((n = read(m_fd, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    void restore()
    {
        // Makes a second call harmless: take() restores and sets m_saved to -1, and the destructor
        // then finds nothing to do.
        if (m_saved >= 0) {
            fflush(stdout);
            dup2(m_saved, 1);
            close(m_saved);
            m_saved = -1;
        }
    }
    int m_fd = -1;
    int m_saved = -1;
};

struct SyslogRecord {
    int level;
    std::string message;
};
// The sink is a plain function pointer without a context argument, so its records go to a global.
// It has no lock; the tests that log from several threads set current_log_level to 0 first, which
// keeps lines away from the sink.
std::vector<SyslogRecord> g_syslog;
void recordSyslog(int level, const char* message)
{
    g_syslog.push_back({level, message});
}

// Formats in local time with the same layout as the log line, so a test can rebuild the expected
// stamp from a time_t.
std::string localStamp(time_t t)
{
    struct tm tmv;
    localtime_r(&t, &tmv);
    char buf[64];
    strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &tmv);
    return buf;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The records, level and daemon flag are process-wide and survive a failed test that left
        // early, so each test starts by resetting them.
        g_syslog.clear();
        m_oldSink = sxlog::setSyslogSink(recordSyslog);
        current_log_level = 6;
        daemon_flag = 0;
    }
    void TearDown() override { sxlog::setSyslogSink(m_oldSink); }
    sxlog::SyslogSink m_oldSink = nullptr;
};

} // namespace

TEST_F(LoggerTest, ConsoleLineFormatPerLevel)
{
    // Time and process number are passed in here, so the whole line can be compared exactly.
    // Levels 0, 2, 5 and 8 yield an empty line, and level 7 has no opening colour code yet still
    // ends with the reset code.
    const std::string t = "04.03.2024 09:05:01";
    struct Case {
        int level;
        int category;
        std::string expected;
    } cases[] = {
        {3, 0, "\33[31mERROR[04.03.2024 09:05:01][4711][BaseApplet:548][General]: Can't create applet object\33[39m\n"},
        {4, 0, "\33[33mWARN[04.03.2024 09:05:01][4711][BaseApplet:548][General]: Can't create applet object\33[39m\n"},
        {1, 0, "\33[33mALERT[04.03.2024 09:05:01][4711][BaseApplet:548][General]: Can't create applet object\33[39m\n"},
        {6, 1, "\33[36mINFO[04.03.2024 09:05:01][4711][BaseApplet:548][UDF]: Can't create applet object\33[39m\n"},
        {7, 0, "[04.03.2024 09:05:01][4711][BaseApplet:548][General]: Can't create applet object\33[39m\n"},
        {0, 0, ""},
        {2, 0, ""},
        {5, 0, ""},
        {8, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(sxlog::buildConsoleLine(c.category, c.level, 548, "BaseApplet", t.c_str(), 4711,
                                          "Can't create applet object"),
                  c.expected);
    }
}

// The real call: the exact line on standard output for each level, and which
// messages reach the system log at the initial threshold.
TEST_F(LoggerTest, WriteLogToStdoutAndSyslog)
{
    const std::string pid = std::to_string(getpid());
    struct Case {
        int level;
        // A null pointer means that no console line is expected. An empty string means a line that
        // starts directly with the bracket, as at level 7.
        const char* prefix; // empty: no console line
        bool toSyslog;
    } cases[] = {
        {3, "\33[31mERROR", true},      {4, "\33[33mWARN", true}, {1, "\33[33mALERT", true}, {6, "\33[36mINFO", true},
        {7, "", true /*console only*/}, {5, nullptr, true},       {0, nullptr, true},        {2, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        g_syslog.clear();
        StdoutCapture cap;
        // The second may change during the call, so the clock is read on both sides and a line
        // with either stamp is accepted.
        const time_t before = time(nullptr);
        WriteLog(0, c.level, 548, "BaseApplet", "Can't create %s object", "applet");
        const time_t after = time(nullptr);
        // Standard output is given back before the checks, so failure messages go to the test's
        // real output and not into the capture.
        const std::string out = cap.take();
        if (!c.prefix) {
            EXPECT_EQ(out, "");
        } else {
            auto line = [&](time_t t) {
                return std::string(c.prefix) + "[" + localStamp(t) + "][" + pid +
                       "][BaseApplet:548][General]: Can't create applet object\33[39m\n";
            };
            EXPECT_TRUE(out == line(before) || out == line(after)) << out;
        }
        // Levels up to 6 reach the system log, even 0, 2 and 5, which print nothing on the
        // console. The record holds the formatted message alone, without stamp, process number or
        // colour codes.
        if (c.level <= 6) {
            ASSERT_EQ(g_syslog.size(), 1u);
            EXPECT_EQ(g_syslog[0].level, c.level);
            EXPECT_EQ(g_syslog[0].message, "Can't create applet object");
        } else {
            EXPECT_TRUE(g_syslog.empty());
        }
    }
}

TEST_F(LoggerTest, LongMessageIsCutAndLineStillEnds)
{
    const std::string longText(5000, 'x');
    StdoutCapture cap;
    WriteLog(0, 6, 1, "f", "%s", longText.c_str());
    const std::string out = cap.take();
    ASSERT_EQ(g_syslog.size(), 1u);
    // Of 5000 characters 4094 remain. The cut applies to the message only, so the console line
    // still gets its colour reset and newline.
    EXPECT_EQ(g_syslog[0].message, std::string(4094, 'x'));
    const std::string tail = std::string(4094, 'x') + "\33[39m\n";
    // Has to stop the test here: with a shorter output the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // The tail check alone would also pass with a longer run of x; this shows that the run is
    // exactly 4094 long.
    EXPECT_EQ(out.find(std::string(4095, 'x')), std::string::npos);
}

TEST_F(LoggerTest, OutsideTextIsNeverAFormat)
{
    StdoutCapture cap;
    // Passed as an argument, these characters must come out unchanged. If the finished message
    // were used as a format again, %s and %n would read and write through arguments that don't
    // exist.
    const char* hostile = "%s%n%x";
    WriteLog(0, 7, 1, "f", "%s", hostile);
    EXPECT_NE(cap.take().find("]: %s%n%x\33[39m\n"), std::string::npos);
}

TEST_F(LoggerTest, DaemonFlagSilencesConsoleOnly)
{
    daemon_flag = 1;
    StdoutCapture cap;
    WriteLog(0, 3, 1, "f", "quiet");
    EXPECT_EQ(cap.take(), "");
    EXPECT_EQ(g_syslog.size(), 1u);
    daemon_flag = 0;
}

TEST_F(LoggerTest, LinesOfThreadsDoNotMix)
{
    current_log_level = 0; // console only
    StdoutCapture cap;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            // The letter follows from the thread number, 0 giving a and 3 giving d, so a line
            // mixed from two threads can be recognised.
            const std::string body(300, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i)
                WriteLog(0, 7, i, "worker", "%d:%s", t, body.c_str());
        });
    for (auto& th : threads)
        th.join();
    // The capture is read only after the joins; a thread still logging after take() would write to
    // the real output.
    std::istringstream lines(cap.take());
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        const auto colon = line.find("]: ");
        ASSERT_NE(colon, std::string::npos) << line;
        const std::string msg = line.substr(colon + 3);
        // The first character of the message is the thread's digit and tells which letter must
        // fill the body: a line starting with 2 must hold 300 times c.
        const char c = static_cast<char>('a' + (msg[0] - '0'));
        EXPECT_EQ(msg, std::string(1, msg[0]) + ":" + std::string(300, c) + "\33[39m") << line;
    }
    // Four threads with 200 lines each; a lost or split line changes the count.
    EXPECT_EQ(count, 800);
    current_log_level = 6;
}

// Standard output a pipe nobody reads, filled to the brim: every thread's
// log call returns at once (the line is dropped), and once the pipe is read
// again the next line says how many went, then follows whole.
TEST_F(LoggerTest, AFullPipeOnStandardOutputDropsLinesInsteadOfWaiting)
{
    current_log_level = 0; // console only
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A small pipe fills quickly. At 4096 bytes, eight blocks of the 512-byte filler fill it
    // exactly.
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    const int flags = fcntl(fds[1], F_GETFL);
    // Without this flag the filling loop would block on the full pipe; with it the write fails and
    // the loop ends.
    fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    const std::string filler(512, 'x');
    while (write(fds[1], filler.data(), filler.size()) > 0) {
    }
    // The flag belongs to the open pipe end and would be shared with descriptor 1 after dup2, so
    // it has to be put back before the redirect.
    fcntl(fds[1], F_SETFL, flags); // as a program's output is: blocking
    fflush(stdout);
    const int saved = dup(1);
    dup2(fds[1], 1);

    std::atomic<int> returned{0};
    std::vector<std::thread> threads;
    // Three threads with ten lines each make the 30 dropped lines that the note further down must
    // report.
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&returned] {
            for (int i = 0; i < 10; ++i)
                WriteLog(0, 4, i, "quit", "%s", std::string(300, 'w').c_str());
            ++returned;
        });
    // Polls for up to five seconds, 500 steps of 10 ms, instead of joining right away, since a
    // join would hang the test if a writer were blocked.
    for (int waited = 0; returned.load() < 3 && waited < 5000; waited += 10)
        usleep(10000);
    // Taken before the pipe is drained, because draining would let stuck writers finish and hide
    // the failure.
    const int done = returned.load();
    if (done < 3) {
        // Let the stuck writers out before failing.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        char sink[65536];
        for (int i = 0; i < 100 && returned.load() < 3; ++i) {
            while (read(fds[0], sink, sizeof sink) > 0) {
            }
            usleep(10000);
        }
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(done, 3) << "a log call waited for the full pipe";

    // Read the pipe empty, then log once more.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    char buf[65536];
    while (read(fds[0], buf, sizeof buf) > 0) {
    }
    fcntl(fds[1], F_SETPIPE_SZ, 65536); // room for the note and the line
    WriteLog(0, 4, 1, "after", "%s", "read again");
    dup2(saved, 1);
    close(saved);
    // Bytes already written stay in the pipe after its write ends are closed, so the loop below
    // still reads them and then meets the end.
    close(fds[1]);
    std::string out;
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // Position 0 matters: the note comes before the line that follows it, and as a complete line
    // of its own.
    EXPECT_EQ(out.find("[30 log lines dropped: standard output was not read]\n"), 0u) << out;
    EXPECT_NE(out.find("read again"), std::string::npos) << out;
    current_log_level = 6;
}

namespace {

// The next datagram on fd within the time, or an empty text.
std::string receive(int fd, int timeoutMs)
{
    // A timeout, a poll error, a failed receive and an empty datagram all give the same empty
    // text, so callers can't tell them apart.
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1)
        return std::string();
    char buf[8192];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The length test must come first, or the unsigned subtraction would wrap for a short text.
    // Callers compare the end only, because a datagram starts with a header that varies.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Runs in a child with a /dev of its own; its exit code says what failed.
int syslogScenario()
{
    // The order matters: a mount namespace of its own first, then private propagation so that
    // mounts don't spread to the parent's namespace, then an empty /dev that hides the real log
    // socket. If a step is refused, 77 tells the parent to skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/dev", "tmpfs", 0, nullptr) != 0)
        return 77;
    closelog(); // a connection inherited from the parent leads elsewhere
    daemon_flag = 1;
    current_log_level = 6;
    WriteLog(0, 3, 1, "f", "no system log yet"); // no socket: dropped quietly

    // A datagram socket keeps each message whole, so one receive returns one log line.
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strcpy(addr.sun_path, "/dev/log");
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return 2;

    // The socket is looked for once a second: lines reach it soon after it appears.
    std::string got;
    // Up to 40 rounds of 100 ms give about four seconds, enough for several of the once-a-second
    // lookups.
    for (int i = 0; i < 40 && got.empty(); ++i) {
        WriteLog(0, 3, 1, "f", "Can't create %s object", "applet");
        got = receive(fd, 100);
    }
    // The number in angle brackets is facility times 8 plus priority: 1 * 8 + 3 = 11.
    if (got.compare(0, 4, "<11>") != 0 || !endsWith(got, ": Can't create applet object"))
        return 3; // user facility, priority 3, the message alone

    // Sent before the info line on purpose: if it got through, it would be the first datagram
    // received and the check below would fail.
    WriteLog(0, 7, 1, "f", "debug line");
    WriteLog(0, 6, 1, "f", "info line");
    if (!endsWith(receive(fd, 1000), ": info line"))
        return 4; // level 7 stays out, level 6 goes in

    std::thread([] { WriteLog(0, 4, 1, "f", "from a thread"); }).join();
    if (!endsWith(receive(fd, 1000), ": from a thread"))
        return 5;

    // The child inherits whatever connection the parent has open. Both must still be able to log:
    // the child here, and the parent after the child has ended.
    const pid_t child = fork();
    if (child == 0) {
        WriteLog(0, 3, 1, "f", "from a child");
        // _exit skips exit handlers and stdio flushing, so the copy of the parent's state is not
        // run down a second time.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!endsWith(receive(fd, 1000), ": from a child"))
        return 6;
    WriteLog(0, 3, 1, "f", "parent after fork");
    if (!endsWith(receive(fd, 1000), ": parent after fork"))
        return 7;
    return 0;
}

} // namespace

// The real system-log path, against a socket of our own in place of the daemon's.
TEST(LoggerSyslogTest, LinesReachTheSystemLogSocketFromThreadsAndChildren)
{
    // The scenario changes mounts, the log connection and the level; in a child all of that ends
    // with the process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(syslogScenario());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "needs a mount namespace of its own";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The tests' event channel, in a child of its own (the channel's file is
// looked up once per process): whole lines in the named file from every
// thread, a cut detail still ending its line, and nothing on standard output.
int eventScenario(const std::string& file)
{
    StdoutCapture out;
    // Set before the first event, because a later change of the variable would not be noticed in
    // this process.
    setenv("STOLVEX_TEST_EVENTS", file.c_str(), 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                sxlog::event("command", "thread %d number %d", t, i);
        });
    for (auto& t : threads)
        t.join();
    sxlog::event("started");
    sxlog::event("long", "%s", std::string(2000, 'x').c_str());
    // The code 3 tells the parent that something was printed on standard output.
    return out.take().empty() ? 0 : 3;
}

TEST(EventChannelTest, WholeLinesInTheirOwnFileAndNoneOnStandardOutput)
{
    char path[] = "/tmp/sxeventsXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(eventScenario(path));
    int status = 0;
    // Waiting first makes sure that all the child's lines are in the file. This descriptor is
    // still at offset 0, since the child writes through the file's name.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an event reached standard output";

    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        text.append(buf, static_cast<size_t>(n));
    close(fd);
    unlink(path);
    std::istringstream lines(text);
    std::string line;
    int commands = 0, started = 0, longLines = 0;
    while (std::getline(lines, line)) {
        // rfind with position 0 is a test for a prefix. For the long line, the search from index
        // 5, just past the word and its space, makes sure that nothing but x follows.
        if (line.rfind("command thread ", 0) == 0)
            ++commands;
        else if (line == "started")
            ++started;
        else if (line.rfind("long xxx", 0) == 0 && line.find_first_not_of('x', 5) == std::string::npos)
            ++longLines;
        else
            ADD_FAILURE() << "a broken line: " << line;
    }
    EXPECT_EQ(commands, 800);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(longLines, 1);
    // getline also accepts a last line without a newline, so the ending needs a check of its own.
    EXPECT_EQ(text.back(), '\n');
}

TEST(DeviceUtilsTest, UnixTimeBytes)
{
    unsigned char b[4];
    // The lowest byte comes first: 1709543101 is 0x65E58EBD, stored as BD 8E E5 65.
    DeviceUtils::unixTimeToBytes(1709543101u, b); // 2024-03-04 09:05:01 UTC
    EXPECT_EQ(b[0], 0xBD);
    EXPECT_EQ(b[1], 0x8E);
    EXPECT_EQ(b[2], 0xE5);
    EXPECT_EQ(b[3], 0x65);

    const uint32_t before = static_cast<uint32_t>(time(nullptr));
    DeviceUtils::getUnixTimeBytesUTC(b);
    const uint32_t after = static_cast<uint32_t>(time(nullptr));
    // Only the top byte needs the cast: from 0x80 upwards, shifting it by 24 would not fit a
    // signed int.
    const uint32_t got = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
    uint32_t asInt = 0;
    DeviceUtils::sx_getUnixTimeBytesUTC(asInt);
    // Read after the bytes, so it may be equal or later but not earlier; a different byte order
    // would normally break this.
    EXPECT_GE(asInt, got);
}

TEST(DeviceUtilsTest, UnixTimeUTCToString)
{
    // The three characters separate the date fields, the date from the time, and the time fields.
    // 4294967295 is the largest 32-bit value and must land in 2106; read as signed it would be -1,
    // a second before 1970.
    struct Case {
        uint32_t t;
        char a, b, c;
        const char* expected;
    } cases[] = {
        {0, '-', ' ', ':', "1970-01-01 00:00:00"},
        {4294967295u, '.', 'T', '.', "2106.02.07T06.28.15"},
        {1709647629u, '-', ' ', '-', "2024-03-05 14-07-09"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceUtils::unixTimeUTCToString(c.t, c.a, c.b, c.c), c.expected) << c.expected;
    struct tm out {};
    EXPECT_TRUE(DeviceUtils::getUTCTimeSafe(0, out));
    // tm_year counts from 1900, so 70 stands for 1970.
    EXPECT_EQ(out.tm_year, 70);
}
