/*
 * Keeps a cache of the connected drives other than the primary one, with a setup status for each,
 * and signals the whole list when it changes. Each timer tick compares the connected serial
 * numbers with the cache and queries only drives that are new or marked stale. A mark set by
 * rereadWhenBack() waits for such a pass, whereas updateCashedDeviceInformation() queries every
 * cached drive at once. The cache outlives stopPolling(), so a later start reports only
 * differences from it.
 */
#include "dialogs/device_list_updater_worker.h"

#include <QSet>
#include <QTimer>

#include <exception>
#include <string>

#include "ui/framework/app_log.h"
#include "core/device_operations.h"
#include "core/global_state.h"

// The timer is a child of the worker, so moving the worker to another thread takes the timer
// along.
DeviceListUpdaterWorker::DeviceListUpdaterWorker(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    qRegisterMetaType<DeviceData>("DeviceData");
    qRegisterMetaType<QList<DeviceData>>("QList<DeviceData>");
    connect(m_timer, &QTimer::timeout, this, &DeviceListUpdaterWorker::doWork);
}

// The first pass runs immediately instead of one interval later. Calling this while polling leaves
// the timer's rhythm alone but still makes an extra pass.
void DeviceListUpdaterWorker::startPolling()
{
    if (!m_timer->isActive())
        m_timer->start(kPollIntervalMs);
    doWork();
}

void DeviceListUpdaterWorker::stopPolling()
{
    m_timer->stop();
}

DeviceRowStatus DeviceListUpdaterWorker::readStatus(const std::shared_ptr<Device>& device)
{
    switch (DeviceOperations::setupState(device)) {
    case DeviceOperations::SetupState::Blocked:
        return DeviceRowStatus::Blocked;
    case DeviceOperations::SetupState::Initialized:
        return DeviceRowStatus::Initialized;
    case DeviceOperations::SetupState::Uninitialized:
        break;
    }
    return DeviceRowStatus::Uninitialized;
}

// Looks the serial up afresh on each use, as a drive can go between listing and query; callers
// test the result for null.
std::shared_ptr<Device> DeviceListUpdaterWorker::validDevice(const QString& serial)
{
    return app_global_state::instance()->deviceBySerial(serial.toStdString());
}

void DeviceListUpdaterWorker::doWork()
{
    // A pass that changes nothing shows nothing: the event lets a wait for
    // the next read of the table count passes instead of seconds.
    appEvent("device-list-poll");
    const app_global_state* state = app_global_state::instance();
    const QString primary = QString::fromStdString(state->primarySerialNumber());
    QSet<QString> current;
    // With primary A and A, B connected, only B is kept. An empty primary serial excludes nothing.
    for (const std::string& serial : state->connectedSerialNumbers()) {
        const QString s = QString::fromStdString(serial);
        if (primary.isEmpty() || s != primary)
            current.insert(s);
    }
    // If the cache holds B and C while B and D are connected, C is removed and D is added; B is
    // not queried again unless it is stale.
    QSet<QString> removed;
    for (auto it = m_cache.cbegin(); it != m_cache.cend(); ++it)
        if (!current.contains(it.key()))
            removed.insert(it.key());
    QSet<QString> added;
    for (const QString& s : current)
        if (!m_cache.contains(s))
            added.insert(s);
    // A marked drive that is absent keeps its mark. If it has left the cache, it returns through
    // the added set, and that read clears the mark.
    QSet<QString> stale;
    for (const QString& s : m_stale)
        if (current.contains(s) && m_cache.contains(s))
            stale.insert(s);
    if (added.isEmpty() && removed.isEmpty() && stale.isEmpty())
        return;

    bool changed = false;
    for (const QString& serial : removed) {
        m_cache.remove(serial);
        changed = true;
        APP_LOG(APP_LOG_DEBUG, "Device removed from DeviceListUpdater cash: %s", serial.toUtf8().constData());
    }
    for (const QString& serial : added) {
        APP_LOG(APP_LOG_DEBUG, "Adding Device %s to DeviceListUpdater cash: %s", serial.toUtf8().constData(),
                serial.toUtf8().constData());
        const std::shared_ptr<Device> device = validDevice(serial);
        // A drive that fails to answer (pulled out mid-query) stays uncached
        // and is asked again at the next poll; the others are still listed,
        // so a removal is never held back by a drive that does not answer.
        if (device && readIntoCache(serial, device))
            changed = true;
    }
    // A successful reread counts as a change even when the status is the same, so listeners get a
    // signal after it.
    for (const QString& serial : stale) {
        const std::shared_ptr<Device> device = validDevice(serial);
        if (device && readIntoCache(serial, device))
            changed = true;
    }
    if (changed)
        Q_EMIT deviceListUpdated(m_cache.values());
}

// On failure neither the cache nor the stale mark is touched: a new drive stays unlisted, a stale
// one keeps its old status, and both are tried again at the next pass.
bool DeviceListUpdaterWorker::readIntoCache(const QString& serial, const std::shared_ptr<Device>& device)
{
    try {
        const DeviceRowStatus status = readStatus(device);
        APP_LOG(APP_LOG_DEBUG, "Checking Device state of %s before adding into DeviceListUpdater cash: %s",
                serial.toUtf8().constData(), serial.toUtf8().constData());
        m_cache.insert(serial, DeviceData{serial, status});
        m_stale.remove(serial);
        APP_LOG(APP_LOG_DEBUG, "Device added to DeviceListUpdater cash: %s with status %d", serial.toUtf8().constData(),
                static_cast<int>(status));
        return true;
    } catch (const std::exception& e) {
        const QByteArray s = serial.toUtf8();
        APP_LOG(APP_LOG_ERROR, "Reading the state of device %s failed: %s", s.constData(), e.what());
        return false;
    }
}

// Only sets the mark; no device is queried here, and the read happens in a later doWork().
void DeviceListUpdaterWorker::rereadWhenBack(const QString& serial)
{
    m_stale.insert(serial);
}

// Refreshes statuses without adding or removing rows: a drive that is gone or fails to answer
// keeps its last status, and removal is left to doWork(). The signal is sent even when nothing
// changed.
void DeviceListUpdaterWorker::updateCashedDeviceInformation()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        const std::shared_ptr<Device> device = validDevice(it.key());
        if (!device) {
            APP_LOG(APP_LOG_DEBUG, "Device %s is no longer valid. Skipping update.", it.key().toUtf8().constData());
            continue;
        }
        try {
            const DeviceRowStatus status = readStatus(device);
            if (status != it->status) {
                APP_LOG(APP_LOG_DEBUG, "Device %s status changed from %d to %d", it.key().toUtf8().constData(),
                        static_cast<int>(it->status), static_cast<int>(status));
                it->status = status;
            }
        } catch (const std::exception& e) {
            const QByteArray s = it.key().toUtf8();
            APP_LOG(APP_LOG_ERROR, "Reading the state of device %s failed: %s", s.constData(), e.what());
        }
    }
    Q_EMIT deviceListUpdated(m_cache.values());
}
