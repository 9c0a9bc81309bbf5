#pragma once
// Changes the factory-reset password of the drive that was primary when the
// dialog opened. The new password
// must satisfy the administrator account's policy, checked on the host
// before anything is sent; the device alone judges the current one.

#include <memory>

#include <QString>

#include "core/sx_password_policies.h"
#include "dialogs/dialog_helpers.h"
#include "stolvex/PasswordPolicy.h"
#include "ui/framework/BaseDialog.h"

class TextFieldsValidator;
class Ui_ChangeFactoryResetPassword;

class ChangeFactoryResetPassword : public BaseDialog {
    Q_OBJECT
public:
    // For the drive of the dialog that opens this one, or the primary one.
    explicit ChangeFactoryResetPassword(QWidget* parent = nullptr,
                                        const dialogs::DialogDrive& drive = dialogs::DialogDrive::forFactoryReset());
    ~ChangeFactoryResetPassword() override;

protected Q_SLOTS:
    virtual void on_change_btn_clicked();

private:
    void init();
    void resetLineEdits();
    // Reads the policy word of an account of the dialog's drive off the GUI
    // thread (the dialog is busy meanwhile) and applies it. Without the drive
    // the policy stays 0 (no requirement). When the read fails, the
    // error is shown and the dialog is rejected.
    void getPwdPoliciesFor(unsigned int accountId);
    void applyPolicy(PasswordPolicy policy);
    void makeTextFieldsValidator(PasswordPolicy policy);
    void makeSXPasswordPolicies4UI(PasswordPolicy policy);
    void setPwdPoliciesFrame(const QString& text);
    void showPwdPoliciesFrame();
    void setDefaultPwdPolicyFrame();

    PasswordPolicy m_policy;
    std::unique_ptr<SXPasswordPolicies::SXPasswordPolicies4UI> m_policyText;
    std::unique_ptr<TextFieldsValidator> m_validator;
    Ui_ChangeFactoryResetPassword* ui;
    dialogs::DialogDrive m_drive;
};
