#pragma once
// Connects an account's secured partition (the LUN numbered like the
// account) on a worker thread, after checking the account's password
// against the open session or signing in with it. Reports only through the
// signals, exactly one per run. A child of its dialog; the dialog waits for a
// running worker before it is destroyed.

#include <QString>
#include <QThread>

#include <cstdint>
#include <memory>

#include "stolvex/DeviceMetaTypes.h"
#include "stolvex/SecureBuffer.h"

class Device;

class DeviceWorker_ConnectSecuredPartition : public QThread {
    Q_OBJECT
public:
    DeviceWorker_ConnectSecuredPartition(std::shared_ptr<Device> device, uint32_t accountId, SecureBuffer password,
                                         bool readOnly, QObject* parent = nullptr);
    ~DeviceWorker_ConnectSecuredPartition() override;

Q_SIGNALS:
    void securedPartitionExecuted(DeviceLUNStatus answer);
    void errorOccurred(QString errorMessage);

protected:
    void run() override;

private:
    DeviceLUNStatus m_result;
    uint32_t m_accountId;
    SecureBuffer m_password;
    bool m_readOnly;
    std::shared_ptr<Device> m_device;
};
