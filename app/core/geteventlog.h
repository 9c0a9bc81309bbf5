#pragma once
// Reads a device's event journal on a worker thread. The main window builds
// it once and starts it again for every read, setting the device (possibly
// none) before each start while the worker is not running. Reports only
// through the signals, exactly one per run.

#include <QString>
#include <QThread>

#include <cstdint>
#include <memory>
#include <vector>

class Device;

class DeviceWorker_GetEventLog : public QThread {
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
    void errorOccurred(QString errorMessage);

protected:
    void run() override;

private:
    std::shared_ptr<Device> m_device;
    bool m_deviceSet = false;
    std::vector<uint8_t> m_journal;
};
