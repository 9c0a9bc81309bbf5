// A small program that starts and ends as the real one does, through the
// same functions (core/application_manager.h): the single-instance guard,
// the signals, the watchdog and the program's end after its event loop.
// Prints "ready" once the event loop is about to run and, after it, whether
// the run marker is still held.
//
// --early-signal:  raises SIGTERM before the application object exists.
// --stuck-pool:    a pool thread waits 30 s, as for a drive that does not
//                  answer ("stuck" once it waits).
// --stuck-gui:     the GUI thread itself waits 30 s the same way.
// --stuck-worker:  a self-deleting device worker thread waits 30 s.
// --stuck-lock:    the drives' lock at the end waits 30 s.
// --change:        a window runs a change of a drive under a hold: 12 steps
//                  of 150 ms, each answered ("step N"), then "change done".
// --change-silent: the same, but the drive stops answering at step 3.
// --flood:         logs a line every millisecond ("ready" first), so that
//                  an output nobody reads fills up.
#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/application_manager.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "core/device_worker.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"
#include "ui/framework/BaseDialog.h"

namespace {

constexpr auto kSilentDrive = std::chrono::seconds(30);
constexpr int kChangeSteps = 12;

void say(const char* line)
{
    std::puts(line);
    std::fflush(stdout);
}

class StuckWorker : public DeviceWorker {
public:
    StuckWorker() : DeviceWorker(Lifetime::SelfDeleting, nullptr) {}

protected:
    void work() override
    {
        say("stuck");
        std::this_thread::sleep_for(kSilentDrive);
    }
    QString errorFormat() const override { return QStringLiteral("%1"); }
    QString undefinedErrorText() const override { return QString(); }
};

// One step of the change: the drive answers every 50 ms, or not at all.
void changeStep(BaseDialog* window, int step, bool silentFromStep3)
{
    AsyncTask::runDeviceWork(
        window,
        [step, silentFromStep3] {
            if (silentFromStep3 && step == 3) {
                say("stuck");
                std::this_thread::sleep_for(kSilentDrive);
            }
            for (int i = 0; i < 3; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                stolvex::noteDriveAnswered();
            }
            return step;
        },
        [window, silentFromStep3](AsyncTask::Outcome<int> outcome) {
            const int done = outcome.get();
            std::printf("step %d\n", done);
            std::fflush(stdout);
            if (done == 1)
                say("changing");
            if (done < kChangeSteps)
                changeStep(window, done + 1, silentFromStep3);
            else
                say("change done");
        });
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, handleSignalStatic);
    std::signal(SIGTERM, handleSignalStatic);
    SX_LOG(SX_LOG_INFO, "Application Stolvex is running...");
    const char* option = argc > 1 ? argv[1] : "";
    const auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };
    if (is("--early-signal"))
        std::raise(SIGTERM);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    proc::RunGuard guard(QStringLiteral("stolvex-app"));
    if (guard.isAnotherRunning()) {
        std::fputs("Application already running\n", stderr);
        return 1;
    }
    proc::startQuitWatchdog();
    BaseDialog window;
    QTimer flood;
    QTimer::singleShot(0, [&] {
        say("ready");
        if (is("--stuck-pool")) {
            QThreadPool::globalInstance()->start([] {
                say("stuck");
                std::this_thread::sleep_for(kSilentDrive);
            });
        } else if (is("--stuck-gui")) {
            say("stuck");
            std::this_thread::sleep_for(kSilentDrive);
        } else if (is("--stuck-worker")) {
            (new StuckWorker)->start();
        } else if (is("--change") || is("--change-silent")) {
            DeviceChangeHold::take(&window);
            changeStep(&window, 1, is("--change-silent"));
        } else if (is("--flood")) {
            QObject::connect(&flood, &QTimer::timeout, [] { SX_LOG(SX_LOG_INFO, "%s", "a line nobody reads"); });
            flood.start(1);
        } else if (is("--stuck-lock")) {
            say("stuck");
        }
    });
    const int rc = QApplication::exec();
    if (!is("--flood")) { // whose output is full
        std::printf("event loop ended, marker held: %d\n", applicationManager.holdsMarker() ? 1 : 0);
        std::fflush(stdout);
    }
    proc::QuitSteps steps;
    if (is("--stuck-lock"))
        steps.lockDrives = [](int) -> std::list<std::string> {
            std::this_thread::sleep_for(kSilentDrive);
            return {};
        };
    proc::finishProgram(rc, steps);
}
