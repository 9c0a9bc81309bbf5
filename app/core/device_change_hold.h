#pragma once
// A change of a drive that must end whole once begun: an initialization, a
// slave initialization, the template save, a password change, a factory
// reset, an export with delete. The window that runs it takes a hold at its
// start:
//
//     DeviceChangeHold::take(this, "initialization");
//
// and the hold lasts while the window's device work goes on, step after
// step: it ends when the window's host stays idle past the callback of a
// step (the sequence ended, or stopped to show its result), or when the
// window goes.
//
// While any hold lasts, a signal that quits (SIGINT, SIGTERM, SIGHUP and the like) does not cut the change:
// the quit waits until the last hold ends, for as long as the change's own
// drive answers (ProgramQuit, core/program_quit.h: a command of the
// change that waits ProgramQuit::kSilentDriveMs for its answer cuts it; the
// answers of other drives, or of other work, do not count). Meanwhile only
// the holding windows start device work. The tray's "Close application" is
// refused while a hold lasts.
//
// GUI thread only, except count(), which the signal handler reads.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "stolvex/ProcessQuit.h"

class DeviceWorkHost;

class DeviceChangeHold {
public:
    // Takes a hold for WINDOW, which has deviceWork() (a BaseDialog, the
    // main window); a second take for the same window does nothing. CHANGE
    // names it in the log ("initialization"): a string literal.
    template <class Window> static void take(Window* window, const char* change)
    {
        takeFor(window, &window->deviceWork(), change);
    }
    // Ends WINDOW's hold, if any.
    static void release(QWidget* window);

    // The watch over the commands of HOST's work while a hold covers it
    // (HOST's window or one under it holds); null otherwise. The work that
    // HOST starts reports its commands to it (stolvex::AnswerWatchScope).
    static std::shared_ptr<stolvex::AnswerWatch> watchFor(const DeviceWorkHost* host);

    // Holds in force; async-signal-safe.
    static int count() noexcept;
    // The windows holding, for the note that refuses a close.
    static std::vector<QPointer<QWidget>> windows();
    // Shows each holding window's busy note; false when no hold lasts.
    static bool tellBusy();

    // The quit began while holds lasted: from now on only the holding
    // windows start device work.
    static void deferQuit();

    // For an end with no event loop left (exit() on the GUI thread): true
    // while a piece of the holds' device work still runs, which no callback
    // follows any more.
    static bool workRuns();
    // One phrase for each hold whose work still runs: its change and its
    // drive ("the initialization of the drive STX10001").
    static std::vector<std::string> changesUnderWay();

private:
    static void takeFor(QWidget* window, DeviceWorkHost* host, const char* change);
};
