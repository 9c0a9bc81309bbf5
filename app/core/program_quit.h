#pragma once
// The program's end: the quit's steps and times (ProgramQuit), the signals
// that start it, the watchdog that ends the process when the GUI thread
// cannot, the count of device worker threads the quit waits for, and the
// end itself (endProcessNow).

#include <functional>
#include <list>
#include <string>

namespace proc {

// The program's quit, in one place: every way the program ends (the tray's
// "Close application", SIGINT, SIGTERM, SIGHUP and every other signal
// that would end the process but a crash's, the event loop's end for
// whatever reason) goes through this object, which holds the steps in their
// order and the time each may take:
//
// 1. A change of a drive under way (DeviceChangeHold) ends whole first: the
//    quit waits for it as long as its drive answers, and cuts it only once a
//    command of the change has waited kSilentDriveMs for its answer (longer
//    than any answer the chip gives); a cut is logged with its drive and its
//    change, and the end's status is kExitAbandoned. Meanwhile only the
//    holding windows start device work. The same holds at exit() (the
//    display gone), where no event loop runs: the change's piece of work
//    under way is let end.
// 2. The quit begins: no new command goes to a drive (stolvex/ProcessQuit.h;
//    a device's door refuses every operation but the lock's at once, before
//    it waits for the drive), the sources of new work stop, and the work
//    under way is given until kWorkBudgetMs after the quit began. Once armed,
//    the GUI thread runs steps 2 to 4 where it reads the quit, inside any
//    event loop: no code after a dialog's exec() runs during the quit.
// 3. The drives are locked (secured partition disconnected, session signed
//    out: the last commands). The lock follows step 1's rule: it waits for a
//    drive while the drive answers, and cuts it only once a step of the lock
//    has waited kSilentDriveMs for its answer; however slowly the drives
//    keep answering, it ends kLockBudgetMs after the quit began, and the log
//    says which drive it waits for once that takes more than a second.
// 4. The single-instance guard is released as the very last act, so that no
//    second copy reaches a drive this one may still be talking to; then
//    _exit, no destructor run. The run marker goes just before it, unless a
//    signal's quit cleaned it already: that happens when the GUI thread
//    reads the signal, before step 2 (after step 1 when a change was let
//    end).
// 5. The watchdog, on a thread of its own, ends the process when the GUI
//    thread cannot (it may wait for a drive itself): kWatchdogMs after the
//    quit began (or after step 1 cut the change) when the lock has not
//    begun by then, kWatchdogLateMs past the lock's end once it has. Its
//    line names each stored drive it leaves, and why.
//
// Only the first signal's quit is acted on: a later one is counted, and the
// end logs the count once. From the first on, the real-time ones are
// ignored (the kernel would queue each one sent), and so not counted.
//
// Every time is counted on stolvex::monotonicMs, ticked by the watchdog,
// which leaves out a time the process was stopped (SIGSTOP, then SIGCONT). SIGKILL remains the way to
// end the program at once, a change under way included.
//
// A new thread that may wait for a drive runs on the global pool or counts
// itself (WorkerThreadScope), so that step 2 waits for it. A new static that
// such a thread, the watchdog or a signal handler uses is made with new and
// never deleted: no destructor runs at the end, and a detached thread may
// still use it while the process ends.
class ProgramQuit {
public:
    static constexpr int kSilentDriveMs = 6000;
    static constexpr int kWorkBudgetMs = 1200;
    static constexpr int kLockBudgetMs = 15000;
    // A little more than the work's time, so that the watchdog acts only
    // when the GUI thread cannot reach the lock; and the watchdog's delay
    // past the lock's end, by which the GUI thread has ended the process.
    static constexpr int kWatchdogMs = 1900;
    static constexpr int kWatchdogLateMs = 200;

    // Exit status: 0 for an orderly end, 1 when another copy runs or a
    // failure ended the event loop (an exception no window handled, the
    // display gone), kExitAbandoned when the quit abandoned device work or
    // left a drive unlocked, whatever ended the loop, kExitNoTray without a
    // system tray.
    static constexpr int kExitAbandoned = 2;
    static constexpr int kExitNoTray = 255;

    // What the program's end does besides the pools and workers, each given
    // the milliseconds it may take.
    struct Steps {
        // Stops whatever makes new work (the monitors); false when something
        // did not stop in time.
        std::function<bool(int timeLeftMs)> stopSources;
        // Locks the drives, cutting a drive once a step of its lock has
        // waited silentMs for an answer; gives the drives it left unlocked.
        std::function<std::list<std::string>(int silentMs, int timeLeftMs)> lockDrives;
        // The serials of the drives stored now, for the watchdog's line on
        // each drive it leaves; any thread, without waiting for a drive.
        std::function<std::list<std::string>()> storedDrives;
        // Logs the line of each drive out of the lock's reach (its reader
        // went with the reader service), for the watchdog's end; any thread.
        std::function<void()> nameDrivesOutOfReach;
    };

    // The executable's one pre-initializer (main.cpp), run once the loader
    // has mapped the libraries and before any initializer of theirs or of
    // the program: /dev/null on the standard descriptors the program was
    // started without, first, so that no file, pipe or socket of the
    // program or of a library takes their number; then holdSignalsAtStart.
    static void atProcessStart();
    // Before any initializer of the program or its libraries (atProcessStart):
    // SIGPIPE ignored, and every signal that runs the quit
    // blocked, so that one sent while the program starts waits for its
    // handler instead of ending the process. It blocks them for the calling
    // thread only, before any other thread exists; a thread inherits the
    // mask of the one that starts it, so none is started before
    // installSignalHandlers lets them through. (A signal that comes while
    // the system is still loading the program's libraries ends it before
    // any of its code runs: nothing has been sent to a drive then.)
    static void holdSignalsAtStart();
    // First of all in main: SIGPIPE ignored, the quit's handler installed for
    // SIGHUP, SIGINT, SIGTERM and every other signal whose default action
    // would end the process but a crash's (the list and why:
    // program_quit.cpp), then those held since the start let through. A
    // closed standard descriptor has had /dev/null since before anything
    // else ran (so that no pipe or file of the program's takes its number).
    static void installSignalHandlers();
    // Once, after the guard is taken: from now on the quit ends the process,
    // and the watchdog's thread waits for it. A signal that came before the
    // event loop's first turn has its time counted from that turn.
    static void arm();
    // The tray's "Close application": begins quitting and asks the event
    // loop to end. GUI thread. Before arm (a process that only tests a
    // window) only the event loop ends.
    static void quitNow();
    // From now on a call of exit() (the toolkit's, when its display went
    // away) ends the program through finish(1, steps) too: the drives are
    // locked, and no static destructor runs under threads still working.
    // Called on the GUI thread: an exit() there runs the quit before it
    // destroys any static, so the quit finds everything it uses. Once the
    // quit runs, an exit() ends nothing: on the quit's thread (the toolkit's,
    // from inside the lock's note, the display gone) the lock goes on from
    // there unseen; on another thread it waits for the quit's end.
    static void finishOnExit(const Steps& steps);
    // True once the end runs from exit(): on any thread, and, when the
    // toolkit called it, with no display left to show anything on.
    static bool endsAtExit();
    // WAIT(ms) again and again until it gives true, for as long as the work's
    // time lasts on the quit's clock; false when the time ran out.
    static bool waitWithinWorkTime(const std::function<bool(int timeoutMs)>& wait);
    // What is left of the work's time since the quit began; all of it before.
    static int workTimeLeftMs();
    // The program's end after its event loop ended with CODE, on the GUI
    // thread: steps 2 to 4, ending with CODE, or with kExitAbandoned when
    // work was abandoned or a drive left unlocked, in place of any CODE (a
    // failure's 1 included: a drive left unlocked is what the user must
    // hear of first).
    [[noreturn]] static void finish(int code, const Steps& steps);
};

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

// Ends the process at once with CODE: the run marker cleaned up, what the
// output holds written when it can be without waiting, the output closed
// (a later line of any thread is dropped), the guard released last, then
// _exit.
[[noreturn]] void endProcessNow(int code);

} // namespace proc

// Installed for every signal that runs the quit (ProgramQuit::installSignalHandlers).
// Marks the quit's start (or, during a change of a drive, its request) and
// writes the signal number into a pipe; once the application object exists,
// the GUI thread reads it, logs the signal and quits the event loop.
extern "C" void handleSignalStatic(int signalNumber);
