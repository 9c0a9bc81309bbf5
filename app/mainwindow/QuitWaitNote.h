#pragma once
// What the program's quit waits for, shown to the user while the GUI thread
// waits in the quit for a drive's lock (its event loop has ended, so nothing
// else would paint): on the main window's note while the window shows,
// otherwise on the tray icon, brought back for it (the tray's close hides
// the icon at once), in its tooltip and its message. Each
// show() paints at once: the windows' own paint and placement events are let
// through, nothing else (no user input, no callback of device work, no
// timer). GUI thread only; only where a display still is. A paint that finds
// the display gone does not return: the toolkit calls exit() there, and the
// quit's lock goes on from that call unseen (core/program_quit.h).

#include <QElapsedTimer>
#include <QRect>
#include <QString>

#include <vector>

class MainWindow;
class TrayAction;
class QSystemTrayIcon;

class QuitWaitNote {
public:
    enum class Step { PartitionState, Disconnect, SignOut };
    struct Waited {
        QString serial;
        Step step;
    };

    QuitWaitNote(MainWindow* window, TrayAction* tray) : m_window(window), m_tray(tray) {}

    void show(const std::vector<Waited>& waited);
    // The note's text: one sentence for each drive, then what not to do.
    static QString text(const std::vector<Waited>& waited);

private:
    bool placedByTheTray(const QSystemTrayIcon* icon) const;

    MainWindow* m_window;
    TrayAction* m_tray;
    QString m_shown;
    // The icon shown for the note, until the tray has placed it.
    QRect m_unplaced;
    QElapsedTimer m_shownAt;
};
