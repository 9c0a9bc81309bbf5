#include "dialogs/signin_dialog.h"
#include "core/async_task.h"

#include "ui_signin_dialog.h"

#include "ui/framework/app_log.h"
#include "core/app_settings.h"
#include "core/checkadminpassword.h"
#include "core/connectsecuredpartition.h"
#include "core/device_operations.h"
#include "core/global_state.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/dialog_helpers.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "ui/messages/MessageFBox.h"

SigninDialog::SigninDialog(Type type, QWidget* parent)
    : BaseDialog(parent), m_type(type), m_drive(dialogs::DialogDrive::Advice::SignInAgain), ui(new Ui_SigninDialog)
{
    dialogs::openFor(this, ui, m_drive);
    connect(ui->cancle_btn, &QPushButton::clicked, this, &SigninDialog::reject);
    qRegisterMetaType<std::vector<uint8_t>>("std::vector<uint8_t>");
    dialogs::setUpPasswordField(ui->toolButton, ui->lineEdit);
    ui->signin_btn->setDefault(true);
    if (m_type == User) {
        // The factory reset is the administrator's way back, not the user's.
        ui->label->setText(tr("User password"));
        ui->factory_reset_pwd_btn->hide();
    }
}

uint32_t SigninDialog::userAccount()
{
    uint32_t id = 255;
    bool found = false;
    app_global_state::instance()->getUserAccountID(id, found);
    return found ? id : 255;
}

SigninDialog::~SigninDialog()
{
    dialogs::clearField(ui->lineEdit);
    delete ui;
}

void SigninDialog::setChecking(bool checking)
{
    m_checking = checking;
    // The worker is not run through runDeviceWork, so the busy state is set
    // by hand: the dialog cannot be left while the drive checks.
    setBusy(checking, AsyncTask::waitFor(WaitSteps::Step::CheckPassword));
    ui->signin_btn->setEnabled(!checking);
    ui->factory_reset_pwd_btn->setEnabled(!checking);
}

void SigninDialog::on_signin_btn_clicked()
{
    if (m_checking)
        return;
    std::shared_ptr<Device> device = m_drive.atTheDoor(this);
    if (!device)
        return;
    SecureBuffer password = dialogs::passwordSecret(ui->lineEdit);
    setChecking(true);
    if (m_type == User) {
        auto* worker = new DeviceWorker_SignInUser(device, userAccount(), std::move(password));
        connect(worker, &DeviceWorker_SignInUser::passwordChecked, this, &SigninDialog::onPasswordChecked);
        connect(worker, &DeviceWorker_SignInUser::errorOccurred, this, &SigninDialog::onPasswordCheckError);
        dialogs::startWorker(worker, this, [this] { setChecking(false); });
        return;
    }
    AppSettings::toAdminPasswordForm(password);
    auto* worker = new DeviceWorker_CheckAdminPassword(device, std::move(password));
    connect(worker, &DeviceWorker_CheckAdminPassword::passwordChecked, this, &SigninDialog::onPasswordChecked);
    connect(worker, &DeviceWorker_CheckAdminPassword::errorOccurred, this, &SigninDialog::onPasswordCheckError);
    dialogs::startWorker(worker, this, [this] { setChecking(false); });
}

void SigninDialog::onPasswordChecked(bool answer)
{
    setChecking(false);
    if (answer) {
        accept();
        return;
    }
    tellFailure(incorrectPasswordText(), true);
}

void SigninDialog::onPasswordCheckError(const QString& errorMessage, bool passwordRefused)
{
    setChecking(false);
    APP_LOG(APP_LOG_DEBUG, "%s", errorMessage.toUtf8().constData());
    if (passwordRefused) {
        tellFailure(incorrectPasswordText(), true);
        return;
    }
    // Not a wrong password (blocked account, full journal, drive gone): say
    // what happened; the user also reads whether the account is blocked.
    if (m_type == User) {
        tellFailure(errorMessage, false);
        return;
    }
    MessageFBox::tell(errorMessage, this, MessageFBox::Error);
}

void SigninDialog::tellFailure(const QString& text, bool refused)
{
    const uint32_t account = m_type == Administrator ? 0 : userAccount();
    // The counters of the drive that refused, when it is still here.
    std::shared_ptr<Device> device = m_drive.device();
    if (!device) {
        MessageFBox::tell(text, this, MessageFBox::Error);
        return;
    }
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, account]() { return DeviceOperations::accountParameters(device, account); },
        [this, device, text, refused](AsyncTask::Outcome<AccountParameters> answer) {
            QString shown = text;
            bool blocked = false;
            try {
                const AccountParameters params = answer.get();
                const int sessionLeft = params.attempts[AccountParameters::SessionLeft];
                const int beforeBlock = params.attempts[AccountParameters::TotalLeft];
                blocked = sessionLeft == 0 || beforeBlock == 0;
                app_global_state* state = app_global_state::instance();
                // The partition the user's password connected stays
                // connected: blocking the account does not disconnect it.
                if (blocked || state->PD_IsBlocked())
                    state->rereadKeepingPartition(device);
                if (m_type == User) {
                    // The counters as the connection dialog shows them.
                    if (refused)
                        shown +=
                            QLatin1Char('\n') + ConnectSecurePartDialog::attemptsLeftText(sessionLeft, beforeBlock);
                    if (blocked && !shown.contains(DeviceErrors::unblockAdvice()))
                        shown += QLatin1Char('\n') + DeviceErrors::unblockAdvice();
                }
            } catch (const std::exception& e) {
                // The failure is still shown; the drive may have gone meanwhile.
                APP_LOG(APP_LOG_WARNING, "The attempt counters could not be read: %s", e.what());
            }
            MessageFBox::tell(shown, this, MessageFBox::Error);
            // A blocked user has nothing more to type here.
            if (blocked && m_type == User)
                reject();
        });
}

QString SigninDialog::incorrectPasswordText() const
{
    return m_type == Administrator ? tr("Incorrect password of administrator") : tr("Incorrect password of user");
}

void SigninDialog::on_factory_reset_pwd_btn_clicked()
{
    ui->factory_reset_pwd_btn->setChecked(false);
    std::shared_ptr<Device> device = m_drive.atTheDoor(this);
    if (!device)
        return;
    // The reset is for this dialog's drive; the user is told once when it
    // goes meanwhile, and then starts the reset again.
    FactoryResetSelectDialog reset(this, m_drive.advising(dialogs::DialogDrive::Advice::StartResetAgain));
    connect(&reset, &FactoryResetSelectDialog::FactoryResetSuccessfulExecuted_sig, &reset, [this, device]() {
        app_global_state::instance()->rereadIfPrimary(device);
        close();
    });
    reset.exec();
    closeIfDriveLossTold();
}
