#pragma once
// Reads a device's event journal on a worker thread. The main window builds
// it once and starts it again for every read, setting the device (possibly
// none) before each start while the worker is not running. commandExecuted
// carries the raw journal, a failure arrives as errorOccurred (DeviceWorker).

#include <cstdint>
#include <memory>
#include <vector>

#include "core/device_worker.h"

class Device;

class DeviceWorker_GetEventLog : public DeviceWorker {
    Q_OBJECT
public:
    explicit DeviceWorker_GetEventLog(QObject* parent = nullptr);
    ~DeviceWorker_GetEventLog() override;

    // The device of the next run; also marks that a device was set.
    void setDevice(std::shared_ptr<Device> device);
    // The raw journal of the last successful run.
    std::vector<uint8_t> journal() const;

Q_SIGNALS:
    void commandExecuted(std::vector<uint8_t> answer);

protected:
    void work() override;
    QString errorFormat() const override;
    QString undefinedErrorText() const override;

private:
    std::shared_ptr<Device> m_device;
    bool m_deviceSet = false;
    std::vector<uint8_t> m_journal;
};
