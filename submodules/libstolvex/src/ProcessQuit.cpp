#include "stolvex/ProcessQuit.h"

#include <algorithm>
#include <atomic>

#include <time.h>

namespace stolvex {

namespace {
// Set from a signal handler too: it must not take a lock.
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the quit flag must be lock-free");
std::atomic<bool> g_quitting{false};
thread_local bool t_lockCommands = false;
static_assert(ATOMIC_LLONG_LOCK_FREE == 2, "the last answer's time is read by the quit");
std::atomic<long long> g_lastAnswerMs{0};
} // namespace

long long monotonicMs() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::max(1LL, static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

void noteDriveAnswered() noexcept
{
    g_lastAnswerMs.store(monotonicMs());
}

long long lastDriveAnswerMs() noexcept
{
    return g_lastAnswerMs.load();
}

QuitLockCommands::QuitLockCommands() noexcept : m_previous(t_lockCommands)
{
    t_lockCommands = true;
}

QuitLockCommands::~QuitLockCommands()
{
    t_lockCommands = m_previous;
}

bool commandsRefused() noexcept
{
    return g_quitting.load() && !t_lockCommands;
}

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
    if (commandsRefused())
        throw ProcessQuitting();
}

} // namespace stolvex
