// stolvex-chip-state --state FILE [--serial S] [--user] [--admin-changed] [--block] [--template]
//
// Writes a chip emulator state file for a drive in a given state: factory
// fresh, or initialized with one user (optionally with the administrator's
// factory password already changed), or with its user blocked, or holding
// the initialization template of other drives. An existing
// state file is loaded first, so the steps can be applied to a drive that
// was used in between. The chip runs in this process; the device library
// talks to it as it would to a drive.
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "ChipProvisioning.h"
#include "chipemu/Chip.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"

int main(int argc, char* argv[])
{
    std::string state, serial = "STX10001";
    bool user = false, adminChanged = false, block = false, storedTemplate = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--state" && i + 1 < argc)
            state = argv[++i];
        else if (a == "--serial" && i + 1 < argc)
            serial = argv[++i];
        else if (a == "--user")
            user = true;
        else if (a == "--admin-changed")
            adminChanged = true;
        else if (a == "--block")
            block = true;
        else if (a == "--template")
            storedTemplate = true;
        else {
            std::fprintf(stderr,
                         "usage: stolvex-chip-state --state FILE [--serial S] [--user] [--admin-changed] [--block] "
                         "[--template]\n");
            return 2;
        }
    }
    if (state.empty()) {
        std::fprintf(stderr, "stolvex-chip-state: --state is required\n");
        return 2;
    }
    chipemu::ChipConfig config;
    config.serial = serial;
    chipemu::Chip chip(config);
    std::string error;
    if (std::FILE* existing = std::fopen(state.c_str(), "rb")) {
        std::fclose(existing);
        if (!chip.load(state, &error)) {
            std::fprintf(stderr, "stolvex-chip-state: %s\n", error.c_str());
            return 1;
        }
    }
    try {
        auto factory = CallbackTransport::factory([&chip](const std::vector<uint8_t>& c) { return chip.transmit(c); });
        auto device = std::make_unique<Device>(BaseApplet::CCID, "in-process", serial, factory);
        if (user)
            provision::initializeWithUser(*device);
        if (adminChanged)
            provision::changeAdminPassword(*device);
        if (block)
            provision::blockUser(*device, 10);
        if (storedTemplate)
            provision::storeTemplate(*device, adminChanged ? provision::changedAdminPassword()
                                                           : provision::factoryAdminPassword());
        device.reset();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stolvex-chip-state: %s\n", e.what());
        return 1;
    }
    if (!chip.save(state, &error)) {
        std::fprintf(stderr, "stolvex-chip-state: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
