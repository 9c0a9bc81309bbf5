/*
 * Checks how DeviceInfoBuilder accepts a device event and finds the serial number of its drive.
 * processTheEvent judges a volume by the files on it and a reader by whether it has a serial
 * number. serialNumberGet prefers the serial in the event; otherwise it takes a reader's from the
 * parentheses in its name and asks a volume's drive through the tunnel file. That last path runs
 * once against an emulator process and once with nobody answering.
 */
#include "stolvex/Device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "tokenmonitor/DeviceInfoBuilder.h"
#include "MonitorTestUtil.h"
#include "testsupport/EmulatorProcess.h"
#include "testsupport/TempVolume.h"

using testutil::TempDir;
using testutil::writeFile;

namespace {

// Turns the outcome into one string, so a table can hold "accepted" next to the error texts. Only
// std::runtime_error is caught; an exception of another type leaves the function and fails the
// test.
std::string failureOf(const InfoBuilderDevObj& object)
{
    try {
        DeviceInfoBuilder::processTheEvent(object);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "accepted";
}

// The place matters as well as the name: readme.pdf counts in the root but not in Windows, where
// stolvex.exe does.
TEST(DeviceInfoBuilder, VolumeMustHoldOneOfTheDrivesFiles)
{
    struct Case {
        const char* file; // nullptr: nothing on the volume
        bool asDirectory;
        const char* result;
    } cases[] = {
        {"readme.pdf", false, "accepted"},
        {"stolvex.exe", false, "accepted"},
        {"Windows/stolvex.exe", false, "accepted"},
        {"Windows_x64/stolvex.exe", false, "accepted"},
        {"Windows_x86/stolvex.exe", false, "accepted"},
        {"readme.pdf", true, "accepted"}, // any kind of entry counts
        {"Windows/readme.pdf", false, "Error can't found file for mscd2ccid"},
        {nullptr, false, "Error can't found file for mscd2ccid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // Each case needs an empty volume, since a file left by an earlier one would get a later
        // one accepted.
        TempDir dir;
        if (c.file && c.asDirectory)
            writeFile(dir.sub(std::string(c.file) + "/inner"), "");
        else if (c.file)
            writeFile(dir.sub(c.file), "x");
        const InfoBuilderDevObj volume(BaseApplet::MSCD2CCID, QString::fromStdString(dir.path()), "SN");
        EXPECT_EQ(failureOf(volume), c.result) << (c.file ? c.file : "(none)");
    }
}

TEST(DeviceInfoBuilder, EscapedBlankInTheMountPathIsLookedUpAsABlank)
{
    TempDir dir;
    writeFile(dir.sub("My Drive/readme.pdf"), "x");
    // Holds a backslash and the digits 040, the octal code of a blank as mount tables write it,
    // while the directory on disk has a real blank.
    const QString escaped = QString::fromStdString(dir.path()) + "/My\\040Drive";
    const InfoBuilderDevObj out =
        DeviceInfoBuilder::processTheEvent(InfoBuilderDevObj(BaseApplet::MSCD2CCID, escaped, "SN"));
    EXPECT_EQ(out.name, escaped); // returned as received

    QString text = "a\\040b\\040\\04";
    QStringNormalize(text);
    // Both complete \040 sequences become blanks; the cut-off \04 at the end is kept as it stands.
    EXPECT_EQ(text, "a b \\04");
}

TEST(DeviceInfoBuilder, ReaderNeedsASerialNumberAndTransportMustBeKnown)
{
    EXPECT_EQ(failureOf(InfoBuilderDevObj(BaseApplet::CCID, "Stolvex (SN1)", "SN1")), "accepted");
    EXPECT_EQ(failureOf(InfoBuilderDevObj(BaseApplet::CCID, "Stolvex (SN1)", "")), "Do not have serial number");
    // The cast makes a transport that no branch handles, so the event is refused although it has a
    // serial number.
    EXPECT_EQ(failureOf(InfoBuilderDevObj(static_cast<BaseApplet::TransmitBy>(7), "x", "SN1")),
              "Event wasn't processed");
}

TEST(DeviceInfoBuilder, SerialNumberFromTheReaderName)
{
    struct Case {
        const char* name;
        const char* serial;
    } cases[] = {
        {"Stolvex Virtual Drive (STX10001) 00 00", "STX10001"},
        {"Reader (A1B2) (C3)", "A1B2"}, // the first group
        {"Reader () (C3)", "C3"},       // the first group with text
        {"Reader (A (B) C)", "A (B"},   // up to the first closing parenthesis
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceInfoBuilder::serialNumberGet(InfoBuilderDevObj(BaseApplet::CCID, c.name, "")), c.serial)
            << c.name;
    // A serial that came with the event is kept, with no device command.
    EXPECT_EQ(DeviceInfoBuilder::serialNumberGet(InfoBuilderDevObj(BaseApplet::CCID, "Reader (A1)", "GIVEN")), "GIVEN");
    EXPECT_EQ(DeviceInfoBuilder::serialNumberGet(InfoBuilderDevObj(BaseApplet::MSCD2CCID, "/media/none", "GIVEN")),
              "GIVEN");
}

TEST(DeviceInfoBuilder, SerialNumberOfAVolumeComesFromTheConfigurationApplet)
{
    testsupport::TempVolume volume;
    ASSERT_TRUE(volume.valid());
    ASSERT_TRUE(volume.createTunnelFile());
    testsupport::EmulatorOptions options;
    options.serial = "STX10002";
    options.tunnelDir = volume.path();
    // Declared after the volume, so it is destroyed before the directory it works in.
    testsupport::EmulatorProcess emulator(options);
    ASSERT_TRUE(emulator.start());
    // The name's parentheses are not looked at for a volume.
    EXPECT_EQ(DeviceInfoBuilder::serialNumberGet(
                  InfoBuilderDevObj(BaseApplet::MSCD2CCID, QString::fromStdString(volume.path()), "")),
              "STX10002");
}

// A volume whose drive does not answer its tunnel file: given up after the
// probe's second, not the drive's own minutes.
TEST(DeviceInfoBuilder, SilentVolumeIsAskedWithTheProbesTimings)
{
    testsupport::TempVolume volume;
    ASSERT_TRUE(volume.valid());
    ASSERT_TRUE(volume.createTunnelFile());
    const auto start = std::chrono::steady_clock::now();
    // The tunnel file exists but no emulator was started, so the request goes unanswered and the
    // call has to end by itself.
    EXPECT_ANY_THROW(DeviceInfoBuilder::serialNumberGet(
        InfoBuilderDevObj(BaseApplet::MSCD2CCID, QString::fromStdString(volume.path()), "")));
    // Five seconds leave a slow machine room above the one-second probe and still expose a wait of
    // minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Empty parentheses count as no serial number, and the caller must get an exception rather than an
// empty string.
TEST(DeviceInfoBuilder, NoSerialNumberAnywhereThrows)
{
    // No reader of that name (and no PC/SC service in this executable).
    EXPECT_ANY_THROW(DeviceInfoBuilder::serialNumberGet(InfoBuilderDevObj(BaseApplet::CCID, "Reader ()", "")));
}

} // namespace
