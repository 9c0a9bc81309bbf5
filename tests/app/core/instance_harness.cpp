// The start-up steps of the program that concern the single-instance guard,
// the run marker and the terminating signals, in the order the program takes
// them. Prints "ready" once the event loop is about to run and, after it,
// whether the run marker is still held.
//
// --early-signal: raises SIGTERM before the application object exists.
#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/application_manager.h"
#include "stolvex/Logger.h"

int main(int argc, char** argv)
{
    std::signal(SIGINT, handleSignalStatic);
    std::signal(SIGTERM, handleSignalStatic);
    SX_LOG(SX_LOG_INFO, "Application Stolvex is running...");
    if (argc > 1 && std::strcmp(argv[1], "--early-signal") == 0)
        std::raise(SIGTERM);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    proc::RunGuard guard(QStringLiteral("stolvex-app"));
    if (guard.isAnotherRunning()) {
        std::fputs("Application already running\n", stderr);
        return 1;
    }
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    const int rc = app.exec();
    std::printf("event loop ended, marker held: %d\n", applicationManager.holdsMarker() ? 1 : 0);
    return rc;
}
