// Journal, secured-partition and random-generator operations.

#include <gtest/gtest.h>

#include <random>

#include <cmath>
#include <cstring>
#include <limits>

#include "ChipDeviceFixture.h"
#include "stolvex/RngHealthCheck.h"
#include "stolvex/StolvexAppletException.h"

using namespace chiptest;

namespace {

// Drives a device object against a simulated chip and checks both the results of its calls and the
// exact commands they send: journal reading, partition connection, random bytes and the generator
// health test. A fixture test opens the device, then leaves the answers to the chip or sets them
// with answer() or script(), and reads the sent commands back through mainCommands(). That log
// grows during a test, so clearLog() separates one step's commands from the next. journalArea()
// serves bytes by offset and length, and journalRequests() lists the offsets and lengths asked
// for. The sample-bound tests need no device and call the checks directly.
class JournalTest : public ChipDeviceTest {
protected:
    // A journal area of the given size whose header holds these fields; the
    // chip answers GET EVENT JOURNAL from it.
    void journalArea(uint32_t capacity, uint32_t length, uint8_t state, uint8_t mode, std::size_t areaSize)
    {
        // areaSize must be at least 16, because the header is copied over the first 16 bytes
        // without a check.
        Bytes area(areaSize);
        // The fill repeats after 256 bytes, not after a 240-byte piece, so a piece taken from the
        // wrong offset compares unequal: byte 240 holds 49, while the same formula gives 1 at byte
        // 0.
        for (std::size_t i = 0; i < areaSize; ++i)
            area[i] = static_cast<uint8_t>(i * 13 + 1);
        Bytes header(16, 0);
        header[0] = 0xAA;
        // The two numbers start at the unaligned offsets 1 and 5, hence memcpy. It copies them in
        // the host's byte order, which fits the low-byte-first header on a little-endian host.
        std::memcpy(header.data() + 1, &capacity, 4);
        std::memcpy(header.data() + 5, &length, 4);
        header[9] = state;
        header[10] = mode;
        header[15] = 0x55;
        std::copy(header.begin(), header.end(), area.begin());
        m_area = area;
        // The lambda holds its own copy of the area and so goes on answering after this method
        // returns; m_area is a second copy for the tests to compare with.
        script([area](const Bytes& c) -> std::optional<Bytes> {
            if (!isMain(c, 0x00, 0x07))
                return std::nullopt;
            const Bytes d = dataOf(c);
            // The top byte is widened to unsigned before the shift, since a value of 0x80 or more
            // shifted by 24 does not fit in an int.
            const uint32_t off = d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24;
            // An answer stops at the end of the area: with 300 bytes, a request for 240 at offset
            // 240 gets 60, and a request past the end gets none. This is how a test produces a
            // short piece.
            const std::size_t end = std::min<std::size_t>(area.size(), off + d[4]);
            return withSw(Bytes(area.begin() + std::min<std::size_t>(off, end), area.begin() + end));
        });
    }
    // Decodes the journal requests in the command log, in sending order, into pairs of offset and
    // length. The offset is four data bytes, low byte first, and the length a single byte, so one
    // request can ask for at most 255 bytes.
    std::vector<std::pair<uint32_t, uint8_t>> journalRequests()
    {
        std::vector<std::pair<uint32_t, uint8_t>> out;
        for (const auto& c : mainCommands())
            if (isMain(c, 0x00, 0x07)) {
                const Bytes d = dataOf(c);
                out.emplace_back(d[0] | d[1] << 8 | d[2] << 16 | static_cast<uint32_t>(d[3]) << 24, d[4]);
            }
        return out;
    }
    Bytes m_area;
};

TEST_F(JournalTest, EmptyJournalSendsOnlyTheHeaderRequest)
{
    open();
    journalArea(4096, 0, 0, 0, 16);
    EXPECT_TRUE(device->readEventLog().empty());
    const auto req = journalRequests();
    ASSERT_EQ(req.size(), 1u);
    EXPECT_EQ(req[0], std::make_pair(0u, uint8_t(16)));
    // The fifth header byte is four more than the number of data bytes: 5 data bytes give 0x09.
    // The other headers expected in these tests follow the same count.
    expectCommand(mainCommands()[0], {0x80, 0xA6, 0x00, 0x07, 0x09}, {0, 0, 0, 0, 16});
}

TEST_F(JournalTest, ReadsLengthInPiecesFromTheStart)
{
    open();
    journalArea(4096, 500, 0, 0, 600);
    const Bytes log = device->readEventLog();
    EXPECT_EQ(log, Bytes(m_area.begin(), m_area.begin() + 500));
    // After the header the log is read from offset 0 again, so the 16 header bytes count towards
    // the length and are part of the result: 240 + 240 + 20 = 500.
    const std::vector<std::pair<uint32_t, uint8_t>> expected = {{0, 16}, {0, 240}, {240, 240}, {480, 20}};
    EXPECT_EQ(journalRequests(), expected);
}

TEST_F(JournalTest, FullJournalInWrapModeReadsTheCapacity)
{
    open();
    // State 0x03 with mode 0x01 makes the capacity, 300, the size to read; the length field of 20
    // is passed over.
    journalArea(300, 20, 0x03, 0x01, 300);
    EXPECT_EQ(device->readEventLog().size(), 300u);
}

TEST_F(JournalTest, BlockedJournalThrowsAStandardException)
{
    open();
    journalArea(300, 20, 0x02, 0x01, 300);
    // Catching the base class shows that a general handler gets the readable text, while the
    // dynamic_cast proves the specific type. FAIL() covers a call that returns normally.
    try {
        device->readEventLog();
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Access blocked");
        EXPECT_NE(dynamic_cast<const JournalAccessBlocked*>(&e), nullptr);
    }
    // The refusal is decided from the header alone, before a piece of the log is requested.
    EXPECT_EQ(journalRequests().size(), 1u);
}

TEST_F(JournalTest, ShortPiecesAreRefused)
{
    open();
    journalArea(4096, 500, 0, 0, 300); // the area ends before the length
    EXPECT_THROW(device->readEventLog(), std::runtime_error);
    // This answer takes the place of the scripted area for the next journal request; 10 bytes
    // cannot fill the 16-byte header.
    answer(0x00, 0x07, withSw(Bytes(10, 0)));
    EXPECT_THROW(device->getJournalParameters(), std::runtime_error);
}

// A header that claims more than any journal area holds is refused before
// the first piece is asked for: it would cost hundreds of thousands of
// commands and as many bytes of memory.
TEST_F(JournalTest, HeaderClaimingMoreThanTheAreaIsRefused)
{
    // The oversized claim sits in the field that sets the read size: the length in the first and
    // third cases, the capacity in the second, where state 0x01 with mode 0x01 marks a full
    // journal and the length is only 16.
    const struct {
        const char* what;
        uint32_t capacity, length;
        uint8_t state, mode;
    } cases[] = {
        {"length", 0, 0xFFFFFFFFu, 0, 0},
        {"capacity of a full journal", 0xFFFFFFFFu, 16, 0x01, 0x01},
        {"one byte over", 0, Device::kMaxJournalArea + 1, 0, 0},
    };
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        journalArea(c.capacity, c.length, c.state, c.mode, 4096);
        // Without this the requests of earlier cases would still be in the log and the count of
        // one would fail from the second case on.
        clearLog();
        EXPECT_THROW(device->readEventLog(), std::runtime_error);
        EXPECT_EQ(journalRequests().size(), 1u) << "only the header was read";
    }
    // The limit itself is still accepted, so the bound is inclusive. The capacity of 0 shows that
    // the length is not checked against the capacity here.
    journalArea(0, Device::kMaxJournalArea, 0, 0, Device::kMaxJournalArea);
    EXPECT_EQ(device->readEventLog().size(), Device::kMaxJournalArea);
}

TEST_F(JournalTest, ChipJournalHeaderMatchesTheArea)
{
    open();
    device->connectPrivateDisk(1, true); // leaves a record
    const JournalParameters jp = device->getJournalParameters();
    const Bytes log = device->readEventLog();
    // The slice below needs 16 bytes, so a shorter log has to end the test here.
    ASSERT_GE(log.size(), 16u);
    EXPECT_EQ(Bytes(log.begin(), log.begin() + 16), jp.data());
}

TEST_F(JournalTest, ClearWritesTheHeaderBackUnchanged)
{
    open();
    device->connectPrivateDisk(1, false);
    const JournalParameters before = device->getJournalParameters();
    // Drops the connection and the first header read, leaving the two commands that clearing
    // sends: a fresh header read, then the write.
    clearLog();
    device->clearEventLog();
    const auto cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_TRUE(isMain(cmds[0], 0x00, 0x07));
    expectCommand(cmds[1], {0x80, 0xA6, 0x10, 0x05, 0x14}, before.data());
}

TEST_F(JournalTest, PartitionConnectionCommands)
{
    open();
    device->connectPrivateDisk(1, true);
    // The flag selects the state: true gives 2, false gives 3, and disconnecting gives 1. The
    // command carries the LUN followed by that same number, as in {1, 2}.
    EXPECT_EQ(chip.lunState(1), 2);
    EXPECT_TRUE(device->diskIsConnected(1));
    device->disconnectPrivateDisk(1);
    EXPECT_EQ(chip.lunState(1), 1);
    EXPECT_FALSE(device->diskIsConnected(1));
    device->connectPrivateDisk(1, false);
    EXPECT_EQ(chip.lunState(1), 3);
    const auto cmds = mainCommands();
    expectCommand(cmds[0], {0x80, 0xA6, 0x30, 0x01, 0x06}, {1, 2});
    expectCommand(cmds[2], {0x80, 0xA6, 0x30, 0x01, 0x06}, {1, 1});
    // The state query names no LUN: the answer covers all of them, and the host picks out the one
    // it was asked about.
    expectCommand(cmds[1], {0x80, 0xA6, 0x00, 0x06, 0x04}, {});
}

TEST_F(JournalTest, DiskStateWordTable)
{
    open();
    // Each LUN has two bits, at bit 2 * lun. In these cases the value 1 reads as not connected and
    // 0, 2 and 3 as connected: 0x4000 has 1 at bit 14, which is LUN 7. LUN 8 lies outside the 16
    // bits used and reads as not connected whatever the word holds.
    struct Case {
        uint32_t word;
        uint8_t lun;
        bool connected;
    } cases[] = {{0xC, 1, true},     {0x4, 1, false},    {0x0, 1, true},  {0x8, 1, true},
                 {0x4000, 7, false}, {0x5555, 8, false}, {0x0, 8, false}, {0x1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Bytes word(4);
        std::memcpy(word.data(), &c.word, 4);
        answer(0x00, 0x06, withSw(word));
        EXPECT_EQ(device->diskIsConnected(c.lun), c.connected) << std::hex << c.word << " lun " << int(c.lun);
    }
    answer(0x00, 0x06, withSw({1, 2}));
    EXPECT_THROW(device->diskIsConnected(1), std::runtime_error);
}

// What the host knows of a private partition it may leave connected: the
// one it connected, or read connected, until it disconnects it or reads it
// disconnected; the open partition (LUN 0) and absent LUNs (state 0) do not
// count.
TEST_F(JournalTest, TheHostKnowsWhetherAPrivatePartitionMayBeConnected)
{
    open();
    EXPECT_FALSE(device->mayHoldAccess());
    device->connectPrivateDisk(1, true);
    EXPECT_TRUE(device->mayHoldAccess());
    device->disconnectPrivateDisk(1);
    EXPECT_FALSE(device->mayHoldAccess());
    // The words run in sequence, so each answer also has to replace what the previous one left.
    // 0x0E is LUN 0 in state 2 and LUN 1 in state 3; 0x06 is LUN 0 in state 2 and LUN 1 in state
    // 1.
    struct Case {
        uint32_t word;
        bool mayHold;
    } cases[] = {{0x0E, true}, {0x0A, true}, {0x06, false}, {0x2006, true}, {0x02, false}, {0x0E, true}, {0x06, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "word " << std::hex << c.word);
        Bytes word(4);
        std::memcpy(word.data(), &c.word, 4);
        answer(0x00, 0x06, withSw(word));
        // Only LUN 1 is asked about, yet the whole word is taken into account: for 0x2006 LUN 1 is
        // disconnected, and LUN 6 in state 2 is what keeps the answer true.
        device->diskIsConnected(1);
        EXPECT_EQ(device->mayHoldAccess(), c.mayHold);
    }
}

TEST_F(JournalTest, SectorCount)
{
    open();
    const uint32_t n = device->getDiskSectorCount(1);
    EXPECT_EQ(n, chip.state().partitions.at(1).sectors);
    expectCommand(mainCommands()[0], {0x80, 0xA6, 0x00, 0x08, 0x05}, {1});
    // Three bytes cannot fill the 32-bit count and are refused, not padded.
    answer(0x00, 0x08, withSw({1, 2, 3}));
    EXPECT_THROW(device->getDiskSectorCount(1), std::runtime_error);
}

TEST_F(JournalTest, ClearMemoryCardWithAndWithoutNewKey)
{
    open();
    device->clearMemoryCard(1, false);
    auto cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 1u);
    expectCommand(cmds[0], {0x80, 0xA6, 0x10, 0x06, 0x05}, {1});

    // After a slave initialization the session holds the new administrator key.
    AdminTemplate t;
    t.number_of_uspwd_attempts = t.number_of_uspwd_attempts_in_one_session = 3;
    AdditionalInitInformation info;
    AdditionalInitInformation::setText(info._full_name, "User");
    const Bytes key(32, 0x6B);
    ASSERT_TRUE(device->initDeivceAsSlave(t, info, key, Bytes{'p', 'a', 's', 's', 'w', 'o', 'r', 'd', '1'}));
    // Removes the initialization commands, so that indices 0 and 1 below belong to the clearing.
    clearLog();
    // A scripted success without data for the key command lets the call go on to the erase. The
    // order matters: the key is sent first, then the card is cleared.
    answer(0x10, 0x09, withSw({}));
    device->clearMemoryCard(1, true);
    cmds = mainCommands();
    ASSERT_EQ(cmds.size(), 2u);
    expectCommand(cmds[0], {0x80, 0xA6, 0x10, 0x09, 4 + 32}, key);
    EXPECT_TRUE(isMain(cmds[1], 0x10, 0x06));
}

TEST_F(JournalTest, RandomBytesInPieces)
{
    open();
    // 500 bytes need pieces of 240, 240 and 20; the piece size travels as the single data byte of
    // each command.
    const Bytes r = device->generateRandomSequence(500);
    EXPECT_EQ(r.size(), 500u);
    std::vector<uint8_t> asked;
    for (const auto& c : mainCommands()) {
        EXPECT_TRUE(isMain(c, 0x00, 0x05));
        EXPECT_EQ(c[4], 0x05);
        asked.push_back(dataOf(c).at(0));
    }
    EXPECT_EQ(asked, (std::vector<uint8_t>{240, 240, 20}));
    EXPECT_TRUE(device->generateRandomSequence(0).empty());
}

TEST_F(JournalTest, EmptyRandomAnswerStops)
{
    open();
    answer(0x00, 0x05, withSw({}));
    // An answer without data makes no progress, so it has to end the call after one command; a
    // loop that simply asked again might never finish.
    EXPECT_THROW(device->generateRandomSequence(16), std::runtime_error);
    EXPECT_EQ(mainCommands().size(), 1u);
}

TEST_F(JournalTest, OverlongRandomAnswerIsCut)
{
    open();
    answer(0x00, 0x05, withSw(Bytes(50, 7)));
    // The caller gets exactly the 36 bytes asked for, even though the chip returned 50.
    EXPECT_EQ(device->generateRandomSequence(36).size(), 36u);
}

TEST_F(JournalTest, GeneratorSeedCommand)
{
    open();
    const Bytes seed(36, 0x3C);
    const uint64_t mac = 0x0102030405060708ull;
    answer(0x10, 0x04, withSw({}));
    device->updateInternalDSPState(seed, mac);
    Bytes expected = seed;
    for (int i = 0; i < 8; ++i)
        expected.push_back(static_cast<uint8_t>(mac >> (8 * i)));
    // The data is the 36-byte seed followed by the 8-byte number, low byte first (08 07 ... 01):
    // 44 bytes, and 44 + 4 = 0x30.
    expectCommand(mainCommands().at(0), {0x80, 0xA6, 0x10, 0x04, 0x30}, expected);
    EXPECT_EQ(seed, Bytes(36, 0x3C)); // the caller's seed is its own
    clearLog();
    // The seed length is checked before anything is sent, hence the empty command log.
    EXPECT_THROW(device->updateInternalDSPState(Bytes(35, 0), mac), std::invalid_argument);
    EXPECT_TRUE(mainCommands().empty());
}

// Mid-range figures for a 2016-byte sample: it has 16128 bits, so about 8064 ones are expected.
zkr_rng_stats goodSmall()
{
    return {20.0f, 8000, 8000, 20, 20};
}
// 409600 is half the bits of 102400 bytes, a size that takes 427 pieces of up to 240 bytes (426 *
// 240 + 160).
zkr_rng_stats goodLarge()
{
    return {250.0f, 409600, 409600, 20, 20};
}

TEST(RngHealthCheckTest, SmallSampleBounds)
{
    using RngHealthCheck::smallSamplePasses;
    EXPECT_TRUE(smallSamplePasses(ZKR_SUCCESS, goodSmall()));
    EXPECT_FALSE(smallSamplePasses(ZKR_WRONG_LENGTH, goodSmall()));
    // Captureless lambdas convert to the plain function pointer. Each case changes one field of a
    // fresh good record, so that field alone decides the result. The limits are inclusive: ones
    // may lie 208 either side of 8064, from 7856 to 8272, and NaN has to fail although it compares
    // false with every limit.
    struct Case {
        void (*set)(zkr_rng_stats&);
        bool pass;
    } cases[] = {
        {[](zkr_rng_stats& s) { s.ones = 8272; }, true},
        {[](zkr_rng_stats& s) { s.ones = 8273; }, false},
        {[](zkr_rng_stats& s) { s.ones = 7856; }, true},
        {[](zkr_rng_stats& s) { s.ones = 7855; }, false},
        {[](zkr_rng_stats& s) { s.changes = 8271; }, true},
        {[](zkr_rng_stats& s) { s.changes = 8272; }, false},
        {[](zkr_rng_stats& s) { s.chi_square = 34.0f; }, true},
        {[](zkr_rng_stats& s) { s.chi_square = 34.01f; }, false},
        {[](zkr_rng_stats& s) { s.chi_square = std::numeric_limits<float>::quiet_NaN(); }, false},
        {[](zkr_rng_stats& s) { s.longest_zeros = 9; }, false},
        {[](zkr_rng_stats& s) { s.longest_ones = 32; }, true},
        {[](zkr_rng_stats& s) { s.longest_ones = 33; }, false},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        zkr_rng_stats s = goodSmall();
        cases[i].set(s);
        EXPECT_EQ(smallSamplePasses(ZKR_SUCCESS, s), cases[i].pass) << "case " << i;
    }
}

TEST(RngHealthCheckTest, LargeSampleBounds)
{
    using RngHealthCheck::largeSamplePasses;
    EXPECT_TRUE(largeSamplePasses(ZKR_SUCCESS, goodLarge()));
    zkr_rng_stats s = goodLarge();
    // Several fields sit near their limits at once and still pass: 410486 and 408714 are 886 above
    // and below 409600.
    s.ones = 410486;
    s.changes = 408714;
    s.longest_zeros = 39;
    s.longest_ones = 15;
    s.chi_square = 309.0f;
    EXPECT_TRUE(largeSamplePasses(ZKR_SUCCESS, s));
    // The other fields keep the values that just passed, so one change too many is the sole reason
    // for the failure.
    s.changes = 410487;
    EXPECT_FALSE(largeSamplePasses(ZKR_SUCCESS, s));
    s = goodLarge();
    s.longest_zeros = 14;
    EXPECT_FALSE(largeSamplePasses(ZKR_SUCCESS, s));
    EXPECT_FALSE(largeSamplePasses(ZKR_UNKNOWN_ERROR, goodLarge()));
}

TEST_F(JournalTest, HealthTestPassesOnTheChipGenerator)
{
    open();
    EXPECT_TRUE(device->runRegularPDSChControlTest());
    // 2016 bytes are eight pieces of 240 and one of 96; a random sample
    // occasionally fails that test, and then 427 more pieces follow.
    const std::size_t n = mainCommands().size();
    EXPECT_TRUE(n == 9u || n == 9u + 427u) << n;
    EXPECT_EQ(dataOf(mainCommands()[8]), Bytes{96});
}

TEST_F(JournalTest, FailedSmallSampleTakesTheLargeOne)
{
    open();
    int randomCommands = 0;
    // The large sample comes from a fixed generator: the chip's own bytes
    // fail the bounds now and then, as any random sample does.
    std::mt19937 generator(1);
    script([&randomCommands, &generator](const Bytes& c) -> std::optional<Bytes> {
        if (!isMain(c, 0x00, 0x05))
            return std::nullopt;
        Bytes sample(dataOf(c).at(0), 0x00); // a constant sample fails
        // The first nine commands make up the small sample and get zeros; from the tenth on the
        // bytes come from the generator. The counter is captured by reference so the total can be
        // checked after the call.
        if (++randomCommands > 9)
            for (uint8_t& b : sample)
                b = static_cast<uint8_t>(generator());
        return withSw(sample);
    });
    // The verdict of the large sample replaces the failed small one, so the call still returns
    // true.
    EXPECT_TRUE(device->runRegularPDSChControlTest());
    EXPECT_EQ(randomCommands, 9 + 427);
}

} // namespace
