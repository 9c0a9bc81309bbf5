#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tokenmonitor/DeviceInfoBuilder.h"
#include "tokenmonitor/TokenMonitorThread.h"

class Device;

// The registry of connected drives: one Device per serial number, and the
// primary device the windows work with. Getters may be called from any
// thread; the slot and the signals belong to the GUI thread.
//
// A Device the store drops (its drive left) is retired (Device::retire)
// before it is let go: whoever still holds it is refused at its door, and a
// drive that comes back is a new Device.
//
// An arrival's talk with the drive (the serial-number query of an event
// without one, the probe and the making of the Device) runs on the
// controller's one worker thread, one arrival after the other and with the
// probe's short timings; its result comes back to the GUI thread by a queued
// signal. An arrival whose drive leaves meanwhile is dropped when its result
// comes. The destructor waits for the worker (at most one probe).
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

    // At quit: drops the arrivals not begun and waits at most timeoutMs for
    // the one in progress; false when it still runs (a drive that does not
    // answer), and the controller must then not be destroyed.
    bool finishArrivals(int timeoutMs);

    // The last commands of the program, also after the quit began: every
    // stored drive's secured partition disconnected and its session signed
    // out, each drive on a thread of its own so that one that does not
    // answer holds back no other. Waits for a drive while it answers: until
    // its lock is done, until a step of it has waited silentMs for the
    // drive's answer (the drive stopped answering), or until timeoutMs in
    // all (a drive that keeps answering, too slowly); a lock still under way
    // after a second is logged once. Gives the serials of the drives left
    // unlocked: those cut, whose threads are left to the process's end, and
    // those that refused a command of the lock. Each is logged as "The drive
    // SERIAL REASON: left unlocked". SHOWN, when given, is told on the
    // calling thread at every turn of the wait (about every 100 ms) once the
    // lock has taken a second, of the drives still waited for and the step
    // each one's lock is at, so that the one who waits can show it. A call
    // made while another one's wait is under way (an exit() inside its
    // SHOWN, when the display went) joins that wait where it is, with its
    // drives, steps and times: no drive is sent the lock twice.
    enum class LockStep { PartitionState, Disconnect, SignOut };
    struct LockWait {
        std::string serial;
        LockStep step;
    };
    using LockWaitShown = std::function<void(const std::vector<LockWait>& waited)>;
    std::list<std::string> lockStoredDevices(int silentMs, int timeoutMs, const LockWaitShown& shown = {});
    // The drives whose reader went with the reader service while they held
    // a session or a connected partition, and that were not stored again
    // since: each is logged once as left unlocked (its partition may still
    // be connected); their serials. lockStoredDevices names them too, after
    // the stored drives. Any thread, without waiting for a drive.
    std::list<std::string> nameDrivesOutOfReach();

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
    // The arrival once its serial number is known.
    void continueArrival(const InfoBuilderDevObj& object);
    void CheckSpecificsAndConnectDevice(const InfoBuilderDevObj& object);
    // Makes the Device on the worker; stores it when it comes back.
    void onConnectToken(InfoBuilderDevObj object);
    void connectedToken(const InfoBuilderDevObj& object, std::shared_ptr<Device> device, const std::string& error);
    // Departures of a name so far: an arrival that began at another count
    // has seen its drive leave.
    quint64 departuresOf(const QString& name) const { return m_departures.value(name, 0); }
    void retryArrivalLater(const InfoBuilderDevObj& object);
    // Whether the volume's drive answers a SELECT within the probe's seconds.
    static bool tunnelAnswers(const std::string& mountPoint);
    void storeDevice(std::shared_ptr<Device> device, const std::string& serial);
    // WITHSERVICE: the reader went with the reader service (the drive may
    // still be plugged in); a drive that may hold a session or a connected
    // partition is then kept as out of reach until it is stored again.
    void onDisconnectToken(InfoBuilderDevObj object, bool withService = false);
    void remTokenFromStore(InfoBuilderDevObj object, bool withService);
    void setPrimaryDevice();
    // One drive's lock: partition, then session; errors are logged. Empty
    // when the drive was locked, else why not (for the "left unlocked" line).
    static std::string lockDevice(Device& device, const std::string& serial, std::atomic<int>& step);
    // The drives' locks of lockStoredDevices and the state of its wait.
    struct QuitLock;
    // Waits for the locks by lockStoredDevices' rule; the drives left unlocked.
    static std::list<std::string> awaitQuitLock(QuitLock& quitLock, const LockWaitShown& shown);

    std::string m_primaryDeviceName;
    std::unordered_map<std::string, std::shared_ptr<Device>> m_store;
    std::set<std::string> m_outOfReach; // serials; under m_storeLock
    mutable std::mutex m_storeLock;
    QList<InfoBuilderDevObj> m_pending;
    QHash<QString, int> m_arrivalRetries; // device name -> tries made
    QHash<QString, quint64> m_departures; // device name -> departures seen
    QThreadPool m_worker;                 // one thread: arrivals in order
    // Under m_storeLock: the lock whose wait is under way, and whether the
    // quit's lock ever began (the drives are then its own to the end).
    std::shared_ptr<QuitLock> m_quitLock;
    bool m_quitLockBegun = false;
};
