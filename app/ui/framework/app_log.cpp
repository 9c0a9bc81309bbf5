#include "ui/framework/app_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "stolvex/Logger.h"

static_assert(int(APP_LOG_ALERT) == int(SX_LOG_ALERT) && int(APP_LOG_ERROR) == int(SX_LOG_ERROR) &&
                  int(APP_LOG_WARNING) == int(SX_LOG_WARNING) && int(APP_LOG_INFO) == int(SX_LOG_INFO) &&
                  int(APP_LOG_DEBUG) == int(SX_LOG_DEBUG),
              "log levels are the library's syslog numbers");

void appWriteLog(int level, int line, const char* function, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        WriteLog(0, level, line, function, "%s", format);
        return;
    }
    std::vector<char> message(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, again);
    va_end(again);
    WriteLog(0, level, line, function, "%s", message.data());
}
