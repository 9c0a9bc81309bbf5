#pragma once
// The process is quitting: from then on no command goes to any drive. Every
// APDU is refused with ProcessQuitting before it is logged or sent, and the
// tunnel file's wait for an answer gives up at its next poll. A PC/SC
// exchange already in the reader cannot be called back; the program's end
// does not wait for it.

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

// Throws ProcessQuitting once the process is quitting.
void refuseCommandWhenQuitting();

} // namespace stolvex
