/*
 * Shows the results and checksums held by integrity_control. actualizeUi() fills the whole window
 * at the opening and again on each change signalled by app_global_state, so icons and checksums
 * are read together. The copy buttons take their text from the labels, so what reaches the
 * clipboard is what the window shows.
 */
#include "dialogs/integrity_control_dialog.h"

#include "ui_integrity_control_dialog.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/global_state.h"
#include "core/integrity_control.h"
#include "ui/framework/ResoursesWrapper.h"

IntegrityCtrlDialog::IntegrityCtrlDialog(QWidget* parent) : BaseDialog(parent), ui(new Ui_IntegrityCtrlDialog)
{
    ui->setupUi(this);
    // Filled here once, since the signal connected below comes only with a later change.
    actualizeUi();
    connect(ui->ok_btn, &QPushButton::clicked, this, [this]() { accept(); });
    connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, this,
            &IntegrityCtrlDialog::onIntegrityStateChange);
}

IntegrityCtrlDialog::~IntegrityCtrlDialog()
{
    delete ui;
}

void IntegrityCtrlDialog::onIntegrityStateChange()
{
    actualizeUi();
}

void IntegrityCtrlDialog::actualizeUi()
{
    const integrity_control& control = integrity_control::instance();
    const QPixmap success(Resourses[StatusICO::Success]);
    const QPixmap failure(Resourses[StatusICO::Warning]);
    const QPixmap noDevice(Resourses[TokenICO::Gray]);

    ui->is_status_ico_lbl->setPixmap(noDevice);
    ui->fileic_status_ico_lbl->setPixmap(control.fileChecksumIsOk() ? success : failure);
    ui->app_status_ico_lbl->setPixmap(control.applicationIsOk() ? success : failure);
    ui->is_status_ico_lbl->setPixmap(control.InternalSoftIsOk() ? success : failure);
    // Without a device there is no firmware to judge, so the grey icon replaces the success or
    // warning just set; this has to come after that line.
    if (app_global_state::instance()->getStatus() == application_status::NoDevice)
        ui->is_status_ico_lbl->setPixmap(noDevice);

    ui->fileic_checksum_lbl->setText(QString::fromStdString(control.getFileCS()));
    ui->app_checksum_lbl->setText(QString::fromStdString(control.getApplicationCS()));
    ui->is_checksum_lbl->setText(QString::fromStdString(control.getInternalSoftCS()));

    // The new checksums may differ in length, so the labels take their text's size before the
    // layout is computed again.
    for (QLabel* label : {ui->fileic_checksum_lbl, ui->app_checksum_lbl, ui->is_checksum_lbl})
        label->resize(label->sizeHint());
    layout()->invalidate();
    layout()->activate();
    resize(sizeHint());
    setFixedSize(size());
    repaint();
    update();
}

void IntegrityCtrlDialog::on_fileic_copy_tbtn_clicked()
{
    QGuiApplication::clipboard()->setText(ui->fileic_checksum_lbl->text(), QClipboard::Clipboard);
}

void IntegrityCtrlDialog::on_app_copy_tbtn_clicked()
{
    QGuiApplication::clipboard()->setText(ui->app_checksum_lbl->text(), QClipboard::Clipboard);
}

void IntegrityCtrlDialog::on_is_copy_tbtn_clicked()
{
    QGuiApplication::clipboard()->setText(ui->is_checksum_lbl->text(), QClipboard::Clipboard);
}
