#include "mainwindow/QuitWaitNote.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QSystemTrayIcon>

#include "mainwindow/MainWindow.h"
#include "mainwindow/TrayAction.h"
#include "ui/framework/DeviceWorkHost.h"

namespace {

// Lets through only what draws the windows and places them. The quit runs
// outside the event loop: a timer's slot, a queued callback of device work,
// input, a close or a deferred delete run now could start work or a box of
// their own inside the quit, so each is dropped.
class DrawingOnly : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Expose:
        case QEvent::PlatformSurface:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::LayoutRequest:
            return false;
        default:
            return true;
        }
    }
};

void paintNow()
{
    DrawingOnly filter;
    qApp->installEventFilter(&filter);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    qApp->removeEventFilter(&filter);
}

QString stepText(QuitWaitNote::Step step)
{
    switch (step) {
    case QuitWaitNote::Step::PartitionState:
        return QCoreApplication::translate("QuitWaitNote", "checking the secured partition before the program closes");
    case QuitWaitNote::Step::Disconnect:
        return QCoreApplication::translate("QuitWaitNote",
                                           "disconnecting the secured partition before the program closes");
    case QuitWaitNote::Step::SignOut:
        return QCoreApplication::translate("QuitWaitNote", "closing the session before the program closes");
    }
    return QString();
}

} // namespace

bool QuitWaitNote::placedByTheTray(const QSystemTrayIcon* icon) const
{
    // An icon shown here is where it was created until the tray takes it
    // in, and its message would open there, far from the tray; a tray that
    // never takes it in gets the message there after a while all the same.
    constexpr qint64 kPlacingMs = 3000;
    return !m_shownAt.isValid() || icon->geometry() != m_unplaced || m_shownAt.hasExpired(kPlacingMs);
}

QString QuitWaitNote::text(const std::vector<Waited>& waited)
{
    QStringList lines;
    for (const Waited& w : waited)
        lines << DeviceWorkHost::waitText({w.serial, stepText(w.step)});
    lines << QCoreApplication::translate("QuitWaitNote", "Do not remove the drive until the program has closed.");
    return lines.join(QLatin1Char('\n'));
}

void QuitWaitNote::show(const std::vector<Waited>& waited)
{
    if (waited.empty())
        return;
    const QString note = text(waited);
    if (note != m_shown) {
        QSystemTrayIcon* icon = m_tray->trayIcon();
        if (m_window->isVisible() && !m_window->isMinimized()) {
            m_shown = note;
            m_window->busyNote().showLasting(note);
        } else if (icon && icon->isVisible() && placedByTheTray(icon)) {
            m_shown = note;
            icon->setToolTip(note);
            icon->showMessage(QCoreApplication::translate("QuitWaitNote", "The program is closing"), note,
                              QSystemTrayIcon::Information, 15000);
        } else if (icon && QSystemTrayIcon::isSystemTrayAvailable()) {
            // The tray's close hid the icon; with the window hidden it is the
            // one place left to tell a lock that takes long. Its message
            // follows on the next turn, once the tray has placed it.
            icon->setToolTip(note);
            icon->show();
            m_unplaced = icon->geometry();
            m_shownAt.start();
        }
    }
    paintNow();
}
