/*
 * Changes the administrator's or a user's password, with a derived dialog that does the same for a
 * user of a second, slave drive. The mode, the acting role and the account to change decide which
 * fields are shown, which one enables the button, and which account ids go to the device. The
 * policy is read in the background on opening; a click checks the new password on the host and
 * then moves its bytes into device work. Failures of that work come back through
 * handleLocalException, which tells a wrong password, shown with the attempts left, from errors
 * that close the dialog.
 */
#include "dialogs/change_pwd_dialog.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"

#include "ui_change_pwd_dialog.h"

#include <QCoreApplication>

#include <stdexcept>
#include <utility>

#include "ui/framework/app_log.h"
#include "core/app_settings.h"
#include "core/device_operations.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "core/text_fields_validator.h"
#include "dialogs/dialog_helpers.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"
#include "ui/messages/device_error_text.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/Wipe.h"

ChangePwdDialog::ChangePwdDialog(Mode mode, IAM iam, Change change, QWidget* parent)
    : ChangePwdDialog(mode, iam, change, dialogs::DialogDrive(dialogs::DialogDrive::Advice::SignInAgain), parent)
{
}

ChangePwdDialog::ChangePwdDialog(Mode mode, IAM iam, Change change, const dialogs::DialogDrive& drive, QWidget* parent)
    : ChangePwdDialog(mode, iam, change, drive, parent, NoPolicyRead{})
{
    // Gives the validator and the frame a defined state with no requirement, which also stays in
    // force when the early return below skips the read.
    setPolicy(PasswordPolicy());
    std::shared_ptr<Device> device = m_drive.device();
    // Asked silently: a missing user is reported at the click, not while the dialog is still being
    // built.
    const uint32_t target = getUserIdFor(false);
    if (!device || target == kNoAccount)
        return;
    // Until the policy arrives the dialog is busy, so nothing is sent
    // without it.
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, target]() { return DeviceOperations::accountParameters(device, target).policy; },
        [this](AsyncTask::Outcome<PasswordPolicy> policy) { applyReadPolicy(policy); });
}

// policy.get() returns the word or throws what the read threw. On failure the dialog is rejected,
// so the empty policy set on opening cannot be used to accept a password.
void ChangePwdDialog::applyReadPolicy(AsyncTask::Outcome<PasswordPolicy>& policy)
{
    try {
        setPolicy(policy.get());
    } catch (const std::exception& e) {
        // Without the policy the new password cannot be checked.
        APP_LOG(APP_LOG_ERROR, "ChangePwdDialog: the policy could not be read: %s", e.what());
        MessageFBox::tell(dialogs::errorText(e), this, MessageFBox::Error);
        reject();
    }
}

ChangePwdDialog::ChangePwdDialog(Mode mode, IAM iam, Change change, QWidget* parent, NoPolicyRead)
    : ChangePwdDialog(mode, iam, change, dialogs::DialogDrive(dialogs::DialogDrive::Advice::SignInAgain), parent,
                      NoPolicyRead{})
{
}

// The constructor the others end in: it builds the window without touching the device. The text
// and validator objects are created here so that both pointers are valid before the first
// setPolicy. ChangePwd4OtherDevDialog starts from it directly because its policy comes from the
// slave, not from m_drive.
ChangePwdDialog::ChangePwdDialog(Mode mode, IAM iam, Change change, const dialogs::DialogDrive& drive, QWidget* parent,
                                 NoPolicyRead)
    : BaseDialog(parent), m_drive(drive), m_policyText(std::make_unique<SXPasswordPolicies::SXPasswordPolicies4UI>()),
      m_validator(std::make_unique<TextFieldsValidator>(0, std::vector<SXPasswordPolicies::policy>{})), m_mode(mode),
      m_iam(iam), m_change(change)
{
    m_drive.bind(this);
    ui = new Ui_ChangePwdDialog;
    ui->setupUi(this);
    updateWindow();
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    init();
    gateChangeButton();
}

ChangePwdDialog::~ChangePwdDialog()
{
    // Must come before the delete, as the fields are reached through ui.
    resetLineEdits();
    delete ui;
}

void ChangePwdDialog::init()
{
    setWindowTitle(m_change == ChangeAdmin ? tr("Set a new administrator password") : tr("Set a new user password"));
    ui->error_frame->hide();
    ui->pwd_block_frame->hide();
    // In Authenticated mode the open session stands in for the current password, so its field is
    // hidden and the window is 40 pixels lower (230 against 270).
    if (m_mode == Authenticated) {
        ui->current_pwd_frame->hide();
        setFixedSize(562, 230);
        update();
    } else {
        setFixedSize(566, 270);
    }
    connect(ui->cancle_btn, &QPushButton::clicked, this, &ChangePwdDialog::reject);
    dialogs::setUpPasswordChangeFields(ui);
}

// Picks the first field the user fills in, the new password in Authenticated mode and the current
// one otherwise, and enables the button by the length of that field. The remaining fields are
// judged at the click. An administrator who would have to sign in to change a user's password is
// not a supported combination: it is logged and gets no gate.
void ChangePwdDialog::gateChangeButton()
{
    QLineEdit* watched = nullptr;
    if (m_mode == Authenticated) {
        watched = ui->new_pwd_le;
    } else if (m_iam == IamAdmin && m_change != ChangeAdmin) {
        APP_LOG(APP_LOG_WARNING, "You incorrect use this dialog");
        APP_LOG(APP_LOG_WARNING, "Incorrect usage the change pwd dialog");
        return;
    } else {
        watched = ui->current_pwd_le;
    }
    ui->change_btn->setEnabled(false);
    QPushButton* button = ui->change_btn;
    connect(watched, &QLineEdit::textChanged, watched,
            [button](const QString& text) { button->setEnabled(text.size() >= dialogs::kMinPasswordChars); });
}

// m_policy has to be set first, since setDefaultPwdPolicyFrame builds the text from it. The
// validator is replaced in the same call so that the check and the displayed requirements agree.
void ChangePwdDialog::setPolicy(PasswordPolicy policy)
{
    m_policy = policy;
    m_validator = std::make_unique<TextFieldsValidator>(TextFieldsValidator::forPolicy(policy));
    setDefaultPwdPolicyFrame();
}

void ChangePwdDialog::updateWindow()
{
    ui->error_frame->adjustSize();
    adjustSize();
    update();
}

// Returns 0 for the administrator, otherwise the first non-zero id in list order: {0, 3, 5} gives
// 3. A list with at most one entry, or no device information, gives kNoAccount, with a message if
// `tell` is set. Callers must test for kNoAccount before using the id.
uint32_t ChangePwdDialog::getUserIdFor(bool tell)
{
    if (m_change == ChangeAdmin)
        return 0;
    const auto* info = app_global_state::instance()->getCurrentDeviceInformation();
    if (!info || info->accountIds.size() <= 1) {
        if (tell) {
            MessageFBox::tell(tr("No users found"), this, MessageFBox::Information);
        }
        return kNoAccount;
    }
    for (uint32_t id : info->accountIds)
        if (id != 0)
            return id;
    return kNoAccount;
}

void ChangePwdDialog::setPwdPoliciesFrame(const QString& text)
{
    ui->pwd_must_be_dyn_textarea->setText(QString());
    ui->pwd_must_be_dyn_textarea->setText(text);
    update();
}

void ChangePwdDialog::setDefaultPwdPolicyFrame()
{
    m_policyText->set(m_policy);
    setPwdPoliciesFrame(m_policyText->getStr());
}

void ChangePwdDialog::resetLineEdits()
{
    dialogs::clearField(ui->current_pwd_le);
    dialogs::clearField(ui->new_pwd_le);
    dialogs::clearField(ui->approve_new_pwd_le);
}

// A mismatch is reported whatever warnOnPolicy says; the flag covers the policy message alone. A
// mismatch also clears the fields, whereas a policy failure clears nothing here and leaves its
// result in the frame. True means both checks passed.
bool ChangePwdDialog::newPasswordAccepted(const QString& fresh, const QString& confirmation, bool warnOnPolicy)
{
    if (fresh != confirmation) {
        MessageFBox::tell(tr("The new password and its confirmation don't match"), this, MessageFBox::Warning);
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        // Typing again starts at the top, not on the button that was pressed.
        firstField()->setFocus(Qt::OtherFocusReason);
        return false;
    }
    const bool passes = dialogs::checkNewPassword(fresh, *m_validator, *m_policyText);
    setPwdPoliciesFrame(m_policyText->getStr());
    if (!passes && warnOnPolicy)
        dialogs::showPolicyViolation(this);
    return passes;
}

QLineEdit* ChangePwdDialog::firstField() const
{
    // In Authenticated mode the current-password field is hidden and cannot usefully take the
    // focus.
    return m_mode == Authenticate ? ui->current_pwd_le : ui->new_pwd_le;
}

void ChangePwdDialog::on_change_btn_clicked()
{
    const dialogs::TypedPasswords typed(ui->current_pwd_le, ui->new_pwd_le, ui->approve_new_pwd_le);
    if (!newPasswordAccepted(typed.fresh, typed.confirmation, true))
        return;

    std::shared_ptr<Device> device = m_drive.orCloseIfNone(this);
    if (!device)
        return;
    // Looked up again at the click, this time telling the user when there is no account to change.
    const uint32_t target = getUserIdFor();
    if (target == kNoAccount)
        return;
    std::vector<uint8_t> currentBytes = dialogs::passwordBytes(ui->current_pwd_le);
    std::vector<uint8_t> newBytes = dialogs::passwordBytes(ui->new_pwd_le);
    // These guards cover the return below and any exception before the move. After it the captured
    // vectors hold the bytes and have guards of their own.
    stolvex::WipeGuard wipeCurrentBytes(currentBytes);
    stolvex::WipeGuard wipeNewBytes(newBytes);
    // The typed form of the factory password must keep meaning the factory
    // password alone.
    if (target == 0 && AppSettings::isDefaultAdminPassword(newBytes.data(), newBytes.size())) {
        MessageFBox::tell(tr("The new administrator password must differ from the factory password"), this,
                          MessageFBox::Warning);
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        return;
    }
    // `who` is the acting account and `target` the one whose password changes. An administrator
    // changing user 3 gives 0 and 3, user 3 changing their own password gives 3 and 3, and a user
    // changing the administrator's gives 1 and 0.
    const uint32_t who = m_iam == IamAdmin ? 0 : (m_change == ChangeAdmin ? 1 : target);
    // Only a typed administrator password is put into this form. A user's password goes as typed,
    // and in Authenticated mode the current-password field is not shown.
    if (m_mode == Authenticate && who == 0)
        AppSettings::toAdminPasswordForm(currentBytes);

    // Copied into a local so that the work captures the value and not the dialog.
    const bool assumeSession = m_mode == Authenticated;
    // The vectors move into the work, which wipes them whatever the device
    // answers.
    DeviceChangeHold::take(this, "password change");
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ChangePassword),
        [device, who, target, current = std::move(currentBytes), fresh = std::move(newBytes), assumeSession]() mutable {
            stolvex::WipeGuard wipeCurrent(current);
            stolvex::WipeGuard wipeNew(fresh);
            return DeviceOperations::changePassword(device, who, target, current, fresh, assumeSession);
        },
        [this](AsyncTask::Outcome<DeviceOperations::PasswordChange> answer) {
            DeviceOperations::PasswordChange result = DeviceOperations::PasswordChange::NotChanged;
            // On failure the fields are emptied first, and the exception then goes on unchanged,
            // so that handleLocalException can still tell its kind.
            try {
                result = answer.get();
            } catch (...) {
                resetLineEdits();
                setDefaultPwdPolicyFrame();
                throw;
            }
            // This refusal arrives as a result, not as an exception, so it is shown from here and
            // the dialog stays open for another try.
            if (result == DeviceOperations::PasswordChange::CurrentPasswordRefused)
                onLocalProcessingError(QStringLiteral("the current password does not match the session's"));
            if (result == DeviceOperations::PasswordChange::Changed) {
                resetLineEdits();
                setDefaultPwdPolicyFrame();
                accept();
            }
        });
}

// Returning true means the failure has been dealt with here; false lets the routing close the
// dialog. The order matters: the loss of the drive is tested first, so that it is not reported as
// a failed password change, and the general message comes last.
bool ChangePwdDialog::handleLocalException(const std::exception& e)
{
    if (handledAsDriveLoss(e))
        return true;
    if (const StolvexAppletException* applet = DeviceErrors::appletError(e)) {
        const int64_t code = DeviceErrors::appletStatusWord(*applet);
        const QString text = AppletExceptionToUser::errorsInstance[code];
        APP_LOG(APP_LOG_WARNING, "ChangePwdDialog handled AppletException(code %s): %s", std::to_string(code).c_str(),
                text.toUtf8().constData());
        return onAppletProcessingError(*applet);
    }
    // The host's side of a failed key exchange: a wrong password as well.
    if (DeviceErrors::isWrongPassword(e)) {
        showWrongPassword();
        return true;
    }
    // Not handled here: the routing closes the dialog, so say why first.
    APP_LOG(APP_LOG_ERROR, "ChangePwdDialog: %s", e.what());
    MessageFBox::tell(DeviceErrors::stepFailedText(DeviceErrors::Step::ChangePassword, e), this, MessageFBox::Error);
    return false;
}

// A wrong password leads to the attempt counters and counts as handled. Any other device error
// gets a message, after which the dialog closes: by reject() here for a blocked account, which is
// why that branch returns true, or by the routing after false.
bool ChangePwdDialog::onAppletProcessingError(const MainAppletExceptionType& e)
{
    APP_LOG(APP_LOG_WARNING, "Trying process AppletException(code %s) inside onAppletProcessingError",
            std::to_string(DeviceErrors::appletStatusWord(e)).c_str());
    const std::exception& failure = DeviceErrors::asException(e);
    if (!DeviceErrors::isWrongPassword(failure)) {
        MessageFBox::tell(DeviceErrors::stepFailedText(DeviceErrors::Step::ChangePassword, failure), this,
                          MessageFBox::Error);
        // A blocked account has nothing more to try here.
        if (DeviceErrors::appletStatusWord(e) == ACCOUNT_BLOCKED) {
            reject();
            return true;
        }
        return false;
    }
    showWrongPassword();
    return true;
}

// Reads the counters from the device after the refusal, so they include the attempt just made, and
// passes them to the overload that shows them. When there is no drive or account, or the read
// fails, the warning still appears, only without counters.
void ChangePwdDialog::showWrongPassword()
{
    resetLineEdits();
    // The counters of the drive that refused, while it is here.
    std::shared_ptr<Device> device = m_drive.device();
    const uint32_t target = getUserIdFor(false);
    if (!device || target == kNoAccount) {
        showWrongPassword(false, 0, 0);
        return;
    }
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, target]() { return DeviceOperations::accountParameters(device, target); },
        [this](AsyncTask::Outcome<AccountParameters> answer) {
            try {
                const AccountParameters account = answer.get();
                showWrongPassword(true, account.attempts[AccountParameters::SessionLeft],
                                  account.attempts[AccountParameters::TotalLeft]);
            } catch (const std::exception& readError) {
                APP_LOG(APP_LOG_ERROR, "ChangePwdDialog: the attempt counters could not be read: %s", readError.what());
                showWrongPassword(false, 0, 0);
            }
        });
}

void ChangePwdDialog::showWrongPassword(bool countersKnown, int sessionLeft, int totalLeft)
{
    const QString text = AppletExceptionToUser::errorsInstance[INVALID_PASSWORD];
    // countersKnown is tested first because the callers pass 0 and 0 when nothing could be read,
    // and those zeros must not count as used-up attempts. With known counters, 0 and 5 end the
    // dialog, while 2 and 5 leave it open with the warning.
    if (countersKnown && (sessionLeft == 0 || totalLeft == 0)) {
        app_global_state* state = app_global_state::instance();
        if (state->PD_IsBlocked())
            state->rereadIfPrimary(m_drive.device());
        MessageFBox::tell(text, this, MessageFBox::Error);
        reject();
        return;
    }

    ui->error_frame->show();
    ui->warning_frame->show();
    ui->attempts_counter_frame->setVisible(countersKnown);
    ui->attempts_frame_counter_lbl->setText(QString::number(sessionLeft));
    // The second counter needs two conditions: its value was read, and showsAttemptsBeforeBlock
    // finds it worth showing.
    ui->pwd_block_frame->setVisible(countersKnown && dialogs::showsAttemptsBeforeBlock(totalLeft));
    ui->attempts_frame_counter_lbl_2->setText(QString::number(totalLeft));
    resetLineEdits();
    setDefaultPwdPolicyFrame();
    updateWindow();
}

// The refusal brings no counter values, so both counter frames are hidden; they could still show
// numbers from an earlier attempt. The message text goes to the log alone.
void ChangePwdDialog::onLocalProcessingError(const QString& errorMessage)
{
    APP_LOG(APP_LOG_WARNING, "Trying process %s inside onLocalProcessingError", errorMessage.toUtf8().constData());
    ui->error_frame->show();
    ui->warning_frame->show();
    ui->attempts_counter_frame->hide();
    ui->pwd_block_frame->hide();
    resetLineEdits();
    setDefaultPwdPolicyFrame();
}

// The fixed arguments hide the current-password field and make the new one enable the button. The
// slave is held apart from the base class's m_drive, and the base is told to skip its own policy
// read. Without a slave the dialog still opens, and a click then ends in the error about missing
// accounts.
ChangePwd4OtherDevDialog::ChangePwd4OtherDevDialog(std::shared_ptr<Device> master, std::shared_ptr<Device> slave,
                                                   QWidget* parent)
    : ChangePwdDialog(Authenticated, IamAdmin, ChangeUser, parent, NoPolicyRead{}), m_master(std::move(master)),
      m_slave(std::move(slave))
{
    // The slave's own policy for the account that will change.
    setPolicy(PasswordPolicy());
    if (!m_slave)
        return;
    nameOtherDrive(QString::fromStdString(DeviceOperations::serialNumber(m_slave)));
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [slave = m_slave]() {
            // Account and policy are read in one piece of work and returned as a pair, so the
            // policy belongs to the account that will be changed. For 0 or kNoAccount no policy is
            // read, and the click refuses both ids.
            const uint32_t target = getLastAccountIDFor(slave);
            PasswordPolicy policy;
            if (target != 0 && target != kNoAccount)
                policy = DeviceOperations::accountParameters(slave, target).policy;
            return std::make_pair(target, policy);
        },
        [this](AsyncTask::Outcome<std::pair<uint32_t, PasswordPolicy>> answer) {
            try {
                // Taken into a local first: if get() throws, m_target and the policy keep their
                // earlier values.
                const std::pair<uint32_t, PasswordPolicy> read = answer.get();
                m_target = read.first;
                setPolicy(read.second);
            } catch (const std::exception& e) {
                APP_LOG(APP_LOG_ERROR, "ChangePwd4OtherDevDialog: the policy could not be read: %s", e.what());
                MessageFBox::tell(dialogs::errorText(e), this, MessageFBox::Error);
                reject();
            }
        });
}

void ChangePwd4OtherDevDialog::driveGone(const QString& serial)
{
    // The event is logged when the drive that left is the slave; the base class is told about any
    // drive.
    if (m_slave && serial.toStdString() == DeviceOperations::serialNumber(m_slave))
        appEvent("slave-password-not-changed", "%s gone", serial.toUtf8().constData());
    ChangePwdDialog::driveGone(serial);
}

void ChangePwd4OtherDevDialog::on_change_btn_clicked()
{
    APP_LOG(APP_LOG_DEBUG, "Entered in slave dev version of on_change_btn_clicked()");
    appEvent("slave-password-change-asked");
    QString fresh = ui->new_pwd_le->text();
    QString confirmation = ui->approve_new_pwd_le->text();
    stolvex::WipeGuard wipeFreshText(fresh);
    stolvex::WipeGuard wipeConfirmationText(confirmation);
    // Passing false leaves the policy frame as the sole sign of a policy failure.
    if (!newPasswordAccepted(fresh, confirmation, false))
        return;
    std::vector<uint8_t> newBytes = dialogs::passwordBytes(ui->new_pwd_le);
    stolvex::WipeGuard wipeNew(newBytes);
    // Emptied after the bytes are taken and before the slave is tested, so the passwords are gone
    // from the fields even when a test below throws. wipeNew clears the bytes in that case.
    resetLineEdits();

    // A slave that left is a Device that may by now reach the drive that
    // came in its place: the password goes nowhere, and the master's keys
    // are not read for it.
    if (m_slave)
        DeviceOperations::requireAttached(m_slave);
    // Never the administrator's own password, never a missing account.
    if (!m_slave || m_target == 0 || m_target == kNoAccount)
        throw UserFacingError(tr("The slave device does not have other accounts insted of admin"));

    DeviceChangeHold::take(this, "password change");
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ChangePassword),
        [master = m_master, slave = m_slave, target = m_target, fresh = std::move(newBytes)]() mutable {
            stolvex::WipeGuard wipeFresh(fresh);
            // Whatever happens below, the slave does not stay signed in.
            DeviceOperations::SlaveSignOut signOut(slave);
            // Armed before the login, so a login that fails or throws halfway is covered as well.
            signOut.arm();
            if (!loginAsAdminOnSlave(master, slave))
                throw UserFacingError(tr("Master key is not equal with slave key"));
            // There is no current password to send: the administrator session just opened on the
            // slave takes its place, hence the empty vector, account 0 and `true` for the session.
            std::vector<uint8_t> noCurrent;
            return DeviceOperations::changePassword(slave, 0, target, noCurrent, fresh, true) ==
                   DeviceOperations::PasswordChange::Changed;
        },
        [this](AsyncTask::Outcome<bool> changed) {
            // Any result other than Changed arrives as false and leaves the dialog open.
            if (changed.get())
                accept();
        });
}
