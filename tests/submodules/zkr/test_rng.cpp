// Software generator, block test and sample statistics, driven by an
// injected deterministic source.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "zkr.h"
#include "zkr_sym_test_util.h"

namespace {

using namespace zkrtest;

// Deterministic source: the Lehmer generator over a caller-held state.
ZkrRet lehmer_source(uint8_t* b, size_t n, void* user)
{
    return zkr_rng_parkmiller_lcg(b, n, static_cast<uint32_t*>(user));
}

struct FailingSource {
    int calls = 0;
    static ZkrRet fn(uint8_t*, size_t, void* user)
    {
        static_cast<FailingSource*>(user)->calls++;
        return ZKR_FUNCTION_FAILED;
    }
};

// A 36-byte seed whose first 32 bytes pass the block test.
Bytes good_seed(uint32_t start)
{
    for (uint32_t s = start;; ++s) {
        Bytes seed = pattern(36, s);
        if (dynamic_test_32(seed.data()))
            return seed;
    }
}

TEST(ZkrBlockTest, RejectsStuckAndBiasedBlocks)
{
    struct {
        const char* what;
        Bytes block;
    } bad[] = {
        {"0x55: 255 changes, runs of 1", Bytes(32, 0x55)},
        {"zeros", Bytes(32, 0x00)},
        {"ones", Bytes(32, 0xFF)},
        {"0x33: runs of 2", Bytes(32, 0x33)},
        {"0xF7: too many ones", Bytes(32, 0xF7)},
    };
    for (const auto& b : bad)
        EXPECT_EQ(dynamic_test_32(b.block.data()), 0) << b.what;
    EXPECT_EQ(dynamic_test_32(nullptr), 0);

    // Random-looking blocks mostly pass; a 25-bit zero run makes one fail.
    int passed = 0;
    for (uint32_t s = 1; s <= 200; ++s)
        passed += dynamic_test_32(pattern(32, s).data());
    EXPECT_GT(passed, 180);
    Bytes good = good_seed(7);
    good.resize(32);
    Bytes run = good;
    run[10] = 0x80; // ...1 then 25 zeros
    run[11] = run[12] = run[13] = 0;
    run[14] = 0x40;
    EXPECT_EQ(dynamic_test_32(run.data()), 0);
}

TEST(ZkrSampleTest, Statistics)
{
    zkr_rng_stats st;
    Bytes zero16(16, 0);
    ASSERT_EQ(zkr_rng_test(zero16.data(), 16, 4, &st), ZKR_SUCCESS);
    EXPECT_EQ(st.ones, 0u);
    EXPECT_EQ(st.changes, 0u);
    EXPECT_EQ(st.longest_zeros, 128u);
    EXPECT_EQ(st.longest_ones, 0u);
    EXPECT_FLOAT_EQ(st.chi_square, 480.0f);

    // 0F F0: bits 0000 1111 1111 0000: 8 ones, 2 changes, runs 4 and 8.
    Bytes pat;
    for (int i = 0; i < 4; ++i) {
        pat.push_back(0x0F);
        pat.push_back(0xF0);
    }
    ASSERT_EQ(zkr_rng_test(pat.data(), pat.size(), 4, &st), ZKR_SUCCESS);
    EXPECT_EQ(st.ones, 32u);
    EXPECT_EQ(st.changes, 8u);
    EXPECT_EQ(st.longest_zeros, 8u);
    EXPECT_EQ(st.longest_ones, 8u);
    // Nibbles 0 and F each 8 times, E = 1: 2 * 49 + 14 * 1.
    EXPECT_FLOAT_EQ(st.chi_square, 112.0f);

    Bytes s512(512);
    for (size_t i = 0; i < s512.size(); ++i)
        s512[i] = static_cast<uint8_t>(i);
    ASSERT_EQ(zkr_rng_test(s512.data(), 512, 8, &st), ZKR_SUCCESS);
    EXPECT_FLOAT_EQ(st.chi_square, 0.0f); // every value twice, E = 2
    EXPECT_EQ(st.ones, 2048u);

    EXPECT_EQ(zkr_rng_test(s512.data(), 511, 8, &st), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_rng_test(s512.data(), 512, 5, &st), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_rng_test(s512.data(), 7, 4, &st), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_rng_test(nullptr, 512, 8, &st), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_rng_test(s512.data(), 0, 8, &st), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_rng_test(s512.data(), 512, 8, nullptr), ZKR_WRONG_OUTPUT);
}

// A stuck source: one value counted L times. (L - E)^2 exceeds 32 bits, so
// a 32-bit square would wrap and report a plausible-looking figure.
TEST(ZkrSampleTest, StuckSampleDoesNotOverflow)
{
    const size_t n = 1 << 20;
    Bytes stuck(n, 0x00);
    zkr_rng_stats st;
    ASSERT_EQ(zkr_rng_test(stuck.data(), n, 8, &st), ZKR_SUCCESS);
    const double e = n / 256;
    const double expected = (n - e) * (n - e) / e + 255 * e;
    EXPECT_NEAR(st.chi_square, expected, expected * 1e-3);
    ASSERT_EQ(zkr_rng_test(stuck.data(), n, 4, &st), ZKR_SUCCESS);
    const double e4 = n / 8;
    const double expected4 = (2.0 * n - e4) * (2.0 * n - e4) / e4 + 15 * e4;
    EXPECT_NEAR(st.chi_square, expected4, expected4 * 1e-3);
}

// The generator's first block recomputed from its definition with the
// Magma one-shots: key = S ^ F, a 72-byte key stream gives K1 V1 K2 V2, and
// the output is the key stream of K2 and V2.
TEST(ZkrSoftwareRng, FirstBlockFollowsTheSeeding)
{
    uint32_t src_state = 12345;
    Bytes seed = good_seed(1);
    zkr_rng_ctx g;
    ASSERT_EQ(zkr_rng_init(&g, seed.data(), lehmer_source, &src_state), ZKR_SUCCESS);
    EXPECT_EQ(g.header.ready, 1);
    EXPECT_EQ(g.header.block_size, 32u);

    uint32_t ref_state = 12345;
    Bytes fresh(32);
    zkr_rng_parkmiller_lcg(fresh.data(), 32, &ref_state);
    Bytes key(32);
    for (int i = 0; i < 32; ++i)
        key[i] = seed[i] ^ fresh[i];
    Bytes zero72(72, 0), stream(72);
    ASSERT_EQ(zkr_magma_ctr(key.data(), seed.data() + 32, 4, 8, zero72.data(), 72, stream.data()), ZKR_SUCCESS);
    ASSERT_TRUE(dynamic_test_32(stream.data()) && dynamic_test_32(stream.data() + 36))
        << "pick another seed: the first round was rejected";
    Bytes zero32(32, 0), block(32);
    ASSERT_EQ(zkr_magma_ctr(stream.data() + 36, stream.data() + 68, 4, 8, zero32.data(), 32, block.data()),
              ZKR_SUCCESS);
    ASSERT_TRUE(dynamic_test_32(block.data()));
    EXPECT_EQ(Bytes(g.seed, g.seed + 36), Bytes(stream.begin(), stream.begin() + 36));

    Bytes out(32);
    ASSERT_EQ(zkr_rng_gen_random(&g, out.data(), out.size()), ZKR_SUCCESS);
    EXPECT_EQ(hex(out), hex(block));
    zkr_engine_wipe(&g.engine);
}

TEST(ZkrSoftwareRng, RemainderComesFromAFreshBlock)
{
    Bytes seed = good_seed(3);
    uint32_t s1 = 99, s2 = 99;
    zkr_rng_ctx a, b;
    ASSERT_EQ(zkr_rng_init(&a, seed.data(), lehmer_source, &s1), ZKR_SUCCESS);
    ASSERT_EQ(zkr_rng_init(&b, seed.data(), lehmer_source, &s2), ZKR_SUCCESS);
    Bytes forty(40), sixty_four(64);
    ASSERT_EQ(zkr_rng_gen_random(&a, forty.data(), 40), ZKR_SUCCESS);
    ASSERT_EQ(zkr_rng_gen_random(&b, sixty_four.data(), 64), ZKR_SUCCESS);
    EXPECT_EQ(forty, Bytes(sixty_four.begin(), sixty_four.begin() + 40));
    // The key stream continues: the next request starts after the block the
    // remainder came from.
    Bytes next_a(32), next_b(32);
    zkr_rng_gen_random(&a, next_a.data(), 32);
    zkr_rng_gen_random(&b, next_b.data(), 32);
    EXPECT_EQ(next_a, next_b);
    // Every block the generator hands out passes the block test.
    Bytes many(32 * 50);
    ASSERT_EQ(zkr_rng_gen_random(&a, many.data(), many.size()), ZKR_SUCCESS);
    for (size_t i = 0; i < many.size(); i += 32)
        EXPECT_TRUE(dynamic_test_32(many.data() + i));
}

TEST(ZkrSoftwareRng, ReseedKeepsItReady)
{
    Bytes seed = good_seed(5);
    uint32_t s = 7;
    zkr_rng_ctx g;
    ASSERT_EQ(zkr_rng_init(&g, seed.data(), lehmer_source, &s), ZKR_SUCCESS);
    Bytes before(32), after(32);
    zkr_rng_gen_random(&g, before.data(), 32);
    ASSERT_EQ(g.header.update_state(&g), ZKR_SUCCESS);
    EXPECT_EQ(g.header.ready, 1);
    ASSERT_EQ(zkr_rng_gen_random(&g, after.data(), 32), ZKR_SUCCESS);
    EXPECT_NE(before, after);
}

TEST(ZkrSoftwareRng, SystemSeeded)
{
    zkr_rng_ctx g;
    ASSERT_EQ(zkr_rng_init_from_system(&g), ZKR_SUCCESS);
    EXPECT_EQ(g.header.source, generate_system_random);
    EXPECT_EQ(g.header.user, nullptr);
    Bytes a(100), b(100);
    ASSERT_EQ(zkr_rng_gen_random(&g, a.data(), a.size()), ZKR_SUCCESS);
    ASSERT_EQ(zkr_rng_gen_random(&g, b.data(), b.size()), ZKR_SUCCESS);
    EXPECT_NE(a, b);
    zkr_engine_wipe(&g.engine);
    zkr_rng_clear(g.seed, 72);
    // A null generator reads the system source directly.
    Bytes sys(10, 0);
    ASSERT_EQ(zkr_rng_gen_random(nullptr, sys.data(), sys.size()), ZKR_SUCCESS);
    EXPECT_EQ(zkr_rng_gen_random(nullptr, sys.data(), 0), ZKR_SUCCESS);
    EXPECT_EQ(zkr_rng_gen_random(nullptr, nullptr, 4), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_rng_init_from_system(nullptr), ZKR_WRONG_ENGINE);
}

TEST(ZkrSoftwareRng, ArgumentChecks)
{
    zkr_rng_ctx g;
    Bytes seed = good_seed(11);
    uint32_t s = 1;
    EXPECT_EQ(zkr_rng_init(nullptr, seed.data(), lehmer_source, &s), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_rng_init(&g, nullptr, lehmer_source, &s), ZKR_WRONG_SEED);
    Bytes zero36(36, 0);
    EXPECT_EQ(zkr_rng_init(&g, zero36.data(), lehmer_source, &s), ZKR_WRONG_SEED);

    FailingSource fail;
    EXPECT_EQ(zkr_rng_init(&g, seed.data(), FailingSource::fn, &fail), ZKR_FUNCTION_FAILED);
    EXPECT_EQ(fail.calls, 1);
    EXPECT_EQ(g.header.ready, 0);
    uint8_t out[8];
    EXPECT_EQ(zkr_rng_gen_random(&g, out, 8), ZKR_WRONG_ENGINE);

    // Zeroed but never seeded: refused, even for length 0.
    std::memset(&g, 0, sizeof g);
    EXPECT_EQ(zkr_rng_gen_random(&g, out, 0), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_rng_gen_random(&g, out, 8), ZKR_WRONG_ENGINE);
}

// A generator header whose block operation fails: its code comes back.
struct FakeGen {
    zkr_rng_header h;
    int calls;
};
ZkrRet fake_block(void* ctx, uint8_t* out)
{
    FakeGen* f = static_cast<FakeGen*>(ctx);
    std::memset(out, 0xAB, 32);
    return ++f->calls > 1 ? ZKR_RNG_STAT_FAILED : ZKR_SUCCESS;
}

TEST(ZkrSoftwareRng, BlockFailurePropagates)
{
    FakeGen f{};
    f.h.ready = 1;
    f.h.block_size = 32;
    f.h.generate_block = fake_block;
    Bytes out(70, 0);
    EXPECT_EQ(zkr_rng_gen_random(&f, out.data(), out.size()), ZKR_RNG_STAT_FAILED);
    EXPECT_EQ(out[0], 0xAB); // the block produced before the failure stays
    f.h.generate_block = nullptr;
    EXPECT_EQ(zkr_rng_gen_random(&f, out.data(), 4), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_rng_gen_random(&f, out.data(), 0), ZKR_SUCCESS);
}

} // namespace
