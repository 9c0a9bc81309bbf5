#pragma once
// The factory reset of the primary device (on a worker thread) and of
// another connected device (synchronously). The factory-reset password is
// the device's own; no sign-in is needed.

#include <memory>
#include <vector>

#include <QString>

#include "ui/BaseDialog.h"

class Device;
class QCloseEvent;
class Ui_FactoryResetDialog;

class FactoryResetDialog : public BaseDialog {
    Q_OBJECT
public:
    explicit FactoryResetDialog(QWidget* parent = nullptr);
    ~FactoryResetDialog() override;

    // True from the start of a reset of the primary device until its answer
    // or error arrived.
    bool resetRunning() const { return m_running; }

public Q_SLOTS:
    // While a reset runs the dialog cannot be left, so a finished reset is
    // always reported.
    void reject() override;

protected Q_SLOTS:
    virtual void on_ok_btn_clicked();
    void onProcessingCommandAnswer(const std::vector<uint8_t>& answer);
    void onProcessingError(const QString& errorMessage);

protected:
    void closeEvent(QCloseEvent* event) override;
    void setRunning(bool running);

    Ui_FactoryResetDialog* ui;

private:
    bool m_running = false;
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
