#include "core/geteventlog.h"

#include "core/device_meta_types.h"
#include "core/device_worker_errors.h"
#include "stolvex/Device.h"

DeviceWorker_GetEventLog::DeviceWorker_GetEventLog(QObject* parent) : QThread(parent)
{
    registerDeviceMetaTypes();
}

DeviceWorker_GetEventLog::~DeviceWorker_GetEventLog()
{
    // A parent window may go while a read runs; the thread must end first.
    wait();
}

void DeviceWorker_GetEventLog::setDevice(std::shared_ptr<Device> device)
{
    m_device = std::move(device);
    m_deviceSet = true;
}

std::vector<uint8_t> DeviceWorker_GetEventLog::journal() const
{
    return m_journal;
}

void DeviceWorker_GetEventLog::run()
{
    if (!m_device || !m_deviceSet) {
        Q_EMIT errorOccurred(tr("Auth or device didn't set where running GetEventLog worker"));
        return;
    }
    try {
        // A blocked journal arrives as the library's "Access blocked" error.
        m_journal = m_device->readEventLog();
        Q_EMIT commandExecuted(m_journal);
    } catch (...) {
        Q_EMIT errorOccurred(deviceErrorText(std::current_exception(), tr("Error where read event log: %1"),
                                             tr("Undefined error where read event log")));
    }
}
