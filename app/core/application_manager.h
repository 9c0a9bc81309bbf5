#pragma once
// Single-instance guard, the POSIX run marker and the SIGINT/SIGTERM path.
//
// The run marker (shared memory and a semaphore, both "stolvek_23_") belongs
// to the process that holds the single-instance guard: RunGuard creates it
// once it has found no other instance, so a refused second copy neither
// creates nor removes the marker of the copy that runs.

#include <QString>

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
// start no command goes to a drive (stolvex/ProcessQuit.h) and the program
// ends within kQuitBudgetMs whatever the drives do: work that is still
// waiting for a drive by then is abandoned with the process, never waited
// for, and the single-instance guard goes last, so that no second copy
// reaches a drive this one may still be talking to.
constexpr int kQuitBudgetMs = 1200;
// The watchdog's own time: a little more, so that it acts only when the GUI
// thread cannot end the process itself.
constexpr int kQuitWatchdogMs = 1500;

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
// Ends the process at once with CODE: the run marker cleaned up, standard
// output and error flushed, the guard released last, then _exit. No
// destructor runs, so none can meet a thread still waiting for a drive.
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
