// Device information storage on the chip emulator: the admin template, the
// additional initialization information and the master-key store.

#include <gtest/gtest.h>

#include <cstring>

#include "ChipDeviceFixture.h"
#include "FdCapture.h"
#include "stolvex/StolvexAppletException.h"

using namespace chiptest;

namespace {

// Checks three records that lie back to back in the chip's storage: the admin template at offset
// 33 with 20 bytes, the additional information at 53 with 568, and the master keys at 621 with
// 184. A test calls the device and then compares both ends: the commands sent, unpacked by
// storageWrites() and storageReads(), and the bytes in the emulator, which chipStorage() takes
// without going through the device. Offsets and lengths are repeated as plain numbers, so moving a
// record means changing them here too.
class StorageTest : public ChipDeviceTest {
protected:
    // Storage reads (offset, length) and writes (offset, data) sent.
    std::vector<std::pair<uint16_t, Bytes>> storageWrites()
    {
        std::vector<std::pair<uint16_t, Bytes>> out;
        for (const auto& c : mainCommands())
            if (isMain(c, 0x10, 0x0A)) {
                const Bytes d = dataOf(c);
                // The offset travels low byte first: 6D 02 is 0x6D + 0x200, which is 621.
                out.emplace_back(static_cast<uint16_t>(d[0] | d[1] << 8), Bytes(d.begin() + 2, d.end()));
            }
        return out;
    }
    std::vector<std::pair<uint16_t, uint8_t>> storageReads()
    {
        std::vector<std::pair<uint16_t, uint8_t>> out;
        for (const auto& c : mainCommands())
            if (isMain(c, 0x00, 0x0A)) {
                const Bytes d = dataOf(c);
                out.emplace_back(static_cast<uint16_t>(d[0] | d[1] << 8), d[2]);
            }
        return out;
    }
    Bytes chipStorage(std::size_t offset, std::size_t n)
    {
        const auto s = chip.state().storage;
        return Bytes(s.begin() + offset, s.begin() + offset + n);
    }
};

TEST_F(StorageTest, NeverWrittenTemplateIsEmpty)
{
    open();
    const AdminTemplate t = device->getAdminTemplate();
    EXPECT_EQ(t._DataExist, 0);
    EXPECT_EQ(t.serialize(), Bytes(20, 0));
    const auto cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    expectCommand(cmds[0], {0x80, 0xA6, 0x00, 0x0A, 0x07}, {33, 0, 20});
}

TEST_F(StorageTest, UnavailableStorageReadsAsEmptyRecords)
{
    open();
    // Status 0x6581 is logged and turned into an empty result by the three readers, while 0x6708
    // in the next test is thrown to the caller.
    answer(0x00, 0x0A, withSw({}, 0x6581));
    FdCapture out(1);
    EXPECT_EQ(device->getAdminTemplate().serialize(), Bytes(20, 0));
    EXPECT_EQ(device->getAdditionalInitInformation().serialize(), Bytes(568, 0));
    EXPECT_TRUE(device->getMasterKeys().empty());
    const std::string text = out.take();
    EXPECT_NE(text.find("SW: 6581"), std::string::npos);
    EXPECT_NE(text.find("Error processed successfully"), std::string::npos);
}

TEST_F(StorageTest, OtherStatusWordsAndShortAnswersPropagate)
{
    open();
    answer(0x00, 0x0A, withSw({}, 0x6708));
    EXPECT_THROW(device->getAdminTemplate(), StolvexAppletException);

    answer(0x00, 0x0A, withSw(Bytes(10, 1)));
    FdCapture out(1);
    try {
        device->getAdminTemplate();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Not enough data to deserialize AdminTemplate");
    }
    EXPECT_NE(out.take().find("Failed to get Admin template obj"), std::string::npos);
}

TEST_F(StorageTest, WriteTemplateMarksItReadsBackAndStores)
{
    open();
    AdminTemplate t;
    t.min_pwd_len = 8;
    t.limit_exp_pwd_date = 90;
    t.mscd_radio_btn = 1;
    FdCapture out(1);
    device->writeAdminTemplate(t);
    EXPECT_NE(out.take().find("All test passed!"), std::string::npos);
    EXPECT_EQ(t._DataExist, 1);

    const auto cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 2u);
    Bytes expected = {33, 0};
    // Serialized after the write, because writeAdminTemplate() sets _DataExist in the caller's
    // object and the image has to contain that mark. The length 26 is 4 bytes of prefix, 2 of
    // offset and 20 of record.
    const Bytes image = t.serialize();
    expected.insert(expected.end(), image.begin(), image.end());
    expectCommand(cmds[0], {0x80, 0xA6, 0x10, 0x0A, 26}, expected);
    EXPECT_TRUE(isMain(cmds[1], 0x00, 0x0A));
    EXPECT_EQ(chipStorage(33, 20), image);
    EXPECT_EQ(device->getAdminTemplate().serialize(), image);
}

TEST_F(StorageTest, TemplateReadBackMismatchClearsAndFails)
{
    open();
    // The reads are replaced but writes still reach the emulator, so the storage check at the end
    // shows that the revert really cleared the section.
    answer(0x00, 0x0A, withSw(Bytes(20, 0x01)));
    AdminTemplate t;
    t.digits = 1;
    FdCapture out(1);
    EXPECT_THROW(device->writeAdminTemplate(t), std::runtime_error);
    const std::string text = out.take();
    const auto a = text.find("Tests isn't passed!");
    const auto b = text.find("Starting revert save template operation!");
    const auto c = text.find("Clear admin template section!");
    const auto d = text.find("Revert of save template operation is executed successfull!");
    ASSERT_NE(a, std::string::npos);
    // A text that is not found gives npos, the largest value, so a missing b or c breaks the
    // comparison after it. Nothing follows d, which therefore needs its own check.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(c, d);
    EXPECT_NE(d, std::string::npos);
    const auto writes = storageWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1], std::make_pair(uint16_t(33), Bytes(20, 0)));
    EXPECT_EQ(chipStorage(33, 20), Bytes(20, 0));
}

TEST_F(StorageTest, AdditionalInformationTravelsInThreePieces)
{
    open();
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "Ivan Ivanov");
    AdditionalInitInformation::setText(info._additional_info, std::string(255, 'a'));
    info._unix_time_of_device_initialized = 1709543101;
    info._percent4notify_log_overrflow = 80;
    // Written through initialization only; the chip's storage is set here.
    info._DataExist = 1;
    const Bytes image = info.serialize();
    {
        // SET DEVICE INFO DATA through the chip, as initialization does.
        for (std::size_t off = 0; off < image.size(); off += 240) {
            const std::size_t n = std::min<std::size_t>(240, image.size() - off);
            // The length byte counts 4 zero bytes, 2 of offset and n of data, at most 246. The 568
            // bytes go to offsets 53, 293 and 533; 293 is 0x125 and is sent as the bytes 25 01.
            Bytes apdu = {0x80, 0xA6, 0x10, 0x0A, static_cast<uint8_t>(6 + n), 0, 0, 0, 0};
            apdu.push_back(static_cast<uint8_t>(53 + off));
            apdu.push_back(static_cast<uint8_t>((53 + off) >> 8));
            apdu.insert(apdu.end(), image.begin() + off, image.begin() + off + n);
            ASSERT_EQ(Bytes(chip.transmit(apdu)), (Bytes{0x90, 0x00}));
        }
    }
    const AdditionalInitInformation back = device->getAdditionalInitInformation();
    EXPECT_EQ(back.serialize(), image);
    const auto reads = storageReads();
    const std::vector<std::pair<uint16_t, uint8_t>> expected = {{53, 240}, {293, 240}, {533, 88}};
    EXPECT_EQ(reads, expected);
}

Bytes keyBytes(uint8_t fill, std::size_t n = 32)
{
    return Bytes(n, fill);
}

TEST_F(StorageTest, MasterKeysAreAddedStampedAndRotated)
{
    open();
    EXPECT_TRUE(device->getMasterKeys().empty());
    const uint32_t before = nowUtc();
    device->addMasterKey(keyBytes(0x11, 20)); // padded
    device->addMasterKey(keyBytes(0x22, 40)); // cut
    auto keys = device->getMasterKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(Bytes(keys[0].key, keys[0].key + 32), [] {
        Bytes b(20, 0x11);
        b.resize(32, 0);
        return b;
    }());
    EXPECT_EQ(Bytes(keys[1].key, keys[1].key + 32), keyBytes(0x22));
    EXPECT_GE(uint32_t{keys[0].creationTime}, before);
    EXPECT_LE(uint32_t{keys[0].creationTime}, nowUtc());

    // The comparison is with the stored form: the key cut from 40 to 32 bytes equals this one, so
    // nothing is added.
    device->addMasterKey(keyBytes(0x22)); // already there
    EXPECT_EQ(device->getMasterKeys().size(), 2u);
    // Four more keys, 0x33 to 0x66, make six with the two present. The store holds five, so 0x11
    // is dropped from the front.
    for (uint8_t k = 3; k <= 6; ++k)
        device->addMasterKey(keyBytes(static_cast<uint8_t>(k * 0x11)));
    keys = device->getMasterKeys();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys.front().key[0], 0x22); // the oldest went
    EXPECT_EQ(keys.back().key[0], 0x66);

    clearLog();
    device->addMasterKey(keyBytes(0x77));
    const auto writes = storageWrites();
    // The store is written whole and in a single command, even for one new key.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].first, 621);
    EXPECT_EQ(writes[0].second.size(), 184u);
}

TEST_F(StorageTest, AddMasterKeyRefusesAnUnreadableStore)
{
    open();
    device->addMasterKey(keyBytes(0x11));
    const Bytes stored = chipStorage(621, 184);
    clearLog();
    // If this failed read counted as an empty store, as it does for getMasterKeys(), the write
    // would replace the stored key by the new one. The call has to throw before it writes.
    answer(0x00, 0x0A, withSw({}, 0x6581));
    EXPECT_THROW(device->addMasterKey(keyBytes(0x22)), StolvexAppletException);
    EXPECT_TRUE(storageWrites().empty());
    script(nullptr);
    EXPECT_EQ(chipStorage(621, 184), stored);
}

TEST_F(StorageTest, AddMasterKeyRefusesAShortAnswer)
{
    open();
    // 100 of the 184 bytes arrive with a good status word. Keys parsed from part of the store
    // would otherwise be written back as the whole.
    answer(0x00, 0x0A, withSw(Bytes(100, 0)));
    EXPECT_THROW(device->addMasterKey(keyBytes(0x22)), std::runtime_error);
    EXPECT_TRUE(storageWrites().empty());
}

} // namespace
