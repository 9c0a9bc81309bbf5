#pragma once
// Checks the administrator's password on a worker thread: signs out an open
// session, then signs in to account 0. passwordChecked carries the sign-in's
// result; a failure arrives as errorOccurred (DeviceWorker). Built without a
// parent; deletes itself once its thread has finished.

#include <memory>

#include "core/device_worker.h"
#include "stolvex/SecureBuffer.h"

class Device;

class DeviceWorker_CheckAdminPassword : public DeviceWorker {
    Q_OBJECT
public:
    // password: the bytes to send, wiped when the worker goes.
    DeviceWorker_CheckAdminPassword(std::shared_ptr<Device> device, SecureBuffer password);
    ~DeviceWorker_CheckAdminPassword() override;

Q_SIGNALS:
    void passwordChecked(bool answer);

protected:
    void work() override;
    QString errorFormat() const override;
    QString undefinedErrorText() const override;

private:
    bool m_result = false;
    SecureBuffer m_password;
    std::shared_ptr<Device> m_device;
};
