#pragma once
// Watches the device controller's drives for the administration dialog: each
// drive other than the primary one is asked for its state once, when it is
// first seen, and the list of rows is sent in serial-number order whenever
// the set of drives changed. GUI thread only; the cache needs no lock
// because polls, refreshes and the dialog's commands never overlap.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>

class Device;
class QTimer;

enum class DeviceRowStatus : int {
    Uninitialized = 0, // one account or none
    Initialized = 1,   // more than one account
    Blocked = 2,       // the first user account has no attempt left
    NotFound = 3,
};

// One row of the dialog's table.
struct DeviceData {
    QString serialNumber;
    DeviceRowStatus status = DeviceRowStatus::Uninitialized;
};

Q_DECLARE_METATYPE(DeviceData)

class DeviceListUpdaterWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;

    explicit DeviceListUpdaterWorker(QObject* parent = nullptr);

    // The state of one drive as the table shows it: reads its account list
    // and, when there is a user account, the first one's record. Device errors
    // pass through.
    static DeviceRowStatus readStatus(const std::shared_ptr<Device>& device);

public Q_SLOTS:
    // Starts the timer (when stopped) and polls once at once.
    void startPolling();
    void stopPolling();
    // Reads the state of every cached drive again and always sends the list.
    void updateCashedDeviceInformation();
    // The drive's row is read again at the first poll that finds the drive
    // held and answering, even when it left and came back between two polls
    // (a drive that restarts after a command).
    void rereadWhenBack(const QString& serial);

Q_SIGNALS:
    void deviceListUpdated(const QList<DeviceData>& devices);

private Q_SLOTS:
    void doWork();

private:
    // The controller's drive for the serial number while it still holds it.
    static std::shared_ptr<Device> validDevice(const QString& serial);

    // Reads the drive's state into the cache; false when it did not answer.
    bool readIntoCache(const QString& serial, const std::shared_ptr<Device>& device);

    QTimer* m_timer;
    QMap<QString, DeviceData> m_cache;
    QSet<QString> m_stale;
};
