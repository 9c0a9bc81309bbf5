#pragma once
// The process is quitting: from then on no command goes to any drive. Every
// APDU is refused with ProcessQuitting before it is logged or sent, and the
// tunnel file's wait for an answer gives up at its next poll. A PC/SC
// exchange already in the reader cannot be called back; the program's end
// does not wait for it. The one exception is the drives' lock at the end (the
// secured partition disconnected, the session closed): a thread inside a
// QuitLockCommands scope still sends.

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace stolvex {

// Sets the flag; it is never cleared. Async-signal-safe (a lock-free atomic
// store), so a signal handler may call it.
void beginProcessQuit() noexcept;
bool processQuitting() noexcept;

// Thrown in place of a command once the process is quitting.
class ProcessQuitting : public std::runtime_error {
public:
    ProcessQuitting() : std::runtime_error("The program is closing: no command is sent to the device") {}
};

// True once the process is quitting, unless the calling thread is inside a
// QuitLockCommands scope.
bool commandsRefused() noexcept;

// Throws ProcessQuitting when commandsRefused().
void refuseCommandWhenQuitting();

// Lets the calling thread's commands through after the quit began, for as
// long as the object lives: only for the lock that ends the program.
class QuitLockCommands {
public:
    QuitLockCommands() noexcept;
    ~QuitLockCommands();
    QuitLockCommands(const QuitLockCommands&) = delete;
    QuitLockCommands& operator=(const QuitLockCommands&) = delete;

private:
    bool m_previous;
};

// Monotonic milliseconds of the time the process ran. Once a thread ticks
// the clock (noteClockTurn, at least every kClockTurnMs), a gap of more than
// kClockTurnMs between its turns is time the process did not run (stopped by
// SIGSTOP until SIGCONT, or not scheduled) and is left out, by every reader
// at once, even before the ticking thread runs again. Never 0.
// Async-signal-safe.
constexpr long long kClockTurnMs = 500;
long long monotonicMs() noexcept;
// The same clock with nothing left out.
long long wallMonotonicMs() noexcept;
// One turn of the ticking thread.
void noteClockTurn() noexcept;

// The commands of one piece of work whose drive the quit waits for: while
// one of them waits for its answer, the watch knows since when. A thread
// inside an AnswerWatchScope reports its commands to that watch; the
// answers of other work, to this drive or another, never reach it.
class AnswerWatch {
public:
    AnswerWatch();
    ~AnswerWatch();
    AnswerWatch(const AnswerWatch&) = delete;
    AnswerWatch& operator=(const AnswerWatch&) = delete;

    // How long the command now waiting has waited (monotonicMs); 0 while
    // none waits.
    long long waitingForMs() const noexcept;
    // True while a thread works inside an AnswerWatchScope of this watch:
    // its piece of work has not ended.
    bool workRuns() const noexcept { return m_scopes.load() > 0; }
    // The serial of the drive its last operation went to; empty before.
    std::string drive() const;

private:
    friend class CommandAwaited;
    friend class AnswerWatchScope;
    friend void noteWatchedDrive(const std::string& serial);
    std::atomic<long long> m_waitingSince{0};
    std::atomic<int> m_scopes{0};
    mutable std::mutex m_driveMutex;
    std::string m_drive;
};

// An operation of the calling thread goes to the drive SERIAL: its watch,
// if any, notes it.
void noteWatchedDrive(const std::string& serial);

// Sets the calling thread's watch for as long as the object lives.
class AnswerWatchScope {
public:
    explicit AnswerWatchScope(std::shared_ptr<AnswerWatch> watch) noexcept;
    ~AnswerWatchScope();
    AnswerWatchScope(const AnswerWatchScope&) = delete;
    AnswerWatchScope& operator=(const AnswerWatchScope&) = delete;

private:
    std::shared_ptr<AnswerWatch> m_watch;
    AnswerWatch* m_previous;
};

// One command sent by the calling thread, from before it goes out until its
// answer (or its failure) is back. The quit's lock also makes one around
// each of its steps, so that its wait at the drive's door, which a command
// of other work holds, counts as waiting for that drive's answer.
class CommandAwaited {
public:
    CommandAwaited() noexcept;
    ~CommandAwaited();
    CommandAwaited(const CommandAwaited&) = delete;
    CommandAwaited& operator=(const CommandAwaited&) = delete;

private:
    AnswerWatch* m_watch;
};

// The longest wait of a command of any watch alive: how long the drive of a
// change the quit waits for has been silent. Any thread.
long long longestWatchedWaitMs() noexcept;

} // namespace stolvex
