/*
 * Formats messages and passes them to the device library's log and event channel. Finished text
 * travels as the argument of a fixed "%s", for the program's lines and Qt's alike, so a percent
 * sign in it is not read as a format again.
 */
#include "ui/framework/app_log.h"

#include <QString>
#include <QtGlobal>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "stolvex/EventChannel.h"
#include "stolvex/Logger.h"

// Levels reach WriteLog as plain numbers without a mapping, so a mismatch would log under the
// wrong severity; here it stops the build.
static_assert(int(APP_LOG_ALERT) == int(SX_LOG_ALERT) && int(APP_LOG_ERROR) == int(SX_LOG_ERROR) &&
                  int(APP_LOG_WARNING) == int(SX_LOG_WARNING) && int(APP_LOG_INFO) == int(SX_LOG_INFO) &&
                  int(APP_LOG_DEBUG) == int(SX_LOG_DEBUG),
              "log levels are the library's syslog numbers");

void appWriteLog(int level, int line, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass below uses up args, so the writing pass needs a copy taken before it.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        WriteLog(0, level, line, function, "%s", format);
        return;
    }
    // The measured length leaves out the terminating zero: "abc" gives 3 and needs 4 bytes.
    std::vector<char> message(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    WriteLog(0, level, line, function, "%s", message.data());
}

void appEvent(const char* name)
{
    sxlog::event(name);
}

void appEvent(const char* name, const char* detailFormat, ...)
{
    va_list args;
    va_start(args, detailFormat);
    char detail[400];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Unlike appWriteLog this does not measure first: detail text beyond 399 characters is cut,
    // and the last byte holds the terminator.
    std::vsnprintf(detail, sizeof detail, detailFormat, args);
#pragma GCC diagnostic pop
    va_end(args);
    sxlog::event(name, "%s", detail);
}

namespace {

int levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return APP_LOG_DEBUG;
    case QtInfoMsg:
        return APP_LOG_INFO;
    case QtWarningMsg:
        return APP_LOG_WARNING;
    case QtCriticalMsg:
        return APP_LOG_ERROR;
    case QtFatalMsg:
        return APP_LOG_ALERT;
    }
    return APP_LOG_WARNING;
}

void logToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Release builds of the toolkit give no function or line.
    const char* function = context.function ? context.function : "Qt";
    WriteLog(0, levelOf(type), context.line, function, "%s", message.toUtf8().constData());
}

} // namespace

QtMessageHandler appLogToolkitMessages()
{
    return qInstallMessageHandler(logToolkitMessage);
}
