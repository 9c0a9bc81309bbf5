/*
 * Tells whether the caller runs on the application object's thread and, if not, logs and then
 * aborts or returns false. The abort choice is one atomic for the process, set by setFatal() or
 * read from the environment when first needed.
 */
#include "ui/framework/thread_check.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>

#include "ui/framework/app_log.h"

namespace ThreadCheck {

namespace {

std::atomic<int>& fatalSetting()
{
    // -1: not decided yet, read from the environment on first use.
    static std::atomic<int> fatal{-1};
    return fatal;
}

} // namespace

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void setFatal(bool fatal)
{
    fatalSetting().store(fatal ? 1 : 0);
}

bool isFatal()
{
    int fatal = fatalSetting().load();
    if (fatal < 0) {
        fatal = qgetenv("STOLVEX_THREAD_CHECK") == "abort" ? 1 : 0;
        int expected = -1;
        // Another thread may have decided since the load. The exchange then fails and writes the
        // stored value to expected, so the earlier decision wins.
        if (!fatalSetting().compare_exchange_strong(expected, fatal))
            fatal = expected;
    }
    return fatal == 1;
}

bool requireGuiThread(const char* function)
{
    if (onGuiThread())
        return true;
    APP_LOG(APP_LOG_ERROR, "%s ran off the GUI thread; it changes what only the GUI thread may change", function);
    if (isFatal())
        std::abort();
    return false;
}

} // namespace ThreadCheck
