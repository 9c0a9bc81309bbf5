#pragma once
// Device work off the GUI thread, with its result handed back on the GUI
// thread to a context object.
//
//     AsyncTask::runThenCallback(dialog,
//         [device] { return device->getSerialNumber(); },          // pool thread
//         [dialog](AsyncTask::Outcome<std::string> serial) {       // GUI thread
//             dialog->showSerial(serial.get());                     // may rethrow
//         });
//
// Contract:
// - work runs once on a thread of the global pool. It must not touch
//   widgets; it owns what it captured (capture a shared_ptr<Device> and
//   wiping buffers by value, never a pointer into the dialog). Move-only
//   captures are fine: the work and the callback are moved, never copied.
// - Whatever work returns or throws is carried to the context's thread and
//   given to the callback as an Outcome. Outcome::get() returns the value or
//   rethrows the very exception work threw, so a callback that lets it
//   escape reaches the application's exception routing with the context as
//   receiver: for a widget, its window's handleLocalException, exactly as if
//   the device call had been made in a slot of that window.
// - The callback runs as an event of the context, on a later turn of its
//   event loop, never inside runThenCallback. When the context is destroyed
//   before that, the callback is dropped (and destroyed) unrun; the work
//   itself still runs to its end, since a device command cannot be called
//   back once sent.
// - One context may run several tasks; their callbacks arrive in the order
//   the work finished.
//
// A window's device work goes through runDeviceWork below instead: the same
// contract, with the window's DeviceWorkHost keeping it busy meanwhile.
// compute() is for work whose result is collected by waiting, outside any
// event loop (start-up).

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/device_change_hold.h"
#include "stolvex/ProcessQuit.h"
#include "ui/framework/thread_check.h"
#include "ui/framework/DeviceWorkHost.h"
#include "ui/messages/wait_step_text.h"

namespace AsyncTask {

namespace detail {

// What every Outcome holds beside its value: the exception the work threw.
template <class Self> class OutcomeFailure {
public:
    static Self error(std::exception_ptr e)
    {
        Self o;
        o.m_error = std::move(e);
        return o;
    }

    bool failed() const { return m_error != nullptr; }
    std::exception_ptr exception() const { return m_error; }

protected:
    void rethrowIfFailed() const
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    std::exception_ptr m_error;
};

} // namespace detail

// The result of one piece of work: a value, or the exception it threw.
template <class T> class Outcome : public detail::OutcomeFailure<Outcome<T>> {
public:
    static Outcome value(T v)
    {
        Outcome o;
        o.m_value.emplace(std::move(v));
        return o;
    }

    // The value (moved out), or the work's exception rethrown.
    T get()
    {
        this->rethrowIfFailed();
        return std::move(*m_value);
    }

private:
    std::optional<T> m_value;
};

template <> class Outcome<void> : public detail::OutcomeFailure<Outcome<void>> {
public:
    static Outcome value() { return Outcome(); }
    void get() const { rethrowIfFailed(); }
};

namespace detail {

// Whether the context still exists, readable from the pool thread: the
// context's destroyed() clears it under the mutex, and the pool thread posts
// only under the same mutex, so nothing is ever posted to a freed object.
// An event posted while the context is being destroyed is removed with it.
struct Link {
    std::mutex mutex;
    QObject* context = nullptr;
    QMetaObject::Connection watch;
};

template <class Work> auto runCaught(Work& work) -> Outcome<std::invoke_result_t<Work&>>
{
    using T = std::invoke_result_t<Work&>;
    try {
        if constexpr (std::is_void_v<T>) {
            work();
            return Outcome<void>::value();
        } else {
            return Outcome<T>::value(work());
        }
    } catch (...) {
        return Outcome<T>::error(std::current_exception());
    }
}

template <class Work, class Callback> class Task : public QRunnable {
public:
    Task(std::shared_ptr<Link> link, Work work, Callback callback)
        : m_link(std::move(link)), m_work(std::move(work)), m_callback(std::move(callback))
    {
        setAutoDelete(true);
    }

    void run() override
    {
        auto outcome = std::make_shared<decltype(runCaught(m_work))>(runCaught(m_work));
        // The callback leaves this thread in a shared holder, so whichever
        // side lets go last (the delivered event or this task) destroys it.
        auto callback = std::make_shared<Callback>(std::move(m_callback));
        std::shared_ptr<Link> link = m_link;
        std::lock_guard<std::mutex> lock(link->mutex);
        if (!link->context)
            return;
        QMetaObject::invokeMethod(
            link->context,
            [link, outcome, callback]() {
                QObject::disconnect(link->watch);
                (*callback)(std::move(*outcome));
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<Link> m_link;
    Work m_work;
    Callback m_callback;
};

} // namespace detail

// Runs work on the global thread pool, then callback(Outcome) as an event of
// context on context's thread. Call from context's thread. See the contract
// at the top of this header.
template <class Work, class Callback> void runThenCallback(QObject* context, Work work, Callback callback)
{
    auto link = std::make_shared<detail::Link>();
    link->context = context;
    link->watch = QObject::connect(context, &QObject::destroyed, [link]() {
        std::lock_guard<std::mutex> lock(link->mutex);
        link->context = nullptr;
    });
    QThreadPool::globalInstance()->start(
        new detail::Task<Work, Callback>(std::move(link), std::move(work), std::move(callback)));
}

// Runs work on the global pool and returns its future: get() gives the value
// or rethrows what work threw. For a result that is waited for; a window
// never waits, it uses runDeviceWork.
template <class Work> auto compute(Work work) -> std::future<std::invoke_result_t<Work&>>
{
    using T = std::invoke_result_t<Work&>;
    auto task = std::make_shared<std::packaged_task<T()>>(std::move(work));
    std::future<T> result = task->get_future();
    QThreadPool::globalInstance()->start(QRunnable::create([task]() { (*task)(); }));
    return result;
}

// What a window's device work waits for, named by its starter: the drive's
// serial and the step in the user's words (DeviceWorkHost::Wait). A wait
// without a serial names the window's drive.
using Wait = DeviceWorkHost::Wait;

// The wait of STEP on the drive SERIAL, or on the window's drive.
inline Wait waitFor(WaitSteps::Step step, const QString& serial = QString())
{
    return Wait{serial, WaitSteps::text(step), WaitSteps::logText(step)};
}

// A window's device work: runs work off the GUI thread while the window is
// busy (its DeviceWorkHost: wait cursor, input refused, a dialog's close
// refused with the note, and after a second the note of what it waits for,
// WAIT), then then(Outcome<result of work>) on the GUI thread as an event of
// the window, unless the window was asked to close meanwhile and chose to
// close after the work (BaseDialog::BusyClose). The window is anything with
// deviceWork() giving its host: every BaseDialog and the main window. Work
// and then are moved, never copied. GUI thread only: called from another
// thread it logs, starts nothing and (with fatal checks) aborts.
template <class Window, class Work, class Then>
void runDeviceWork(Window* window, const Wait& wait, Work work, Then then)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    DeviceWorkHost* host = &window->deviceWork();
    // The program waits to quit for another window's change of a drive.
    if (host->startRefused())
        return;
    host->begin(wait);
    // Under a change's hold, the quit that waits for it hears how this
    // work's own drive answers.
    auto watched = [watch = DeviceChangeHold::watchFor(host), work = std::move(work)]() mutable {
        const stolvex::AnswerWatchScope scope(watch);
        return work();
    };
    runThenCallback(host->window(), std::move(watched), [host, then = std::move(then)](auto outcome) mutable {
        // The callback runs only while the window, and so its host, lives.
        if (host->end())
            then(std::move(outcome));
    });
}

// The same for work whose step has no name of its own: the note names the
// window's drive only.
template <class Window, class Work, class Then> void runDeviceWork(Window* window, Work work, Then then)
{
    runDeviceWork(window, Wait{}, std::move(work), std::move(then));
}

} // namespace AsyncTask
