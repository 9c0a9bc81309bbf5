#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "tokenmonitor/DeviceInfoBuilder.h"
#include "tokenmonitor/TokenMonitorThread.h"

class Device;

// The registry of connected drives: one Device per serial number, and the
// primary device the windows work with. Getters may be called from any
// thread; the slot and the signals belong to the GUI thread.
class DeviceControllerNoDubles : public QObject {
    Q_OBJECT
public:
    static constexpr int kReaderGraceMs = 100;
    // An arrival whose drive does not answer yet is tried again this often.
    static constexpr int kArrivalRetryMs = 500;
    static constexpr int kArrivalRetries = 5;

    // The one instance; it has no parent (the argument is not taken as one).
    static DeviceControllerNoDubles* instance(QObject* parent = nullptr);

    explicit DeviceControllerNoDubles(QObject* parent = nullptr);
    ~DeviceControllerNoDubles() override;

    std::string getPrimaryDeviceName();
    std::string getPrimaryDeviceSerialNumber();
    std::shared_ptr<Device> getPrimaryDevice() const;
    bool deviceIsConnected();
    bool isValid(const std::shared_ptr<Device>& device);
    std::shared_ptr<Device> getDeviceBySerialNumber(const std::string& serial) const;
    std::list<std::string> getConnectedDevices();

    // Test hooks: a Device built by the caller (for example over an
    // in-process chip) enters and leaves the store as a monitored arrival
    // and departure would, with the same signals.
    void attachDevice(std::shared_ptr<Device> device, const std::string& serial);
    void detachDevice(const std::string& name);

public Q_SLOTS:
    void on_TokenMonitorThreadEvent(TokenMonitorThread::Event event, TokenMonitorThread::Mod detectionMode,
                                    QString deviceName, QString serial);

Q_SIGNALS:
    void sig_currDevChoised();
    void sig_currDevDisconnected();

private:
    void ProcessPendingConnections();
    void CheckSpecificsAndConnectDevice(const InfoBuilderDevObj& object);
    // False when no Device could be made (the drive did not answer).
    bool onConnectToken(InfoBuilderDevObj object);
    void retryArrivalLater(const InfoBuilderDevObj& object);
    // Whether the volume's drive answers a SELECT within the probe's seconds.
    static bool tunnelAnswers(const std::string& mountPoint);
    void storeDevice(std::shared_ptr<Device> device, const std::string& serial);
    void onDisconnectToken(InfoBuilderDevObj object);
    void remTokenFromStore(InfoBuilderDevObj object);
    void setPrimaryDevice();

    std::string m_primaryDeviceName;
    std::unordered_map<std::string, std::shared_ptr<Device>> m_store;
    mutable std::mutex m_storeLock;
    QList<InfoBuilderDevObj> m_pending;
    QHash<QString, int> m_arrivalRetries; // device name -> tries made
};
