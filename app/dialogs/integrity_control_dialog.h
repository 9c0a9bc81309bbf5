#pragma once
// The three results of integrity control (the checksums file, the
// application, the device firmware), each with its checksum and a button that
// copies it. Follows every application-state change while open.

#include "ui/framework/BaseDialog.h"

class Ui_IntegrityCtrlDialog;

class IntegrityCtrlDialog : public BaseDialog {
    Q_OBJECT
public:
    explicit IntegrityCtrlDialog(QWidget* parent = nullptr);
    ~IntegrityCtrlDialog() override;

private Q_SLOTS:
    void on_fileic_copy_tbtn_clicked();
    void on_app_copy_tbtn_clicked();
    void on_is_copy_tbtn_clicked();
    void onIntegrityStateChange();

private:
    void actualizeUi();

    Ui_IntegrityCtrlDialog* ui;
};
