/*
 * Builds the main window, fills its first state and turns a close request into hiding. The
 * constructor ties the device work host to the busy note, creates the widgets and then calls
 * init(), which needs them to exist. Button clicks go from here to the slots that run the device
 * actions.
 */
#include "mainwindow/MainWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QStringList>
#include <QTimer>

#include "ui/framework/BaseDialog.h"
#include "ui/framework/app_log.h"
#include "ui_mainwindow.h"

namespace {

// Program version parts; the build number is the last one.
const int kVersionParts[] = {1, 0, 0, 30};

} // namespace

// The lambda captures only this, because m_busyNote is declared after m_deviceWork and so is
// constructed later.
MainWindow::MainWindow(QWidget* parent)
    : BaseMainWindow(parent), adminPageName(QStringLiteral("admin_page")), mainPageName(QStringLiteral("main_page")),
      m_deviceWork(new DeviceWorkHost(this, DeviceWorkHost::Input::WindowOff,
                                      [this] { m_busyNote.show(BaseDialog::busyText()); })),
      m_busyNote(this)
{
    m_deviceWork->setWaitShown([this](const QString& text) { m_busyNote.showLasting(text); });
    connect(m_deviceWork, &DeviceWorkHost::busyChanged, this, [this](bool busy) {
        if (!busy)
            m_busyNote.hide();
    });
    integrityStatusText[Successful] = tr("Successful");
    integrityStatusText[HaveErrors] = tr("Have errors");
    ui = new Ui::MainWindow;
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/stolvex_icopack/256x256.svg")));
    init();
}

MainWindow::~MainWindow()
{
    // Frees only the struct of pointers; the widgets are children of the window and go with it.
    delete ui;
}

void MainWindow::init()
{
    QStringList parts;
    for (int part : kVersionParts)
        parts << QString::number(part);
    ui->version_of_app_lb->setText(parts.join(QLatin1Char('.')));
    ui->build_lb->setText(parts.last());

    ui->clear_secured_part_btn_1->setEnabled(false);
    ui->clear_secured_part_btn_2->setEnabled(false);

    proc_on_new_app_state();

    initJournalTable();
    resetJournalTable();
    // Runs from the event loop, so after the constructor has returned.
    QTimer::singleShot(100, this, &MainWindow::checkJournalScrollBarVisible);

    ui->journal_export_btn->setEnabled(false);
    ui->journal_clear_btn->setEnabled(false);

    // setupUi() connects slots by object name; these buttons' names differ from their slots', so
    // they are connected by hand.
    connect(ui->integ_conl_btn_1, &QPushButton::clicked, this, &MainWindow::on_integr_contr_btn_clicked);
    connect(ui->clear_secured_part_btn_1, &QPushButton::clicked, this, &MainWindow::on_clear_sd_card_btn_1_clicked);
    // Both clear buttons share one slot, which tells user from administrator by the current page.
    connect(ui->clear_secured_part_btn_2, &QPushButton::clicked, this, &MainWindow::on_clear_sd_card_btn_1_clicked);
    connect(ui->unlock_device_btn, &QPushButton::clicked, this, &MainWindow::on_unlock_sec_part_btn_clicked);
    connect(ui->connecting_secrd_part_btn, &QPushButton::clicked, this, &MainWindow::on_connect_btn_clicked);
    connect(ui->open_part_status_switchBox_2, &SwitchBox::stateChanged, this,
            &MainWindow::on_open_part_status_switchBox_2_clicked);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignored first, so the window survives on both paths below.
    event->ignore();
    // The action's answer still has to reach this window: hidden, its boxes
    // would come up alone on the desktop.
    if (m_deviceWork->refuseClose()) {
        APP_LOG(APP_LOG_DEBUG, "Close refused: an action of the window runs");
        return;
    }
    APP_LOG(APP_LOG_DEBUG, "Close event ignore");
    hide();
    Q_EMIT hasHidden_sig();
}

bool MainWindow::handleLocalException(const std::exception& e)
{
    return BaseMainWindow::handleLocalException(e);
}
