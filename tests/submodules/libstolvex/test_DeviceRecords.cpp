// Chip records: byte-exact round trips, erased (all-0xFF) images, refusal of
// images of the wrong length, and the texts the system logs.

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <stdexcept>

#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/AppletVersion.h"
#include "stolvex/DeviceInformation.h"
#include "stolvex/JournalParameters.h"
#include "stolvex/Lun2Str.h"
#include "stolvex/MasterKeysStore.h"
#include "stolvex/MemoryCardInfo.h"
#include "stolvex/PasswordPolicy.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the chip records as byte images: each is parsed from or written to a fixed layout, and
// numbers are stored low byte first. patterned() supplies images whose neighbouring bytes differ,
// since adding 7 modulo 256 repeats only after 256 bytes, so a field read at a wrong offset shows
// up. Records are parsed, compared field by field and written back, then tried with all-0xFF
// images, which must read as zeros, and with wrong lengths, which must throw. The remaining tests
// pin the logged texts, the comparison functions and the way the key store fills and drops keys.
Bytes patterned(std::size_t n, uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

// Returns the message of a runtime_error, or an empty string if nothing was thrown. Any other
// exception type passes through and fails the calling test.
template <typename F> std::string errorOf(F f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(AccountParametersTest, RecordRoundTripsByteForByte)
{
    const Bytes image = patterned(112, 3);
    const AccountParameters p(image);
    // The pattern starts 03 0A 11 18, which read low byte first gives 0x18110A03.
    EXPECT_EQ(p.id, 0x18110A03u);
    EXPECT_EQ(p.label.size(), 64u);
    // The label takes bytes 4 to 67 and the 16-byte salt follows at 68 to 83.
    EXPECT_EQ(p.salt, Bytes(image.begin() + 68, image.begin() + 84));
    EXPECT_EQ(p.attempts[0], image[96]);
    EXPECT_EQ(p.attempts[3], image[99]);
    EXPECT_EQ(p.data(), image);
}

TEST(AccountParametersTest, LabelKeepsTrailingZerosAndIsCutTo64)
{
    Bytes image(112, 0);
    std::memcpy(image.data() + 4, "Ivanov", 6);
    const AccountParameters p(image);
    // The label keeps its full 64 characters, zeros included, so its size says nothing about the
    // length of the visible text.
    ASSERT_EQ(p.label.size(), 64u);
    EXPECT_EQ(p.label.substr(0, 6), "Ivanov");
    EXPECT_EQ(p.data(), image);

    AccountParameters longLabel;
    longLabel.label = std::string(70, 'x');
    const Bytes out = longLabel.data();
    ASSERT_EQ(out.size(), 112u);
    EXPECT_EQ(std::string(out.begin() + 4, out.begin() + 68), std::string(64, 'x'));
    EXPECT_EQ(out[68], 0); // salt starts right after the cut label
}

TEST(AccountParametersTest, SaltOfAnotherLengthKeepsTheRecordSize)
{
    AccountParameters p;
    // Only 16 of the 20 bytes fit: offset 83 is the last salt byte, and offset 84 must already
    // hold the low byte of the policy.
    p.salt = Bytes(20, 0xAB);
    p.policy = 0x11223344;
    const Bytes out = p.data();
    ASSERT_EQ(out.size(), 112u);
    EXPECT_EQ(out[83], 0xAB);
    EXPECT_EQ(out[84], 0x44); // the policy stays at its offset
}

TEST(AccountParametersTest, WrongLengthsAreRefusedAndErasedImageIsEmpty)
{
    EXPECT_THROW(AccountParameters{Bytes(111, 0)}, std::runtime_error);
    EXPECT_THROW(AccountParameters{Bytes(113, 0)}, std::runtime_error);
    EXPECT_THROW(AccountParameters(Bytes{}), std::runtime_error);
    // An erased image yields id 0, not 0xFFFFFFFF, and is written back as zeros. This is the one
    // case where parsing and writing do not return the same bytes.
    const AccountParameters erased(Bytes(112, 0xFF));
    EXPECT_EQ(erased.id, 0u);
    EXPECT_EQ(erased.policy.word, 0u);
    EXPECT_EQ(erased.data(), Bytes(112, 0));
}

TEST(AccountParametersTest, PrivilegeWords)
{
    EXPECT_EQ(getUserPrivileges(), 0x80u);
    // Accounts 1 to 7 each get two bits, 3 << (2 * id): account 2 gives 0x30 and account 7 gives
    // 0xC000. Account 0 and the tested ids from 8 up get none.
    const uint32_t expected[] = {0, 0xC, 0x30, 0xC0, 0x300, 0xC00, 0x3000, 0xC000, 0, 0};
    for (uint32_t id = 0; id < 10; ++id)
        EXPECT_EQ(getMemoryPartitionPrivilegesFor(id), expected[id]) << "account " << id;
    EXPECT_EQ(getMemoryPartitionPrivilegesFor(255), 0u);
}

TEST(PasswordPolicyTest, PacksFieldsIntoTheirBits)
{
    // upper, digits, must change; min 8, 90 days, 3 previous: C5 48 CB 00
    const PasswordPolicy p = PasswordPolicy::make(true, false, true, false, true, 8, 90, 3);
    // The minimum length starts at bit 8, the lifetime at bit 13 and the history at bit 22: 8 << 8
    // is 0x800, 90 << 13 is 0xB4000 and 3 << 22 is 0xC00000. With the flag byte 0xC5 they add up
    // to 0x00CB48C5.
    EXPECT_EQ(p.word, 0x00CB48C5u);
    EXPECT_TRUE(p.upperCase());
    EXPECT_FALSE(p.lowerCase());
    EXPECT_EQ(p.minLength(), 8u);
    EXPECT_EQ(p.lifetimeDays(), 90u);
    EXPECT_EQ(p.historyCount(), 3u);
    // Minimum length and history saturate; the lifetime keeps the bits of its field.
    const PasswordPolicy cut = PasswordPolicy::make(false, false, false, false, false, 40, 600, 17);
    EXPECT_EQ(cut.minLength(), 31u);
    // The lifetime has nine bits, so 600 becomes 600 - 512 = 88.
    EXPECT_EQ(cut.lifetimeDays(), 88u);
    EXPECT_EQ(cut.historyCount(), 15u);
    // One above the limit (32 and 16) must give the same full fields as the limit itself (31 and
    // 15) on the next line. Plain masking would turn both into 0.
    EXPECT_EQ(PasswordPolicy::make(false, false, false, false, false, 32, 0, 16).word & 0x03C01F00u, 0x03C01F00u);
    EXPECT_EQ(PasswordPolicy::make(false, false, false, false, false, 31, 0, 15).word & 0x03C01F00u, 0x03C01F00u);
    // Bits 4, 5 and 26 to 31 belong to no field and stay clear even when the inputs are too large.
    EXPECT_EQ(cut.word & 0xFC000030u, 0u);
    // The user may change the password although all five flags passed to make() are false.
    EXPECT_TRUE(cut.userMayChange());
}

TEST(JournalParametersTest, RoundTripErasedAndWrongLength)
{
    const Bytes image = patterned(16, 9);
    const JournalParameters jp = JournalParameters::fromBytes(image);
    EXPECT_EQ(jp.head, image[0]);
    // The capacity directly follows the one-byte head at offset 1, and the length follows at 5, so
    // the image has no alignment gaps.
    EXPECT_EQ(uint32_t{jp.capacity}, static_cast<uint32_t>(image[1] | image[2] << 8 | image[3] << 16 | image[4] << 24));
    EXPECT_EQ(uint32_t{jp.length}, static_cast<uint32_t>(image[5] | image[6] << 8 | image[7] << 16 | image[8] << 24));
    EXPECT_EQ(jp.state, image[9]);
    EXPECT_EQ(jp.mode, image[10]);
    EXPECT_EQ(jp.last, image[15]);
    // The bytes between mode and last, 11 to 14, are not checked by name; this comparison shows
    // that they survive as well.
    EXPECT_EQ(jp.data(), image);

    const JournalParameters erased = JournalParameters::fromBytes(Bytes(16, 0xFF));
    EXPECT_EQ(erased.data(), Bytes(16, 0));
    EXPECT_THROW(JournalParameters::fromBytes(Bytes(15, 0)), std::runtime_error);
    EXPECT_THROW(JournalParameters::fromBytes(Bytes(17, 0)), std::runtime_error);
}

// Builds a card image with the four leading 0x5A bytes that make it changeable and the partition
// count at offset 20. The other bytes stay patterned, including entries beyond the count.
Bytes memoryCardImage(uint32_t partitionCount)
{
    Bytes image = patterned(240, 1);
    std::memcpy(image.data(), "\x5A\x5A\x5A\x5A", 4);
    std::memcpy(image.data() + 20, &partitionCount, 4);
    return image;
}

TEST(MemoryCardInfoTest, UsedEntriesParsedAndImageRoundTrips)
{
    const Bytes image = memoryCardImage(2);
    const MemoryCardInfo info(image);
    ASSERT_EQ(info.partitions.size(), 2u);
    // Entries are 23 bytes long and start at offset 24, so entry 1 begins at 47, with a 16-byte
    // name first and the device type in its last byte, 69. Eight entries end at 24 + 8 * 23 = 208,
    // where maxAccounts sits.
    EXPECT_EQ(info.partitions[1].name, std::string(image.begin() + 47, image.begin() + 63));
    EXPECT_EQ(info.partitions[1].deviceType, image[24 + 23 + 22]);
    EXPECT_EQ(info.maxAccounts, image[208]);
    EXPECT_EQ(info.lifecycle, image[209]);
    EXPECT_EQ(info.serial.size(), 16u);
    EXPECT_TRUE(info.changeable());
    // Six of the eight entries are unused but hold pattern bytes, so they must be kept and written
    // back too.
    EXPECT_EQ(info.data(), image);
}

TEST(MemoryCardInfoTest, CountAboveEightKeepsTheEightEntries)
{
    const Bytes image = memoryCardImage(9);
    const MemoryCardInfo info(image);
    // The stored count stays 9 although there is room for eight entries; lowering it to 8 would
    // change the image when it is written back.
    EXPECT_EQ(info.partitionCount, 9u);
    EXPECT_EQ(info.partitions.size(), 8u);
    EXPECT_EQ(info.data(), image);
}

TEST(MemoryCardInfoTest, ErasedAndWrongLength)
{
    const MemoryCardInfo erased{Bytes(240, 0xFF)};
    // Taken literally, an erased count would be 0xFFFFFFFF. It is cleared with the rest, and
    // without the 0x5A bytes the card is not changeable.
    EXPECT_EQ(erased.partitionCount, 0u);
    EXPECT_FALSE(erased.changeable());
    EXPECT_THROW(MemoryCardInfo{Bytes(239, 0)}, std::runtime_error);
    EXPECT_THROW(MemoryCardInfo{Bytes(241, 0)}, std::runtime_error);
}

TEST(MemoryCardInfoTest, Texts)
{
    MemoryPartitionSettingFlags flags;
    flags.bytes[0] = 0x05;
    flags.bytes[1] = 0x1B;
    // The texts are compared character for character, spelling and line ends included, so a change
    // to a label in str() has to be made here as well.
    EXPECT_EQ(flags.str(), "Removable drive: Yes\nRead Only: No\nSupport SCSI standart: Yes\n"
                           "Encryption type: TRW Magma\nSupport of MSCD tunnel: Yes\nWrite protection is on: Yes\n");
    flags.bytes[1] = 0x06;
    EXPECT_NE(flags.str().find("Encryption type: Unable\n"), std::string::npos);

    PartitionConfig part;
    part.name = "SECURE";
    part.sectors = 2048;
    part.deviceType = 4;
    // The flags text already ends with a line break and another one follows it, which leaves an
    // empty line before the device type.
    EXPECT_EQ(part.str(), "Наименование раздела: SECURE\nКоличество секторов в разделе: 2048\n"
                          "Флаги настроек раздела: \n" +
                              part.flags.str() + "\nТип устройства: 4");

    MemoryCardInfo info;
    info.serial = "CARD";
    info.partitionCount = 1;
    info.partitions.push_back(part);
    info.maxAccounts = 8;
    info.lifecycle = 1;
    info.checksum = 77;
    // The record was built by hand without the 0x5A marker, hence "Not available" in the first
    // line.
    EXPECT_EQ(info.str(), "Доступность изменения параметров карты: Not available\nСерийный номер карты: CARD\n"
                          "Количество разделов карты: 1\nНастраиваемые параметры разделов: \n" +
                              part.str() +
                              "\nМаксимальное количество учетных записей: 8\n"
                              "Жизненные циклы апплета: 1\nКонтрольная сумма: 77");

    DeviceInformation di;
    di.name = "reader";
    di.serial = "STX1";
    di.version = AppletVersion(1, 2, 3, 4);
    di.accountIds = {0, 1};
    di.memoryCardInfo = info;
    // Each account id is followed by a space, the last one too, and the card text continues on the
    // same line.
    EXPECT_EQ(di.str(), "reader\nSTX1\n1.2.3.4\n0 1 " + info.str());
}

TEST(AppletVersionTest, FromAnswerAndText)
{
    EXPECT_EQ(AppletVersion().str(), "0.0.0.0");
    // Unlike the records, a version answer is not refused for its length: fewer than four bytes
    // give all zeros, and bytes after the fourth are ignored.
    EXPECT_EQ(AppletVersion::fromAnswer({1, 2, 3}).str(), "0.0.0.0");
    EXPECT_EQ(AppletVersion::fromAnswer({1, 2, 3, 4, 5, 6}).str(), "1.2.3.4");
    EXPECT_EQ(AppletVersion(255, 0, 10, 7).str(), "255.0.10.7");
}

TEST(Lun2StrTest, Names)
{
    // The keys are the partition states 0 to 3, the numbers that the connection commands use.
    EXPECT_EQ(stolvex::Lun2Str.at(0), "Not available");
    EXPECT_EQ(stolvex::Lun2Str.at(1), "Dissconnect only");
    EXPECT_EQ(stolvex::Lun2Str.at(2), "Read only");
    EXPECT_EQ(stolvex::Lun2Str.at(3), "R/W");
}

// The storage records share the rules: exact length, all-0xFF is empty.
template <typename R> void checkStorableRules(std::size_t size, const std::string& name)
{
    R r;
    const Bytes image = patterned(size, 5);
    r.deserialize(image);
    EXPECT_EQ(r.serialize(), image) << name;
    // The same object is used again, so the erased image has to overwrite all the values left by
    // the patterned one.
    r.deserialize(Bytes(size, 0xFF));
    EXPECT_EQ(r.serialize(), Bytes(size, 0)) << name;
    EXPECT_EQ(errorOf([&] { r.deserialize(Bytes(size - 1, 0)); }), "Not enough data to deserialize " + name);
    EXPECT_EQ(errorOf([&] { r.deserialize(Bytes()); }), "Not enough data to deserialize " + name);
    // For an image that is too long, a non-empty message is enough; its wording is not fixed.
    EXPECT_NE(errorOf([&] { r.deserialize(Bytes(size + 1, 0)); }), "") << name;
    EXPECT_EQ(R().serialize(), Bytes(size, 0)) << name;
}

TEST(StorableRecordsTest, LengthAndErasedRules)
{
    checkStorableRules<AdminTemplate>(20, "AdminTemplate");
    checkStorableRules<AdditionalInitInformation>(568, "AdditionalInitInformation");
    // 184 bytes are a 4-byte start and five slots of 36, each a 32-byte key and a 4-byte creation
    // time.
    checkStorableRules<MasterKeysStore>(184, "MasterKeysStore");
}

TEST(AdminTemplateTest, FieldsSitAtTheirOffsets)
{
    AdminTemplate t;
    t.min_pwd_len = 8;
    t.limit_exp_pwd_date = 0x0102;
    t.ccid_radio_btn = 1;
    const Bytes img = t.serialize();
    EXPECT_EQ(img[5], 8);
    // The two-byte date is stored low byte first, so 0x0102 appears as 02 01.
    EXPECT_EQ(img[12], 0x02);
    EXPECT_EQ(img[13], 0x01);
    EXPECT_EQ(img[18], 1);
}

TEST(AdminTemplateTest, ComparisonStopsAtFirstDifference)
{
    AdminTemplate a, b;
    a.digits = b.digits = 1;
    EXPECT_TRUE(compareAdminTemplateData(a, b));
    b.limit_exp_pwd_date = 3;
    // The comparison reports the differing field on standard output, so capturing must start
    // before the call. The line number in the report is left out of the check.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(compareAdminTemplateData(a, b));
    const std::string err = testing::internal::GetCapturedStdout();
    EXPECT_NE(err.find("FAILED: limit_exp_pwd_date (Line: "), std::string::npos) << err;
    // Copying a again removes the date difference, leaving the padding as the sole one.
    b = a;
    b.padding = 9; // padding is not compared
    EXPECT_TRUE(compareAdminTemplateData(a, b));
}

TEST(AdditionalInitInformationTest, TextsAndComparison)
{
    AdditionalInitInformation a;
    AdditionalInitInformation::setText(a._full_name, std::string(200, 'n'));
    // The buffer holds 128 bytes including the terminator, so 127 of the 200 characters remain.
    EXPECT_EQ(AdditionalInitInformation::text(a._full_name), std::string(127, 'n'));
    AdditionalInitInformation::setText(a._department, "IT");
    a._unix_time_of_device_initialized = 1709543101;
    const Bytes img = a.serialize();
    EXPECT_EQ(img[1], 'I');
    // The time occupies offsets 556 to 559, low byte first, so these are its lowest and highest
    // bytes.
    EXPECT_EQ(img[556], 0xBD);
    EXPECT_EQ(img[559], 0x65);

    AdditionalInitInformation b = a;
    // "IT" ends at index 2. Texts are compared up to the terminator, so a leftover character at
    // index 5 does not count, and neither does the padding.
    b._department[5] = 'x'; // after the terminator
    b._padding2[1] = 4;
    EXPECT_TRUE(compareAdditionalData(a, b));
    b._percent4notify_log_overrflow = 80;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(compareAdditionalData(a, b));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("FAILED: _percent4notify_log_overrflow"), std::string::npos);
}

MasterKey keyOf(uint8_t fill, uint32_t time)
{
    MasterKey k;
    std::memset(k.key, fill, sizeof(k.key));
    k.creationTime = time;
    return k;
}

TEST(MasterKeysStoreTest, FillsInOrderDropsOldestAndSkipsDuplicates)
{
    MasterKeysStore store;
    EXPECT_TRUE(store.getKeys().empty());
    for (uint8_t i = 1; i <= 5; ++i)
        store.addKey(keyOf(i, 1000 + i));
    EXPECT_EQ(store.image().dataExist, 1);
    ASSERT_EQ(store.getKeys().size(), 5u);

    const Bytes before = store.serialize();
    // A key counts as held by its bytes alone: the different time is ignored, and the stored one
    // is not updated.
    store.addKey(keyOf(3, 9999)); // already held
    EXPECT_EQ(store.serialize(), before);

    // All five slots are taken, so key 1 is dropped, the others keep their order and their times,
    // and the new key goes last.
    store.addKey(keyOf(6, 2000));
    const auto keys = store.getKeys();
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys.front().key[0], 2);
    EXPECT_EQ(uint32_t{keys.front().creationTime}, 1002u);
    EXPECT_EQ(keys.back().key[0], 6);
    EXPECT_EQ(uint32_t{keys.back().creationTime}, 2000u);

    MasterKeysStore copy;
    copy.deserialize(store.serialize());
    EXPECT_EQ(copy.serialize(), store.serialize());
}

TEST(MasterKeysStoreTest, DuplicateOnlySetsTheFlag)
{
    MasterKeysStore store;
    Bytes img(184, 0);
    // The duplicate check looks at the key bytes of free slots too. The new key matches slot 0, so
    // it is not stored, its time 5 appears nowhere in the image, and the single change is the flag
    // in byte 0.
    img[4] = 0x42; // slot 0 key byte, free slot (time 0)
    store.deserialize(img);
    MasterKey k;
    k.key[0] = 0x42;
    k.creationTime = 5;
    store.addKey(k);
    img[0] = 1;
    EXPECT_EQ(store.serialize(), img);
}

} // namespace
