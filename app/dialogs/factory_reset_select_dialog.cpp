#include "dialogs/factory_reset_select_dialog.h"

#include "ui_factory_reset_select_dialog.h"

#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/factory_reset_dialog.h"
#include "ui/messages/MessageFBox.h"

FactoryResetSelectDialog::FactoryResetSelectDialog(QWidget* parent)
    : FactoryResetSelectDialog(dialogs::DialogDrive(dialogs::DialogDrive::Advice::StartResetAgain), parent)
{
}

FactoryResetSelectDialog::FactoryResetSelectDialog(const dialogs::DialogDrive& drive, QWidget* parent)
    : BaseDialog(parent), ui(new Ui_FactoryResetSelectDialog), m_drive(drive)
{
    m_drive.bind(this);
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    connect(ui->exit_btn, &QPushButton::clicked, this, &FactoryResetSelectDialog::reject);
}

FactoryResetSelectDialog::~FactoryResetSelectDialog()
{
    delete ui;
}

void FactoryResetSelectDialog::on_run_reset_btn_clicked()
{
    if (!m_drive.atTheDoor(this))
        return;
    FactoryResetDialog reset(m_drive, this);
    if (reset.exec() != QDialog::Accepted) {
        closeIfDriveLossTold();
        return;
    }
    {
        MessageFBox::tell(tr("The device has been reset to factory settings"), this, MessageFBox::Success);
    }
    Q_EMIT FactoryResetSuccessfulExecuted_sig();
    accept();
}

void FactoryResetSelectDialog::on_change_pwd_btn_clicked()
{
    if (!m_drive.atTheDoor(this))
        return;
    ChangeFactoryResetPassword change(m_drive, this);
    if (change.exec() != QDialog::Accepted) {
        closeIfDriveLossTold();
        return;
    }
    {
        MessageFBox::tell(tr("The factory reset password was changed"), this, MessageFBox::Success);
    }
    accept();
}
