#pragma once
// Entry point of the factory reset: run a reset of the primary device,
// change the factory-reset password, or leave.

#include "ui/framework/BaseDialog.h"

class Ui_FactoryResetSelectDialog;

class FactoryResetSelectDialog : public BaseDialog {
    Q_OBJECT
public:
    explicit FactoryResetSelectDialog(QWidget* parent = nullptr);
    ~FactoryResetSelectDialog() override;

Q_SIGNALS:
    // A device was reset; the success box has been closed. Receivers drop the
    // application state's information and choose the device again.
    void FactoryResetSuccessfulExecuted_sig();

private Q_SLOTS:
    void on_run_reset_btn_clicked();
    void on_change_pwd_btn_clicked();

private:
    Ui_FactoryResetSelectDialog* ui;
};
