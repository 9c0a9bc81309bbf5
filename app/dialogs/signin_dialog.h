#pragma once
// Asks for the administrator's password and has the primary device check it
// on a worker thread. Leads to the factory reset for an administrator who
// cannot sign in.

#include <QString>

#include "ui/BaseDialog.h"

class Ui_SigninDialog;

class SigninDialog : public BaseDialog {
    Q_OBJECT
public:
    enum Type : int { Administrator = 0, User = 1 };

    SigninDialog(Type type, QWidget* parent = nullptr);
    ~SigninDialog() override;

private Q_SLOTS:
    void on_signin_btn_clicked();
    void onPasswordChecked(bool answer);
    void onPasswordCheckError(const QString& errorMessage);
    void on_factory_reset_pwd_btn_clicked();

private:
    // The refusal of a check that ended without an error.
    void displayIncorrectPwdMessage();
    void setChecking(bool checking);

    Type m_type;
    Ui_SigninDialog* ui;
    bool m_checking = false;
};
