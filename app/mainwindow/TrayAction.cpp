#include "mainwindow/TrayAction.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

#include <vector>

#include "ui/framework/app_log.h"
#include "core/program_quit.h"
#include "core/device_change_hold.h"
#include "ui/framework/Global_UID_Generator.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/UserLanguage.h"

namespace {

// The maker's logo, the picture of the about page's logo label.
const char* const kLogo = ":/common/img/Orbelen_Logo_eng.png";

// The confirmation has English and Russian texts; English serves every other
// language.
const LocalizedText kTitle = {"Attention", "Внимание"};
const LocalizedText kHeader = {"Are you sure you want to close the program?",
                               "Вы действительно хотите закрыть программу?"};
const LocalizedText kDetails = {"Before closing the program, make sure that the secured partition is disconnected.",
                                "Перед закрытием программы убедитесь что защищённый раздел отключён."};
const LocalizedText kAccept = {"Close", "Закрыть"};
const LocalizedText kRefuse = {"Cancel", "Отмена"};

} // namespace

TrayAction::TrayAction(QWidget* parent) : QWidget(parent), m_mainWindow(parent)
{
    // A child of the main window that draws nothing: shown, it would sit over
    // the window's top-left corner and take the clicks meant for the buttons
    // there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    makeTrayMenu();
    makeTrayIcon();
    connect(this, &TrayAction::showTrayIcon_sig, this, &TrayAction::showTrayIcon);
}

void TrayAction::makeTrayMenu()
{
    m_openAction = new QAction(QIcon(QString::fromLatin1(kLogo)), QObject::tr("Open application"), this);
    m_closeAction = new QAction(QObject::tr("Close application"), this);
    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_openAction);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_closeAction);
    connect(m_openAction, &QAction::triggered, m_mainWindow, &QWidget::showNormal);
    connect(m_closeAction, &QAction::triggered, this, &TrayAction::closeFromTray);
}

void TrayAction::makeTrayIcon()
{
    if (m_trayIcon)
        return;
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(QString::fromLatin1(kLogo)));
    m_trayIcon->setToolTip(tr("Stolvex"));
    m_trayIcon->setContextMenu(m_trayMenu);
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &TrayAction::trayIconActivated);
}

void TrayAction::showTrayIcon()
{
    m_trayIcon->setVisible(true);
}

void TrayAction::trayIconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick && reason != QSystemTrayIcon::Trigger)
        return;
    m_mainWindow->showNormal();
    m_mainWindow->activateWindow();
    m_mainWindow->raise();
    m_mainWindow->setFocus();
}

void TrayAction::closeFromTray()
{
    // A change of a drive under way is never cut: refused with its window's
    // note, as its Escape is.
    if (DeviceChangeHold::tellBusy())
        return;
    // The question is asked over the window it is about; a hidden window is
    // hidden again afterwards, whatever the answer.
    const bool wasHidden = m_mainWindow->isHidden();
    if (wasHidden)
        m_mainWindow->showNormal();
    const bool confirmed = display_shutdown_question_dialog() && !DeviceChangeHold::tellBusy();
    // Hidden again before the quit, which ends the program in place.
    if (wasHidden)
        m_mainWindow->hide();
    if (confirmed) {
        m_trayIcon->hide();
        proc::ProgramQuit::quitNow();
    }
}

bool TrayAction::display_shutdown_question_dialog()
{
    Global_UID_Generator::UID& counter = Global_UID_Generator::instance("dialog_button");
    const MessageDialogButton::ButtonSize minSize(90, 40);
    const MessageDialogButton::ButtonSize maxSize(32767, 32767);
    auto* accept = new MessageDialogButton(kAccept.text(), 700, MessageDialogButton::Accent, counter,
                                           MessageDialogButton::Accept, minSize, maxSize, {});
    auto* refuse = new MessageDialogButton(kRefuse.text(), 400, MessageDialogButton::Transparent, counter,
                                           MessageDialogButton::Reject, minSize, maxSize, {});
    MessageDialog dialog(kTitle.text(), kHeader.text(), kDetails.text(), MessageDialog::Question, {accept, refuse},
                         nullptr);
    dialog.exec();
    const bool confirmed = dialog.clickedButton() == accept;
    if (confirmed)
        APP_LOG(APP_LOG_DEBUG, "display_shutdown_question_dialog: Confirmed");
    return confirmed;
}
