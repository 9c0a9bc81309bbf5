#include "stolvex/ProcessQuit.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <time.h>

namespace stolvex {

namespace {
// Set from a signal handler too: it must not take a lock.
static_assert(ATOMIC_BOOL_LOCK_FREE == 2, "the quit flag must be lock-free");
std::atomic<bool> g_quitting{false};
thread_local bool t_lockCommands = false;
static_assert(ATOMIC_LLONG_LOCK_FREE == 2, "a signal handler reads the clock");
// The time left out so far, and the ticking thread's last turn (0 before
// the first); the turn is stored last, the time left out first.
std::atomic<long long> g_pausedMs{0};
std::atomic<long long> g_lastTurnMs{0};

// Left out of WALL: what the turns told, and the gap since the last turn
// beyond kClockTurnMs that the next turn will tell.
long long leftOut(long long wall) noexcept
{
    for (;;) {
        const long long turn = g_lastTurnMs.load();
        const long long paused = g_pausedMs.load();
        if (turn != g_lastTurnMs.load())
            continue;
        return paused + (turn ? std::max(0LL, wall - turn - kClockTurnMs) : 0);
    }
}
thread_local AnswerWatch* t_watch = nullptr;

// The watches alive; never destroyed, since a detached thread's watch may
// go after main.
struct Watches {
    std::mutex mutex;
    std::vector<const AnswerWatch*> alive;
};
Watches& watches()
{
    static Watches* all = new Watches;
    return *all;
}
} // namespace

long long wallMonotonicMs() noexcept
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

long long monotonicMs() noexcept
{
    const long long wall = wallMonotonicMs();
    return std::max(1LL, wall - leftOut(wall));
}

void noteClockTurn() noexcept
{
    const long long wall = wallMonotonicMs();
    const long long turn = g_lastTurnMs.load();
    if (turn && wall - turn > kClockTurnMs)
        g_pausedMs.fetch_add(wall - turn - kClockTurnMs);
    g_lastTurnMs.store(wall);
}

AnswerWatch::AnswerWatch()
{
    std::lock_guard<std::mutex> lock(watches().mutex);
    watches().alive.push_back(this);
}

AnswerWatch::~AnswerWatch()
{
    std::lock_guard<std::mutex> lock(watches().mutex);
    auto& alive = watches().alive;
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

long long AnswerWatch::waitingForMs() const noexcept
{
    const long long since = m_waitingSince.load();
    return since ? std::max(0LL, monotonicMs() - since) : 0;
}

std::string AnswerWatch::drive() const
{
    std::lock_guard<std::mutex> lock(m_driveMutex);
    return m_drive;
}

void noteWatchedDrive(const std::string& serial)
{
    if (!t_watch || serial.empty())
        return;
    std::lock_guard<std::mutex> lock(t_watch->m_driveMutex);
    t_watch->m_drive = serial;
}

AnswerWatchScope::AnswerWatchScope(std::shared_ptr<AnswerWatch> watch) noexcept
    : m_watch(std::move(watch)), m_previous(t_watch)
{
    if (m_watch) {
        t_watch = m_watch.get();
        m_watch->m_scopes.fetch_add(1);
    }
}

AnswerWatchScope::~AnswerWatchScope()
{
    if (m_watch)
        m_watch->m_scopes.fetch_sub(1);
    t_watch = m_previous;
}

CommandAwaited::CommandAwaited() noexcept : m_watch(t_watch)
{
    if (m_watch)
        m_watch->m_waitingSince.store(monotonicMs());
}

CommandAwaited::~CommandAwaited()
{
    if (m_watch)
        m_watch->m_waitingSince.store(0);
}

long long longestWatchedWaitMs() noexcept
{
    std::lock_guard<std::mutex> lock(watches().mutex);
    long long longest = 0;
    for (const AnswerWatch* watch : watches().alive)
        longest = std::max(longest, watch->waitingForMs());
    return longest;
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
