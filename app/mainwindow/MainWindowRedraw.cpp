// The redraw of the device and administration pages from the application
// state, integrity control and, for the notification lines, the device.
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QCheckBox>

#include <algorithm>
#include <ctime>

#include "ui/framework/app_log.h"
#include "core/device_operations.h"
#include "core/integrity_control.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SecuredPartitionSize.h"
#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/TextTables.h"
#include "ui_mainwindow.h"

namespace {

constexpr int64_t kDay = 86400;
// Keys are good for 1095 days; their line shows from 97% of that period on.
constexpr int64_t kKeyPeriodDays = 1095;
constexpr int64_t kKeyWarnAfter = 91769760;

int64_t nowUtc()
{
    return static_cast<int64_t>(std::time(nullptr));
}

bool allZero(const AdditionalInitInformation& info)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&info.image());
    return std::all_of(p, p + AdditionalInitInformation::kSize, [](unsigned char b) { return b == 0; });
}

// Empties a layout from the front; widgets go at once.
void emptyLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            emptyLayout(inner);
        else if (QWidget* widget = item->widget())
            delete widget;
        delete item;
    }
}

// The window's own controls: a dialog it parents (the random-number
// dialog's OK, for one) keeps the state its own logic gave it.
template <class Button> void setEnabledAll(QWidget* root, bool enabled)
{
    for (Button* b : root->findChildren<Button*>())
        if (b->window() == root->window())
            b->setEnabled(enabled);
}

void setEnabledControls(QWidget* root, bool enabled)
{
    setEnabledAll<QPushButton>(root, enabled);
    setEnabledAll<QToolButton>(root, enabled);
    setEnabledAll<QCheckBox>(root, enabled);
}

// The administrator's must-change flag as the state read it with the
// accounts; not read counts as must change. The redraw asks no drive for it.
bool adminMustChangePassword()
{
    const std::vector<UserInformation>* users = app_global_state::instance()->getCurrentUserInformation();
    if (!users)
        return true;
    for (const UserInformation& user : *users)
        if (user.id == 0)
            return user.params.policy.mustChange();
    return true;
}

} // namespace

QString securedPartitionSizeText(uint32_t sectors)
{
    const uint64_t bytes = static_cast<uint64_t>(sectors) * 512u;
    const char* unit = QT_TRANSLATE_NOOP("MainWindow", "MB");
    double divisor = 1024.0 * 1024.0;
    if (bytes > 1073741823u) {
        unit = QT_TRANSLATE_NOOP("MainWindow", "GB");
        divisor = 1024.0 * 1024.0 * 1024.0;
    } else if (bytes <= 1048575u) {
        unit = QT_TRANSLATE_NOOP("MainWindow", "KB");
        divisor = 1024.0;
    }
    return QString::number(static_cast<double>(bytes) / divisor, 'f', 2) + QLatin1Char(' ') +
           QCoreApplication::translate("MainWindow", unit);
}

void MainWindow::proc_on_new_app_state()
{
    application_status status = app_global_state::instance()->getStatus();
    // The lock must hold even when a device error leaves the redraw early.
    struct LockUnlessPassed {
        MainWindow* window;
        ~LockUnlessPassed()
        {
            if (!integrity_control::instance().isOk())
                window->ui_lock();
        }
    } lockOnExit{this};

    // The administration pages belong to a signed-in session: a drive that
    // left, or whose session ended, takes the window back to the device page.
    if (status == NoDevice || !DeviceOperations::isSignedIn(app_global_state::instance()->primaryDevice()))
        exitFromAdminPage();
    update_integrity_control_status_area();
    if (integrity_control::instance().isOk())
        ui_unlock();
    proc_on_new_app_state_dev_area(status);
    proc_on_new_app_state_buttons_components(status);
    proc_on_new_app_state_status_area(status);
    proc_on_new_app_state_notification_area(status);
    proc_on_new_app_state_active_ui(status);
    proc_on_new_app_state_admin_page_ui(status);
}

bool MainWindow::deviceHasUser() const
{
    return app_global_state::instance()->currentDeviceIsInitialized();
}

void MainWindow::update_integrity_control_status_area()
{
    const bool passed = integrity_control::instance().isOk();
    const QString text = integrityStatusText.value(passed ? Successful : HaveErrors);
    const QPixmap image(Resourses[passed ? StatusICO::Success : StatusICO::Warning]);
    ui->integ_conl_dyn_textarea->setText(text);
    ui->integ_conl_dyn_textarea_2->setText(text);
    ui->integ_conl_dyn_imgarea->setPixmap(image);
    ui->integ_conl_dyn_imgarea_2->setPixmap(image);
}

void MainWindow::ui_unlock()
{
    setEnabledControls(this, true);
}

void MainWindow::ui_lock()
{
    setEnabledControls(this, false);
    ui->integ_conl_btn_1->setEnabled(true);
    // The way back never depends on the device: a locked window must not keep
    // the user on a page they cannot leave.
    for (QToolButton* back : {ui->back_btn, ui->back_btn_2, ui->back_btn_3})
        back->setEnabled(true);
}

void MainWindow::exitFromAdminPage()
{
    // The journal belongs to the administrator's session as much as the
    // administration page does.
    const int page = ui->stackedWidget->currentIndex();
    if (page == 2 || page == 3)
        ui->stackedWidget->setCurrentIndex(0);
}

void MainWindow::proc_on_new_app_state_dev_area(application_status& status)
{
    if (status == NoDevice) {
        const QString none = Text4DeviceStatus[DeviceStatus::NotFound];
        ui->sn_dyn_textarea->setText(none);
        ui->sn_dyn_textarea_2->setText(none);
        ui->size_of_sp_dyn_textarea->setText(none);
        ui->size_of_sp_dyn_textarea_2->setText(none);
        return;
    }
    if (status != DeviceChosen && status != PartitionConnected)
        return;
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    const QString serial = info ? QString::fromStdString(info->serial) : QString();
    QString size = QString(QChar(0x2014));
    if (deviceHasUser()) {
        if (std::shared_ptr<Device> device = app_global_state::instance()->primaryDevice())
            size = securedPartitionSizeText(DeviceOperations::lunSectorCount(device, 1));
    }
    check_lifecycle();
    ui->sn_dyn_textarea->setText(serial);
    m_deviceWork->setDrive(serial);
    ui->sn_dyn_textarea_2->setText(serial);
    ui->size_of_sp_dyn_textarea->setText(size);
    ui->size_of_sp_dyn_textarea_2->setText(size);
}

void MainWindow::check_lifecycle()
{
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    if (!info)
        return;
    const bool readOnly = info->memoryCardInfo.lifecycle == 1;
    ui->open_part_status_dyn_textarea_2->setText(
        Text4CheckBox[readOnly ? CheckBoxText::ReadOnly : CheckBoxText::ReadWrite]);
    ui->open_part_status_switchBox_2->setState(readOnly ? SwitchBoxOff : SwitchBoxOn);
    APP_LOG(APP_LOG_DEBUG, "LifecycleState checked");
}

void MainWindow::disableAllButtonsOnAdminPage()
{
    if (QWidget* page = findChild<QWidget*>(adminPageName))
        setEnabledControls(page, false);
}

void MainWindow::enableButtons4AdminBeforeChangePassword()
{
    for (QPushButton* b : {ui->more_info_btn, ui->change_admin_pwd_btn, ui->journal_btn, ui->journal_clear_btn,
                           ui->journal_export_btn, ui->factory_reset_btn})
        b->setEnabled(true);
    ui->back_btn_2->setEnabled(true);
    ui->open_part_status_switchBox_2->setEnabled(false);
}

void MainWindow::enableButtons4AdminAfterChangePassword()
{
    for (QPushButton* b :
         {ui->more_info_btn, ui->change_admin_pwd_btn, ui->journal_btn, ui->journal_clear_btn, ui->journal_export_btn,
          ui->factory_reset_btn, ui->init_pdsch_btn, ui->init_dev_btn, ui->admin_devices_btn, ui->change_user_pwd_btn,
          ui->unlock_device_btn, ui->connecting_secrd_part_btn})
        b->setEnabled(true);
    ui->back_btn_2->setEnabled(true);
    ui->open_part_status_switchBox_2->setEnabled(true);
}

void MainWindow::proc_on_new_app_state_buttons_components(application_status& status)
{
    if (status == NoDevice) {
        for (QPushButton* b : {ui->change_user_pwd_btn, ui->connecting_secrd_part_btn, ui->connect_btn})
            b->setEnabled(false);
        ui->settings_btn->setEnabled(false);
        return;
    }
    if (status != DeviceChosen && status != PartitionConnected)
        return;

    // The administration page follows the administrator's password and the
    // user account in both states.
    disableAllButtonsOnAdminPage();
    const bool mustChange = adminMustChangePassword();
    if (mustChange)
        enableButtons4AdminBeforeChangePassword();
    else
        enableButtons4AdminAfterChangePassword();
    const bool hasUser = deviceHasUser();
    if (hasUser && !mustChange) {
        for (QPushButton* b : {ui->unlock_device_btn, ui->connecting_secrd_part_btn, ui->admin_devices_btn,
                               ui->regulatory_ctrl_of_pdsch})
            b->setEnabled(true);
        ui->init_dev_btn->setEnabled(false);
        ui->clear_secured_part_btn_2->setEnabled(false);
    } else {
        for (QPushButton* b : {ui->change_user_pwd_btn, ui->unlock_device_btn, ui->clear_secured_part_btn_2,
                               ui->connecting_secrd_part_btn, ui->admin_devices_btn})
            b->setEnabled(false);
    }
    ui->connect_btn->setEnabled(hasUser);
    ui->clear_secured_part_btn_1->setEnabled(false);
    ui->settings_btn->setEnabled(true);

    if (status == PartitionConnected) {
        for (QPushButton* b : {ui->connecting_secrd_part_btn, ui->clear_secured_part_btn_2, ui->connect_btn,
                               ui->clear_secured_part_btn_1})
            b->setEnabled(true);
    }
}

void MainWindow::proc_on_new_app_state_status_area(application_status& status)
{
    update_integrity_control_status_area();
    bool showDevice = false;
    DeviceStatus deviceText = DeviceStatus::NotFound;
    TokenICO deviceImage = TokenICO::Gray;
    DeviceStatus partitionText = DeviceStatus::NotFound;
    SDStoreICO partitionImage = SDStoreICO::Black;
    if (status == NoDevice) {
        showDevice = true;
    } else if (status == DeviceChosen) {
        const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
        const size_t accounts = info ? info->accountIds.size() : 0;
        showDevice = true;
        // A drive an interrupted initialization left half-set shows as not
        // initialized, so the administrator can initialize it again.
        const bool initialized = app_global_state::instance()->currentDeviceIsInitialized();
        deviceText = initialized     ? DeviceStatus::Initialized
                     : accounts >= 1 ? DeviceStatus::Uninitialized
                                     : DeviceStatus::Undefined;
        deviceImage = initialized ? TokenICO::Green : TokenICO::Gray;
        partitionText = DeviceStatus::Disconnected;
        if (app_global_state::instance()->PD_IsBlocked()) {
            deviceText = DeviceStatus::Blocked;
            deviceImage = TokenICO::Red;
        }
    } else if (status == PartitionConnected) {
        partitionText = DeviceStatus::Connected;
        partitionImage = SDStoreICO::Green;
    } else {
        return;
    }
    if (showDevice) {
        const QString text = Text4DeviceStatus[deviceText];
        const QPixmap image(Resourses[deviceImage]);
        ui->stick_status_dyn_textarea->setText(text);
        ui->stick_status_dyn_textarea_2->setText(text);
        ui->stick_status_dyn_imgarea->setPixmap(image);
        ui->stick_status_dyn_imgarea_2->setPixmap(image);
    }
    const QString text = Text4DeviceStatus[partitionText];
    const QPixmap image(Resourses[partitionImage]);
    ui->state_of_sp_dyn_textarea->setText(text);
    ui->state_of_sp_dyn_textarea_2->setText(text);
    ui->state_of_sp_dyn_imgarea->setPixmap(image);
    ui->state_of_sp_dyn_imgarea_2->setPixmap(image);
}

void MainWindow::proc_on_new_app_state_notification_area(application_status& status)
{
    processDeviceNotifications(status);
}

void MainWindow::processDeviceNotifications(application_status& status)
{
    if (status != NoDevice && status != DeviceChosen && status != PartitionConnected)
        return;
    // Rebuilt from scratch every time, so a line never shows twice.
    emptyLayout(ui->notification_obj_vLayout);
    if (status == NoDevice) {
        processDeviceUnsetPrimaryNotification();
    } else {
        processDeviceSetPrimaryNotification();
        if (status == PartitionConnected)
            processUserSessionOpen();
    }
    ui->notification_obj_vLayout->update();
}

void MainWindow::processDeviceUnsetPrimaryNotification() {}

void MainWindow::processRestartedDriveNotification(const std::string& shown)
{
    if (m_restartedSerial.empty())
        return;
    if (m_shownAfterRestart.empty() && shown != m_restartedSerial)
        m_shownAfterRestart = shown;
    if (shown != m_shownAfterRestart) {
        m_restartedSerial.clear();
        m_shownAfterRestart.clear();
        return;
    }
    formNotificationLine(Resourses[StatusICO::BlackWarning],
                         tr("The drive %1 restarted; the window now shows the drive %2")
                             .arg(QString::fromStdString(m_restartedSerial), QString::fromStdString(shown)));
}

void MainWindow::noteRestartOfShownDrive()
{
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    m_restartedSerial = info ? info->serial : std::string();
    m_shownAfterRestart.clear();
}

void MainWindow::forgetRestart()
{
    const bool told = !m_shownAfterRestart.empty();
    m_restartedSerial.clear();
    m_shownAfterRestart.clear();
    if (told) {
        application_status status = app_global_state::instance()->getStatus();
        processDeviceNotifications(status);
    }
}

void MainWindow::processDeviceSetPrimaryNotification()
{
    std::shared_ptr<Device> device = app_global_state::instance()->primaryDevice();
    if (!device)
        return;
    if (const DeviceInformation* shown = app_global_state::instance()->getCurrentDeviceInformation())
        processRestartedDriveNotification(shown->serial);
    AdditionalInitInformation info;
    try {
        info = DeviceOperations::additionalInitInformation(device);
    } catch (...) {
        return;
    }
    if (allZero(info))
        return;

    const int64_t now = nowUtc();
    const int64_t initialized = info._unix_time_of_device_initialized;
    if (now >= initialized + kKeyWarnAfter) {
        const int64_t days = kKeyPeriodDays - (now - initialized) / kDay;
        if (days < 0)
            formNotificationLine(Resourses[StatusICO::Warning],
                                 tr("Cryptographic keys are expired for %1 day(s).").arg(-days));
        else
            formNotificationLine(Resourses[StatusICO::BlackWarning],
                                 tr("Cryptographic keys are expiring in %1 day(s).").arg(days));
    }

    uint32_t userId = 0;
    bool found = false;
    app_global_state::instance()->getUserAccountID(userId, found);
    if (!found)
        return;
    const AccountParameters account = DeviceOperations::accountParameters(device, userId);
    const int64_t lifetime = account.policy.lifetimeDays();
    if (lifetime == 0)
        return;
    const int64_t changed = account.passwordTime != 0 ? account.passwordTime : initialized;
    const int64_t warnAfter = (7 * lifetime * kDay) / 10;
    if (now < changed + warnAfter)
        return;
    const int64_t left = lifetime - (now - changed) / kDay;
    if (left < 0)
        formNotificationLine(Resourses[StatusICO::Warning], tr("Password is expired for %1 day(s).").arg(-left));
    else
        formNotificationLine(Resourses[StatusICO::BlackWarning], tr("Password change due in %1 day(s).").arg(left));
}

void MainWindow::processUserSessionOpen()
{
    std::shared_ptr<Device> device = app_global_state::instance()->primaryDevice();
    if (!DeviceOperations::isSignedIn(device))
        return;
    JournalParameters header;
    AdditionalInitInformation info;
    try {
        header = DeviceOperations::journalParameters(device);
        if (header.isFull()) {
            formNotificationLine(Resourses[StatusICO::Warning], tr("The log is full."));
            return;
        }
        info = DeviceOperations::additionalInitInformation(device);
    } catch (...) {
        return;
    }
    if (allZero(info))
        return;
    // The second counter is the used part of the journal (the journal reader
    // reads that many bytes), so the share shown is the filled one.
    const uint64_t capacity = header.capacity;
    const uint64_t used = header.length;
    if (capacity == 0 || capacity < used)
        return;
    const uint64_t percent = (used * 100u) / capacity;
    if ((percent & 0xFFu) >= info._percent4notify_log_overrflow)
        formNotificationLine(Resourses[StatusICO::BlackWarning], tr("The log is filled for %1%.").arg(percent));
}

void MainWindow::formNotificationLine(const QString& iconPath, const QString& text)
{
    QWidget* owner = ui->notification_obj_vLayout->parentWidget();
    auto* row = new QHBoxLayout;
    auto* image = new QLabel(owner);
    image->setText(QString());
    image->setPixmap(QPixmap(iconPath));
    image->setAlignment(Qt::AlignLeft);
    auto* label = new QLabel(owner);
    const bool warning = iconPath == Resourses[StatusICO::Warning];
    label->setStyleSheet(
        QStringLiteral("font-style: Ubuntu;font-weight: 400;font-size: 12px;line-height: 12.6px;color: ") +
        (warning ? QStringLiteral("#E74117;") : QStringLiteral("#000000;")));
    label->setWordWrap(true);
    label->setText(text);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(image, 0);
    row->addWidget(label, 1);
    ui->notification_obj_vLayout->addLayout(row);
}

void MainWindow::proc_on_new_app_state_active_ui(application_status& status)
{
    if (status == NoDevice || status == DeviceChosen)
        ui->connect_btn->setText(Text4Button[ButtonText::Connect]);
    else if (status == PartitionConnected)
        ui->connect_btn->setText(Text4Button[ButtonText::Disconnect]);
}

void MainWindow::proc_on_new_app_state_admin_page_ui(application_status& status)
{
    if (status == NoDevice || status == DeviceChosen)
        ui->connecting_secrd_part_btn->setText(Text4Button[ButtonText::ConnectingSecuredPartition]);
    else if (status == PartitionConnected)
        ui->connecting_secrd_part_btn->setText(Text4Button[ButtonText::DisconnectingSecuredPartition]);
}
