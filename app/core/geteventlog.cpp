/*
 * Reads the journal of the device set beforehand, keeps it in m_journal and emits the same bytes.
 * A run that throws, for want of a device or in the read, leaves the earlier journal in place.
 */
#include "core/geteventlog.h"

#include "ui/messages/device_error_text.h"
#include "stolvex/Device.h"

DeviceWorker_GetEventLog::DeviceWorker_GetEventLog(QObject* parent) : DeviceWorker(Lifetime::Owned, parent) {}

DeviceWorker_GetEventLog::~DeviceWorker_GetEventLog()
{
    // A running read still uses the members, so it must end before they are destroyed.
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

void DeviceWorker_GetEventLog::work()
{
    // setDevice raises the flag for a null device too, so the pointer itself has to be tested.
    if (!m_device || !m_deviceSet)
        throw UserFacingError(tr("Auth or device didn't set where running GetEventLog worker"));
    m_journal = m_device->readEventLog();
    Q_EMIT commandExecuted(m_journal);
}

QString DeviceWorker_GetEventLog::errorFormat() const
{
    return tr("Error where read event log: %1");
}

QString DeviceWorker_GetEventLog::undefinedErrorText() const
{
    return tr("Undefined error where read event log");
}
