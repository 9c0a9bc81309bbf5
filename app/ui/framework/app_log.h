#pragma once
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
