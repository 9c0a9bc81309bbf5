#pragma once
// Resets a device to the factory state on a worker thread, with the
// device's factory-reset password; commandExecuted carries the answer, a
// failure arrives as errorOccurred (DeviceWorker). Built without a parent;
// deletes itself once its thread has finished.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/device_worker.h"
#include "stolvex/SecureBuffer.h"

class Device;

class DeviceWorker_FactoryReset : public DeviceWorker {
    Q_OBJECT
public:
    DeviceWorker_FactoryReset(std::shared_ptr<Device> device, SecureBuffer factoryResetPassword);
    ~DeviceWorker_FactoryReset() override;

Q_SIGNALS:
    void commandExecuted(std::vector<uint8_t> answer);

protected:
    void work() override;
    QString errorFormat() const override;
    QString undefinedErrorText() const override;

private:
    std::vector<uint8_t> m_answer;
    SecureBuffer m_password;
    std::shared_ptr<Device> m_device;
};
