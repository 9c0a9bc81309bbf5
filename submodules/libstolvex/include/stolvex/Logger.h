#pragma once
#include <string>
// The program's own log call: one coloured line on standard output and the
// bare message in the system log when its level is at or below the threshold.

// Syslog numbers used as log levels.
enum SxLogLevel {
    SX_LOG_ALERT = 1,
    SX_LOG_ERROR = 3,
    SX_LOG_WARNING = 4,
    SX_LOG_INFO = 6,
    SX_LOG_DEBUG = 7,
};

// Process-wide settings read by every call; nothing in the program changes them.
extern int current_log_level; // initially 6
extern int daemon_flag;       // initially 0: console output on

// category: 0 "General", non-zero "UDF". The format must be a literal; outside
// text always travels as an argument ("%s").
void WriteLog(int category, int level, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// Receives the level and the console line of every message sent to the system log.
void filelog(int level, const char* line);

namespace sxlog {

// The console line for a level, or an empty text for a level without a console form.
// Exposed so that the line format can be checked with a fixed time and process id.
std::string buildConsoleLine(int category, int level, int line, const char* function, const char* timeText, int pid,
                             const char* message);

// Where system-log messages go; replaceable in tests. The default calls
// syslog(level, "%s", message).
using SyslogSink = void (*)(int level, const char* message);
SyslogSink setSyslogSink(SyslogSink sink);

} // namespace sxlog

// Shorthand for the usual call with the general category.
#define SX_LOG(level, ...) WriteLog(0, (level), __LINE__, __FUNCTION__, __VA_ARGS__)
