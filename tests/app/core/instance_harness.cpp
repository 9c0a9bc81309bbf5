// The start-up and quit steps of the program that concern the single-instance
// guard, the run marker and the terminating signals, in the order the
// program takes them. Prints "ready" once the event loop is about to run and,
// after it, whether the run marker is still held.
//
// --early-signal: raises SIGTERM before the application object exists.
// --stuck-pool:   a pool thread waits 30 s, as for a drive that does not
//                 answer ("stuck" once it waits).
// --stuck-gui:    the GUI thread itself waits 30 s the same way.
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/application_manager.h"
#include "stolvex/Logger.h"

namespace {

constexpr auto kSilentDrive = std::chrono::seconds(30);

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, handleSignalStatic);
    std::signal(SIGTERM, handleSignalStatic);
    SX_LOG(SX_LOG_INFO, "Application Stolvex is running...");
    const char* option = argc > 1 ? argv[1] : "";
    if (std::strcmp(option, "--early-signal") == 0)
        std::raise(SIGTERM);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    proc::RunGuard guard(QStringLiteral("stolvex-app"));
    if (guard.isAnotherRunning()) {
        std::fputs("Application already running\n", stderr);
        return 1;
    }
    proc::startQuitWatchdog();
    QTimer::singleShot(0, [option] {
        say("ready");
        if (std::strcmp(option, "--stuck-pool") == 0) {
            QThreadPool::globalInstance()->start([] {
                say("stuck");
                std::this_thread::sleep_for(kSilentDrive);
            });
        } else if (std::strcmp(option, "--stuck-gui") == 0) {
            say("stuck");
            std::this_thread::sleep_for(kSilentDrive);
        }
    });
    const int rc = app.exec();
    std::printf("event loop ended, marker held: %d\n", applicationManager.holdsMarker() ? 1 : 0);
    std::fflush(stdout);
    // As the program: the pool's work gets what is left of the quit's time.
    proc::beginQuit();
    if (!QThreadPool::globalInstance()->waitForDone(proc::quitTimeLeftMs()))
        proc::endProcessNow(rc);
    return rc;
}
