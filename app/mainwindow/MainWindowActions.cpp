// What the buttons of the device and administration pages do: each opens its
// dialog modally or runs its device operation on the primary device; the
// application state then re-reads the device and the window redraws.
//
// Every failure reaches the user: device errors are caught here and shown in
// the program's error box, so none is left to the application object (which
// would only log errors it cannot name). Device work runs off the GUI thread
// while the window is busy, and the action goes on when the drive answered.
#include <QCoreApplication>
#include <QStackedWidget>

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "ui/framework/app_log.h"
#include "core/async_task.h"
#include "ui/messages/device_error_text.h"
#include "core/app_settings.h"
#include "core/device_operations.h"
#include "core/generator_failure_text.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "core/global_state.h"
#include "core/global_libstolvex_helper.h"
#include "stolvex/Wipe.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "dialogs/integrity_control_dialog.h"
#include "dialogs/manage_devices_dialog.h"
#include "dialogs/show_token_info_dialog.h"
#include "dialogs/signin_dialog.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "init/init_stick_dialog.h"
#include "mainwindow/MainWindow.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "mainwindow/TellUser.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/UserLanguage.h"
#include "ui/messages/TextTables.h"
#include "ui_mainwindow.h"

namespace {

constexpr std::size_t kSeedSize = 36;

// True when the accepting button was clicked.
bool confirm(const LocalizedMessage& t, MessageDialog::ICO icon, QWidget* over)
{
    MessageDialogButton* accept = MessageDialogButton::confirming(t.accept.text());
    MessageDialogButton* refuse = MessageDialogButton::cancelling(t.refuse.text());
    MessageDialog dialog(t.title.text(), t.header.text(), t.details.text(), icon, {accept, refuse}, over);
    dialog.exec();
    return dialog.clickedButton() == accept;
}

// The texts of the window's own confirmations and messages.
const LocalizedMessage kClearByUser = {{"Confirmation", "Подтверждение"},
                                       {"This operation will completely clear the memory card.\nAre you sure?",
                                        "Данная операция полностью очистит\nкарту памяти.\nВы уверены?"},
                                       {},
                                       {"Yes", "Да"},
                                       {"Cancel", "Отмена"}};
const LocalizedMessage kClearByAdmin = {
    {"Confirmation", "Подтверждение"},
    {"This operation will generate\nnew encryption key\nand completely clear\nthe memory "
     "card.\nAre you sure?",
     "Данная операция приведёт к\nгенерации нового ключа\nшифрования и полностью "
     "очистит\nкарту памяти.\nВы уверены?"},
    {},
    {"Yes", "Да"},
    {"Cancel", "Отмена"}};
const LocalizedMessage kMode = {
    {"Warning", "Предупреждение", "警告", "警告"},
    {"Change the operating mode\nof an open partition?", "Изменить режим работы\nоткрытого раздела?",
     "オープンセクションの操作モードを変更しますか？", "更改开放分区的操作模式？"},
    {"Switching to read/write mode\nallows you to modify data on an open\npartition",
     "Переключение в режим чтение/запись\nпозволяет модифицировать данные на открытом\nразделе",
     "読み書きモードに切り替えると、\nオープンセクションのデータを変更できます。",
     "切换到读写模式\n允许您修改开放分区上的数据。"},
    {"OK", "ОК", "OK", "确定"},
    {"Cancel", "Отменить", "キャンセル", "取消"}};
const LocalizedMessage kNoKey = {{"Warning", "Внимание", "注意", "注意"},
                                 {"No actual keys on the device", "На устройстве нет актуальных ключей",
                                  "デバイスに鍵がありません", "设备中没有密钥"},
                                 {"To generate new keys,\nplease initialize the device's PDSh.",
                                  "Для формирования новых ключей\nинициализируйте ПДСЧ устройства",
                                  "新しい鍵を生成するには、\nデバイスのPDCPを初期化してください。",
                                  "要生成新密钥，\n请初始化设备的PDSh。"}};

// The primary device, or a runtime error that the caller shows.
std::shared_ptr<Device> requirePrimaryDevice()
{
    std::shared_ptr<Device> device = app_global_state::instance()->primaryDevice();
    if (!device)
        throw UserFacingError(QObject::tr("The device is not connected"));
    return device;
}

// Logs and shows a failed operation in the program's error box.
void showError(QWidget* parent, std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = dialogs::errorText(e);
        if (DeviceOperations::isAppletRefusal(e))
            APP_LOG(APP_LOG_WARNING, "MainWindow handled AppletException: %s", text.toUtf8().constData());
        else
            APP_LOG(APP_LOG_ERROR, "MainWindow handled std::exception: %s", e.what());
    } catch (...) {
        text = QObject::tr("Error interacting with the device");
        APP_LOG(APP_LOG_ERROR, "MainWindow handled an unknown exception");
    }
    if (text.isEmpty())
        text = QObject::tr("Error interacting with the device");
    tell(parent, text, MessageFBox::Error);
}

// Runs `action`; whatever it throws is shown.
void guarded(QWidget* parent, const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        showError(parent, std::current_exception());
    }
}

// The same for the one device step `action` is: a failure names that step.
void guardedStep(QWidget* parent, DeviceErrors::Step step, const std::function<void()>& action)
{
    try {
        action();
    } catch (...) {
        tell(parent, DeviceErrors::stepFailedText(step, std::current_exception()), MessageFBox::Error);
    }
}

// How the seeding ended, as the window goes on from it.
enum class SeedOutcome { Seeded, MacFailed, Failed };

// Whether the window still shows this device, so that its sign-out is this
// drive's: once the drive left, another may be primary.
bool stillShown(const std::shared_ptr<Device>& device)
{
    return app_global_state::instance()->primaryDevice() == device;
}

// What the administrator reads when the seeding stopped at a device step:
// the step, its reason, what is left on the device and what to do.
QString seedingFailureText(const DeviceOperations::SeedingFailed& failed)
{
    return QCoreApplication::translate("MainWindow", "Initialization of PRNG failed") + QLatin1Char('\n') +
           GeneratorFailureText::seedingStep(failed) + QLatin1Char('\n') +
           QCoreApplication::translate("MainWindow", "Sign in again and repeat the initialization of the PDSCh.");
}

// Device work runs on the window's host; a missing device is told as the
// dialogs tell it.
using AsyncTask::runDeviceWork;
using dialogs::primaryDeviceOrTell;

// The end of a restart: a drive that did not restart stayed, in its new
// state, and the window shows it as it is before the failure is shown.
void showRestartOutcome(QWidget* parent, const AsyncTask::Outcome<void>& restarted,
                        const std::shared_ptr<Device>& device, DeviceErrors::Step step)
{
    guardedStep(parent, step, [&restarted, &device] {
        try {
            restarted.get();
        } catch (...) {
            app_global_state::instance()->finishRestart(device, std::current_exception());
        }
    });
}

using DevicePtr = std::shared_ptr<Device>;

// The opening of an action's device work on the primary device: nothing
// while the window is busy, the user told when no device is connected;
// otherwise WORK(device) runs off the GUI thread, the wait named by STEP,
// and THEN(device, outcome) back on it. False when nothing was started.
template <class Work, class Then> bool workOnPrimary(MainWindow* window, WaitSteps::Step step, Work work, Then then)
{
    if (window->isBusy())
        return false;
    const DevicePtr device = primaryDeviceOrTell(window);
    if (!device)
        return false;
    runDeviceWork(
        window, AsyncTask::waitFor(step), [device, work = std::move(work)]() mutable { return work(device); },
        [device, then = std::move(then)](auto outcome) mutable { then(device, std::move(outcome)); });
    return true;
}

// The password change of an administrator's session; true when accepted.
bool changePassword(QWidget* parent, ChangePwdDialog::Change whose)
{
    ChangePwdDialog dialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin, whose, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

void MainWindow::on_about_app_btn_clicked()
{
    ui->stackedWidget->setCurrentIndex(1);
}

void MainWindow::on_back_btn_clicked()
{
    ui->stackedWidget->setCurrentIndex(0);
}

void MainWindow::on_back_btn_2_clicked()
{
    if (isBusy())
        return;
    // The page goes once the drive has ended the session, so nothing is
    // clicked on the device page while the sign-out still runs.
    enter2GuestMode([this] { exitFromAdminPage(); });
}

void MainWindow::enter2GuestMode(std::function<void()> then)
{
    const std::shared_ptr<Device> device = app_global_state::instance()->primaryDevice();
    if (!device) {
        if (then)
            then();
        return;
    }
    runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::SignOut), [device] { return DeviceOperations::endSession(device); },
        [this, device, then = std::move(then)](AsyncTask::Outcome<DeviceOperations::SessionEnd> done) {
            guarded(this, [&done, &device] { app_global_state::instance()->finishSignOut(device, done.get()); });
            if (then)
                then();
        });
}

void MainWindow::on_settings_btn_clicked()
{
    SigninDialog dialog(SigninDialog::Administrator, this);
    dialog.setWindowTitle(tr("Enter administration mode"));
    const bool signedIn = dialog.exec() == QDialog::Accepted;
    journalWritten();
    if (signedIn)
        ui->stackedWidget->setCurrentIndex(2);
}

void MainWindow::on_more_info_btn_clicked()
{
    ShowTokenInfoDialog dialog(this, ShowTokenInfoDialog::PrimaryDevice);
    dialog.exec();
}

void MainWindow::on_integr_contr_btn_clicked()
{
    IntegrityCtrlDialog dialog(this);
    dialog.exec();
}

void MainWindow::connectSecuredPartition()
{
    // A blocked account has no password to try: the window says so, as the
    // connection dialog does, instead of asking for one.
    if (ui->stick_status_dyn_textarea->text() == Text4DeviceStatus[DeviceStatus::Blocked]) {
        tell(this, DeviceErrors::accountBlockedText(), MessageFBox::Error);
        return;
    }
    // The password dialog is the one start-up registered with the state.
    app_global_state::instance()->connectSecuredPartition();
}

void MainWindow::on_connect_btn_clicked()
{
    if (isBusy())
        return;
    guarded(this, [this] {
        const QString page = ui->stackedWidget->currentWidget()->objectName();
        if (page == mainPageName) {
            const QString caption = ui->connect_btn->text();
            if (caption == Text4Button[ButtonText::Connect])
                connectSecuredPartition();
            else if (caption == Text4Button[ButtonText::Disconnect])
                disconnectUserPartition();
            else
                APP_LOG(APP_LOG_DEBUG, "undefined connect_sec_part_btn state where on_connect_btn_clicked()");
            return;
        }
        if (page != adminPageName)
            return;
        if (!deviceHasUser()) {
            APP_LOG(APP_LOG_WARNING, "Current users <= 1! skip operation");
            tell(this, tr("Unfound registred users"), MessageFBox::Warning);
            return;
        }
        const QString caption = ui->connecting_secrd_part_btn->text();
        const bool connect = caption == Text4Button[ButtonText::ConnectingSecuredPartition];
        if (!connect && caption != Text4Button[ButtonText::DisconnectingSecuredPartition]) {
            APP_LOG(APP_LOG_DEBUG, "undefined connect_sec_part_btn state where on_connect_btn_clicked()");
            return;
        }
        const std::shared_ptr<Device> device = requirePrimaryDevice();
        if (!DeviceOperations::isSignedIn(device)) {
            tell(this, tr("Sign in as administrator to connect or disconnect the user's secured partition"),
                 MessageFBox::Warning);
            return;
        }
        if (connect)
            connectUserPartitionAsAdmin({});
        else
            disconnectUserPartition();
    });
}

void MainWindow::connectUserPartitionAsAdmin(std::function<void()> then)
{
    uint32_t id = 255;
    if (!app_global_state::instance()->firstUserAccount(id, this))
        return;
    workOnPrimary(
        this, WaitSteps::Step::ConnectPartition,
        [id](const DevicePtr& device) { return DeviceOperations::switchAccountLuns(device, id, true); },
        [this, then = std::move(then)](const DevicePtr&, AsyncTask::Outcome<DeviceOperations::LunSwitch> done) {
            bool connected = false;
            guarded(this, [&done, &connected] {
                connected = app_global_state::instance()->finishLunSwitch(done.get(), true);
            });
            if (connected && then)
                then();
        });
}

bool MainWindow::signInUserToDisconnect(const std::shared_ptr<Device>& device)
{
    // The partition the user's password connected stays the user's to
    // disconnect: once the session that could do it has ended (an
    // administrator signed out), the user's password opens one again.
    if (DeviceOperations::isSignedIn(device))
        return true;
    SigninDialog dialog(SigninDialog::User, this);
    dialog.setWindowTitle(tr("Disconnect secured partition"));
    return dialog.exec() == QDialog::Accepted;
}

void MainWindow::disconnectUserPartition()
{
    // The steps, each once the drive answered the one before: the
    // forced-unmount question, the user's sign-in when no session is open,
    // the LUNs (disconnectLuns), then the restart (restartAfterDisconnect).
    workOnPrimary(
        this, WaitSteps::Step::CheckPartition,
        [](const DevicePtr& device) { return DeviceOperations::securedPartitionMount(device); },
        [this](const DevicePtr& device, AsyncTask::Outcome<DeviceOperations::SecuredPartitionMount> mount) {
            guarded(this, [this, &mount, &device] {
                app_global_state* state = app_global_state::instance();
                if (state->answerMounted(mount.get(), false) && !state->umount_question_dialog(this))
                    return;
                uint32_t id = 255;
                if (state->firstUserAccount(id, this) && signInUserToDisconnect(device))
                    disconnectLuns(device, id);
            });
        });
}

void MainWindow::disconnectLuns(const std::shared_ptr<Device>& device, uint32_t id)
{
    runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::DisconnectPartition),
        [device, id] { return DeviceOperations::switchAccountLuns(device, id, false); },
        [this, device](AsyncTask::Outcome<DeviceOperations::LunSwitch> done) {
            bool disconnected = false;
            guarded(this, [&done, &disconnected] {
                disconnected = app_global_state::instance()->finishLunSwitch(done.get(), false);
            });
            if (!disconnected)
                return;
            noteRestartOfShownDrive();
            restartAfterDisconnect(device);
        });
}

void MainWindow::restartAfterDisconnect(const std::shared_ptr<Device>& device)
{
    runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::Restart), [device] { DeviceOperations::restart(device); },
        [this, device](AsyncTask::Outcome<void> restarted) {
            if (restarted.failed())
                forgetRestart();
            showRestartOutcome(this, restarted, device, DeviceErrors::Step::DisconnectPartition);
        });
}

void MainWindow::on_clear_sd_card_btn_1_clicked()
{
    const QString page = ui->stackedWidget->currentWidget()->objectName();
    if (page == mainPageName)
        clear_secured_partition_by_user();
    else if (page == adminPageName)
        clear_secured_partition_by_admin();
    else
        APP_LOG(APP_LOG_WARNING, "Incorrect mode where trying clear secured partition");
}

void MainWindow::clear_secured_partition_by_user()
{
    clear_secured_partition(false);
}

void MainWindow::clear_secured_partition_by_admin()
{
    clear_secured_partition(true);
}

void MainWindow::clear_secured_partition(bool byAdmin)
{
    if (isBusy())
        return;
    const LocalizedMessage& t = byAdmin ? kClearByAdmin : kClearByUser;
    if (!confirm(t, MessageDialog::Question, this))
        return;
    uint32_t id = 0;
    bool found = false;
    app_global_state::instance()->getUserAccountID(id, found);
    if (!found || id == 0) {
        tell(this, tr("Unfound registred users"), MessageFBox::Warning);
        return;
    }
    workOnPrimary(
        this, byAdmin ? WaitSteps::Step::NewEncryptionKey : WaitSteps::Step::ClearPartition,
        [id, byAdmin](const DevicePtr& device) {
            DeviceOperations::clearMemoryCard(device, static_cast<uint8_t>(id), byAdmin);
        },
        [this, byAdmin](const DevicePtr&, AsyncTask::Outcome<void> cleared) {
            guardedStep(this, byAdmin ? DeviceErrors::Step::NewEncryptionKey : DeviceErrors::Step::ClearPartition,
                        [&cleared] { cleared.get(); });
            journalWritten();
        });
}

void MainWindow::journalWritten()
{
    application_status status = app_global_state::instance()->getStatus();
    processDeviceNotifications(status);
}

void MainWindow::on_unlock_sec_part_btn_clicked()
{
    if (isBusy())
        return;
    if (!confirm(SharedMessages::kUnlockConfirmation, MessageDialog::Warning, this))
        return;
    const auto tellFailure = [this](const std::exception& e) {
        APP_LOG(APP_LOG_WARNING, "Unlocking the user failed: %s", e.what());
        tell(this, dialogs::errorText(e), MessageFBox::Warning);
    };
    try {
        if (!changePassword(this, ChangePwdDialog::ChangeUser))
            return;
    } catch (const std::exception& e) {
        tellFailure(e);
        return;
    }
    // One outcome, one box: the success is told once the unlock, too, went
    // through; a refused unlock is told by its own box alone.
    uint32_t id = 255;
    if (!app_global_state::instance()->firstUserAccount(id, this))
        return;
    workOnPrimary(
        this, WaitSteps::Step::UnlockAccount,
        [id](const DevicePtr& device) { return DeviceOperations::unlockCountersOf(device, id); },
        [this, tellFailure](const DevicePtr& device, AsyncTask::Outcome<DeviceOperations::CountersUnlock> done) {
            try {
                if (app_global_state::instance()->finishCountersUnlock(device, done.get()))
                    tell(this, tr("Password was changed successful"), MessageFBox::Success);
            } catch (const std::exception& e) {
                tellFailure(e);
            }
        });
}

void MainWindow::on_change_admin_pwd_btn_clicked()
{
    if (!changePassword(this, ChangePwdDialog::ChangeAdmin))
        return;
    tell(this, tr("Password changed successfuly"), MessageFBox::Success);
    // The redraw offers the administration buttons by the accounts as the
    // state read them: they are read again with the new policy.
    app_global_state* state = app_global_state::instance();
    state->clear_current_user_information();
    enter2GuestMode([this, state] {
        if (!state->getCurrentUserInformation())
            state->slot_on_choisedToken();
        exitFromAdminPage();
    });
}

void MainWindow::on_change_user_pwd_btn_clicked()
{
    const bool changed = changePassword(this, ChangePwdDialog::ChangeUser);
    journalWritten();
    if (changed)
        tell(this, tr("User password was changed"), MessageFBox::Success);
}

bool MainWindow::checkAccountAdminState(bool mustChange)
{
    if (!mustChange)
        return true;
    tell(this, tr("Firstly the admin password must be changed!"), MessageFBox::Warning);
    return false;
}

void MainWindow::on_init_dev_btn_clicked()
{
    workOnPrimary(
        this, WaitSteps::Step::ReadAccount, [](const DevicePtr& device) { return isPasswordMustBeChange(device, 0); },
        [this](const DevicePtr& device, AsyncTask::Outcome<bool> mustChange) {
            bool allowed = false;
            guarded(this, [&] { allowed = checkAccountAdminState(mustChange.get()); });
            if (!allowed)
                return;
            InitStickDialog dialog(device, this);
            noteRestartOfShownDrive();
            const bool accepted = dialog.exec() == QDialog::Accepted;
            if (!dialog.restartedDrive())
                forgetRestart();
            if (accepted)
                exitFromAdminPage();
        });
}

void MainWindow::on_init_pdsch_btn_clicked()
{
    if (isBusy())
        return;
    // The drive the administrator signed in to: the seed goes to it or to
    // none, whatever became primary while the keys were typed.
    const std::shared_ptr<Device> device = primaryDeviceOrTell(this);
    if (!device)
        return;
    BioDlg bio(this);
    if (bio.exec() != QDialog::Accepted)
        return;
    ui->init_pdsch_btn->setEnabled(false);

    // Every end of the seeding signs out: its boxes say to sign in again. A
    // drive that left meanwhile took its session along: the sign-out never
    // goes to the drive that followed it.
    const auto leavePage = [this, device] {
        if (stillShown(device))
            enter2GuestMode([this] { exitFromAdminPage(); });
        else
            exitFromAdminPage();
    };
    const auto reportFailure = [this, leavePage] {
        tell(this, tr("Initialization of PRNG failed"), MessageFBox::Error);
        leavePage();
    };
    // A seed that could not be drawn, or whose MAC could not be made, never
    // reaches the device.
    std::vector<uint8_t> seed(kSeedSize, 0);
    if (!bio.genRandom(seed.data(), seed.size())) {
        zkr_rng_clear_wrapper(seed);
        reportFailure();
        return;
    }
    runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::InitializeGenerator),
        [device, seed = std::move(seed)]() mutable {
            // The core wipes the seed once it has it; this copy goes too.
            stolvex::WipeGuard wipe(seed);
            return DeviceOperations::seedGeneratorAndAddMasterKey(device, seed) ==
                           DeviceOperations::SeedResult::MacFailed
                       ? SeedOutcome::MacFailed
                       : SeedOutcome::Seeded;
        },
        [this, leavePage, reportFailure](AsyncTask::Outcome<SeedOutcome> result) {
            SeedOutcome outcome = SeedOutcome::Failed;
            try {
                outcome = result.get();
            } catch (const DeviceOperations::SeedingFailed& failed) {
                APP_LOG(APP_LOG_WARNING, "Seeding the generator stopped at step %d", static_cast<int>(failed.step()));
                tell(this, seedingFailureText(failed), MessageFBox::Error);
                leavePage();
                return;
            } catch (...) {
                if (DeviceOperations::driveLeft(std::current_exception())) {
                    // The drive left while the keys were typed: its session went with it.
                    tell(this, DeviceErrors::driveLossText(), MessageFBox::Error);
                    exitFromAdminPage();
                    return;
                }
                showError(this, std::current_exception());
            }
            switch (outcome) {
            case SeedOutcome::MacFailed:
                reportFailure();
                return;
            case SeedOutcome::Failed:
                return;
            case SeedOutcome::Seeded:
                break;
            }
            tell(this, tr("Initialization of PRNG was successful"), MessageFBox::Success);
            leavePage();
        });
}

void MainWindow::on_factory_reset_btn_clicked()
{
    FactoryResetSelectDialog dialog(this);
    connect(
        &dialog, &FactoryResetSelectDialog::FactoryResetSuccessfulExecuted_sig, this,
        [this] {
            app_global_state::instance()->rereadPrimaryDevice();
            enter2GuestMode([this] { exitFromAdminPage(); });
        },
        Qt::DirectConnection);
    dialog.exec();
}

void MainWindow::on_open_part_status_switchBox_2_clicked(SwitchBoxState state)
{
    SwitchBox* box = ui->open_part_status_switchBox_2;
    if (isBusy()) {
        // The flip asked for nothing: the switch shows the mode again.
        check_lifecycle();
        return;
    }
    if (static_cast<int>(state) == 1 && !confirm(kMode, MessageDialog::Info, this)) {
        const bool blocked = box->blockSignals(true);
        box->setState(static_cast<SwitchBoxState>(static_cast<int>(box->state()) == 1 ? 0 : 1));
        box->blockSignals(blocked);
        return;
    }
    const QString mode = ui->open_part_status_dyn_textarea_2->text();
    // The label shows the mode the partition is in; the switch asks for the other.
    DeviceOperations::OpenPartitionMode target;
    if (mode == Text4CheckBox[CheckBoxText::ReadOnly]) {
        target = DeviceOperations::OpenPartitionMode::ReadWrite;
    } else if (mode == Text4CheckBox[CheckBoxText::ReadWrite]) {
        target = DeviceOperations::OpenPartitionMode::ReadOnly;
    } else {
        APP_LOG(APP_LOG_ERROR, "Incorrect text value in status(lifecycle) check box");
        tell(this, tr("The current mode of the open partition could not be recognized, so it was not changed"),
             MessageFBox::Warning);
        check_lifecycle();
        return;
    }
    const bool started = workOnPrimary(
        this, WaitSteps::Step::SwitchMode,
        [target](const DevicePtr& device) { DeviceOperations::switchLifecycleAndRestart(device, target); },
        [this](const DevicePtr& device, AsyncTask::Outcome<void> switched) {
            showRestartOutcome(this, switched, device, DeviceErrors::Step::SwitchMode);
            check_lifecycle();
        });
    if (!started)
        check_lifecycle();
}

void MainWindow::on_regulatory_ctrl_of_pdsch_clicked()
{
    workOnPrimary(
        this, WaitSteps::Step::TestGenerator,
        [](const DevicePtr& device) { return DeviceOperations::runGeneratorSelfTest(device); },
        [this](const DevicePtr&, AsyncTask::Outcome<bool> result) {
            bool passed = false;
            try {
                passed = result.get();
            } catch (...) {
                APP_LOG(APP_LOG_WARNING, "The regulatory control of the generator could not run");
                tell(this, GeneratorFailureText::controlNotCarriedOut(std::current_exception()), MessageFBox::Error);
                return;
            }
            if (passed) {
                const LocalizedMessage& t = SharedMessages::kPdschControlPassed;
                MessageDialog::displaySuccessfullMessage(t.title.text(), t.header.text(), t.details.text(), this);
            } else {
                const LocalizedMessage& t = SharedMessages::kPdschControlFailed;
                MessageDialog::displayWarningMessage(t.title.text(), t.header.text(), t.details.text(), this);
            }
        });
}

void MainWindow::on_admin_devices_btn_clicked()
{
    workOnPrimary(
        this, WaitSteps::Step::ReadDriveState,
        [](const DevicePtr& device) {
            const bool expired = masterKeyIsExpired(device);
            const bool connected = !expired && DeviceOperations::lunIsConnected(device, DeviceOperations::kSecuredLun);
            return std::make_pair(expired, connected);
        },
        [this](const DevicePtr&, AsyncTask::Outcome<std::pair<bool, bool>> read) {
            guarded(this, [this, &read] {
                const std::pair<bool, bool> key = read.get();
                if (key.first) {
                    const LocalizedMessage& t = kNoKey;
                    MessageDialog::displayWarningMessage(t.title.text(), t.header.text(), t.details.text(), this);
                    return;
                }
                // Each refusal on the way has told the user why.
                if (key.second)
                    openDeviceAdministrationWhenMounted();
                else
                    connectUserPartitionAsAdmin([this] { openDeviceAdministrationWhenMounted(); });
            });
        });
}

void MainWindow::openDeviceAdministrationWhenMounted()
{
    // The system mounts the partition a moment after it was connected; the
    // window stays busy until then.
    app_global_state* state = app_global_state::instance();
    deviceWork().begin();
    state->whenSecuredPartitionMounted(this, [this, state] {
        deviceWork().end();
        const std::shared_ptr<Device> device = state->primaryDevice();
        runDeviceWork(
            this, AsyncTask::waitFor(WaitSteps::Step::CheckPartition),
            [device] { return DeviceOperations::securedPartitionMount(device); },
            [this](AsyncTask::Outcome<DeviceOperations::SecuredPartitionMount> mount) {
                guarded(this, [this, &mount] {
                    if (app_global_state::instance()->answerMounted(mount.get(), true))
                        openDeviceAdministration();
                });
            });
    });
}

void MainWindow::openDeviceAdministration()
{
    ManageDevicesDialog dialog(this);
    noteRestartOfShownDrive();
    dialog.exec();
    if (!dialog.restartedMaster())
        forgetRestart();
}

void MainWindow::onProcessingError(QString errorMessage)
{
    APP_LOG(APP_LOG_DEBUG, "%s", errorMessage.toUtf8().constData());
    tell(this, errorMessage, MessageFBox::Error);
}
