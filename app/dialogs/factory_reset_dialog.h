#pragma once
// The factory reset of the drive that was primary when the dialog opened (on
// a worker thread) and of another connected device (off the GUI thread
// through AsyncTask). The factory-reset password is the device's own; no
// sign-in is needed.

#include <memory>
#include <vector>

#include <QString>

#include "dialogs/dialog_helpers.h"
#include "ui/framework/BaseDialog.h"

class Device;
class Ui_FactoryResetDialog;

class FactoryResetDialog : public BaseDialog {
    Q_OBJECT
public:
    // For the drive of the dialog that opens this one, or the primary one.
    explicit FactoryResetDialog(QWidget* parent = nullptr,
                                const dialogs::DialogDrive& drive = dialogs::DialogDrive::forFactoryReset());
    ~FactoryResetDialog() override;

    // True from the start of a reset until its answer or error arrived. The
    // dialog is busy meanwhile (see BaseDialog): it cannot be left, so a
    // finished reset is always reported.
    bool resetRunning() const { return isBusy(); }

protected Q_SLOTS:
    virtual void on_ok_btn_clicked();
    void onProcessingCommandAnswer(const std::vector<uint8_t>& answer);
    void onProcessingError(const QString& errorMessage);

protected:
    Ui_FactoryResetDialog* ui;
    dialogs::DialogDrive m_drive;
};

class FactoryReset4OtherDevDialog : public FactoryResetDialog {
    Q_OBJECT
public:
    FactoryReset4OtherDevDialog(std::shared_ptr<Device> device, QWidget* parent = nullptr);

protected:
    void on_ok_btn_clicked() override;

private:
    std::shared_ptr<Device> m_device;
};
