// Engine conventions: result names, memory and byte helpers, mode dispatch,
// the partial-block cache and the engine wipe.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zkr.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Samples the table at both ends and in the middle. The codes 33, -1 and INT32_MIN check that a
// value outside 0..32 on either side yields the fixed string "unknown".
TEST(ZkrCore, ResultNames)
{
    struct {
        int32_t code;
        const char* name;
    } cases[] = {
        {0, "ZKR_SUCCESS"},
        {1, "ZKR_UNKNOWN_ERROR"},
        {5, "ZKR_WRONG_MODE"},
        {13, "ZKR_WRONG_ENGINE"},
        {19, "ZKR_WRONG_PARAMS"},
        {21, "ZKR_RNG_STAT_FAILED"},
        {28, "ZKR_RSA_FAIL_GENERATE_PRIME"},
        {32, "ZKR_SESPAKE_FAIL_AUTH"},
        {33, "unknown"},
        {-1, "unknown"},
        {INT32_MIN, "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(zkr_ret_string(c.code), c.name) << c.code;
    // Covers the codes the table above leaves out: a hole anywhere in 0..32 would fail the prefix
    // check.
    for (int32_t i = 0; i <= 32; ++i) {
        ASSERT_NE(zkr_ret_string(i), nullptr);
        EXPECT_EQ(std::strncmp(zkr_ret_string(i), "ZKR_", 4), 0) << i;
    }
}

TEST(ZkrCore, MemoryHelpersTolerateNull)
{
    EXPECT_EQ(zkr_memset(nullptr, 0, 4), nullptr);
    uint8_t a[4] = {1, 2, 3, 4};
    uint8_t b[4] = {1, 2, 3, 5};
    EXPECT_EQ(zkr_memcpy(a, nullptr, 4), a);
    EXPECT_EQ(zkr_memcpy(nullptr, b, 4), nullptr);
    // b differs from a in this byte, and the call with a null source had to leave it alone.
    EXPECT_EQ(a[3], 4);
    // Null sorts below everything, even another null, so two null pointers do not compare as
    // equal; with only the second one null the result is 1.
    EXPECT_EQ(zkr_memcmp(nullptr, nullptr, 4), -1);
    EXPECT_EQ(zkr_memcmp(a, nullptr, 4), 1);
    EXPECT_LT(zkr_memcmp(a, b, 4), 0);
    EXPECT_EQ(zkr_memcmp(a, b, 3), 0);
    EXPECT_EQ(zkr_strlen(nullptr), 0u);
    EXPECT_EQ(zkr_strlen("abc"), 3u);
    zkr_free(nullptr);
    void* p = zkr_malloc(16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zkr_memset(p, 0xAB, 16), p);
    EXPECT_EQ(static_cast<uint8_t*>(p)[15], 0xAB);
    // The 0xAB fill above gives the wipe something to remove; fresh memory could already be zero
    // and would prove nothing.
    zkr_explicit_zeromem(p, 16);
    EXPECT_TRUE(zkr_is_zero(static_cast<uint8_t*>(p), 16));
    zkr_free(p);
    zkr_zeromem(nullptr, 4);
    zkr_explicit_zeromem(nullptr, 4);
}

// Flips the top bit of one byte at a time, so the comparison must take in all 32 positions and
// must not lose a difference that sits only in bit 7.
TEST(ZkrCore, ConstantTimeEqual)
{
    uint8_t a[32], b[32];
    for (int i = 0; i < 32; ++i)
        a[i] = b[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(zkr_ct_equal(a, b, 32), 1);
    for (int i = 0; i < 32; ++i) {
        b[i] ^= 0x80;
        EXPECT_EQ(zkr_ct_equal(a, b, 32), 0) << i;
        // The second XOR restores the byte, so each pass has exactly one differing position.
        b[i] ^= 0x80;
    }
    EXPECT_EQ(zkr_ct_equal(a, nullptr, 1), 0);
    EXPECT_EQ(zkr_ct_equal(nullptr, nullptr, 0), 1);
}

TEST(ZkrCore, CountArray)
{
    // count_array_be: big-endian +1, carry out of the first byte lost.
    struct {
        Bytes in, out;
    } inc[] = {
        {{0x00, 0xFF, 0xFF}, {0x01, 0x00, 0x00}},
        {{0xFF, 0xFF}, {0x00, 0x00}},
        {{0x12, 0x34}, {0x12, 0x35}},
    };
    for (auto& c : inc) {
        count_array_be(c.in.data(), c.in.size());
        EXPECT_EQ(c.in, c.out);
    }
    // Adding a byte value has to carry through more than one byte: 0xFD + 3 = 0x100 leaves 0x00
    // and a carry, which turns three 0xFF bytes to zero and ends as 1 at index 3. Adding 0 changes
    // nothing, and 0xFFFF + 1 wraps to zero.
    struct {
        Bytes in;
        uint8_t v;
        Bytes out;
    } add[] = {
        {{0x00, 0xFE}, 3, {0x01, 0x01}},
        {{0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFD}, 3, {0, 0, 0, 1, 0, 0, 0, 0}},
        {{0x05, 0x10}, 0, {0x05, 0x10}},
        {{0xFF, 0xFF}, 1, {0x00, 0x00}},
    };
    for (auto& c : add) {
        count_array_be_n(c.in.data(), c.in.size(), c.v);
        EXPECT_EQ(c.in, c.out);
    }
}

// The array is one big-endian number and bits leaving the first byte are dropped: 0x8001 << 1 =
// 0x10002 keeps 00 02, and 0x123456 << 4 keeps 23 45 60.
TEST(ZkrCore, BitShiftLeft)
{
    Bytes a = {0x80, 0x01};
    zkr_bit_shift_left(a.data(), a.size(), 1);
    EXPECT_EQ(a, (Bytes{0x00, 0x02}));
    Bytes b = {0xC1};
    zkr_bit_shift_left(b.data(), 1, 1);
    EXPECT_EQ(b, (Bytes{0x82}));
    Bytes c = {0x12, 0x34, 0x56};
    zkr_bit_shift_left(c.data(), c.size(), 4);
    EXPECT_EQ(c, (Bytes{0x23, 0x45, 0x60}));
}

TEST(ZkrCore, XorOverAlignmentsAndAliasing)
{
    alignas(16) uint8_t buf[3][80];
    for (size_t off = 0; off < 9; ++off) {
        for (size_t len : {0u, 1u, 7u, 8u, 9u, 31u, 64u}) {
            for (int i = 0; i < 80; ++i) {
                buf[0][i] = static_cast<uint8_t>(i * 13 + 1);
                buf[1][i] = static_cast<uint8_t>(i * 29 + 5);
                buf[2][i] = 0xEE;
            }
            // The first input's offset never matches the output's modulo 8 (0 against 3, 5 against
            // 0), so word-sized steps cannot count on common alignment.
            zkr_xor(buf[2] + off, buf[0] + (off + 3) % 8, buf[1] + off, len);
            for (size_t i = 0; i < len; ++i)
                ASSERT_EQ(buf[2][off + i], buf[0][(off + 3) % 8 + i] ^ buf[1][off + i]);
            // The furthest end is 8 + 64 = 72, inside the 80-byte row. The 0xEE there shows that
            // the write stopped at len.
            if (off + len < 80) {
                EXPECT_EQ(buf[2][off + len], 0xEE);
            }
        }
    }
    Bytes a = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    // Output and first input are the same buffer. Nine bytes make one 8-byte word and a single
    // byte left over.
    zkr_xor(a.data(), a.data(), b.data(), a.size());
    EXPECT_EQ(a, (Bytes{8, 10, 4, 2, 0, 2, 4, 10, 8}));
    uint8_t out[4] = {0};
    const uint8_t in[4] = {1, 2, 3, 4}, ks[2] = {0xF0, 0x0F};
    // The shorter range decides: four input bytes against two key bytes process two, so out[2]
    // keeps its 0.
    EXPECT_EQ(zkr_xor_range(in, in + 4, ks, ks + 2, out), 2u);
    EXPECT_EQ(out[0], 0xF1);
    EXPECT_EQ(out[1], 0x0D);
    EXPECT_EQ(out[2], 0);
}

TEST(ZkrCore, Reversal)
{
    Bytes a = {1, 2, 3, 4, 5};
    EXPECT_EQ(zkr_reverse(a.data(), a.size()), a.data() + 5);
    EXPECT_EQ(a, (Bytes{5, 4, 3, 2, 1}));
    EXPECT_EQ(zkr_reverse(a.data(), 0), a.data());
    EXPECT_EQ(zkr_reverse(nullptr, 3), nullptr);

    Bytes s = {1, 2, 3, 4, 5};
    // Each half is reversed on its own. With an odd length the first part takes n / 2 bytes, so
    // five split into {1, 2} and {3, 4, 5}.
    zkr_split_reverse(s.data(), s.size());
    EXPECT_EQ(s, (Bytes{2, 1, 5, 4, 3}));

    Bytes d(4, 0xAA);
    const uint8_t src[4] = {1, 2, 3, 4};
    EXPECT_EQ(zkr_copy_reverse(d.data(), src, 4), d.data() + 4);
    EXPECT_EQ(d, (Bytes{4, 3, 2, 1}));
    Bytes e(4, 0xAA);
    // A null source still advances the returned pointer by the full length while the destination
    // keeps its 0xAA bytes; only a null destination returns null.
    EXPECT_EQ(zkr_copy_reverse(e.data(), nullptr, 4), e.data() + 4);
    EXPECT_EQ(e, Bytes(4, 0xAA));
    EXPECT_EQ(zkr_copy_reverse(e.data(), src, 0), e.data());
    EXPECT_EQ(zkr_copy_reverse(nullptr, src, 4), nullptr);

    // An empty range counts as zero, although d holds nonzero bytes.
    EXPECT_EQ(zkr_is_zero(d.data(), 0), 1);
    const uint8_t z[3] = {0, 0, 1};
    EXPECT_EQ(zkr_is_zero(z, 2), 1);
    EXPECT_EQ(zkr_is_zero(z, 3), 0);
}

// A mode that records whether it was called.
struct RecordingMode {
    // Has to stay the first member, so that a pointer to the mode is also a pointer to its head
    // and recording_update can cast it back.
    zkr_mode_head head;
    int calls;
};

ZkrRet recording_update(void* ctx, zkr_engine*, const uint8_t*, size_t, uint8_t*)
{
    static_cast<RecordingMode*>(ctx)->calls++;
    return ZKR_WRONG_S; // something distinctive, passed through unchanged
}

// Its body can be empty: the engine checks need a non-null pointer, and recording_update never
// encrypts.
void dummy_block(const zkr_engine*, const uint8_t*, uint8_t*) {}
void dummy_wipe(zkr_engine* e)
{
    // One cleared word is enough for EngineWipe to see that the callback ran.
    e->enc_keys[0] = 0;
}

TEST(ZkrCore, CipherUpdateChecksInOrder)
{
    RecordingMode mode{{recording_update, nullptr}, 0};
    zkr_engine engine;
    std::memset(&engine, 0, sizeof engine);
    engine.encrypt_block = dummy_block;
    engine.decrypt_block = dummy_block;
    engine.block_size = 8;
    uint8_t data[5] = {0};

    EXPECT_EQ(zkr_cipher_update(nullptr, &engine, data, 5, data), ZKR_WRONG_CONTEXT);
    // A mode without an update function is reported as a bad context, the same as a null mode.
    RecordingMode empty{{nullptr, nullptr}, 0};
    EXPECT_EQ(zkr_cipher_update(&empty, &engine, data, 5, data), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_cipher_update(&mode, nullptr, data, 5, data), ZKR_WRONG_ENGINE);
    zkr_engine broken = engine;
    broken.decrypt_block = nullptr;
    EXPECT_EQ(zkr_cipher_update(&mode, &broken, data, 5, data), ZKR_WRONG_ENGINE);
    broken = engine;
    broken.block_size = 0;
    EXPECT_EQ(zkr_cipher_update(&mode, &broken, data, 5, data), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_cipher_update(&mode, &engine, nullptr, 5, data), ZKR_WRONG_INPUT);
    // With length 0 the call succeeds before the mode is reached, even if the input is null; the
    // same null with length 5 is refused.
    EXPECT_EQ(zkr_cipher_update(&mode, &engine, nullptr, 0, data), ZKR_SUCCESS);
    EXPECT_EQ(zkr_cipher_update(&mode, &engine, data, 0, data), ZKR_SUCCESS);
    // Neither the refused calls nor the empty ones may have reached the mode.
    EXPECT_EQ(mode.calls, 0);
    EXPECT_EQ(zkr_cipher_update(&mode, &engine, data, 5, data), ZKR_WRONG_S);
    EXPECT_EQ(mode.calls, 1);
}

TEST(ZkrCore, EngineWipe)
{
    zkr_engine engine;
    std::memset(&engine, 0, sizeof engine);
    EXPECT_EQ(zkr_engine_wipe(nullptr), ZKR_WRONG_ENGINE);
    // A zeroed engine has no wipe callback, which is a different result from a null engine.
    EXPECT_EQ(zkr_engine_wipe(&engine), ZKR_NOT_SUPPORTED);
    engine.wipe = dummy_wipe;
    engine.enc_keys[0] = 7;
    EXPECT_EQ(zkr_engine_wipe(&engine), ZKR_SUCCESS);
    EXPECT_EQ(engine.enc_keys[0], 0u);
}

TEST(ZkrCore, CacheSteps)
{
    zkr_cache cache;
    zkr_cache_init(&cache, 16);
    uint8_t msg[40];
    for (int i = 0; i < 40; ++i)
        msg[i] = static_cast<uint8_t>(i);
    const uint8_t* block = msg;

    EXPECT_EQ(zkr_cache_next(&cache, msg, 0, &block), 0u);
    EXPECT_EQ(zkr_cache_next(&cache, msg, 3, &block), 3u);
    // A null block tells the caller that the bytes were stored and nothing is ready to process.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(cache.fill, 3);
    EXPECT_EQ(zkr_cache_next(&cache, msg + 3, 13, &block), 13u);
    EXPECT_EQ(block, cache.data);
    EXPECT_EQ(std::memcmp(cache.data, msg, 16), 0);
    // The fill stays at 16 after the block is handed out; the next call takes a full cache as used
    // up and starts again, which is why 4 more bytes give a fill of 4 and not 20.
    EXPECT_EQ(cache.fill, 16);
    // A complete block was processed: the next step starts a new one.
    EXPECT_EQ(zkr_cache_next(&cache, msg + 16, 4, &block), 4u);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(cache.fill, 4);

    // Whole blocks from an empty cache are handed out in place.
    zkr_cache_init(&cache, 16);
    // 40 bytes go as 16 + 16 + 8: the first two steps point into msg itself, and only the last 8
    // are stored.
    EXPECT_EQ(zkr_cache_next(&cache, msg, 40, &block), 16u);
    EXPECT_EQ(block, msg);
    EXPECT_EQ(zkr_cache_next(&cache, msg + 16, 24, &block), 16u);
    EXPECT_EQ(block, msg + 16);
    EXPECT_EQ(zkr_cache_next(&cache, msg + 32, 8, &block), 8u);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(cache.fill, 8);
}

} // namespace
