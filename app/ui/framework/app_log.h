#pragma once
#include <QtGlobal>
// The program's log call for windows and dialogs: the same line on standard
// output and in the system log as the device library's own, so that callers
// above the core need not know the library. The format must be a literal;
// outside text travels as an argument ("%s"). Never pass a secret.

enum AppLogLevel {
    APP_LOG_ALERT = 1,
    APP_LOG_ERROR = 3,
    APP_LOG_WARNING = 4,
    APP_LOG_INFO = 6,
    APP_LOG_DEBUG = 7,
};

void appWriteLog(int level, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

#define APP_LOG(level, ...) appWriteLog((level), __LINE__, __FUNCTION__, __VA_ARGS__)

// An event of the whole-program tests' channel (see stolvex/EventChannel.h:
// compiled in with the tests, so a default build carries it; written only to
// the file STOLVEX_TEST_EVENTS names, never on standard output, never
// waits). Never pass a secret.
void appEvent(const char* name);
void appEvent(const char* name, const char* detailFormat, ...) __attribute__((format(printf, 2, 3)));

// Sends the toolkit's own messages (qDebug, qWarning, ... of every thread)
// through the same log, instead of the toolkit's direct writes to standard
// error, which would hold their thread while nobody reads it. A fatal
// message still ends the program after it is logged. Returns the handler
// it replaced.
QtMessageHandler appLogToolkitMessages();
