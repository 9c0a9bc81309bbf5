#include "tokenmonitor/TokenMonitorThread.h"

#include <QtGlobal>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "tokenmonitor/CcidMonitor.h"
#include "stolvex/Logger.h"
#include "tokenmonitor/MountPointMonitor.h"

TokenMonitorThread::TokenMonitorThread(QObject* parent, Mod mode)
    : QThread(parent), m_mode(static_cast<quint16>(mode) == 3 ? MOD_STANDALONE : mode)
{
    qRegisterMetaType<TokenMonitorThread::Event>("Event");
    qRegisterMetaType<TokenMonitorThread::Mod>("Mod");
    qRegisterMetaType<TokenMonitorThread::Event>();
    qRegisterMetaType<TokenMonitorThread::Mod>();
}

TokenMonitorThread::~TokenMonitorThread()
{
    if (isRunning())
        shutdown();
}

void TokenMonitorThread::run()
{
    switch (m_mode) {
    case MOD_STANDALONE:
        runEternalStandaloneLoop();
        break;
    case MOD_FILE_SYSTEM_VOLUME:
        runEternalFileSystemVolumeLoop();
        break;
    case MOD_CCID:
        runEternalCCIDLoop();
        break;
    default:
        qWarning("TokenMonitorThread: Mod must be monual setted");
        break;
    }
}

void TokenMonitorThread::shutdown()
{
    stop();
    wait();
}

bool TokenMonitorThread::shutdown(unsigned long timeoutMs)
{
    // The stop is asked on a thread of its own: a reader service that is
    // ending meanwhile may never answer the readers' monitor's cancel, and
    // the caller's wait is bounded all the same. True only once the stop has
    // returned too, so that nothing still uses the object when it goes.
    const auto start = std::chrono::steady_clock::now();
    auto stopped = std::make_shared<std::promise<void>>();
    std::future<void> done = stopped->get_future();
    std::thread([this, stopped] {
        stop();
        stopped->set_value();
    }).detach();
    if (done.wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
        return false;
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return wait(timeoutMs > static_cast<unsigned long>(spent.count()) ? timeoutMs - spent.count() : 0);
}

void TokenMonitorThread::stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopRequested = true;
    if (m_stopFunction)
        m_stopFunction();
}

bool TokenMonitorThread::installStop(std::function<void()> stopFunction)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopRequested)
        return false;
    m_stopFunction = std::move(stopFunction);
    return true;
}

void TokenMonitorThread::clearStop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopFunction = nullptr;
}

void TokenMonitorThread::runEternalCCIDLoop()
{
    CCID::Monitor monitor(
        [this](const CCID::DeviceDetails& details) {
            SX_LOG(SX_LOG_INFO, "CCID::Monitor token added: %s", details.name.c_str());
            Q_EMIT sendEvent_sig(EVENT_CONNECTED, MOD_CCID, QString::fromStdString(details.name), QString());
        },
        [this](const CCID::DeviceDetails& details) {
            SX_LOG(SX_LOG_INFO, "CCID::Monitor token removed: %s", details.name.c_str());
            Q_EMIT sendEvent_sig(details.withService ? EVENT_SERVICE_ENDED : EVENT_REMOVED, MOD_CCID,
                                 QString::fromStdString(details.name), QString());
        },
        [this](const std::string& text) {
            // Reported, not fatal: the monitor waits for the service.
            SX_LOG(SX_LOG_WARNING, "CCID::Error: %s", text.c_str());
            Q_EMIT send_error_sig(QString::fromStdString(text));
        });
    if (installStop([&monitor] { monitor.shutdown(); }))
        monitor.start();
    clearStop();
}

void TokenMonitorThread::runEternalStandaloneLoop()
{
    MountPoint::Monitor monitor(
        [this](const MountPoint::DeviceDetails& details) {
            SX_LOG(SX_LOG_INFO, "Standalone::Monitor token added: %s", details.mount_point.c_str());
            Q_EMIT sendEvent_sig(EVENT_CONNECTED, MOD_STANDALONE, QString::fromStdString(details.mount_point),
                                 QString::fromStdString(details.serial));
        },
        [this](const MountPoint::DeviceDetails& details) {
            SX_LOG(SX_LOG_INFO, "Standalone::Monitor token removed: %s", details.mount_point.c_str());
            Q_EMIT sendEvent_sig(EVENT_REMOVED, MOD_STANDALONE, QString::fromStdString(details.mount_point),
                                 QString::fromStdString(details.serial));
        },
        "SX_VM");
    if (installStop([&monitor] { monitor.shutdown(); }))
        monitor.start();
    clearStop();
}

void TokenMonitorThread::runEternalFileSystemVolumeLoop() {}
