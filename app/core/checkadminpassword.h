#pragma once
// Checks the administrator's password on a worker thread: signs out an open
// session, then signs in to account 0. Reports only through the signals,
// exactly one per run. Built without a parent; deletes itself once its
// thread has finished.

#include <QString>
#include <QThread>

#include <memory>

#include "stolvex/SecureBuffer.h"

class Device;

class DeviceWorker_CheckAdminPassword : public QThread {
    Q_OBJECT
public:
    DeviceWorker_CheckAdminPassword(std::shared_ptr<Device> device, SecureBuffer password);
    ~DeviceWorker_CheckAdminPassword() override;

Q_SIGNALS:
    void passwordChecked(bool answer);
    void errorOccurred(QString errorMessage);

protected:
    void run() override;

private:
    bool m_result = false;
    SecureBuffer m_password;
    std::shared_ptr<Device> m_device;
};
