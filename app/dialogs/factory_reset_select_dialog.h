#pragma once
// Entry point of the factory reset: run a reset of the drive that was
// primary when the dialog opened, change its factory-reset password, or
// leave.

#include "dialogs/dialog_helpers.h"
#include "ui/framework/BaseDialog.h"

class Ui_FactoryResetSelectDialog;

class FactoryResetSelectDialog : public BaseDialog {
    Q_OBJECT
public:
    // For the drive of the dialog that opens this one, or the primary one.
    explicit FactoryResetSelectDialog(QWidget* parent = nullptr,
                                      const dialogs::DialogDrive& drive = dialogs::DialogDrive::forFactoryReset());
    ~FactoryResetSelectDialog() override;

Q_SIGNALS:
    // A device was reset; the success box has been closed. Receivers drop the
    // application state's information and choose the device again.
    void FactoryResetSuccessfulExecuted_sig();

private Q_SLOTS:
    void on_run_reset_btn_clicked();
    void on_change_pwd_btn_clicked();

private:
    // Runs the dialog of the user's choice over this one, for the same drive;
    // true once it was accepted and DONE was told. When it told the drive's
    // loss, this one closes too.
    template <class Choice> bool ranOver(const QString& done);

    Ui_FactoryResetSelectDialog* ui;
    dialogs::DialogDrive m_drive;
};
