#pragma once
// Helpers for tests of a drive behind the private pcscd that answers late:
// the card on a virtual reader as a Device, and a heartbeat on the GUI
// thread that shows whether the window froze meanwhile.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "stolvex/Device.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/PcscEnv.h"

namespace apptest {

// The card on virtual reader INDEX once pcscd shows it (within 10 s), or
// empty. Link testsupport.
inline std::shared_ptr<Device> openVirtualReader(int index)
{
    std::shared_ptr<Device> device;
    testsupport::waitFor(
        [&] {
            try {
                device = std::make_shared<Device>(BaseApplet::CCID, testsupport::readerName(index), "");
                return true;
            } catch (const std::exception&) {
                return false;
            }
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
    return device;
}

// Starts the chip emulator (serial SERIAL, or its default) on virtual reader
// INDEX into EMULATOR, and returns its card once pcscd shows it, or empty.
inline std::shared_ptr<Device> startOnVirtualReader(std::unique_ptr<testsupport::EmulatorProcess>& emulator, int index,
                                                    const std::string& serial = std::string())
{
    testsupport::EmulatorOptions o;
    o.vpcdPort = testsupport::vpcdPort(index);
    if (!serial.empty())
        o.serial = serial;
    emulator = std::make_unique<testsupport::EmulatorProcess>(o);
    if (!emulator->start())
        return nullptr;
    return openVirtualReader(index);
}

// Ticks of a timer on the GUI thread: how often it ran, and the longest
// pause between two runs (a frozen window shows as one long pause).
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longestGap = std::max(m_longestGap, now - m_last);
            m_last = now;
            ++m_ticks;
        });
        m_timer.start();
    }
    int ticks() const { return m_ticks; }
    qint64 longestGapMs() const { return m_longestGap; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
    int m_ticks = 0;
};

} // namespace apptest
