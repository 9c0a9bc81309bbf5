#pragma once
// The one bookkeeper of a window's device work. Each window that runs device
// work off the GUI thread (every BaseDialog, the main window) owns one host,
// a child object of the window, and starts every piece of work through it:
// AsyncTask::runDeviceWork (core/async_task.h) for work on the pool, and
// BaseDialog::setBusy for a dialog's own DeviceWorker_* thread.
//
// While any work runs the window is busy: the wait cursor is shown and input
// is refused (Input), so nothing starts a second operation on the drive. A
// dialog also refuses close, Escape and reject() meanwhile and shows its note
// (refuseClose). The busy state ends just before the callback of the last
// work runs, so the callback may show boxes, close the window or start the
// next step. Works may overlap; the window is busy until the last answered.
//
// Once the window has been busy for kWaitShownAfterMs, it shows what it waits
// for until the work ends: the drive's serial and the step, as the one who
// started the work named them (Wait), through the window's lasting note.
//
// deviceWorkRunning tells when device work starts and ends in this window or
// in a window opened over it (a child window, or one named by setOuter): a
// window that sends commands of its own, such as the administration dialog's
// poller, pauses them for exactly that time.
//
// GUI thread only. begin checks it (REQUIRE_GUI_THREAD): called from another
// thread it logs and starts nothing (with fatal checks it aborts), so every
// start of device work on a window is checked, whoever starts it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

class DeviceWorkHost : public QObject {
    Q_OBJECT
public:
    // What a piece of work waits for, in the user's words: the drive's serial
    // and the step. Either may be empty; the note then leaves it out.
    struct Wait {
        QString serial;
        QString step;
        // The step in English, for the log; none for a wait without a step.
        const char* logStep = nullptr;
    };
    // A wait shorter than this is not worth a word.
    static constexpr int kWaitShownAfterMs = 1000;

    // How a busy window refuses input. ControlsOff disables the window's
    // direct child widgets and leaves the window enabled, so it still
    // receives close requests and Escape; WindowOff disables the window.
    enum class Input { ControlsOff, WindowOff };

    // tellBusy shows the note on a refused close; rejectNow closes the window
    // without the refusal (for a close remembered until the work answered).
    // A window that never refuses a close passes neither.
    DeviceWorkHost(QWidget* window, Input input, std::function<void()> tellBusy = {},
                   std::function<void()> rejectNow = {});
    ~DeviceWorkHost() override;

    QWidget* window() const { return m_window; }

    // True from the start of the first work until the last one's callback is
    // about to run.
    bool isBusy() const { return m_works > 0; }

    // With closeAfterWork, a close asked for while busy is remembered: once
    // the last work has answered, the window is rejected and the callbacks
    // still due are not run (for work that only reads). Without it the close
    // is refused and forgotten.
    void setCloseAfterWork(bool closeAfterWork) { m_closeAfterWork = closeAfterWork; }

    // For the window's close, Escape and reject(): true, after the note, when
    // the window is busy and must stay open.
    bool refuseClose();

    // Keeps a child of the window enabled while busy (the note itself).
    void exempt(QWidget* child);

    // The host whose deviceWorkRunning also covers this window's work, for a
    // window opened without a parent. By default it is the host of the
    // parent's window.
    void setOuter(DeviceWorkHost* outer) { m_outer = outer; }

    // The entries' halves: begin when work is handed off; end when its
    // answer is back, false when the answer is no longer wanted (a close was
    // remembered meanwhile). Call through AsyncTask::runDeviceWork or
    // BaseDialog::setBusy, which check the thread.
    void begin(const Wait& wait);
    void begin() { begin(Wait()); }
    bool end();

    // How the window shows what it waits for (BusyNote::showLasting); the
    // note is hidden by the window when it is idle again (busyChanged).
    void setWaitShown(std::function<void(const QString& text)> show) { m_showWait = std::move(show); }
    // The drive the window's work goes to when its starter names none: set
    // by the window that shows a drive; a window without one names the
    // drive of the window under it.
    void setDrive(const QString& serial) { m_drive = serial; }
    QString drive() const;
    // The sentence for WAIT.
    static QString waitText(const Wait& wait);
    // What the window waits for now: the wait of the work begun last.
    const Wait& wait() const { return m_wait; }
    // The waits of every window busy now, for the quit's word on the work it
    // abandons. GUI thread only.
    static std::vector<Wait> waitsUnderWay();

    // Shows the note a refused close shows, if the window has one.
    void tellBusy();

    // Once the quit began no window starts device work, and while the
    // program waits to quit only some windows may: the filter names the
    // others (set by the one who decides). runDeviceWork starts nothing
    // where startRefused().
    using StartFilter = bool (*)(const DeviceWorkHost* host);
    static void setStartFilter(StartFilter filter);
    bool startRefused() const;

Q_SIGNALS:
    // The window became busy (true) or idle again (false).
    void busyChanged(bool busy);
    // Device work started (true) in this window or a window over it, or the
    // last such work ended (false).
    void deviceWorkRunning(bool running);

private:
    void setBusy(bool busy);
    void addRunning(int delta);
    DeviceWorkHost* outerHost() const;

    QWidget* m_window;
    Input m_input;
    std::function<void()> m_tellBusy;
    std::function<void()> m_rejectNow;
    std::function<void(const QString&)> m_showWait;
    QTimer* m_waitTimer;
    Wait m_wait;
    QString m_drive;
    int m_works = 0;
    // Works running here plus windows over this one with work running.
    int m_running = 0;
    bool m_closeAfterWork = false;
    bool m_rejectPending = false;
    bool m_hadOwnCursor = false;
    bool m_wasEnabled = true;
    std::vector<QPointer<QWidget>> m_disabled;
    std::vector<QPointer<QWidget>> m_exempt;
    QPointer<DeviceWorkHost> m_outer;
    // The outer host told of the running work, told again when it ends.
    QPointer<DeviceWorkHost> m_toldOuter;
};
