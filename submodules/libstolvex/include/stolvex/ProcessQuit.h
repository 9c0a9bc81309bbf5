#pragma once
// The process is quitting: from then on no command goes to any drive. Every
// APDU is refused with ProcessQuitting before it is logged or sent, and the
// tunnel file's wait for an answer gives up at its next poll. A PC/SC
// exchange already in the reader cannot be called back; the program's end
// does not wait for it. The one exception is the drives' lock at the end (the
// secured partition disconnected, the session closed): a thread inside a
// QuitLockCommands scope still sends.

#include <stdexcept>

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

// Monotonic milliseconds of the last answer any drive gave, 0 before the
// first: a quit that waits for a change of the drive to finish gives up when
// the drive stops answering.
void noteDriveAnswered() noexcept;
long long lastDriveAnswerMs() noexcept;
long long monotonicMs() noexcept;

} // namespace stolvex
