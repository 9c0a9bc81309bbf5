// A small program that starts and ends as the real one does, through the
// same functions (core/application_manager.h, core/program_quit.h): the single-instance guard,
// the signals, the watchdog and the program's end after its event loop.
// Prints "ready" once the event loop is about to run and, after it, whether
// the run marker is still held.
//
// --early-signal:  raises SIGTERM before the application object exists.
// --stuck-pool:    a pool thread waits 30 s, as for a drive that does not
//                  answer ("stuck" once it waits).
// --stuck-gui:     the GUI thread itself waits 30 s the same way.
// --stuck-gui-with-drive: the same with a drive stored (initialized with a
//                  user), whose quit only the watchdog can end.
// --stuck-worker:  a self-deleting device worker thread waits 30 s.
// --stuck-lock:    a drive whose user's secured partition is connected
//                  answers its disconnect only 30 s late, so that the
//                  program's own lock at the end waits for it ("stuck" once
//                  the drive is stored).
// --slow-lock MS:  the same drive, but answering every command MS late
//                  ("stuck" once the drive is stored).
// --exit-during-lock: the same drive, answering every command 300 ms late,
//                  and when the quit's lock sends its disconnect ("disconnect"
//                  each time) another thread calls exit(3); a static made
//                  after finishOnExit says "static destroyed" if it goes.
// --change [MS]:   a window runs a change of a drive under a hold: 12 steps
//                  of 3 commands, each answered MS late (50 by default;
//                  "step N"), then "change done".
// --change-silent: the same, but the drive stops answering at step 3, while
//                  another drive answers every 50 ms.
// --change-beside-another [MS]: the change answered, another drive
//                  answering, and a second window that tries device work at
//                  each step ("other window started N" or "... refused N").
// --flood:         logs a line every millisecond ("ready" first), so that
//                  an output nobody reads fills up.
// --lock-never-ends: a stored drive whose lock at the quit never returns
//                  ("stuck" once the drive is stored), so that only the
//                  watchdog ends the quit.
// --profiler:      a SIGPROF handler set before main, as a profiler sets
//                  one, that writes "profiler tick" for each signal.
//
// A line "quit" on standard input quits as the tray's "Close application"
// does.
#include <QApplication>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

#include "apptestsupport/EmulatedDrive.h"
#include "core/application_manager.h"
#include "core/program_quit.h"
#include "core/async_task.h"
#include "core/core_dumps.h"
#include "core/device_change_hold.h"
#include "core/device_operations.h"
#include "core/device_worker.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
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

// How the drive of the change answers, and what else runs meanwhile.
struct ChangePlan {
    int answerMs = 50;            // each command's answer comes this late
    bool silentFromStep3 = false; // step 3's command is never answered
    BaseDialog* other = nullptr;  // a second window that tries device work at each step
};

// One command to the drive, answered after MS.
void command(std::chrono::milliseconds ms)
{
    const stolvex::CommandAwaited awaited;
    std::this_thread::sleep_for(ms);
}

// One step of the change: three commands, or one that is never answered.
void changeStep(BaseDialog* window, int step, const ChangePlan& plan)
{
    if (plan.other) {
        AsyncTask::runDeviceWork(
            plan.other, [] {}, [](AsyncTask::Outcome<void>) {});
        std::printf("other window %s %d\n", plan.other->isBusy() ? "started" : "refused", step);
        std::fflush(stdout);
    }
    AsyncTask::runDeviceWork(
        window,
        [step, plan] {
            if (plan.silentFromStep3 && step == 3) {
                say("stuck");
                command(kSilentDrive);
            }
            for (int i = 0; i < 3; ++i)
                command(std::chrono::milliseconds(plan.answerMs));
            return step;
        },
        [window, plan](AsyncTask::Outcome<int> outcome) {
            const int done = outcome.get();
            std::printf("step %d\n", done);
            std::fflush(stdout);
            if (done == 1)
                say("changing");
            if (done < kChangeSteps)
                changeStep(window, done + 1, plan);
            else
                say("change done");
        });
}

// Another drive, not the change's, answering every 50 ms all along (a
// monitor's probe, another window's poller).
void otherDriveAnswers()
{
    std::thread([] {
        for (;;)
            command(std::chrono::milliseconds(50));
    }).detach();
}

// A stored drive, initialized with a user, that answers at once. Never
// destroyed: the program ends by _exit.
void storeDrive()
{
    auto* drive = new apptest::EmulatedDrive;
    drive->initializeWithUser();
    drive->insert();
}

// A stored drive, its user's secured partition connected, whose every
// command SCRIPT may hold back. Never destroyed: the program ends by _exit,
// its lock's thread still waiting for the drive.
void storeDrive(apptest::EmulatedDrive::Script script)
{
    auto* drive = new apptest::EmulatedDrive;
    drive->initializeWithUser();
    std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
    if (!DeviceOperations::signInAccount(drive->device, 1, password))
        std::abort();
    drive->device->connectPrivateDisk(DeviceOperations::kSecuredLun, false);
    drive->script(std::move(script));
    drive->insert();
}

// Answers the disconnect only after kSilentDrive.
void storeSilentDrive()
{
    storeDrive([](const apptest::Bytes& command) -> std::optional<apptest::Bytes> {
        if (apptest::mainCode(command) == apptest::opcodes::kDiskConnection)
            std::this_thread::sleep_for(kSilentDrive);
        return std::nullopt;
    });
}

// Answers every command MS late.
void storeSlowDrive(int ms)
{
    storeDrive([ms](const apptest::Bytes&) -> std::optional<apptest::Bytes> {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return std::nullopt;
    });
}

// Answers every command 300 ms late; the quit's first disconnect has another
// thread call exit(3) meanwhile, as a library may.
void storeDriveExitingInTheLock()
{
    struct SaysWhenDestroyed {
        ~SaysWhenDestroyed() { say("static destroyed"); }
    };
    static const SaysWhenDestroyed madeAfterFinishOnExit;
    (void)madeAfterFinishOnExit;
    storeDrive([](const apptest::Bytes& command) -> std::optional<apptest::Bytes> {
        static std::atomic<bool> exited{false};
        if (apptest::mainCode(command) == apptest::opcodes::kDiskConnection && stolvex::processQuitting()) {
            say("disconnect");
            if (!exited.exchange(true))
                std::thread([] { std::exit(3); }).detach();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return std::nullopt;
    });
}

// The tray's "Close application", asked for by a line on standard input.
void quitOnInput()
{
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        char line[16] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        if (n <= 0)
            notifier->setEnabled(false);
        else if (std::strncmp(line, "quit", 4) == 0)
            proc::ProgramQuit::quitNow();
    });
}

void profilerTick(int)
{
    const char line[] = "profiler tick\n";
    ssize_t ignored = ::write(STDOUT_FILENO, line, sizeof(line) - 1);
    (void)ignored;
}

// Before main, as a profiler's start-up code sets its handler; glibc gives
// an initializer the program's arguments.
__attribute__((constructor)) void setProfilerBeforeMain(int argc, char** argv, char**)
{
    if (argc > 1 && std::strcmp(argv[1], "--profiler") == 0)
        std::signal(SIGPROF, profilerTick);
}

// The program's one pre-initializer, as main.cpp has it: not dumpable
// either, so that another copy sees of it what it sees of the program.
void atProcessStart()
{
    proc::forbidCoreDumps();
    proc::ProgramQuit::atProcessStart();
}
__attribute__((section(".preinit_array"), used)) void (*const g_atProcessStart)() = atProcessStart;

} // namespace

int main(int argc, char** argv)
{
    proc::ProgramQuit::installSignalHandlers();
    SX_LOG(SX_LOG_INFO, "Application Stolvex is running...");
    const char* option = argc > 1 ? argv[1] : "";
    const auto is = [option](const char* name) { return std::strcmp(option, name) == 0; };
    if (is("--early-signal"))
        std::raise(SIGTERM);

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    proc::RunGuard guard(QStringLiteral("stolvex-app"));
    if (guard.isAnotherRunning()) {
        guard.tellRefusal();
        return 1;
    }
    proc::ProgramQuit::arm();
    quitOnInput();
    // The program's own lock of its drives, as the program's quit steps have it.
    proc::ProgramQuit::Steps steps;
    steps.lockDrives = [&is](int silentMs, int timeLeftMs) {
        if (is("--lock-never-ends"))
            std::this_thread::sleep_for(kSilentDrive);
        return DeviceControllerNoDubles::instance()->lockStoredDevices(silentMs, timeLeftMs);
    };
    steps.storedDrives = [] { return DeviceControllerNoDubles::instance()->getConnectedDevices(); };
    // The watchdog names the drives it leaves from these steps.
    if (is("--stuck-gui-with-drive") || is("--lock-never-ends") || is("--exit-during-lock"))
        proc::ProgramQuit::finishOnExit(steps);
    BaseDialog window;
    BaseDialog other;
    QTimer flood;
    QTimer::singleShot(0, [&] {
        say("ready");
        if (is("--stuck-pool")) {
            QThreadPool::globalInstance()->start([] {
                say("stuck");
                std::this_thread::sleep_for(kSilentDrive);
            });
        } else if (is("--stuck-gui") || is("--stuck-gui-with-drive")) {
            if (is("--stuck-gui-with-drive"))
                storeDrive();
            say("stuck");
            std::this_thread::sleep_for(kSilentDrive);
        } else if (is("--stuck-worker")) {
            (new StuckWorker)->start();
        } else if (is("--change") || is("--change-silent") || is("--change-beside-another")) {
            ChangePlan plan;
            if (argc > 2)
                plan.answerMs = std::atoi(argv[2]);
            plan.silentFromStep3 = is("--change-silent");
            if (is("--change-beside-another"))
                plan.other = &other;
            if (!is("--change"))
                otherDriveAnswers();
            DeviceChangeHold::take(&window, "initialization");
            changeStep(&window, 1, plan);
        } else if (is("--flood")) {
            QObject::connect(&flood, &QTimer::timeout, [] { SX_LOG(SX_LOG_INFO, "%s", "a line nobody reads"); });
            flood.start(1);
        } else if (is("--stuck-lock")) {
            storeSilentDrive();
            say("stuck");
        } else if (is("--lock-never-ends")) {
            storeDrive();
            say("stuck");
        } else if (is("--exit-during-lock")) {
            storeDriveExitingInTheLock();
            say("stuck");
        } else if (is("--slow-lock")) {
            storeSlowDrive(argc > 2 ? std::atoi(argv[2]) : 0);
            say("stuck");
        }
    });
    const int rc = QApplication::exec();
    if (!is("--flood")) { // whose output is full
        std::printf("event loop ended, marker held: %d\n", applicationManager.holdsMarker() ? 1 : 0);
        std::fflush(stdout);
    }
    proc::ProgramQuit::finish(rc, steps);
}
