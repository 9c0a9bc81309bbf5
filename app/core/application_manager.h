#pragma once
// Single-instance guard, the POSIX run marker and the SIGINT/SIGTERM path.
//
// The run marker (shared memory and a semaphore, both "stolvek_23_") belongs
// to the process that holds the single-instance guard: RunGuard creates it
// once it has found no other instance, so a refused second copy neither
// creates nor removes the marker of the copy that runs.

#include <QString>

#include <functional>
#include <list>
#include <string>

#include <memory>
#include <mutex>

#include <semaphore.h>

class QSharedMemory;

namespace proc {

// Name of the run marker's shared-memory object and semaphore.
extern const char* const kRunMarkerName;

[[noreturn]] void endProcessNow(int code); // below, with the other quit steps

class RunGuard {
public:
    // Takes the guard for KEY ("stolvex-app" in the program). On success the
    // process's run marker is created as well.
    explicit RunGuard(const QString& key);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // True when another instance held the guard at construction.
    bool isAnotherRunning() const { return m_anotherRunning; }
    // Lets the guard go (the destructor does it too); callable from any
    // thread, once or more.
    void release();

    // SHA-1 of the text's UTF-8 bytes, cut at the first zero byte and read
    // back as UTF-8 (invalid sequences become replacement characters).
    static QString getSHA1(const QString& text);

private:
    friend void endProcessNow(int code);
    bool m_anotherRunning = false;
    std::unique_ptr<QSharedMemory> m_sharedMem;
};

// The run marker: one byte holding 23 while the program runs and 22 after
// clean-up, and a semaphore of the same name that nobody waits on.
class ApplicationManager {
public:
    static constexpr unsigned char kRunning = 23;
    static constexpr unsigned char kCleaned = 22;

    explicit ApplicationManager(const char* name = kRunMarkerName);
    ~ApplicationManager();
    ApplicationManager(const ApplicationManager&) = delete;
    ApplicationManager& operator=(const ApplicationManager&) = delete;

    // Opens or creates the marker and writes 23 into it; does nothing when
    // this object already holds one. Failures leave the marker partly or
    // wholly absent and are not reported.
    void create();
    // Writes 22, unmaps, closes and unlinks both objects. Acts only on what
    // this object holds, so a second call does nothing.
    void cleanup();
    // True while this object holds any part of the marker.
    bool holdsMarker() const { return m_fd >= 0 || m_marker != nullptr || m_semaphore != nullptr; }

private:
    // The GUI thread and the quit watchdog may both clean up.
    std::mutex m_mutex;
    const char* m_name;
    int m_fd = -1;
    unsigned char* m_marker = nullptr;
    sem_t* m_semaphore = nullptr;
};

// Quitting (the tray's "Close application", SIGINT, SIGTERM). From its
// start no new command goes to a drive (stolvex/ProcessQuit.h) and the
// program ends within kQuitWatchdogMs whatever the drives do: device work
// gets until kQuitBudgetMs, then the drives are locked (secured partition
// disconnected, session signed out: the last commands) until kLockBudgetMs;
// what still waits for a drive then is abandoned with the process, never
// waited for. The run marker is cleaned up and the single-instance guard
// released as the very last act, so that no second copy reaches a drive this
// one may still be talking to.
//
// A signal that comes while a change of a drive runs (DeviceChangeHold)
// lets it end first: at most DeviceChangeHold::kBoundMs, and only while the
// drive answers.
constexpr int kQuitBudgetMs = 1200;
constexpr int kLockBudgetMs = 1700;
// The watchdog's own time: a little more, so that it acts only when the GUI
// thread cannot end the process itself.
constexpr int kQuitWatchdogMs = 1900;

// Exit status: 0 for an orderly end, 1 when another copy runs or an
// exception ended the event loop, kExitAbandoned when the quit abandoned
// device work or left a drive unlocked.
constexpr int kExitAbandoned = 2;

// Starts the thread that ends the process kQuitWatchdogMs after the quit
// began when the orderly end has not come (the GUI thread itself may be
// waiting for a drive).
// Once, after the guard is taken.
void startQuitWatchdog();
// Begins quitting, once: the library's flag, the log line, the budget's
// start. GUI thread; the signal handler does the same by itself. Before
// startQuitWatchdog (a process that only tests a window) it does nothing.
void beginQuit();
// beginQuit, then the event loop is asked to end.
void quitApplication();
// What is left of the budget since the quit began; all of it before.
int quitTimeLeftMs();

// A device worker thread (DeviceWorker_*) while it runs: the quit knows of
// every one and waits for them with the pool's work.
class WorkerThreadScope {
public:
    WorkerThreadScope();
    ~WorkerThreadScope();
    WorkerThreadScope(const WorkerThreadScope&) = delete;
    WorkerThreadScope& operator=(const WorkerThreadScope&) = delete;
};
// True once no worker thread runs; false when one still runs after timeoutMs.
bool waitForWorkerThreads(int timeoutMs);

// What the program's end does besides the pools and workers, each given the
// milliseconds it may take.
struct QuitSteps {
    // Stops whatever makes new work (the monitors); false when something
    // did not stop in time.
    std::function<bool(int timeLeftMs)> stopSources;
    // Locks the drives; gives the drives it left unlocked.
    std::function<std::list<std::string>(int timeLeftMs)> lockDrives;
};

// The program's end after its event loop ended with CODE, on the GUI
// thread: the quit begun (no new command), the sources stopped, the pool's
// work and the worker threads given what is left of kQuitBudgetMs, the
// drives locked within kLockBudgetMs, then endProcessNow with CODE, or with
// kExitAbandoned when work was abandoned or a drive left unlocked. No
// destructor runs: none can meet a thread still waiting for a drive.
[[noreturn]] void finishProgram(int code, const QuitSteps& steps);

// Ends the process at once with CODE: the run marker cleaned up, what the
// output holds written when it can be without waiting, the guard released
// last, then _exit.
[[noreturn]] void endProcessNow(int code);

// The monitor threads' error texts, logged at warning level on the calling
// thread; the text is an argument, never the format.
void handleMonitorError(const QString& text);

// Before the application object: keeps the toolkit from loading what the
// program never uses. The windows are drawn in software, so the X11
// platform needs no OpenGL integration (which would bring in the whole
// OpenGL stack and its compiler at every start). A value the user set is
// kept.
void limitToolkitToWhatIsUsed();

} // namespace proc

// The process's run marker; released at exit unless a signal did it first.
extern proc::ApplicationManager applicationManager;

// Installed for SIGINT and SIGTERM before the application object exists.
// Only writes the signal number into a pipe; once the application object
// exists, the GUI thread reads it, logs the signal, cleans up the run marker
// and quits the event loop.
extern "C" void handleSignalStatic(int signalNumber);
