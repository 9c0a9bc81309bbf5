/*
 * Watches mount points on its own thread and reports each token added or removed through
 * sendEvent_sig. run() keeps the monitor on its stack and publishes m_stopFunction, which lets
 * stop() end it from another thread; m_stopMutex guards that function and m_stopRequested. The
 * destructor stops a running thread and waits, since a QThread must not be destroyed while
 * running.
 */
#include "tokenmonitor/DeviceFileMonitorThread.h"

#include "stolvex/Logger.h"
#include "tokenmonitor/MountPointMonitor.h"

namespace DeviceFile {

MonitorThread::MonitorThread(const std::string& serviceName, QObject* parent)
    : QThread(parent), m_name(serviceName), m_prefix("[" + serviceName + "] ")
{
    // Queued delivery to another thread copies the arguments, so Qt must know both types.
    qRegisterMetaType<MonitorThread::Event>("MonitorThread::Event");
    qRegisterMetaType<MountPoint::DeviceDetails>("SendObjectType");
    qRegisterMetaType<MonitorThread::Event>();
    qRegisterMetaType<MountPoint::DeviceDetails>();
}

MonitorThread::~MonitorThread()
{
    if (isRunning()) {
        shutdown();
        wait();
    }
}

void MonitorThread::stop()
{
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_stopRequested = true;
    if (m_stopFunction)
        m_stopFunction();
}

void MonitorThread::shutdown()
{
    SX_LOG(SX_LOG_INFO, "%sMonitor: shutdowning...", m_prefix.c_str());
    stop();
}

void MonitorThread::run()
{
    SX_LOG(SX_LOG_INFO, "%sMonitor: starting...", m_prefix.c_str());
    MountPoint::Monitor monitor(
        [this](const MountPoint::DeviceDetails& details) {
            SX_LOG(SX_LOG_INFO, "%sMonitor: token added: %s", m_prefix.c_str(), details.mount_point.c_str());
            Q_EMIT sendEvent_sig(ADDED, details);
        },
        [this](const MountPoint::DeviceDetails& details) {
            SX_LOG(SX_LOG_INFO, "%sMonitor: token removed: %s", m_prefix.c_str(), details.mount_point.c_str());
            Q_EMIT sendEvent_sig(REMOVED, details);
        },
        m_name);
    bool skip = false;
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        m_stopFunction = [&monitor] { monitor.shutdown(); };
        // A stop requested before the function was set is seen here, and the monitor is not
        // started.
        skip = m_stopRequested;
    }
    if (!skip)
        monitor.start();
    // Cleared under the lock while monitor still exists, so stop() cannot call into a destroyed
    // object.
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_stopFunction = nullptr;
}

} // namespace DeviceFile
