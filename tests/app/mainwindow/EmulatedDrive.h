#pragma once
// A drive for the window tests: the chip emulator in this process behind a
// real Device, entering and leaving the device controller as a monitored
// drive would.
#include <memory>
#include <string>

#include "chipemu/Chip.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

struct EmulatedDrive {
    explicit EmulatedDrive(const std::string& serial, chipemu::ChipConfig config = {})
        : name("in-process " + serial), chip(withSerial(std::move(config), serial))
    {
        auto factory = CallbackTransport::factory([this](const std::vector<uint8_t>& c) { return chip.transmit(c); });
        device = std::make_shared<Device>(BaseApplet::CCID, name, serial, factory);
    }
    ~EmulatedDrive() { remove(); }

    void insert() { DeviceControllerNoDubles::instance()->attachDevice(device, device->getSerialNumber()); }
    void remove()
    {
        if (DeviceControllerNoDubles::instance()->getDeviceBySerialNumber(device->getSerialNumber()))
            DeviceControllerNoDubles::instance()->detachDevice(name);
    }

    static chipemu::ChipConfig withSerial(chipemu::ChipConfig config, const std::string& serial)
    {
        config.serial = serial;
        return config;
    }

    std::string name;
    chipemu::Chip chip;
    std::shared_ptr<Device> device;
};
