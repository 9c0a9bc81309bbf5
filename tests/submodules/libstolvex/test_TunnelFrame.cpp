#include "fs_tunel_obj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t off)
{
    return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A device answer sector as the chip writes it.
std::vector<uint8_t> answerSector(const std::vector<uint8_t>& data, uint32_t pending = 0,
                                  const char* magic = "MSCD2CCID")
{
    std::vector<uint8_t> s(512, 0);
    memcpy(s.data(), magic, 9);
    put32(s, 16, static_cast<uint32_t>(data.size()));
    put32(s, 20, pending);
    std::copy(data.begin(), data.end(), s.begin() + 64);
    put32(s, 56, crc32_func(s.data() + 64, data.size()));
    put32(s, 60, crc32_func(s.data(), 60));
    return s;
}

} // namespace

// Check values of CRC-32/ISO-HDLC from the CRC catalogue (reveng): "123456789" -> CBF43926.
TEST(TunnelCrc, CatalogueVectors)
{
    const std::string check = "123456789";
    EXPECT_EQ(crc32_func(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
    EXPECT_EQ(crc32_func(nullptr, 0), 0u);
    const uint8_t zeros[32] = {};
    EXPECT_EQ(crc32_func(zeros, sizeof zeros), 0x190A55ADu); // 32 zero bytes
}

TEST(TunnelFrame, SelectRequestLayout)
{
    const std::vector<uint8_t> cmd = {0x00, 0xA4, 0x04, 0x00, 0x08, 0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};
    const fs_tunel_obj req(cmd, fs_tunel_obj::send);
    const std::vector<uint8_t> f = req.data();
    ASSERT_EQ(f.size(), 77u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 10), std::string("CCID2MSCD\0", 10));
    EXPECT_EQ(f[10], 0);
    EXPECT_EQ(f[11], 0);
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 12, f.begin() + 16), std::vector<uint8_t>({0x00, 0xA4, 0x04, 0x00}));
    EXPECT_EQ(u32(f, 16), 13u);
    EXPECT_EQ(u32(f, 20), 1u);
    EXPECT_TRUE(std::all_of(f.begin() + 24, f.begin() + 56, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(u32(f, 56), crc32_func(cmd.data(), cmd.size()));
    EXPECT_EQ(u32(f, 60), crc32_func(f.data(), 60));
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 64, f.end()), cmd);
    EXPECT_TRUE(req.isPending());
    EXPECT_EQ(req.frameType(), fs_tunel_obj::send);

    // Our own request, read back from the sector, is valid and still pending.
    std::vector<uint8_t> sector(512, 0);
    std::copy(f.begin(), f.end(), sector.begin());
    ASSERT_TRUE(fs_tunel_obj::isValid(sector));
    const fs_tunel_obj back(sector.data(), sector.size());
    EXPECT_TRUE(back.isPending());
    EXPECT_EQ(back.frameType(), fs_tunel_obj::send);
    EXPECT_EQ(back.payload(), cmd);
}

TEST(TunnelFrame, ValidityOfBrokenSectors)
{
    const std::vector<uint8_t> data = {0x01, 0x02, 0x90, 0x00};
    struct Case {
        const char* what;
        std::vector<uint8_t> sector;
        bool valid;
    };
    std::vector<Case> cases;
    cases.push_back({"good answer", answerSector(data), true});
    cases.push_back({"host magic passes too", answerSector(data, 0, "CCID2MSCD"), true});
    cases.push_back({"wrong magic", answerSector(data, 0, "MSCD2CCIX"), false});
    {
        auto s = answerSector(data);
        s[65] ^= 1; // data changed after its CRC
        cases.push_back({"bad data CRC", s, false});
    }
    {
        auto s = answerSector(data);
        s[30] ^= 1; // inside the header CRC's range
        cases.push_back({"bad header CRC", s, false});
    }
    {
        std::vector<uint8_t> big(262, 0x55);
        cases.push_back({"length 262", answerSector(big), false});
        std::vector<uint8_t> max(261, 0x55);
        cases.push_back({"length 261", answerSector(max), true});
    }
    {
        auto s = answerSector(data);
        s.resize(71);
        cases.push_back({"shorter than 72 bytes", s, false});
    }
    {
        // A length that points past what was read.
        std::vector<uint8_t> d(20, 0x11);
        auto s = answerSector(d);
        s.resize(80);
        cases.push_back({"data beyond the read size", s, false});
    }
    cases.push_back({"all zero", std::vector<uint8_t>(512, 0), false});
    for (const auto& c : cases)
        EXPECT_EQ(fs_tunel_obj::isValid(c.sector), c.valid) << c.what;
}

TEST(TunnelFrame, ParseAnswer)
{
    const auto s = answerSector({0x90, 0x00});
    const fs_tunel_obj a(s.data(), s.size());
    EXPECT_EQ(a.frameType(), fs_tunel_obj::recive);
    EXPECT_FALSE(a.isPending());
    EXPECT_EQ(a.payload(), std::vector<uint8_t>({0x90, 0x00}));

    const auto busy = answerSector({0x90, 0x00}, 7);
    EXPECT_TRUE(fs_tunel_obj(busy.data(), busy.size()).isPending());

    const uint8_t shortData[10] = {};
    const fs_tunel_obj empty(shortData, sizeof shortData);
    EXPECT_EQ(empty.frameType(), fs_tunel_obj::send);
    EXPECT_TRUE(empty.payload().empty());
}
