#pragma once
// Asks for the administrator's password and has the drive that was primary
// when the dialog opened check it on a worker thread. A text equal to the default administrator password is
// sent in the factory form. A wrong password reads "Incorrect password of
// administrator"; every other failure reads as its own sentence. Leads to the
// factory reset for an administrator who cannot sign in. The user's variant
// tells the attempts left after a wrong password, as the connection dialog
// does, and who can unblock a blocked account.

#include <QString>

#include <cstdint>

#include "dialogs/dialog_helpers.h"
#include "ui/framework/BaseDialog.h"

class Ui_SigninDialog;

class SigninDialog : public BaseDialog {
    Q_OBJECT
public:
    // User: the first user account signs in (the connection's sign-in), for
    // a command that needs the user's session; no factory reset is offered.
    enum Type : int { Administrator = 0, User = 1 };

    SigninDialog(Type type, QWidget* parent = nullptr);
    ~SigninDialog() override;

private Q_SLOTS:
    void on_signin_btn_clicked();
    void onPasswordChecked(bool answer);
    void onPasswordCheckError(const QString& errorMessage, bool passwordRefused);
    void on_factory_reset_pwd_btn_clicked();

private:
    // The refusal of a wrong password.
    QString incorrectPasswordText() const;
    // After a failure: when the refused account or the device's user is now
    // blocked, the application state reads the device again; then TEXT is
    // shown. For the user it is followed by the attempts left (after a wrong
    // password, REFUSED) and, once the account is blocked, by who can
    // unblock it, and the dialog closes.
    void tellFailure(const QString& text, bool refused);
    void setChecking(bool checking);

    // The first user account of the application state (255: none).
    static uint32_t userAccount();
    Type m_type;
    dialogs::DialogDrive m_drive;
    Ui_SigninDialog* ui;
    bool m_checking = false;
};
