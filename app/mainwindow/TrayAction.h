#pragma once
// The program's place in the system tray: the icon that brings the hidden
// main window back and the menu that quits after a confirmation.

#include <QSystemTrayIcon>
#include <QWidget>

class QAction;
class QMenu;

class TrayAction : public QWidget {
    Q_OBJECT
public:
    // parent: the main window, which the icon and the menu bring back.
    explicit TrayAction(QWidget* parent);

    // The icon (null before construction ends); for tests and start-up checks.
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QAction* openAction() const { return m_openAction; }
    QAction* closeAction() const { return m_closeAction; }

Q_SIGNALS:
    void showTrayIcon_sig();

private Q_SLOTS:
    void showTrayIcon();
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void closeFromTray();

private:
    void makeTrayMenu();
    void makeTrayIcon();
    // True when the user confirmed quitting.
    bool display_shutdown_question_dialog();

    QWidget* m_mainWindow;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_closeAction = nullptr;
};
