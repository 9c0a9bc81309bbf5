#pragma once
// Helpers for tests of a drive behind the private pcscd that answers late:
// the card on a virtual reader as a Device, and its late answer;
// Heartbeat.h judges the window meanwhile.
#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "apptestsupport/Heartbeat.h"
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

// The next answer of the emulated drive comes LATE ms late.
inline bool answerLate(testsupport::EmulatorProcess& emulator, int lateMs = kLateDriveMs)
{
    return emulator.control("delay " + std::to_string(lateMs));
}

} // namespace apptest
