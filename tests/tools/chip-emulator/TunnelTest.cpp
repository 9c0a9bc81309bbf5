// The tunnel-file front end, in process, against host-style O_DIRECT frames.
#include "ChipHost.h"
#include "FrontEndTable.h"
#include "TunnelHost.h"

#include "chipemu/TunnelServer.h"
#include "testsupport/TempVolume.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace chipemu;

// The frame of the host's SELECT example: 77 bytes, CRCs as specified.
TEST(TunnelFrame, RequestLayoutAndCrc)
{
    // 13 bytes, which after the 64-byte header make up the 77 used bytes of the frame.
    Bytes apdu{0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};
    Bytes f = TunnelServer::requestFrame(apdu);
    ASSERT_EQ(f.size(), 512u);
    // Reads up to the first zero byte, so this also checks that the magic is terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data())), "CCID2MSCD");
    // Offset 16 holds the length of the APDU and offset 20 the pending value, which is 1 in a
    // request.
    EXPECT_EQ(getU32(f.data() + 16), 13u);
    EXPECT_EQ(getU32(f.data() + 20), 1u);
    EXPECT_EQ(Bytes(f.begin() + 77, f.end()), Bytes(512 - 77, 0));
    // zlib crc32("123456789") = CBF43926 (the ISO-HDLC check value).
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(TunnelServer::crc32(check, 9), 0xCBF43926u);
    EXPECT_EQ(TunnelServer::crc32(check, 0), 0u);
    Bytes back;
    EXPECT_TRUE(TunnelServer::parseRequest(f.data(), back));
    EXPECT_EQ(back, apdu);

    // Broken frames are not requests: bad data CRC, bad header CRC, pending 0, answer magic.
    struct Breakage {
        std::size_t offset;
        std::uint8_t flip;
    } cases[] = {{64, 0x01}, {56, 0x01}, {60, 0x80}, {20, 0x01}, {0, 'M' ^ 'C'}};
    for (auto c : cases) {
        Bytes g = f;
        g[c.offset] ^= c.flip;
        EXPECT_FALSE(TunnelServer::parseRequest(g.data(), back)) << c.offset;
    }
}

// Runs a TunnelServer inside the test process on a temporary volume. The server works on chip, so
// it is declared last and destroyed first. Tests can reach the chip and the server directly as
// well as through the file.
struct TunnelFixture : ::testing::Test {
    testsupport::TempVolume volume;
    Chip chip;
    std::unique_ptr<TunnelServer> server;

    void SetUp() override
    {
        ASSERT_TRUE(volume.valid()) << "no filesystem here accepts O_DIRECT";
        server = std::make_unique<TunnelServer>(chip, volume.path());
        std::string err;
        ASSERT_TRUE(server->start(&err)) << err;
    }
    ChipHost host()
    {
        std::string file = server->filePath();
        return ChipHost([file](const Bytes& c) { return tunnelTransmit(file, c).answer; });
    }
};

TEST_F(TunnelFixture, CreatesTheFirstNameAndAnswersLikeInProcess)
{
    EXPECT_EQ(std::filesystem::path(server->filePath()).filename(), "readme.pdf");
    EXPECT_GE(std::filesystem::file_size(server->filePath()), TunnelServer::kMinFileSize);
    ChipHost tunnel = host();
    // Both runs use the same chip, one after the other, so the table has to get the same answers
    // the second time.
    ChipHost direct(chip);
    auto viaTunnel = runTable(tunnel);
    auto inProcess = runTable(direct);
    // Checked first because the loop indexes both lists by the size of one.
    ASSERT_EQ(viaTunnel.size(), inProcess.size());
    for (std::size_t i = 0; i < viaTunnel.size(); ++i)
        EXPECT_EQ(viaTunnel[i], inProcess[i]) << "command " << i;
    // The secure channel works through the tunnel as well.
    EXPECT_EQ(tunnel.signIn(0, ChipConfig::defaultAdminPassword()), sw::OK);
    EXPECT_EQ(tunnel.send(0x00, 0x06), sw::OK);
}

TEST_F(TunnelFixture, BusyFramesDropsAndGarbage)
{
    std::string file = server->filePath();
    // The server shows busy frames before the real answer, and the host must keep polling through
    // them.
    server->control().pendingFrames = 2;
    auto r = tunnelTransmit(file, ChipHost::command(0x00, 0x06, {}));
    EXPECT_TRUE(r.answered);
    EXPECT_GE(r.busyFrames, 1u);

    // Affects one request only; the later ones in this test are served again without resetting it.
    server->control().dropNext = true;
    r = tunnelTransmit(file, ChipHost::command(0x00, 0x06, {}), std::chrono::milliseconds(200));
    EXPECT_FALSE(r.answered);

    // A corrupt request is left alone; the next good one is served.
    {
        // The inner block closes the stream, which flushes the frame to the file before the host
        // writes its own request to the same place.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        Bytes bad = TunnelServer::requestFrame(ChipHost::command(0x00, 0x06, {}));
        // Byte 70 lies behind the 64-byte header, so the header stays intact and only the part
        // after it is damaged.
        bad[70] ^= 0xFF;
        f.seekp(TunnelServer::kSectorOffset);
        f.write(reinterpret_cast<const char*>(bad.data()), 512);
    }
    auto before = server->answered();
    r = tunnelTransmit(file, ChipHost::command(0x00, 0x06, {}));
    EXPECT_TRUE(r.answered);
    // The count rises by exactly one, for the good request.
    EXPECT_EQ(server->answered(), before + 1);

    // Removed: requests wait; inserted again: served.
    server->setServing(false);
    r = tunnelTransmit(file, ChipHost::command(0x00, 0x06, {}), std::chrono::milliseconds(100));
    EXPECT_FALSE(r.answered);
    server->setServing(true);
    r = tunnelTransmit(file, ChipHost::command(0x00, 0x06, {}));
    EXPECT_TRUE(r.answered);
}

TEST(TunnelServer, UsesAnExistingLaterName)
{
    testsupport::TempVolume volume;
    ASSERT_TRUE(volume.valid());
    // The later name is the only one present, so the server must take it instead of creating
    // readme.pdf.
    std::filesystem::create_directories(volume.path() + "/Windows_x64");
    {
        // The temporary stream is closed at the end of the statement, so the five bytes are in the
        // file before the server starts.
        std::ofstream(volume.path() + "/Windows_x64/stolvex.exe") << "short";
    }
    Chip chip;
    TunnelServer server(chip, volume.path());
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.filePath(), volume.path() + "/Windows_x64/stolvex.exe");
    // The file held five bytes, so start must have grown it to the size the tunnel needs.
    EXPECT_GE(std::filesystem::file_size(server.filePath()), TunnelServer::kMinFileSize);
    auto r = tunnelTransmit(server.filePath(), ChipHost::command(0x00, 0x00, {}));
    EXPECT_TRUE(r.answered);
}
