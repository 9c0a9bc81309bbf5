#pragma once
// Connects an account's secured partition (the LUN numbered like the
// account) on a worker thread, after checking the account's password
// against the open session or signing in with it. A password that neither
// accepts arrives as errorOccurred with "Current password is incorrect" and
// passwordRefused set. A child of its dialog. Both workers sign in with
// DeviceOperations::signInAccount, the user's one sign-in.

#include <cstdint>
#include <memory>

#include "core/device_worker.h"
#include "core/device_meta_types.h"
#include "stolvex/SecureBuffer.h"

class Device;

class DeviceWorker_ConnectSecuredPartition : public DeviceWorker {
    Q_OBJECT
public:
    DeviceWorker_ConnectSecuredPartition(std::shared_ptr<Device> device, uint32_t accountId, SecureBuffer password,
                                         bool readOnly, QObject* parent = nullptr);
    ~DeviceWorker_ConnectSecuredPartition() override;

Q_SIGNALS:
    void securedPartitionExecuted(DeviceLUNStatus answer);

protected:
    void work() override;
    QString errorFormat() const override;
    QString undefinedErrorText() const override;

private:
    DeviceLUNStatus m_result;
    uint32_t m_accountId;
    SecureBuffer m_password;
    bool m_readOnly;
    std::shared_ptr<Device> m_device;
};

// Signs the user in with the connection's sign-in, for a command that needs
// the user's session (the disconnect after an administrator's visit).
// passwordChecked carries the result; a failure arrives as errorOccurred.
// Built without a parent; deletes itself once its thread has finished.
class DeviceWorker_SignInUser : public DeviceWorker {
    Q_OBJECT
public:
    DeviceWorker_SignInUser(std::shared_ptr<Device> device, uint32_t accountId, SecureBuffer password);
    ~DeviceWorker_SignInUser() override;

Q_SIGNALS:
    void passwordChecked(bool answer);

protected:
    void work() override;
    QString errorFormat() const override;
    QString undefinedErrorText() const override;

private:
    uint32_t m_accountId;
    SecureBuffer m_password;
    std::shared_ptr<Device> m_device;
};
