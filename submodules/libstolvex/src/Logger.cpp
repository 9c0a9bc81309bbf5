#include "stolvex/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <syslog.h>
#include <unistd.h>

int current_log_level = 6;
int daemon_flag = 0;

namespace {

constexpr size_t kTimeSize = 256;    // time text: at most 255 characters
constexpr size_t kMessageSize = 4095; // message: at most 4094 characters
constexpr size_t kLineSize = 5000;   // whole line: at most 4999 characters

void defaultSyslog(int level, const char* message)
{
    syslog(level, "%s", message);
}

sxlog::SyslogSink g_syslogSink = defaultSyslog;

const char* categoryName(int category)
{
    return category ? "UDF" : "General";
}

} // namespace

void filelog(int /*level*/, const char* /*line*/)
{
}

namespace sxlog {

SyslogSink setSyslogSink(SyslogSink sink)
{
    SyslogSink old = g_syslogSink;
    g_syslogSink = sink ? sink : defaultSyslog;
    return old;
}

std::string buildConsoleLine(int category, int level, int line, const char* function,
                             const char* timeText, int pid, const char* message)
{
    char buf[kLineSize];
    const char* cat = categoryName(category);
    if (!function)
        function = "";
    int n;
    // Each format is a literal so the compiler checks it.
    switch (level) {
    case 3:
        n = snprintf(buf, sizeof buf, "\33[31mERROR[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat, message);
        break;
    case 4:
        n = snprintf(buf, sizeof buf, "\33[33mWARN[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat, message);
        break;
    case 1:
        n = snprintf(buf, sizeof buf, "\33[33mALERT[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat, message);
        break;
    case 6:
        n = snprintf(buf, sizeof buf, "\33[36mINFO[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat, message);
        break;
    case 7:
        n = snprintf(buf, sizeof buf, "[%s][%d][%s:%d][%s]: %s\33[39m\n", timeText, pid, function, line, cat, message);
        break;
    default:
        return std::string();
    }
    if (n < 0)
        return std::string();
    return std::string(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

} // namespace sxlog

void WriteLog(int category, int level, int line, const char* function, const char* format, ...)
{
    char timeText[kTimeSize] = "";
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        strftime(timeText, sizeof timeText, "%d.%m.%Y %H:%M:%S", &local);

    char message[kMessageSize] = "";
    if (format) {
        va_list ap;
        va_start(ap, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        vsnprintf(message, sizeof message, format, ap);
#pragma GCC diagnostic pop
        va_end(ap);
    }

    const std::string consoleLine = sxlog::buildConsoleLine(category, level, line, function, timeText,
                                                            static_cast<int>(getpid()), message);

    if (current_log_level >= level) {
        g_syslogSink(level, message);
        filelog(level, consoleLine.c_str());
    }

    if (daemon_flag == 0 && stdout && !consoleLine.empty()) {
        // One write per line so that lines of different threads never mix.
        fwrite(consoleLine.data(), 1, consoleLine.size(), stdout);
        fflush(stdout);
    }
}
