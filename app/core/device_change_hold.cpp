/*
 * Keeps a list of the windows whose drive change must not be cut short, one entry for each window.
 * takeFor adds the entry and listens to the host's busyChanged; each time the host falls idle a
 * short timer runs, and the entry goes if the host is still idle when it fires. g_count follows
 * the list's length in an atomic, so that a signal handler can ask without touching the vector.
 * Once deferQuit has been called, the start filter consults the same list.
 */
#include "core/device_change_hold.h"

#include <QTimer>

#include <algorithm>
#include <atomic>

#include "ui/framework/DeviceWorkHost.h"
#include "ui/framework/thread_check.h"

namespace {

struct Hold {
    QPointer<QWidget> window;
    QPointer<DeviceWorkHost> host;
    QMetaObject::Connection idle;
    QMetaObject::Connection gone;
    std::shared_ptr<stolvex::AnswerWatch> watch;
    const char* change = "";
};

// The value 2 means that the atomic is lock-free on every object; one built on a lock could
// deadlock a handler that interrupted the lock's holder.
static_assert(ATOMIC_INT_LOCK_FREE == 2, "the signal handler reads the count");
std::atomic<int> g_count{0};
bool g_quitDeferred = false;

// Never destroyed: the quit at exit() reads it after the statics went.
std::vector<Hold>& holds()
{
    static auto* list = new std::vector<Hold>;
    return *list;
}

// A step's callback starts the next step right away; a host still idle a
// moment after its last work is done with the sequence.
constexpr int kIdleSettleMs = 100;

void releaseWhenIdle(QWidget* window, DeviceWorkHost* host)
{
    QPointer<QWidget> guarded(window);
    // The host is the timer's context object, so its destruction cancels the call and the raw
    // pointer can be captured. Busy is asked again because a next step may have begun within the
    // delay.
    QTimer::singleShot(kIdleSettleMs, host, [guarded, host] {
        if (!host->isBusy())
            DeviceChangeHold::release(guarded);
    });
}

// The hold that covers HOST's work: its own window's, or that of a window
// under which HOST's window opened.
const Hold* holdOf(const DeviceWorkHost* host)
{
    QWidget* window = host ? host->window() : nullptr;
    if (!window)
        return nullptr;
    for (const Hold& hold : holds())
        if (hold.window && (hold.window == window || hold.window->isAncestorOf(window)))
            return &hold;
    return nullptr;
}

bool startRefused(const DeviceWorkHost* host)
{
    // Before deferQuit this is false for every host; afterwards it is true for a host that no hold
    // covers.
    return g_quitDeferred && !holdOf(host);
}

} // namespace

void DeviceChangeHold::takeFor(QWidget* window, DeviceWorkHost* host, const char* change)
{
    if (!REQUIRE_GUI_THREAD() || !window || !host)
        return;
    DeviceWorkHost::setStartFilter(startRefused);
    auto& list = holds();
    // A repeated take keeps the first entry with its watch and change name, so one release is
    // enough to end it.
    if (std::any_of(list.begin(), list.end(), [window](const Hold& h) { return h.window == window; }))
        return;
    Hold hold;
    hold.window = window;
    hold.host = host;
    hold.watch = std::make_shared<stolvex::AnswerWatch>();
    hold.change = change;
    hold.idle = QObject::connect(host, &DeviceWorkHost::busyChanged, host, [window, host](bool busy) {
        if (!busy)
            releaseWhenIdle(window, host);
    });
    hold.gone = QObject::connect(window, &QObject::destroyed, [window] { DeviceChangeHold::release(window); });
    list.push_back(hold);
    g_count.fetch_add(1);
    // Taken without any work started after it: nothing to hold.
    releaseWhenIdle(window, host);
}

void DeviceChangeHold::release(QWidget* window)
{
    auto& list = holds();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->window != window && !(it->window.isNull() && window == nullptr))
            continue;
        QObject::disconnect(it->idle);
        QObject::disconnect(it->gone);
        list.erase(it);
        g_count.fetch_sub(1);
        return;
    }
}

std::shared_ptr<stolvex::AnswerWatch> DeviceChangeHold::watchFor(const DeviceWorkHost* host)
{
    // The pointer leads into the vector and holds only until the list next changes; the returned
    // shared_ptr keeps the watch alive after its hold is erased.
    const Hold* hold = holdOf(host);
    return hold ? hold->watch : nullptr;
}

int DeviceChangeHold::count() noexcept
{
    return g_count.load();
}

std::vector<QPointer<QWidget>> DeviceChangeHold::windows()
{
    std::vector<QPointer<QWidget>> result;
    for (const Hold& hold : holds())
        if (hold.window)
            result.push_back(hold.window);
    return result;
}

bool DeviceChangeHold::tellBusy()
{
    bool any = false;
    for (const Hold& hold : holds()) {
        any = true;
        if (hold.host)
            hold.host->tellBusy();
    }
    return any;
}

void DeviceChangeHold::deferQuit()
{
    g_quitDeferred = true;
}

bool DeviceChangeHold::workRuns()
{
    const auto& list = holds();
    return std::any_of(list.begin(), list.end(), [](const Hold& h) { return h.watch->workRuns(); });
}

std::vector<std::string> DeviceChangeHold::changesUnderWay()
{
    std::vector<std::string> result;
    for (const Hold& hold : holds()) {
        // A hold can outlast its work, for instance during the settling delay, and such a hold
        // gets no phrase.
        if (!hold.watch->workRuns())
            continue;
        const std::string drive = hold.watch->drive();
        result.push_back(std::string("the ") + hold.change + " of the drive " + (drive.empty() ? "(unknown)" : drive));
    }
    return result;
}
