/*
 * Offers the reset and the change of its password, each run as a modal dialog over this one
 * through ranOver(). An accepted choice is reported and closes this dialog; a cancelled one leaves
 * it open for another choice, unless the drive's loss was told.
 */
#include "dialogs/factory_reset_select_dialog.h"

#include "ui_factory_reset_select_dialog.h"

#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/factory_reset_dialog.h"
#include "ui/messages/MessageFBox.h"

FactoryResetSelectDialog::FactoryResetSelectDialog(QWidget* parent, const dialogs::DialogDrive& drive)
    : BaseDialog(parent), ui(new Ui_FactoryResetSelectDialog), m_drive(drive)
{
    dialogs::openFor(this, ui, m_drive);
    connect(ui->exit_btn, &QPushButton::clicked, this, &FactoryResetSelectDialog::reject);
}

FactoryResetSelectDialog::~FactoryResetSelectDialog()
{
    delete ui;
}

template <class Choice> bool FactoryResetSelectDialog::ranOver(const QString& done)
{
    if (!m_drive.atTheDoor(this))
        return false;
    Choice choice(this, m_drive);
    if (choice.exec() != QDialog::Accepted) {
        closeIfDriveLossTold();
        return false;
    }
    MessageFBox::tell(done, this, MessageFBox::Success);
    return true;
}

void FactoryResetSelectDialog::on_run_reset_btn_clicked()
{
    if (!ranOver<FactoryResetDialog>(tr("The device has been reset to factory settings")))
        return;
    // Emitted before accept(), so directly connected receivers run while this dialog is still
    // open.
    Q_EMIT FactoryResetSuccessfulExecuted_sig();
    accept();
}

void FactoryResetSelectDialog::on_change_pwd_btn_clicked()
{
    if (ranOver<ChangeFactoryResetPassword>(tr("The factory reset password was changed")))
        accept();
}
