/*
 * Runs the change of the factory-reset password from the typed fields to the device. Opening the
 * dialog starts a background read of the policy, and applyPolicy then renews the validator and the
 * requirement text from it. A click compares the two new entries, checks the policy on the host,
 * and only then moves the password bytes into device work. Success accepts the dialog, while a
 * failed local check leaves it open for another try.
 */
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "dialogs/change_factory_reset_pwd.h"

#include "ui_change_factory_reset_pwd.h"

#include "core/device_operations.h"
#include "core/text_fields_validator.h"
#include "core/zkr_rng_clear_wrapper.h"
#include "dialogs/dialog_helpers.h"
#include "ui/messages/MessageFBox.h"
#include "stolvex/Wipe.h"

ChangeFactoryResetPassword::ChangeFactoryResetPassword(QWidget* parent, const dialogs::DialogDrive& drive)
    : BaseDialog(parent), ui(new Ui_ChangeFactoryResetPassword), m_drive(drive)
{
    dialogs::openFor(this, ui, m_drive);
    init();
    // Until the device's policy arrives the frame shows no requirement, and
    // the dialog is busy, so nothing can be sent without it.
    applyPolicy(PasswordPolicy());
    // Account 0 is the administrator's, and its policy is the one the new password has to meet.
    getPwdPoliciesFor(0);
}

ChangeFactoryResetPassword::~ChangeFactoryResetPassword()
{
    // The fields are cleared first because they are reached through ui, which is deleted next.
    resetLineEdits();
    delete ui;
}

void ChangeFactoryResetPassword::init()
{
    connect(ui->cancle_btn, &QPushButton::clicked, this, &ChangeFactoryResetPassword::reject);
    dialogs::setUpPasswordChangeFields(ui);
    // Nothing to send until the three fields hold a password each.
    ui->change_btn->setEnabled(false);
    // This gate tests for empty fields alone; matching entries and the policy are judged at the
    // click.
    for (QLineEdit* field : {ui->current_pwd_le, ui->new_pwd_le, ui->approve_new_pwd_le})
        connect(field, &QLineEdit::textChanged, this, [this] {
            ui->change_btn->setEnabled(!ui->current_pwd_le->text().isEmpty() && !ui->new_pwd_le->text().isEmpty() &&
                                       !ui->approve_new_pwd_le->text().isEmpty());
        });
}

void ChangeFactoryResetPassword::resetLineEdits()
{
    dialogs::clearField(ui->current_pwd_le);
    dialogs::clearField(ui->new_pwd_le);
    dialogs::clearField(ui->approve_new_pwd_le);
}

void ChangeFactoryResetPassword::getPwdPoliciesFor(unsigned int accountId)
{
    std::shared_ptr<Device> device = m_drive.device();
    if (!device)
        return;
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ReadAccount),
        [device, accountId]() { return DeviceOperations::accountParameters(device, accountId).policy; },
        [this](AsyncTask::Outcome<PasswordPolicy> policy) {
            try {
                applyPolicy(policy.get());
            } catch (const std::exception& e) {
                // Without the policy the new password cannot be
                // checked: the dialog does not stay.
                handleLocalException(e);
                reject();
            }
        });
}

// Runs twice in a normal opening, first with the empty policy and then with the one read. The
// word, the validator and the text are replaced together so that they describe the same policy,
// and the text object must exist before getStr is called.
void ChangeFactoryResetPassword::applyPolicy(PasswordPolicy policy)
{
    m_policy = policy;
    makeTextFieldsValidator(m_policy);
    makeSXPasswordPolicies4UI(m_policy);
    setPwdPoliciesFrame(m_policyText->getStr());
}

void ChangeFactoryResetPassword::makeTextFieldsValidator(PasswordPolicy policy)
{
    m_validator = std::make_unique<TextFieldsValidator>(TextFieldsValidator::forPolicy(policy));
}

void ChangeFactoryResetPassword::makeSXPasswordPolicies4UI(PasswordPolicy policy)
{
    m_policyText = std::make_unique<SXPasswordPolicies::SXPasswordPolicies4UI>();
    m_policyText->set(policy);
}

void ChangeFactoryResetPassword::setPwdPoliciesFrame(const QString& text)
{
    ui->pwd_must_be_dyn_textarea->setText(QString());
    ui->pwd_must_be_dyn_textarea->setText(text);
}

void ChangeFactoryResetPassword::showPwdPoliciesFrame()
{
    update();
}

// Sets the text from the stored policy again, so that nothing a check did to m_policyText stays on
// screen for the next attempt.
void ChangeFactoryResetPassword::setDefaultPwdPolicyFrame()
{
    m_policyText->set(m_policy);
    setPwdPoliciesFrame(m_policyText->getStr());
    showPwdPoliciesFrame();
}

void ChangeFactoryResetPassword::on_change_btn_clicked()
{
    const dialogs::TypedPasswords typed(ui->current_pwd_le, ui->new_pwd_le, ui->approve_new_pwd_le);

    // Compared before the policy, as a mismatch leaves open which of the two entries was meant.
    // All three fields are then cleared.
    if (typed.fresh != typed.confirmation) {
        MessageFBox::tell(tr("The new password and its confirmation don't match"), this, MessageFBox::Warning);
        resetLineEdits();
        setDefaultPwdPolicyFrame();
        // Typing again starts at the top, not on the button that was pressed.
        ui->current_pwd_le->setFocus(Qt::OtherFocusReason);
        return;
    }
    const bool passes = dialogs::checkNewPassword(typed.fresh, *m_validator, *m_policyText);
    // Refreshed before the result is looked at, so the frame follows the check whether the
    // password passed or not.
    setPwdPoliciesFrame(m_policyText->getStr());
    showPwdPoliciesFrame();
    if (!passes) {
        dialogs::showPolicyViolation(this);
        return;
    }

    std::shared_ptr<Device> device = m_drive.orCloseIfNone(this);
    if (!device)
        return;
    // Both byte vectors must be taken before resetLineEdits, which empties the fields they are
    // read from.
    std::vector<uint8_t> currentBytes = dialogs::passwordBytes(ui->current_pwd_le);
    std::vector<uint8_t> newBytes = dialogs::passwordBytes(ui->new_pwd_le);
    resetLineEdits();
    // The vectors move into the work (no copy is left here) and are wiped
    // there, whether the device accepts the command or not.
    DeviceChangeHold::take(this, "factory reset password change");
    AsyncTask::runDeviceWork(
        this, AsyncTask::waitFor(WaitSteps::Step::ChangeResetPassword),
        [device, current = std::move(currentBytes), fresh = std::move(newBytes)]() mutable {
            DeviceOperations::changeFactoryResetPassword(device, current, fresh);
        },
        [this](AsyncTask::Outcome<void> changed) {
            // A refusal leaves here and is shown by handleLocalException.
            changed.get();
            accept();
        });
}
