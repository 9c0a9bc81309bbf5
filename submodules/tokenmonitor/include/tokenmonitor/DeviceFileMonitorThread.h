/*
 * Declares a QThread that reports volume arrivals and removals as signals; both argument types are
 * declared as meta-types, which a queued connection needs to copy them to a receiver on another
 * thread.
 */
#pragma once
#include <QMetaType>
#include <QThread>

#include <functional>
#include <mutex>
#include <string>

#include "tokenmonitor/MountPointDeviceDetails.h"

Q_DECLARE_METATYPE(MountPoint::DeviceDetails)

namespace DeviceFile {

// Runs the drive table's udev and mount-point monitor ("DFW").
class MonitorThread : public QThread {
    Q_OBJECT
public:
    enum Event : quint16 { ADDED = 0, REMOVED = 1 };
    Q_ENUM(Event)

    MonitorThread(const std::string& serviceName, QObject* parent);
    ~MonitorThread() override;

    void shutdown();

public Q_SLOTS:
    void stop();

Q_SIGNALS:
    void sendEvent_sig(DeviceFile::MonitorThread::Event event, const MountPoint::DeviceDetails& details);
    void send_error_sig(QString err);

protected:
    void run() override;

private:
    // A reference, not a copy: the string it is bound to must outlive this object.
    const std::string& m_name;
    std::string m_prefix;
    std::function<void()> m_stopFunction;
    bool m_stopRequested = false;
    std::mutex m_stopMutex;

    friend class WriterThread;
};

} // namespace DeviceFile

Q_DECLARE_METATYPE(DeviceFile::MonitorThread::Event)
