#include "stolvex/ProcessQuit.h"

#include <atomic>

namespace stolvex {

namespace {
// Set from a signal handler too: it must not take a lock.
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the quit flag must be lock-free");
std::atomic<bool> g_quitting{false};
} // namespace

void beginProcessQuit() noexcept
{
    g_quitting.store(true);
}

bool processQuitting() noexcept
{
    return g_quitting.load();
}

void refuseCommandWhenQuitting()
{
    if (processQuitting())
        throw ProcessQuitting();
}

} // namespace stolvex
