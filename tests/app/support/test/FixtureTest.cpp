// The shared fixture itself: the emulated drive's way in and out of the
// device controller, writes straight to the chip, and scripted answers.
#include <gtest/gtest.h>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/EmulatedDrive.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

using apptest::Bytes;
using apptest::EmulatedDrive;

namespace {

std::shared_ptr<Device> held(const std::string& serial)
{
    return DeviceControllerNoDubles::instance()->getDeviceBySerialNumber(serial);
}

TEST(EmulatedDrive, EntersAndLeavesTheControllerAndLeavesWhenDestroyed)
{
    {
        EmulatedDrive drive("STX30001", "Stolvex Virtual Drive (STX30001) 00 00");
        EXPECT_EQ(held("STX30001"), nullptr);
        drive.insert();
        EXPECT_EQ(held("STX30001"), drive.device);
        drive.remove();
        EXPECT_EQ(held("STX30001"), nullptr);
        drive.remove(); // a second time is harmless

        // Removed is not pulled out: the chip answers again once inserted.
        drive.insert();
        EXPECT_EQ(held("STX30001"), drive.device);
        EXPECT_TRUE(drive.signInAdmin());
        drive.device->signOut();
    }
    EXPECT_EQ(held("STX30001"), nullptr);
}

TEST(EmulatedDrive, PulledOutPrimaryDriveAnswersNothingAndIsGone)
{
    dlgtest::PrimaryDrive primary(dlgtest::PrimaryDrive::Setup::Untouched);
    const std::string serial = primary.chip().config().serial;
    EXPECT_EQ(held(serial), primary.device());
    primary.remove();
    EXPECT_EQ(held(serial), nullptr);
    bool signedIn = false;
    try {
        signedIn = primary.drive().signInAdmin();
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(signedIn);
}

TEST(EmulatedDrive, ChipStorageWritesLandWholeAcrossCommandPieces)
{
    // Sizes around the 120 bytes one command carries, at an odd offset.
    for (const std::size_t size : {std::size_t(1), std::size_t(120), std::size_t(121), std::size_t(300)}) {
        EmulatedDrive drive;
        const uint16_t offset = 101;
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        Bytes want = drive.chip().state().storage;
        std::copy(bytes.begin(), bytes.end(), want.begin() + offset);
        apptest::writeChipStorage(drive.chip(), offset, bytes);
        // Those bytes and nothing around them.
        EXPECT_EQ(drive.chip().state().storage, want) << size;
    }
}

TEST(EmulatedDrive, FailNthAnswersOnlyThatCommandOfItsOperation)
{
    using namespace apptest::opcodes;
    const Bytes getIds = {0x80, 0xA6, 0x00, 0x02, 0x00};
    const Bytes getIdsProtected = {0x80, 0xA6, 0x01, 0x02, 0x00};
    const Bytes getInfo = {0x80, 0xA6, 0x00, 0x0A, 0x00};
    const Bytes select = {0x00, 0xA4, 0x04, 0x00, 0x00};
    EmulatedDrive::Script script = apptest::failNth(kGetIds, 0x6A82, 1);
    EXPECT_EQ(script(getInfo), std::nullopt);
    EXPECT_EQ(script(select), std::nullopt);
    EXPECT_EQ(script(getIds), std::nullopt);
    EXPECT_EQ(script(getIdsProtected), apptest::statusWord(0x6A82));
    EXPECT_EQ(script(getIds), std::nullopt);
}

} // namespace
