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

// Lets through only what draws and places windows. The quit ends the event
// loop before it waits: a device work's callback, a timer's slot or a click
// run now could start work or a box of their own inside the quit.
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
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::LayoutRequest:
        case QEvent::ChildAdded:
        case QEvent::ChildPolished:
        case QEvent::ChildRemoved:
        case QEvent::ZOrderChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::WinIdChange:
        case QEvent::WindowStateChange:
        case QEvent::ScreenChangeInternal:
        case QEvent::ToolTipChange:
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
        m_shown = note;
        if (m_window->isVisible() && !m_window->isMinimized()) {
            m_window->busyNote().showLasting(note);
        } else if (QSystemTrayIcon* icon = m_tray->trayIcon(); icon && icon->isVisible()) {
            icon->setToolTip(note);
            icon->showMessage(QCoreApplication::translate("QuitWaitNote", "The program is closing"), note,
                              QSystemTrayIcon::Information, 15000);
        }
    }
    paintNow();
}
