// Keystroke entropy generator, driven through an injected deterministic
// source: symbol drawing, the ring of pairs, the entropy estimate and its
// threshold, the state derivation and generation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "zkr.h"
#include "zkr_sym_test_util.h"

namespace {

using namespace zkrtest;

// Hands out queued bytes first, then Lehmer output from a fixed state.
struct ScriptedSource {
    std::deque<uint8_t> queued;
    uint32_t lehmer = 4242;
    bool fail = false;
    static ZkrRet fn(uint8_t* b, size_t n, void* user)
    {
        auto* s = static_cast<ScriptedSource*>(user);
        if (s->fail)
            return ZKR_UNKNOWN_ERROR;
        for (size_t i = 0; i < n; ++i) {
            if (!s->queued.empty()) {
                b[i] = s->queued.front();
                s->queued.pop_front();
            } else {
                zkr_rng_parkmiller_lcg(b + i, 1, &s->lehmer);
            }
        }
        return ZKR_SUCCESS;
    }
};

Bytes good_seed()
{
    for (uint32_t s = 1;; ++s) {
        Bytes seed = pattern(36, s);
        if (dynamic_test_32(seed.data()))
            return seed;
    }
}

// A keystroke generator whose source is the scripted one.
struct Bio {
    ScriptedSource src;
    zkr_rng_ctx sw;
    zkr_bio_ctx g;
    explicit Bio(uint64_t required)
    {
        Bytes seed = good_seed();
        EXPECT_EQ(zkr_rng_init(&sw, seed.data(), ScriptedSource::fn, &src), ZKR_SUCCESS);
        EXPECT_EQ(zkr_bio_init(&g, required, &sw), ZKR_SUCCESS);
    }
    ~Bio()
    {
        zkr_engine_wipe(&sw.engine);
        zkr_rng_clear(&g, sizeof g);
    }
    // Accepts one pair with the symbol the generator asks for.
    ZkrRet type(uint64_t value)
    {
        EXPECT_EQ(zkr_bio_get_char(&g), ZKR_SUCCESS);
        return zkr_bio_accept(&g, g.expected, value);
    }
    ZkrRet mistype(uint64_t value)
    {
        EXPECT_EQ(zkr_bio_get_char(&g), ZKR_SUCCESS);
        return zkr_bio_accept(&g, g.expected == 'A' ? 'B' : 'A', value);
    }
};

// Values whose low 8 bits are each set in exactly half of every 32:
// the bytes 0..15 and their complements, bit 8 set so none is zero.
std::vector<uint64_t> balanced(size_t n)
{
    std::vector<uint64_t> v;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = static_cast<uint8_t>(i % 32 < 16 ? i % 16 : ~(i % 16));
        v.push_back(0x100 | b | (i / 32) << 12);
    }
    return v;
}

TEST(ZkrBio, SymbolsFromSourceBytes)
{
    Bio b(259);
    struct {
        std::vector<uint8_t> bytes;
        char symbol;
    } cases[] = {
        {{0}, 'A'},   {{6}, 'A'},   {{7}, 'B'},
        {{181}, 'Z'}, {{182}, '1'}, {{244}, '9'},
        {{245}, '0'}, {{251}, '0'}, {{252, 253, 254, 255, 14}, 'C'},
    };
    for (const auto& c : cases) {
        b.src.queued.assign(c.bytes.begin(), c.bytes.end());
        ASSERT_EQ(zkr_bio_get_char(&b.g), ZKR_SUCCESS);
        EXPECT_EQ(b.g.expected, c.symbol) << int(c.bytes[0]);
        EXPECT_TRUE(b.src.queued.empty());
    }
    b.src.fail = true;
    EXPECT_EQ(zkr_bio_get_char(&b.g), ZKR_UNKNOWN_ERROR);
    EXPECT_EQ(b.g.expected, 'C'); // unchanged
    EXPECT_EQ(zkr_bio_get_char(nullptr), ZKR_WRONG_ENGINE);
    zkr_bio_ctx empty;
    std::memset(&empty, 0, sizeof empty);
    EXPECT_EQ(zkr_bio_get_char(&empty), ZKR_WRONG_ENGINE);
}

TEST(ZkrBio, InitAndArgumentChecks)
{
    zkr_bio_ctx g;
    zkr_rng_ctx sw;
    std::memset(&sw, 0, sizeof sw);
    EXPECT_EQ(zkr_bio_init(nullptr, 259, &sw), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_bio_init(&g, 0, &sw), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_bio_init(&g, 259, nullptr), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_bio_init_from_system(nullptr, 259), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_bio_init_from_system(&g, 0), ZKR_WRONG_PARAMS);

    // A ready software generator without its operations is refused.
    Bio ok(259);
    zkr_rng_ctx broken = ok.sw;
    broken.header.update_state = nullptr;
    EXPECT_EQ(zkr_bio_init(&g, 259, &broken), ZKR_WRONG_CONTEXT);

    ASSERT_EQ(zkr_bio_init_from_system(&g, 259), ZKR_SUCCESS);
    EXPECT_EQ(g.header.ready, 0);
    EXPECT_EQ(g.required, 259u);
    EXPECT_EQ(g.header.source, generate_system_random);
    EXPECT_FALSE(zkr_is_zero(g.state, 32));
    uint8_t out[8];
    EXPECT_EQ(zkr_rng_gen_random(&g, out, 8), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_bio_accept(nullptr, 'A', 1), ZKR_WRONG_ENGINE);

    // A value of 0 changes nothing.
    zkr_bio_ctx before = g;
    EXPECT_EQ(zkr_bio_accept(&g, g.expected, 0), ZKR_WRONG_PARAMS);
    EXPECT_EQ(std::memcmp(&before, &g, sizeof g), 0);
    zkr_rng_clear(&g, sizeof g);
}

TEST(ZkrBio, RingAndWrongSymbols)
{
    Bio b(259);
    // A wrong symbol first: slot 0 emptied, position 63, estimate 0.
    EXPECT_EQ(b.mistype(5), ZKR_WRONG_INPUT);
    EXPECT_EQ(b.g.position, 63u);
    EXPECT_EQ(b.g.estimate, 0.0);
    EXPECT_EQ(b.type(5), ZKR_SUCCESS);
    EXPECT_EQ(b.g.position, 0u);
    EXPECT_EQ(b.g.values[0], 5u);
    EXPECT_EQ(b.g.estimate, 0.0); // one value: every f_j is 0 or 1

    // With fewer than 64 pairs a right symbol undone by a wrong one leaves
    // ring and estimate as before.
    auto v = balanced(40);
    for (size_t i = 1; i < 20; ++i)
        b.type(v[i]);
    zkr_bio_ctx snapshot = b.g;
    EXPECT_EQ(b.type(0x1FF), ZKR_SUCCESS);
    EXPECT_EQ(b.mistype(3), ZKR_WRONG_INPUT);
    EXPECT_EQ(b.g.position, snapshot.position);
    EXPECT_EQ(std::memcmp(b.g.values, snapshot.values, sizeof b.g.values), 0);
    EXPECT_EQ(b.g.estimate, snapshot.estimate);

    // With a full ring the pair the right symbol overwrote is lost.
    for (int i = 0; i < 64; ++i)
        b.type(1000 + i);
    const uint64_t oldest_slot = (b.g.position + 1) % 64;
    const uint64_t oldest = b.g.values[oldest_slot];
    EXPECT_NE(oldest, 0u);
    b.type(77);
    b.mistype(3);
    EXPECT_EQ(b.g.values[oldest_slot], 0u);
    EXPECT_NE(oldest, 0u);
    int filled = 0;
    for (uint64_t x : b.g.values)
        filled += x != 0;
    EXPECT_EQ(filled, 63);
}

TEST(ZkrBio, EstimateAndThreshold)
{
    {
        Bio b(1000);
        auto v = balanced(64);
        for (size_t i = 0; i < 32; ++i)
            ASSERT_EQ(b.type(v[i]), ZKR_SUCCESS);
        // p = 0.5 - 0.49 / 8
        const double p = 0.5 - 0.49 / 8.0;
        const double h = -8.0 * 32 * (p * std::log2(p) + (1 - p) * std::log2(1 - p));
        EXPECT_NEAR(b.g.estimate, 253.22, 0.01);
        EXPECT_DOUBLE_EQ(b.g.estimate, h);
        EXPECT_LT(b.g.estimate, 259.0);
        for (size_t i = 32; i < 64; ++i)
            b.type(v[i]);
        EXPECT_NEAR(b.g.estimate, 509.23, 0.01);
        EXPECT_EQ(b.g.header.ready, 0); // 1000 bits is out of reach
    }
    {
        // The state is derived on the first right symbol whose estimate
        // reaches the required bits, not before.
        const double p = 0.5 - 0.49 / 8.0;
        const double at32 = -8.0 * 32 * (p * std::log2(p) + (1 - p) * std::log2(1 - p));
        Bio b(static_cast<uint64_t>(std::floor(at32)));
        auto v = balanced(32);
        for (size_t i = 0; i < 32; ++i) {
            ASSERT_EQ(b.type(v[i]), ZKR_SUCCESS);
            EXPECT_EQ(b.g.header.ready, b.g.estimate >= 253.0 ? 1 : 0) << i;
        }
        EXPECT_EQ(b.g.header.ready, 1);
        // A wrong symbol afterwards lowers the estimate but keeps ready.
        EXPECT_EQ(b.mistype(9), ZKR_WRONG_INPUT);
        EXPECT_LT(b.g.estimate, 253.0);
        EXPECT_EQ(b.g.header.ready, 1);
    }
}

// The derived state recomputed from its definition: from the state drawn at
// init, one KDF step per stored pair, oldest first.
TEST(ZkrBio, StateDerivationAndGeneration)
{
    Bio b(200);
    Bytes state(b.g.state, b.g.state + 32);
    auto v = balanced(32);
    std::vector<std::pair<uint8_t, uint64_t>> pairs;
    for (size_t i = 0; i < 32; ++i) {
        ASSERT_EQ(zkr_bio_get_char(&b.g), ZKR_SUCCESS);
        pairs.push_back({b.g.expected, v[i]});
        ASSERT_EQ(zkr_bio_accept(&b.g, b.g.expected, v[i]), ZKR_SUCCESS);
        if (b.g.header.ready)
            break;
    }
    ASSERT_EQ(b.g.header.ready, 1);
    const uint8_t label[4] = {0x26, 0xbd, 0xb8, 0x78};
    for (const auto& pr : pairs) {
        uint8_t msg[9] = {pr.first};
        for (int k = 0; k < 8; ++k)
            msg[1 + k] = static_cast<uint8_t>(pr.second >> (8 * k));
        uint8_t h[32];
        ASSERT_EQ(zkr_hash_once(ZKR_HASH_STRIBOG256, msg, 9, h), ZKR_SUCCESS);
        ASSERT_EQ(zkr_kdf_gost3411_2012_256(state.data(), 32, label, 4, h, 32, state.data()), ZKR_SUCCESS);
    }
    EXPECT_EQ(hex(b.g.state, 32), hex(state));

    // One 32-byte block and an 8-byte remainder, each from a temporary
    // generator seeded by KDF_TREE(state, label, fresh source bytes, 1, 288).
    ScriptedSource replay = b.src;
    Bytes out(40);
    ASSERT_EQ(zkr_rng_gen_random(&b.g, out.data(), out.size()), ZKR_SUCCESS);
    EXPECT_EQ(hex(b.g.state, 32), hex(state)); // generation leaves the state alone
    Bytes expected;
    for (int blk = 0; blk < 2; ++blk) {
        Bytes fresh(32), d(36);
        ScriptedSource::fn(fresh.data(), 32, &replay);
        ASSERT_EQ(zkr_kdf_tree_gost3411_2012_256(state.data(), 32, label, 4, fresh.data(), 32, 1, 288, d.data()),
                  ZKR_SUCCESS);
        ASSERT_TRUE(dynamic_test_32(d.data())) << "the replay assumes the first seed is accepted";
        zkr_rng_ctx t;
        ASSERT_EQ(zkr_rng_init(&t, d.data(), ScriptedSource::fn, &replay), ZKR_SUCCESS);
        Bytes block(32);
        ASSERT_EQ(zkr_rng_gen_random(&t, block.data(), 32), ZKR_SUCCESS);
        // D is wiped through the source (36 bytes), and so is the scratch
        // block of the remainder (128 bytes).
        Bytes skip(blk == 0 ? 36 : 36 + 128);
        ScriptedSource::fn(skip.data(), skip.size(), &replay);
        expected.insert(expected.end(), block.begin(), block.begin() + (blk == 0 ? 32 : 8));
        zkr_engine_wipe(&t.engine);
    }
    EXPECT_EQ(hex(out), hex(expected));
    EXPECT_FALSE(b.src.fail);
    b.src.fail = true;
    EXPECT_EQ(zkr_rng_gen_random(&b.g, out.data(), 32), ZKR_UNKNOWN_ERROR);
}

} // namespace
