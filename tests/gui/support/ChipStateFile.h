#pragma once
// What an emulated drive's chip holds after the program worked on it, read
// from the state file the emulator saves on request.

#include <gtest/gtest.h>

#include <string>

#include "chipemu/Chip.h"
#include "testsupport/EmulatorProcess.h"

inline chipemu::ChipState chipState(testsupport::EmulatorProcess& drive)
{
    EXPECT_TRUE(drive.control("save"));
    chipemu::Chip chip;
    std::string error;
    EXPECT_TRUE(chip.load(drive.stateFile(), &error)) << error;
    return chip.state();
}
