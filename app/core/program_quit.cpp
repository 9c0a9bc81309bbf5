// The one quit (program_quit.h): the signals that run it and their pipe to
// the GUI thread, the exit() of a lost display, the quit's steps in order
// with their times (the work's end, the drives' lock), the watchdog, the
// standard descriptors on /dev/null, and the exit status.
#include "core/program_quit.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include "core/application_manager.h"
#include "core/device_change_hold.h"
#include "ui/framework/DeviceWorkHost.h"
#include "ui/framework/app_log.h"
#include "stolvex/ProcessQuit.h"

namespace proc {

namespace {

// /dev/null on the standard descriptors: on those the program was started
// without (ONLY_CLOSED), before anything else of the process runs, so that
// no file, pipe or socket of the program or of a library takes their number
// and the log is never written into it; on all of them at the end, so that
// a line of another thread (the watchdog, a drive's late answer) goes
// nowhere once the guard is about to go.
void openNullOnStandardDescriptors(bool onlyClosed)
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (onlyClosed && (::fcntl(fd, F_GETFD) != -1 || errno != EBADF))
            continue;
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// The pipe between the signal handler and the GUI thread. Made during static
// initialisation, so a signal that arrives before the application object
// exists waits in it.
struct SignalPipe {
    int fds[2] = {-1, -1};
    SignalPipe()
    {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            fds[0] = fds[1] = -1;
    }
};

SignalPipe& signalPipe()
{
    static SignalPipe pipe;
    return pipe;
}
// Forces the pipe into existence before main.
const SignalPipe& g_signalPipeAtStart = signalPipe();

// What wakes the quit watchdog; made before main, like the pipe, and never
// destroyed, so the signal handler may post it at any time.
struct QuitWake {
    sem_t semaphore;
    bool valid = false;
    QuitWake() { valid = ::sem_init(&semaphore, 0, 0) == 0; }
};

QuitWake& quitWake()
{
    static QuitWake* wake = new QuitWake;
    return *wake;
}
const QuitWake& g_quitWakeAtStart = quitWake();

// When the quit began (stolvex::monotonicMs); 0 before.
static_assert(ATOMIC_LLONG_LOCK_FREE == 2, "the signal handler stores the quit's start");
std::atomic<long long> g_quitStartMs{0};
// When a signal asked to quit while a change of a drive ran; 0 before.
std::atomic<long long> g_quitRequestMs{0};
// Signals that ran the handler; only the first one's quit is acted on.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the signal handler counts the signals");
std::atomic<int> g_signalsCaught{0};
// Set when the quit cut a change of a drive: the end says so with its status.
std::atomic<bool> g_changeCut{false};
// The watchdog's turn; it ticks the quit's clock (stolvex::noteClockTurn).
constexpr int kWatchdogTurnMs = 20;

long long monotonicMs() noexcept
{
    return stolvex::monotonicMs();
}

void wakeWatchdog() noexcept
{
    if (quitWake().valid)
        ::sem_post(&quitWake().semaphore);
}

// Async-signal-safe: an atomic flag, atomic stores and sem_post. AT is when
// the quit's time starts counting.
void markQuitStart(long long at) noexcept
{
    stolvex::beginProcessQuit();
    long long notYet = 0;
    if (g_quitStartMs.compare_exchange_strong(notYet, at))
        wakeWatchdog();
}

void markQuitRequest() noexcept
{
    long long notYet = 0;
    if (g_quitRequestMs.compare_exchange_strong(notYet, monotonicMs()))
        wakeWatchdog();
}

// The exit status of an end that abandoned work: a drive may be left
// unlocked, which the status says whatever else ended the loop.
int abandonedCode()
{
    return ProgramQuit::kExitAbandoned;
}

// False until the event loop's first turn after arm: until then the GUI
// thread is building the program and sends nothing to a drive, so a signal
// that came meanwhile (held since the start) has the quit's time counted
// from that turn, and the watchdog has nothing to end yet.
std::atomic<bool> g_loopTurned{false};
// Set when the quit's lock of the drives begins.
std::atomic<bool> g_locking{false};

// True once the quit's own time is over: kWatchdogMs since it began, or the
// lock's time and a little more once the lock runs; or, while it waits for
// a change of a drive, once the change's drive has been silent that much
// longer than the GUI thread's cut would have waited.
bool watchdogDue()
{
    if (!g_loopTurned.load())
        return false;
    const long long start = g_quitStartMs.load();
    if (start)
        return monotonicMs() - start >= (g_locking.load() ? ProgramQuit::kLockBudgetMs + ProgramQuit::kWatchdogLateMs
                                                          : ProgramQuit::kWatchdogMs);
    return stolvex::longestWatchedWaitMs() >= ProgramQuit::kSilentDriveMs + ProgramQuit::kWatchdogMs;
}

// Never destroyed: the watchdog reads it after main's objects are gone.
ProgramQuit::Steps* g_exitSteps = nullptr;

// The watchdog's line for each stored drive it leaves: which, and why.
void logDrivesLeftByTheWatchdog()
{
    if (!g_exitSteps || !g_exitSteps->storedDrives)
        return;
    const char* why = g_locking.load() ? "did not end its lock in the quit's time"
                                       : "was never reached by the lock (device work before it did not end)";
    for (const std::string& serial : g_exitSteps->storedDrives())
        APP_LOG(APP_LOG_WARNING, "The drive %s %s: left unlocked", serial.c_str(), why);
    if (g_exitSteps->nameDrivesOutOfReach)
        g_exitSteps->nameDrivesOutOfReach();
}

void watchQuit()
{
    while (::sem_wait(&quitWake().semaphore) != 0 && errno == EINTR) {
    }
    for (;;) {
        stolvex::noteClockTurn();
        if (watchdogDue())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchdogTurnMs));
    }
    APP_LOG(APP_LOG_WARNING,
            "Device work did not end within %d ms of the quit; the program ends without waiting for the drive",
            g_locking.load() ? ProgramQuit::kLockBudgetMs + ProgramQuit::kWatchdogLateMs : ProgramQuit::kWatchdogMs);
    logDrivesLeftByTheWatchdog();
    endProcessNow(abandonedCode());
}

void beginQuit()
{
    markQuitStart(monotonicMs());
    static bool logged = false;
    if (!logged) {
        logged = true;
        APP_LOG(APP_LOG_INFO, "Quitting: no further command is sent to a device");
    }
}

bool g_quitArmed = false; // GUI thread only

void quitApplication()
{
    // A window tested on its own in a process that goes on: only its event
    // loop ends, and the process keeps its drives.
    if (!g_quitArmed) {
        QCoreApplication::quit();
        return;
    }
    beginQuit();
    // The end runs here, inside whatever event loop read the quit: ending
    // the loops would run the code after a dialog's exec() first, whose
    // redraw or destructor may wait for a drive behind the dialog's work.
    if (g_exitSteps)
        ProgramQuit::finish(0, *g_exitSteps);
    QCoreApplication::quit();
}

// The change of a drive under way is cut: the line says which drive and
// which change, and the end's status says a drive may be left half set.
void cutChanges()
{
    g_changeCut.store(true);
    const std::vector<std::string> changes = DeviceChangeHold::changesUnderWay();
    if (changes.empty())
        APP_LOG(APP_LOG_WARNING, "The drive stopped answering during its change; quitting");
    for (const std::string& change : changes)
        APP_LOG(APP_LOG_WARNING, "The drive stopped answering during its change; quitting, cut: %s", change.c_str());
}

// A signal's quit while a change of a drive runs: the change ends first,
// unless a command of it waits for its drive's answer kSilentDriveMs.
void waitForChangesThenQuit()
{
    DeviceChangeHold::deferQuit();
    APP_LOG(APP_LOG_INFO, "Quitting once the change of the drive in progress has ended");
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (DeviceChangeHold::count() > 0) {
            if (stolvex::longestWatchedWaitMs() < ProgramQuit::kSilentDriveMs)
                return;
            cutChanges();
        }
        timer->stop();
        timer->deleteLater();
        applicationManager.cleanup();
        quitApplication();
    });
    timer->start(20);
}

void processSignal(int signalNumber)
{
    // Only the first signal's quit is acted on; the later ones are counted
    // by the handler and told once, at the end.
    static bool read = false;
    if (read)
        return;
    read = true;
    APP_LOG(APP_LOG_INFO, "[handleSignalStatic] Received hard signal %i.", signalNumber);
    APP_LOG(APP_LOG_WARNING, "[handleSignalStatic] Signal: %i. Can be processed without free some memory!",
            signalNumber);
    if (g_quitStartMs.load() == 0 && g_quitRequestMs.load() != 0) {
        waitForChangesThenQuit();
        return;
    }
    applicationManager.cleanup();
    quitApplication();
}

void readSignalPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(signalPipe().fds[0], numbers, sizeof(numbers));
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            processSignal(numbers[i]);
    }
}

// Runs inside the construction of every application object.
void watchSignalPipe()
{
    if (signalPipe().fds[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe().fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignalPipe(); });
}

} // namespace

namespace {

// The signals that run the quit: every one whose default action ends the
// process (signal(7): Term or Core) and that a handler may take, except
//  - those of a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS,
//    SIGABRT): raised by the program's own fault where it happens (abort()
//    by a failed check or a corrupted heap), after which nothing of the
//    program can be trusted to lock a drive; the sanitizers and debuggers
//    take them too;
//  - SIGPIPE, which is ignored: a reader of the output that went away only
//    makes a write fail, and the log drops what it cannot write.
// SIGKILL and SIGSTOP cannot be caught. The real-time signals (their default
// ends the process too) are all free: glibc keeps its own below SIGRTMIN.
sigset_t quitSignals()
{
    sigset_t set;
    ::sigemptyset(&set);
    for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                       SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT})
        ::sigaddset(&set, number);
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number)
        ::sigaddset(&set, number);
    return set;
}

} // namespace

void ProgramQuit::atProcessStart()
{
    openNullOnStandardDescriptors(true);
    holdSignalsAtStart();
}

void ProgramQuit::holdSignalsAtStart()
{
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t held = quitSignals();
    ::sigprocmask(SIG_BLOCK, &held, nullptr);
}

void ProgramQuit::installSignalHandlers()
{
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t handled = quitSignals();
    for (int number = 1; number < NSIG; ++number) {
        if (::sigismember(&handled, number) != 1)
            continue;
        struct sigaction previous {};
        ::sigaction(number, nullptr, &previous);
        // A handler set before main is kept: a profiler's SIGPROF.
        if ((previous.sa_flags & SA_SIGINFO) || (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN))
            continue;
        struct sigaction action {};
        action.sa_handler = handleSignalStatic;
        // The others held while it runs: the first one's ignoring of the
        // queued ones is not itself held up by them, one each syscall.
        action.sa_mask = handled;
        action.sa_flags = SA_RESTART;
        ::sigaction(number, &action, nullptr);
    }
    // What came while they were held runs the quit now, on this thread.
    ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

namespace {
std::atomic<bool> g_finishing{false};
std::atomic<bool> g_endingAtExit{false};
// The thread that runs the quit's steps, and what its end says so far: the
// code it ends with, and whether work was abandoned.
std::atomic<std::thread::id> g_quitThread{};
std::atomic<int> g_quitCode{0};
std::atomic<bool> g_workAbandoned{false};

int lockTimeLeftMs();

// What the quit abandoned of the windows' work: set on the GUI thread
// before the lock, read by whichever thread ends the lock; made with new and
// never destroyed, as the end runs no destructor.
std::atomic<std::vector<DeviceWorkHost::Wait>*> g_abandonedWork{nullptr};

// The windows' work that the quit abandoned, each named with its drive and
// what became of the drive: read on the GUI thread, where no callback of a
// window's work runs any more once the quit finishes, so every window still
// busy had its work cut short.
std::vector<DeviceWorkHost::Wait> workLeftByTheWindows()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return {};
    return DeviceWorkHost::waitsUnderWay();
}

void logAbandonedWork(const std::vector<DeviceWorkHost::Wait>& works, const std::list<std::string>& stored,
                      const std::list<std::string>& leftUnlocked)
{
    const auto holds = [](const std::list<std::string>& serials, const std::string& serial) {
        return std::find(serials.begin(), serials.end(), serial) != serials.end();
    };
    for (const DeviceWorkHost::Wait& work : works) {
        if (work.serial.isEmpty())
            continue;
        const std::string serial = work.serial.toStdString();
        const char* const drive = !holds(stored, serial)        ? "the drive had left"
                                  : holds(leftUnlocked, serial) ? "the drive is left unlocked"
                                                                : "the drive is locked";
        APP_LOG(APP_LOG_WARNING, "The quit abandoned %s on the drive %s; %s",
                work.logStep ? work.logStep : "device work", serial.c_str(), drive);
    }
}

// The quit's last steps: the drives locked, then the end, with the verdict
// the steps before gave and the lock's own.
[[noreturn]] void lockThenEnd(const ProgramQuit::Steps& steps)
{
    bool abandoned = g_workAbandoned.load();
    if (steps.lockDrives) {
        const std::list<std::string> stored = steps.storedDrives ? steps.storedDrives() : std::list<std::string>();
        g_locking.store(true);
        const std::list<std::string> leftUnlocked = steps.lockDrives(ProgramQuit::kSilentDriveMs, lockTimeLeftMs());
        if (!leftUnlocked.empty())
            abandoned = true;
        if (const std::vector<DeviceWorkHost::Wait>* works = g_abandonedWork.load())
            logAbandonedWork(*works, stored, leftUnlocked);
    }
    endProcessNow(abandoned ? abandonedCode() : g_quitCode.load());
}

// exit() while the quit runs: returning would let exit() destroy the statics
// under the quit's threads, the drive table's among them, whose destructor
// would lock the drives a second time. On the quit's own thread exit() came
// from inside the lock's note (the toolkit found its display gone, as a
// log-out does after its SIGTERM): the lock goes on from here, joined where
// it is, without painting. Any other thread waits for the quit's end, which
// the watchdog bounds.
[[noreturn]] void holdExitUntilTheQuitEnds()
{
    if (g_quitThread.load() == std::this_thread::get_id() && g_locking.load()) {
        g_endingAtExit.store(true);
        APP_LOG(APP_LOG_WARNING, "The display went away during the quit (exit called); the lock goes on unseen");
        lockThenEnd(*g_exitSteps);
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// The quit's first step where no event loop runs any more: the work of a
// change under way is let end while its drive answers, by the rule a
// signal's quit follows; false when it was cut.
bool letChangesEndWithoutEvents()
{
    if (!DeviceChangeHold::workRuns())
        return true;
    APP_LOG(APP_LOG_INFO, "Quitting once the change of the drive in progress has ended");
    markQuitRequest();
    while (DeviceChangeHold::workRuns()) {
        if (stolvex::longestWatchedWaitMs() >= ProgramQuit::kSilentDriveMs) {
            cutChanges();
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWatchdogTurnMs));
    }
    return true;
}

// Registered as the quit begins, after every static made so far: another
// thread's exit() then waits for the quit's end before it destroys any.
extern "C" void holdExitDuringTheQuit()
{
    holdExitUntilTheQuitEnds();
}

extern "C" void finishAtExit()
{
    if (!g_exitSteps)
        return;
    if (g_finishing.exchange(true))
        holdExitUntilTheQuitEnds();
    g_endingAtExit.store(true);
    APP_LOG(APP_LOG_WARNING, "The program is ending outside its quit (exit called); quitting in order");
    letChangesEndWithoutEvents();
    ProgramQuit::finish(1, *g_exitSteps);
}

// exit() destroys the statics made after finishOnExit (the mount-table
// observer, made with the drive table's thread; the toolkit's caches) before
// it comes to the handlers registered earlier, finishAtExit among them, and
// the quit would then use them, as the monitors and the device work still
// do. It runs the calling thread's thread_local destructors before any of
// those: on the GUI thread, where the toolkit calls exit() when its display
// went away, this one runs the quit while nothing is destroyed yet.
struct FinishBeforeExitDestroys {
    FinishBeforeExitDestroys() = default;
    FinishBeforeExitDestroys(const FinishBeforeExitDestroys&) = delete;
    FinishBeforeExitDestroys& operator=(const FinishBeforeExitDestroys&) = delete;
    ~FinishBeforeExitDestroys() { finishAtExit(); }
};
} // namespace

void ProgramQuit::finishOnExit(const Steps& steps)
{
    if (!g_exitSteps) {
        g_exitSteps = new Steps(steps);
        // Another thread's exit() comes here, after the statics went.
        std::atexit(finishAtExit);
        thread_local const FinishBeforeExitDestroys onThisThreadsExit;
        (void)onThisThreadsExit;
    }
}

void ProgramQuit::arm()
{
    g_quitArmed = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        if (g_quitStartMs.load() != 0)
            g_quitStartMs.store(monotonicMs());
        g_loopTurned.store(true);
    });
    if (quitWake().valid)
        std::thread(watchQuit).detach();
}

void ProgramQuit::quitNow()
{
    quitApplication();
}

bool ProgramQuit::waitWithinWorkTime(const std::function<bool(int timeoutMs)>& wait)
{
    // In short waits, each judged on the quit's clock: a wait that a stop
    // of the process outlasted goes on for the time still left.
    constexpr int kSliceMs = 100;
    for (;;) {
        if (wait(std::min(kSliceMs, workTimeLeftMs())))
            return true;
        if (workTimeLeftMs() <= 0)
            return false;
    }
}

int ProgramQuit::workTimeLeftMs()
{
    const long long start = g_quitStartMs.load();
    if (start == 0)
        return kWorkBudgetMs;
    return static_cast<int>(std::max(0LL, kWorkBudgetMs - (monotonicMs() - start)));
}

namespace {

struct WorkerThreads {
    std::mutex mutex;
    std::condition_variable none;
    int running = 0;
};

WorkerThreads& workerThreads()
{
    static WorkerThreads* threads = new WorkerThreads; // outlives every thread
    return *threads;
}

int lockTimeLeftMs()
{
    const long long start = g_quitStartMs.load();
    return static_cast<int>(std::max(0LL, ProgramQuit::kLockBudgetMs - (start ? monotonicMs() - start : 0)));
}

} // namespace

WorkerThreadScope::WorkerThreadScope()
{
    std::lock_guard<std::mutex> lock(workerThreads().mutex);
    ++workerThreads().running;
}

WorkerThreadScope::~WorkerThreadScope()
{
    std::lock_guard<std::mutex> lock(workerThreads().mutex);
    if (--workerThreads().running == 0)
        workerThreads().none.notify_all();
}

bool waitForWorkerThreads(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(workerThreads().mutex);
    return workerThreads().none.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                         [] { return workerThreads().running == 0; });
}

bool ProgramQuit::endsAtExit()
{
    return g_endingAtExit.load();
}

void ProgramQuit::finish(int code, const Steps& steps)
{
    g_quitThread.store(std::this_thread::get_id());
    if (!g_finishing.exchange(true) && g_exitSteps && !g_endingAtExit.load())
        std::atexit(holdExitDuringTheQuit);
    beginQuit();
    g_quitCode.store(code);
    bool abandoned = g_changeCut.load();
    std::vector<DeviceWorkHost::Wait> abandonedWork;
    if ((steps.stopSources && !steps.stopSources(workTimeLeftMs())) ||
        !waitWithinWorkTime([](int ms) { return QThreadPool::globalInstance()->waitForDone(ms); }) ||
        !waitWithinWorkTime(waitForWorkerThreads)) {
        APP_LOG(APP_LOG_WARNING, "Device work did not end in time; the program ends without waiting for the drive");
        abandoned = true;
        abandonedWork = workLeftByTheWindows();
    }
    g_workAbandoned.store(abandoned);
    if (!abandonedWork.empty())
        g_abandonedWork.store(new std::vector<DeviceWorkHost::Wait>(std::move(abandonedWork)));
    lockThenEnd(steps);
}

namespace {

// Standard output's buffered bytes, written only when the output takes them
// now: a full pipe must not hold the end.
void flushWithoutWaiting(FILE* stream, int fd)
{
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT))
        std::fflush(stream);
}

} // namespace

void endProcessNow(int code)
{
    static std::mutex* ending = new std::mutex;
    ending->lock(); // a second caller waits here for the first one's _exit
    if (const int more = g_signalsCaught.load() - 1; more > 0)
        APP_LOG(APP_LOG_INFO, "%d more quit signal(s) came after the first; none was acted on", more);
    applicationManager.cleanup();
    flushWithoutWaiting(stdout, STDOUT_FILENO);
    flushWithoutWaiting(stderr, STDERR_FILENO);
    openNullOnStandardDescriptors(false); // nothing of this copy follows the guard's release
    RunGuard::releaseHeld();
    ::_exit(code);
}

} // namespace proc

namespace proc {
namespace {

// The kernel queues every real-time signal sent, up to the user's limit
// (tens of thousands), and takes each one out of the process's queue by a
// walk along it: a storm of them kept every thread in this handler, the
// quit's end included, for minutes after the senders stopped. Once the quit
// began they are ignored, which also drops those already queued; the
// standard signals are held once each and still count. Async-signal-safe.
void ignoreQueuedSignals() noexcept
{
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        struct sigaction current {};
        if (::sigaction(number, nullptr, &current) != 0 || current.sa_handler != handleSignalStatic)
            continue;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(number, &ignore, nullptr);
    }
}

} // namespace
} // namespace proc

extern "C" void handleSignalStatic(int signalNumber)
{
    const int savedErrno = errno;
    // The first signal is the quit; a later one only counts.
    if (proc::g_signalsCaught.fetch_add(1) > 0) {
        errno = savedErrno;
        return;
    }
    proc::ignoreQueuedSignals();
    // At once, not when the GUI thread reads the pipe: that thread may be
    // waiting for a drive itself. A change of a drive under way is let end.
    if (DeviceChangeHold::count() > 0)
        proc::markQuitRequest();
    else
        proc::markQuitStart(proc::monotonicMs());
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    const int fd = proc::signalPipe().fds[1];
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, &number, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

namespace {
void startWatchingSignalPipe()
{
    proc::watchSignalPipe();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(startWatchingSignalPipe)
