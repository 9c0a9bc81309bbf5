#pragma once
// Sets a new password for the administrator or the user account of the drive
// that was primary when the dialog opened, or of the drive it is given
// (ChangePwdDialog), or for the last account of another
// connected device signed in with the master device's keys
// (ChangePwd4OtherDevDialog). The new password is checked on the host
// against the target account's policy before anything is sent. A typed
// administrator password equal to the default one is sent in the factory
// form, and a new administrator password may not be the default one.

#include <cstdint>
#include <memory>

#include <QString>

#include "core/async_task.h"
#include "core/sx_password_policies.h"
#include "dialogs/dialog_helpers.h"
#include "stolvex/PasswordPolicy.h"
#include "ui/framework/BaseDialog.h"

class Device;
class QLineEdit;
class StolvexAppletException;
class TextFieldsValidator;
class Ui_ChangePwdDialog;

using MainAppletExceptionType = StolvexAppletException;

class ChangePwdDialog : public BaseDialog {
    Q_OBJECT
public:
    // 0: the current password is entered and checked first; 1: the session
    // is already authenticated.
    enum Mode : int { Authenticate = 0, Authenticated = 1 };
    // Who authenticates in mode 0: 0 the administrator, else the user.
    enum IAM : int { IamAdmin = 0, IamUser = 1 };
    // Whose password changes: 0 the administrator's, else the user's.
    enum Change : int { ChangeAdmin = 0, ChangeUser = 1 };

    static constexpr uint32_t kNoAccount = 255;

    ChangePwdDialog(Mode mode, IAM iam, Change change, QWidget* parent = nullptr);
    // For the drive of the dialog that opens this one.
    ChangePwdDialog(Mode mode, IAM iam, Change change, const dialogs::DialogDrive& drive, QWidget* parent);
    ~ChangePwdDialog() override;

    bool handleLocalException(const std::exception& e) override;

protected Q_SLOTS:
    virtual void on_change_btn_clicked();
    bool onAppletProcessingError(const MainAppletExceptionType& e);
    void onLocalProcessingError(const QString& errorMessage);

protected:
    // For a variant that reads its policy from another device; the dialog's
    // own drive is the primary one at the opening, or DRIVE.
    struct NoPolicyRead {};
    ChangePwdDialog(Mode mode, IAM iam, Change change, QWidget* parent, NoPolicyRead);
    ChangePwdDialog(Mode mode, IAM iam, Change change, const dialogs::DialogDrive& drive, QWidget* parent,
                    NoPolicyRead);

    // The target account; with Change 0 the administrator. Without a user
    // account on the device: "No users found" (when tell) and kNoAccount.
    uint32_t getUserIdFor(bool tell = true);
    void setPolicy(PasswordPolicy policy);
    void setPwdPoliciesFrame(const QString& text);
    void setDefaultPwdPolicyFrame();
    void resetLineEdits();
    void updateWindow();
    // True when new password and confirmation match and satisfy the policy;
    // otherwise the user has been told and the frame shows what is missing.
    bool newPasswordAccepted(const QString& fresh, const QString& confirmation, bool warnOnPolicy);
    // The first password field the dialog shows.
    QLineEdit* firstField() const;

    Ui_ChangePwdDialog* ui;
    dialogs::DialogDrive m_drive;

private:
    void init();
    void gateChangeButton();
    // The policy read when the dialog opened; without it the dialog does
    // not stay.
    void applyReadPolicy(AsyncTask::Outcome<PasswordPolicy>& policy);
    // A refused current password: the counters of the target account are
    // read off the GUI thread and shown, or the dialog is rejected when a
    // counter reached 0.
    void showWrongPassword();
    void showWrongPassword(bool countersKnown, int sessionLeft, int totalLeft);

    PasswordPolicy m_policy;
    std::unique_ptr<SXPasswordPolicies::SXPasswordPolicies4UI> m_policyText;
    std::unique_ptr<TextFieldsValidator> m_validator;
    Mode m_mode;
    IAM m_iam;
    Change m_change;
};

class ChangePwd4OtherDevDialog : public ChangePwdDialog {
    Q_OBJECT
public:
    ChangePwd4OtherDevDialog(std::shared_ptr<Device> master, std::shared_ptr<Device> slave, QWidget* parent = nullptr);

    void driveGone(const QString& serial) override;

protected:
    void on_change_btn_clicked() override;

private:
    std::shared_ptr<Device> m_master;
    std::shared_ptr<Device> m_slave;
    uint32_t m_target = kNoAccount;
};
