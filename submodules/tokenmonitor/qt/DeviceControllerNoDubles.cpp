#include "stolvex/Device.h"

#include "tokenmonitor/DeviceControllerNoDubles.h"

#include <QTimer>

#include "ArrivalTransports.h"
#include "BackgroundCall.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "stolvex/CardException.h"
#include "stolvex/EventChannel.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"
#include "stolvex/StolvexApplet.h"
#include "stolvex/TunnelFileTransport.h"

DeviceControllerNoDubles* DeviceControllerNoDubles::instance(QObject* /*parent*/)
{
    // A static: a parent's destruction must never delete it.
    static DeviceControllerNoDubles controller(nullptr);
    return &controller;
}

DeviceControllerNoDubles::DeviceControllerNoDubles(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<TokenMonitorThread::Event>("Event");
    qRegisterMetaType<TokenMonitorThread::Mod>("Mod");
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

DeviceControllerNoDubles::~DeviceControllerNoDubles()
{
    // A running arrival ends within the probe's time; its result is dropped
    // with the controller's pending events.
    m_worker.clear();
    m_worker.waitForDone();
    // The monitor threads have been joined: nothing else touches the store.
    // Once the quit's lock began the drives are its own: a second lock would
    // wait at their doors behind it and send its commands again.
    bool quitLockBegun = false;
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        quitLockBegun = m_quitLockBegun;
    }
    if (!quitLockBegun) {
        for (auto& entry : m_store) {
            std::atomic<int> step{0};
            lockDevice(*entry.second, entry.first, step);
        }
    }
    m_pending.clear();
    m_store.clear();
    m_primaryDeviceName.clear();
}

bool DeviceControllerNoDubles::finishArrivals(int timeoutMs)
{
    m_worker.clear();
    return m_worker.waitForDone(timeoutMs);
}

namespace {

// One line for every drive the quit leaves unlocked, whatever the reason.
void logLeftUnlocked(const std::string& serial, const std::string& reason)
{
    SX_LOG(SX_LOG_WARNING, "The drive %s %s: left unlocked", serial.c_str(), reason.c_str());
}

// Why a drive the reader service let go while it held a session or a
// connected partition is left: a real drive stays plugged in, and its chip
// may keep both.
const char* const kServiceEndedFirst =
    "was not reached at the quit (the reader service ended before its lock: its partition may still be connected)";

} // namespace

std::string DeviceControllerNoDubles::lockDevice(Device& device, const std::string& serial, std::atomic<int>& step)
{
    const stolvex::QuitLockCommands lockCommands;
    const uint8_t lun = StolvexApplet::kSecuredLun;
    // Read first: a failed sign-out forgets the session.
    const bool mayHold = device.mayHoldAccess();
    std::string failure;
    // The reader service, or the drive's reader, gone under the lock.
    bool serviceGone = false;
    bool readerGone = false;
    const auto noteGone = [&](const CardException& e) {
        serviceGone = serviceGone || CardException::isServiceGone(e.code);
        readerGone = readerGone || CardException::isReaderGone(e.code);
    };
    // A state that cannot be read may hide a connected partition: the
    // disconnect is sent all the same.
    bool connected = true;
    // Each step counts as waiting for the drive from its start: at the
    // drive's door too, where a command of other work may still hold it.
    try {
        const stolvex::CommandAwaited awaited;
        connected = device.diskIsConnected(lun);
    } catch (const CardException& e) {
        noteGone(e);
        SX_LOG(SX_LOG_WARNING, "[%s] The secured partition's state was not read: %s", serial.c_str(), e.what());
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_WARNING, "[%s] The secured partition's state was not read: %s", serial.c_str(), e.what());
    } catch (...) {
        SX_LOG(SX_LOG_WARNING, "[%s] The secured partition's state was not read", serial.c_str());
    }
    if (connected) {
        try {
            step = static_cast<int>(LockStep::Disconnect);
            const stolvex::CommandAwaited awaited;
            device.disconnectPrivateDisk(lun);
        } catch (const CardException& e) {
            // The drive left the reader or was reset (as after the restart the
            // program sent): the chip keeps a session and its partitions'
            // connections only while it runs, so nothing is left to close.
            if (CardException::isChipAfresh(e.code)) {
                SX_LOG(SX_LOG_INFO, "[%s] The drive left or restarted before the lock: %s", serial.c_str(), e.what());
                return {};
            }
            noteGone(e);
            SX_LOG(SX_LOG_WARNING, "[%s] The secured partition was not disconnected: %s", serial.c_str(), e.what());
            failure = std::string("did not disconnect its secured partition (") + e.what() + ")";
        } catch (const std::exception& e) {
            SX_LOG(SX_LOG_WARNING, "[%s] The secured partition was not disconnected: %s", serial.c_str(), e.what());
            failure = std::string("did not disconnect its secured partition (") + e.what() + ")";
        } catch (...) {
            failure = "did not disconnect its secured partition";
        }
    }
    try {
        step = static_cast<int>(LockStep::SignOut);
        const stolvex::CommandAwaited awaited;
        if (device.currentSessionIsAuthenticated() && !device.signOut() && failure.empty())
            failure = "did not close its session";
    } catch (const CardException& e) {
        if (!CardException::isChipAfresh(e.code)) {
            noteGone(e);
            SX_LOG(SX_LOG_WARNING, "[%s] The session was not closed: %s", serial.c_str(), e.what());
            if (failure.empty())
                failure = std::string("did not close its session (") + e.what() + ")";
        }
    } catch (const std::exception& e) {
        SX_LOG(SX_LOG_WARNING, "[%s] The session was not closed: %s", serial.c_str(), e.what());
        if (failure.empty())
            failure = std::string("did not close its session (") + e.what() + ")";
    } catch (...) {
        if (failure.empty())
            failure = "did not close its session";
    }
    if (!failure.empty() && (serviceGone || readerGone)) {
        // Out of reach, as when its reader went before the lock: a drive
        // that held nothing of this host's has nothing left open.
        if (!mayHold) {
            SX_LOG(SX_LOG_INFO, "[%s] Out of the lock's reach, with nothing of it open", serial.c_str());
            return {};
        }
        if (serviceGone)
            return kServiceEndedFirst;
    }
    return failure;
}

struct DeviceControllerNoDubles::QuitLock {
    struct Lock {
        std::string serial;
        std::shared_ptr<stolvex::AnswerWatch> watch = std::make_shared<stolvex::AnswerWatch>();
        bool done = false;
        std::string refused; // why, when the drive refused a command of it
        std::shared_ptr<std::atomic<int>> step =
            std::make_shared<std::atomic<int>>(static_cast<int>(LockStep::PartitionState));
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Lock> locks;
    // The wait's own state, kept here for a caller who joins it.
    int silentMs = 0;
    long long start = 0;
    long long deadline = 0;
    std::vector<bool> silent;
    bool toldSlow = false;
};

std::list<std::string> DeviceControllerNoDubles::lockStoredDevices(int silentMs, int timeoutMs,
                                                                   const LockWaitShown& shown)
{
    // Shared with the threads, which may outlive this call.
    std::shared_ptr<QuitLock> quitLock;
    std::vector<std::shared_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        m_quitLockBegun = true;
        quitLock = m_quitLock;
        if (!quitLock) {
            quitLock = m_quitLock = std::make_shared<QuitLock>();
            for (const auto& entry : m_store) {
                quitLock->locks.emplace_back();
                quitLock->locks.back().serial = entry.first;
                devices.push_back(entry.second);
            }
            quitLock->silentMs = silentMs;
            quitLock->start = stolvex::monotonicMs();
            quitLock->deadline = quitLock->start + std::max(0, timeoutMs);
            quitLock->silent.assign(quitLock->locks.size(), false);
        }
    }
    for (std::size_t i = 0; i < devices.size(); ++i) {
        std::thread([quitLock, i, device = devices[i]] {
            QuitLock::Lock& mine = quitLock->locks[i];
            std::string failure;
            {
                const stolvex::AnswerWatchScope watched(mine.watch);
                failure = lockDevice(*device, mine.serial, *mine.step);
            }
            std::lock_guard<std::mutex> lock(quitLock->mutex);
            mine.done = true;
            mine.refused = failure;
            quitLock->changed.notify_all();
        }).detach();
    }
    std::list<std::string> unlocked = awaitQuitLock(*quitLock, shown);
    unlocked.splice(unlocked.end(), nameDrivesOutOfReach());
    std::lock_guard<std::mutex> lock(m_storeLock);
    if (m_quitLock == quitLock)
        m_quitLock.reset();
    return unlocked;
}

std::list<std::string> DeviceControllerNoDubles::awaitQuitLock(QuitLock& q, const LockWaitShown& shown)
{
    // A drive is waited for while it answers, however slowly, as a change of
    // a drive is: it is cut only once a step of its lock has waited silentMs
    // for its answer, or when the lock has taken timeoutMs in all. Judged on
    // the quit's clock, which leaves out a stop of the process.
    constexpr long long kSlowMs = 1000;
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        bool answering = false;
        for (std::size_t i = 0; i < q.locks.size(); ++i) {
            const QuitLock::Lock& l = q.locks[i];
            if (l.done || q.silent[i])
                continue;
            if (l.watch->waitingForMs() >= q.silentMs)
                q.silent[i] = true;
            else
                answering = true;
        }
        const long long now = stolvex::monotonicMs();
        if (!answering || now >= q.deadline)
            break;
        if (!q.toldSlow && now - q.start >= kSlowMs) {
            q.toldSlow = true;
            for (std::size_t i = 0; i < q.locks.size(); ++i)
                if (!q.locks[i].done && !q.silent[i])
                    SX_LOG(SX_LOG_WARNING,
                           "Waiting for the drive %s to answer its lock at the quit (up to %d s for an answer)",
                           q.locks[i].serial.c_str(), q.silentMs / 1000);
        }
        if (q.toldSlow && shown) {
            // Told without the lock held: the one who shows it may paint, or
            // call exit() there, whose caller joins this wait.
            std::vector<LockWait> waited;
            for (std::size_t i = 0; i < q.locks.size(); ++i)
                if (!q.locks[i].done && !q.silent[i])
                    waited.push_back({q.locks[i].serial, static_cast<LockStep>(q.locks[i].step->load())});
            lock.unlock();
            shown(waited);
            lock.lock();
        }
        q.changed.wait_for(lock, std::chrono::milliseconds(std::min(100LL, q.deadline - now)));
    }
    // Read once, under the lock: a drive whose lock ends after this moment
    // counts as what it was then.
    std::list<std::string> unlocked;
    for (std::size_t i = 0; i < q.locks.size(); ++i) {
        const QuitLock::Lock& l = q.locks[i];
        if (l.done && l.refused.empty())
            continue;
        logLeftUnlocked(l.serial, l.done        ? l.refused
                                  : q.silent[i] ? "did not answer at the quit"
                                                : "answered too slowly to be locked in the quit's time");
        unlocked.push_back(l.serial);
    }
    return unlocked;
}

std::list<std::string> DeviceControllerNoDubles::nameDrivesOutOfReach()
{
    std::set<std::string> named;
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        named.swap(m_outOfReach);
    }
    for (const std::string& serial : named)
        logLeftUnlocked(serial, kServiceEndedFirst);
    return {named.begin(), named.end()};
}

std::string DeviceControllerNoDubles::getPrimaryDeviceName()
{
    std::lock_guard<std::mutex> lock(m_storeLock);
    return m_primaryDeviceName;
}

std::string DeviceControllerNoDubles::getPrimaryDeviceSerialNumber()
{
    std::lock_guard<std::mutex> lock(m_storeLock);
    if (m_primaryDeviceName.empty())
        return std::string();
    for (const auto& entry : m_store)
        if (entry.second->name == m_primaryDeviceName)
            return entry.first;
    return std::string();
}

std::shared_ptr<Device> DeviceControllerNoDubles::getPrimaryDevice() const
{
    std::lock_guard<std::mutex> lock(m_storeLock);
    if (m_primaryDeviceName.empty())
        return nullptr;
    for (const auto& entry : m_store)
        if (entry.second->name == m_primaryDeviceName)
            return entry.second;
    return nullptr;
}

bool DeviceControllerNoDubles::deviceIsConnected()
{
    std::lock_guard<std::mutex> lock(m_storeLock);
    return !m_primaryDeviceName.empty();
}

bool DeviceControllerNoDubles::isValid(const std::shared_ptr<Device>& device)
{
    if (!device)
        return false;
    // The given device may be one the store does not hold, so ask it before
    // taking the lock: its serial query may talk to the drive.
    const std::string serial = device->getSerialNumber();
    std::lock_guard<std::mutex> lock(m_storeLock);
    // A stored device is keyed by the serial number it was created with.
    return m_store.count(serial) > 0;
}

std::shared_ptr<Device> DeviceControllerNoDubles::getDeviceBySerialNumber(const std::string& serial) const
{
    if (serial.empty())
        return nullptr;
    std::lock_guard<std::mutex> lock(m_storeLock);
    auto entry = m_store.find(serial);
    return entry == m_store.end() ? nullptr : entry->second;
}

std::list<std::string> DeviceControllerNoDubles::getConnectedDevices()
{
    std::lock_guard<std::mutex> lock(m_storeLock);
    std::list<std::string> serials;
    for (const auto& entry : m_store)
        serials.push_back(entry.first);
    return serials;
}

void DeviceControllerNoDubles::on_TokenMonitorThreadEvent(TokenMonitorThread::Event event,
                                                          TokenMonitorThread::Mod detectionMode, QString deviceName,
                                                          QString serial)
{
    {
        const QByteArray name = deviceName.toUtf8();
        const QByteArray sn = serial.toUtf8();
        SX_LOG(SX_LOG_INFO, "[%s][%s][%s] mode: [%d]", name.constData(), event == 0 ? "Connected" : "Removed",
               sn.constData(), static_cast<int>(detectionMode));
        sxlog::event(event == 0 ? "drive-connected" : "drive-removed", "%s %s", name.constData(), sn.constData());
    }
    InfoBuilderDevObj object(detectionMode == TokenMonitorThread::MOD_CCID ? BaseApplet::CCID : BaseApplet::MSCD2CCID,
                             deviceName, serial);

    if (event == TokenMonitorThread::EVENT_CONNECTED) {
        if (object.serial.isEmpty() && object.transport == BaseApplet::CCID) {
            const std::string named = DeviceInfoBuilder::serialFromReaderName(object.name.toUtf8().toStdString());
            if (!named.empty()) {
                SX_LOG(SX_LOG_INFO, "[%s] SN", named.c_str());
                object.serial = QString::fromStdString(named);
            }
        }
        if (!object.serial.isEmpty()) {
            continueArrival(object);
            return;
        }
        // Asking the drive may take the probe's time: not on this thread.
        const quint64 departures = departuresOf(object.name);
        startBackgroundCall<std::string>(
            m_worker, this, [object] { return DeviceInfoBuilder::serialNumberGet(object); },
            [this, object, departures](BackgroundResult<std::string>& found) {
                const QByteArray name = object.name.toUtf8();
                if (departuresOf(object.name) != departures) {
                    SX_LOG(SX_LOG_INFO, "[%s] Gone before its serial number was known", name.constData());
                    return;
                }
                if (!found.error.empty()) {
                    SX_LOG(SX_LOG_ERROR, "[%s] %s", name.constData(), found.error.c_str());
                    return;
                }
                SX_LOG(SX_LOG_INFO, "[%s] SN", found.value.c_str());
                InfoBuilderDevObj known = object;
                known.serial = QString::fromStdString(found.value);
                continueArrival(known);
            });
    } else if (event == TokenMonitorThread::EVENT_REMOVED || event == TokenMonitorThread::EVENT_SERVICE_ENDED) {
        ++m_departures[object.name];
        m_arrivalRetries.remove(object.name);
        for (int i = 0; i < m_pending.size(); ++i) {
            if (m_pending.at(i).name == object.name) {
                m_pending.removeAt(i);
                break;
            }
        }
        onDisconnectToken(object, event == TokenMonitorThread::EVENT_SERVICE_ENDED);
    }
}

void DeviceControllerNoDubles::continueArrival(const InfoBuilderDevObj& object)
{
    if (object.transport == BaseApplet::CCID) {
        m_pending.append(object);
        QTimer::singleShot(kReaderGraceMs, this, [this] { ProcessPendingConnections(); });
        SX_LOG(SX_LOG_INFO, "CCID device connect pended for timeout 0.1s");
        return;
    }
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).serial == object.serial) {
            m_pending.removeAt(i);
            break;
        }
    }
    CheckSpecificsAndConnectDevice(object);
}

void DeviceControllerNoDubles::ProcessPendingConnections()
{
    if (m_pending.isEmpty())
        return;
    const InfoBuilderDevObj object = m_pending.takeFirst();
    CheckSpecificsAndConnectDevice(object);
}

void DeviceControllerNoDubles::CheckSpecificsAndConnectDevice(const InfoBuilderDevObj& object)
{
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        if (m_store.count(object.serial.toUtf8().toStdString()))
            return;
    }
    InfoBuilderDevObj checked;
    try {
        checked = DeviceInfoBuilder::processTheEvent(object);
    } catch (const std::runtime_error& e) {
        SX_LOG(SX_LOG_ERROR, "%s", e.what());
        return;
    } catch (...) {
        const QByteArray name = object.name.toUtf8();
        SX_LOG(SX_LOG_ERROR, "[%s] special checks failed", name.constData());
        return;
    }
    onConnectToken(checked);
}

void DeviceControllerNoDubles::retryArrivalLater(const InfoBuilderDevObj& object)
{
    // The monitors report an arrival once: one whose drive is not ready yet
    // (re-plugged, still powering up) would be lost for good without this.
    const int tries = ++m_arrivalRetries[object.name];
    const QByteArray name = object.name.toUtf8();
    if (tries > kArrivalRetries) {
        m_arrivalRetries.remove(object.name);
        SX_LOG(SX_LOG_ERROR, "[%s] The device did not answer; arrival given up", name.constData());
        return;
    }
    SX_LOG(SX_LOG_WARNING, "[%s] The device did not answer; trying again", name.constData());
    QTimer::singleShot(kArrivalRetryMs, this, [this, object] {
        if (m_arrivalRetries.contains(object.name)) // not gone meanwhile
            CheckSpecificsAndConnectDevice(object);
    });
}

void DeviceControllerNoDubles::onConnectToken(InfoBuilderDevObj object)
{
    const std::string name = object.name.toUtf8().toStdString();
    const std::string serial = object.serial.toUtf8().toStdString();
    SX_LOG(SX_LOG_INFO, "CONNECT [%s]", name.c_str());
    const quint64 departures = departuresOf(object.name);
    const BaseApplet::TransmitBy transport = object.transport;
    startBackgroundCall<std::shared_ptr<Device>>(
        m_worker, this,
        [transport, name, serial]() -> std::shared_ptr<Device> {
            if (transport == BaseApplet::MSCD2CCID && !tunnelAnswers(name))
                return nullptr;
            // The drive may answer the probe and fall silent at once.
            ArrivalTransports transports;
            auto device = std::make_shared<Device>(transport, name, serial, transports.factory());
            transports.settle();
            return device;
        },
        [this, object, departures](BackgroundResult<std::shared_ptr<Device>>& made) {
            if (departuresOf(object.name) != departures) {
                const QByteArray gone = object.name.toUtf8();
                SX_LOG(SX_LOG_INFO, "[%s] Gone before it was connected", gone.constData());
                return;
            }
            connectedToken(object, std::move(made.value), made.error);
        });
}

void DeviceControllerNoDubles::connectedToken(const InfoBuilderDevObj& object, std::shared_ptr<Device> device,
                                              const std::string& error)
{
    const std::string name = object.name.toUtf8().toStdString();
    if (!device) {
        if (!error.empty())
            SX_LOG(SX_LOG_ERROR, "[%s] Device not created: %s", name.c_str(), error.c_str());
        retryArrivalLater(object);
        return;
    }
    m_arrivalRetries.remove(object.name);
    const std::string serial = object.serial.toUtf8().toStdString();
    {
        // Another route of the same drive may have been stored meanwhile.
        std::lock_guard<std::mutex> lock(m_storeLock);
        if (m_store.count(serial))
            return;
    }
    storeDevice(std::move(device), serial);
}

bool DeviceControllerNoDubles::tunnelAnswers(const std::string& mountPoint)
{
    // A silent drive costs the probe's second, not the drive's own minutes.
    QString normalized = QString::fromStdString(mountPoint);
    QStringNormalize(normalized);
    TunnelFileTransport probe(normalized.toUtf8().toStdString(), TunnelFileTransport::probeSettings());
    std::vector<uint8_t> answer;
    if (probe.exchange(BaseApplet::selectCommand(StolvexApplet::AID), answer))
        return true;
    SX_LOG(SX_LOG_ERROR, "[%s] The drive does not answer through its tunnel file", mountPoint.c_str());
    return false;
}

void DeviceControllerNoDubles::storeDevice(std::shared_ptr<Device> device, const std::string& serial)
{
    bool chosen = false;
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        std::shared_ptr<Device>& stored = m_store[serial];
        // A device replaced under its serial is dropped like a departed one.
        if (stored && stored != device)
            stored->retire();
        stored = device;
        m_outOfReach.erase(serial); // back: the lock reaches it again
        SX_LOG(SX_LOG_INFO, "[%s] The Device added to Store", device->name.c_str());
        sxlog::event("device-added", "%s", device->name.c_str());
        if (m_primaryDeviceName.empty()) {
            m_primaryDeviceName = device->name;
            chosen = true;
        }
    }
    if (chosen)
        Q_EMIT sig_currDevChoised();
}

void DeviceControllerNoDubles::attachDevice(std::shared_ptr<Device> device, const std::string& serial)
{
    storeDevice(std::move(device), serial);
}

void DeviceControllerNoDubles::detachDevice(const std::string& name)
{
    InfoBuilderDevObj object;
    object.name = QString::fromStdString(name);
    onDisconnectToken(object);
}

void DeviceControllerNoDubles::onDisconnectToken(InfoBuilderDevObj object, bool withService)
{
    remTokenFromStore(object, withService);
    setPrimaryDevice();
}

void DeviceControllerNoDubles::remTokenFromStore(InfoBuilderDevObj object, bool withService)
{
    const std::string name = object.name.toUtf8().toStdString();
    bool matched = false;
    bool primaryGone = false;
    std::vector<std::shared_ptr<Device>> released;
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        for (auto it = m_store.begin(); it != m_store.end();) {
            if (it->second->name != name) {
                ++it;
                continue;
            }
            matched = true;
            if (it->second->name == m_primaryDeviceName) {
                m_primaryDeviceName.clear();
                primaryGone = true;
            }
            if (withService && it->second->mayHoldAccess()) {
                SX_LOG(SX_LOG_WARNING,
                       "[%s] The reader service ended while the drive held a session or a connected partition",
                       it->first.c_str());
                m_outOfReach.insert(it->first);
            }
            it->second->retire();
            released.push_back(it->second);
            it = m_store.erase(it);
        }
    }
    // The last reference may go here, and a Device's destruction talks to
    // the drive: never under the store lock.
    released.clear();
    if (!matched)
        SX_LOG(SX_LOG_INFO, "[%s] Spurious device disconnection", name.c_str());
    if (primaryGone)
        Q_EMIT sig_currDevDisconnected();
}

void DeviceControllerNoDubles::setPrimaryDevice()
{
    bool chosen = false;
    {
        std::lock_guard<std::mutex> lock(m_storeLock);
        if (m_primaryDeviceName.empty() && !m_store.empty()) {
            m_primaryDeviceName = m_store.begin()->second->name;
            chosen = true;
        }
    }
    if (chosen)
        Q_EMIT sig_currDevChoised();
}
