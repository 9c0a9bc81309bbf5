#pragma once
// Resets a device to the factory state on a worker thread, with the
// device's factory-reset password. Reports only through the signals, exactly
// one per run. Built without a parent; deletes itself once its thread has
// finished.

#include <QString>
#include <QThread>

#include <cstdint>
#include <memory>
#include <vector>

#include "stolvex/SecureBuffer.h"

class Device;

class DeviceWorker_FactoryReset : public QThread {
    Q_OBJECT
public:
    DeviceWorker_FactoryReset(std::shared_ptr<Device> device, SecureBuffer factoryResetPassword);
    ~DeviceWorker_FactoryReset() override;

Q_SIGNALS:
    void commandExecuted(std::vector<uint8_t> answer);
    void errorOccurred(QString errorMessage);

protected:
    void run() override;

private:
    std::vector<uint8_t> m_answer;
    SecureBuffer m_password;
    std::shared_ptr<Device> m_device;
};
