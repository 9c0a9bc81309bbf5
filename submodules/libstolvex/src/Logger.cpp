#include "stolvex/Logger.h"
#include "stolvex/EventChannel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <paths.h>
#include <poll.h>
#include <syslog.h>
#include <unistd.h>

int current_log_level = 6;
int daemon_flag = 0;

namespace {

constexpr size_t kTimeSize = 256;     // time text: at most 255 characters
constexpr size_t kMessageSize = 4095; // message: at most 4094 characters
constexpr size_t kLineSize = 5000;    // whole line: at most 4999 characters

// Without a listening socket the C library's syslog() creates, connects and
// closes a socket for every message only to drop it. So the socket's path is
// looked at once a second, and messages go to syslog() while it exists (the
// library then keeps its one connection).
bool syslogSocketPresent() noexcept
{
    static std::atomic<time_t> checkedAt{-1};
    static std::atomic<bool> present{false};
    const time_t now = time(nullptr);
    if (checkedAt.load(std::memory_order_relaxed) != now) {
        present.store(access(_PATH_LOG, F_OK) == 0, std::memory_order_relaxed);
        checkedAt.store(now, std::memory_order_relaxed);
    }
    return present.load(std::memory_order_relaxed);
}

void defaultSyslog(int level, const char* message)
{
    syslog(level, "%s", message);
}

sxlog::SyslogSink g_syslogSink = defaultSyslog;

const char* categoryName(int category)
{
    return category ? "UDF" : "General";
}

bool hasConsoleForm(int level)
{
    switch (level) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
        return true;
    default:
        return false;
    }
}

// The console line into buf (kLineSize bytes); its length, 0 for a level
// without a console form.
size_t formatConsoleLine(char* buf, int category, int level, int line, const char* function, const char* timeText,
                         int pid, const char* message)
{
    const size_t size = kLineSize;
    const char* cat = categoryName(category);
    if (!function)
        function = "";
    int n;
    // Each format is a literal so the compiler checks it.
    switch (level) {
    case 3:
        n = snprintf(buf, size, "\33[31mERROR[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat,
                     message);
        break;
    case 4:
        n = snprintf(buf, size, "\33[33mWARN[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat,
                     message);
        break;
    case 1:
        n = snprintf(buf, size, "\33[33mALERT[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat,
                     message);
        break;
    case 6:
        n = snprintf(buf, size, "\33[36mINFO[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat,
                     message);
        break;
    case 7:
        n = snprintf(buf, size, "[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat, message);
        break;
    default:
        buf[0] = '\0';
        return 0;
    }
    if (n < 0) {
        buf[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

// Standard output that is not read (a full pipe, a stopped terminal) must
// never hold a thread, the quit's least of all: a line goes out only in the
// pieces the output takes at once, and is dropped otherwise. A piece of at
// most PIPE_BUF bytes, written after poll() reported room, is taken whole
// by a pipe without waiting; the lock keeps this process's lines from
// taking each other's room and from mixing.
std::mutex g_consoleLock;
unsigned long g_droppedLines = 0; // under g_consoleLock

bool writeNowOrDrop(const char* data, size_t length)
{
    while (length > 0) {
        pollfd p{STDOUT_FILENO, POLLOUT, 0};
        int ready;
        do
            ready = poll(&p, 1, 0);
        while (ready < 0 && errno == EINTR);
        if (ready != 1 || !(p.revents & POLLOUT))
            return false;
        const ssize_t n = write(STDOUT_FILENO, data, std::min<size_t>(length, PIPE_BUF));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void writeConsoleLine(const char* line, size_t length)
{
    std::lock_guard<std::mutex> lock(g_consoleLock);
    if (g_droppedLines > 0) {
        char note[96];
        const int n =
            snprintf(note, sizeof note, "[%lu log lines dropped: standard output was not read]\n", g_droppedLines);
        if (n <= 0 || !writeNowOrDrop(note, static_cast<size_t>(n))) {
            ++g_droppedLines;
            return;
        }
        g_droppedLines = 0;
    }
    if (!writeNowOrDrop(line, length))
        ++g_droppedLines;
}

} // namespace

void filelog(int /*level*/, const char* /*line*/) {}

namespace sxlog {

SyslogSink setSyslogSink(SyslogSink sink)
{
    SyslogSink old = g_syslogSink;
    g_syslogSink = sink ? sink : defaultSyslog;
    return old;
}

std::string buildConsoleLine(int category, int level, int line, const char* function, const char* timeText, int pid,
                             const char* message)
{
    char buf[kLineSize];
    return std::string(buf, formatConsoleLine(buf, category, level, line, function, timeText, pid, message));
}

} // namespace sxlog

void WriteLog(int category, int level, int line, const char* function, const char* format, ...)
{
    // Most calls are debug lines that neither the system log nor a silenced
    // console takes: nothing to format for them.
    const sxlog::SyslogSink sink = g_syslogSink;
    const bool toSyslog = current_log_level >= level && (sink != defaultSyslog || syslogSocketPresent());
    const bool toConsole = daemon_flag == 0 && stdout && hasConsoleForm(level);
    if (!toSyslog && !toConsole)
        return;

    char timeText[kTimeSize];
    timeText[0] = '\0';
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        if (strftime(timeText, sizeof timeText, "%d.%m.%Y %H:%M:%S", &local) == 0)
            timeText[0] = '\0';

    char message[kMessageSize];
    message[0] = '\0';
    if (format) {
        va_list ap;
        va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        vsnprintf(message, sizeof message, format, ap);
#pragma GCC diagnostic pop
        va_end(ap);
    }

    char consoleLine[kLineSize];
    const size_t lineLength =
        formatConsoleLine(consoleLine, category, level, line, function, timeText, static_cast<int>(getpid()), message);

    if (toSyslog) {
        sink(level, message);
        filelog(level, consoleLine);
    }

    if (toConsole && lineLength > 0)
        writeConsoleLine(consoleLine, lineLength);
}

namespace {

#ifdef STOLVEX_TEST_EVENT_CHANNEL
std::mutex g_eventLock;
std::string g_eventPath; // under g_eventLock
int g_eventFd = -1;      // under g_eventLock

// The channel's file, opened again only when the variable names another:
// a file that exists, never created and never followed through a link; a
// FIFO without a reader is not opened.
int eventFile()
{
    const char* named = std::getenv("STOLVEX_TEST_EVENTS");
    const std::string path = named ? named : "";
    if (path != g_eventPath) {
        if (g_eventFd >= 0)
            ::close(g_eventFd);
        g_eventPath = path;
        g_eventFd = path.empty()
                        ? -1
                        : ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    }
    return g_eventFd;
}
#endif

void writeEvent(const char* name, const char* detail)
{
#ifdef STOLVEX_TEST_EVENT_CHANNEL
    std::lock_guard<std::mutex> lock(g_eventLock);
    const int fd = eventFile();
    if (fd < 0 || !name)
        return;
    char line[512];
    const int n = detail && *detail ? snprintf(line, sizeof line, "%s %s\n", name, detail)
                                    : snprintf(line, sizeof line, "%s\n", name);
    if (n <= 0)
        return;
    size_t length = static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1;
    line[length - 1] = '\n'; // a cut detail still ends its line
    // One write to a file that never waits; a channel that cannot take it loses the event.
    (void)!::write(fd, line, length);
#else
    (void)name;
    (void)detail;
#endif
}

} // namespace

namespace sxlog {

void event(const char* name)
{
    writeEvent(name, nullptr);
}

void event(const char* name, const char* detailFormat, ...)
{
    char detail[400];
    detail[0] = '\0';
    va_list ap;
    va_start(ap, detailFormat);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    vsnprintf(detail, sizeof detail, detailFormat, ap);
#pragma GCC diagnostic pop
    va_end(ap);
    writeEvent(name, detail);
}

} // namespace sxlog
