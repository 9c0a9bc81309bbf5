// The two forms of Streebog and Magma: the portable table code and the
// AVX-512/GFNI code. Each is held to the published vectors and libgcrypt,
// and the vector code to the table code on random inputs. Cases of the
// vector code are skipped, with the reason, on processors without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "hash_internal.h"
#include "magma_internal.h"
#include "vector_paths.h"
#include "zkr.h"
#include "zkr_sym_test_util.h"

namespace {

using namespace zkrtest;

#define SKIP_WITHOUT_VECTOR_UNITS()                                                                                    \
    if (!zkr_detail::cpu_has_vector_units())                                                                           \
    GTEST_SKIP() << "this processor lacks AVX-512 F/BW/VL/VBMI or GFNI, or the system does not "                       \
                    "save the zmm registers: only the table path is tested here"

enum class Path { table, vector };

std::string path_name(const ::testing::TestParamInfo<Path>& info)
{
    return info.param == Path::table ? "Table" : "Vector";
}

class StreebogPath : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        if (GetParam() == Path::vector)
            SKIP_WITHOUT_VECTOR_UNITS();
    }
    bool vector() const { return GetParam() == Path::vector; }

    void init(zkr_hash_ctx* c, int id) { ASSERT_EQ(zkr_detail::stribog_init_path(c, id, vector()), ZKR_SUCCESS); }

    // The digest through this path, fed in pieces of `piece` bytes (0: whole).
    Bytes digest(int id, const Bytes& msg, size_t piece = 0)
    {
        zkr_hash_ctx c;
        init(&c, id);
        if (piece == 0)
            piece = msg.size() + 1;
        for (size_t pos = 0; pos < msg.size(); pos += piece)
            EXPECT_EQ(zkr_hash_update(&c, msg.data() + pos, std::min(piece, msg.size() - pos)), ZKR_SUCCESS);
        Bytes out(c.digest_length);
        EXPECT_EQ(zkr_hash_final(&c, out.data()), ZKR_SUCCESS);
        return out;
    }
};

TEST_P(StreebogPath, PublishedVectors)
{
    struct {
        const char* source;
        int id;
        const char* message;
        const char* digest;
    } cases[] = {
        {"RFC 6986 10.1.1", 2, kM1,
         "486f64c1917879417fef082b3381a4e211c324f074654c38823a7b76f830ad00"
         "fa1fbae42b1285c0352f227524bc9ab16254288dd6863dccd5b9f54a1ad0541b"},
        {"RFC 6986 10.2.1", 1, kM1, "00557be5e584fd52a449b16b0251d05d27f94ab76cbaa6da890b59d8ef1e159d"},
        {"RFC 6986 10.1.2", 2, kM2,
         "28fbc9bada033b1460642bdcddb90c3fb3e56c497ccd0f62b8a2ad4935e85f03"
         "7613966de4ee00531ae60f3b5a47f8dae06915d5f2f194996fcabf2622e6881e"},
        {"RFC 6986 10.2.2", 1, kM2, "508f7e553c06501d749a66fc28c6cac0b005746d97537fa85d9e40904efed29d"},
    };
    for (const auto& v : cases)
        EXPECT_EQ(hex(digest(v.id, unhex_reversed(v.message))), hex(unhex_reversed(v.digest))) << v.source;
}

// Lengths around the 64-byte block and the padding, fed whole and in pieces.
TEST_P(StreebogPath, MatchesLibgcryptOverLengthsAndSplits)
{
    const size_t lengths[] = {0, 1, 31, 32, 55, 63, 64, 65, 127, 128, 129, 191, 200, 511, 512, 1000, 4097};
    for (int id : {ZKR_HASH_STRIBOG256, ZKR_HASH_STRIBOG512})
        for (size_t len : lengths) {
            Bytes msg = pattern(len, static_cast<uint32_t>(len * 3 + id));
            const std::string expected = hex(gcry_digest(id, msg));
            for (size_t piece : {0u, 1u, 7u, 63u, 64u, 65u})
                EXPECT_EQ(hex(digest(id, msg, piece)), expected)
                    << "id " << id << " length " << len << " piece " << piece;
        }
}

// All-0xFF blocks carry through every word of the 512-bit sum Σ.
TEST_P(StreebogPath, ChecksumCarries)
{
    for (int id : {ZKR_HASH_STRIBOG256, ZKR_HASH_STRIBOG512})
        for (size_t len : {63u, 64u, 128u, 192u, 200u, 639u, 640u}) {
            Bytes msg(len, 0xFF);
            const std::string expected = hex(gcry_digest(id, msg));
            EXPECT_EQ(hex(digest(id, msg)), expected) << "id " << id << " length " << len;
            EXPECT_EQ(hex(digest(id, msg, 13)), expected) << "id " << id << " length " << len;
        }
}

// PBKDF2's shortcut: the round keys of a keyed state computed once, then one
// more block hashed from that state.
TEST_P(StreebogPath, KeyedOneBlockMatchesPlainHashing)
{
    for (int id : {ZKR_HASH_STRIBOG256, ZKR_HASH_STRIBOG512})
        for (size_t prefix : {0u, 64u, 192u}) {
            Bytes head = pattern(prefix, 5), block = pattern(64, static_cast<uint32_t>(prefix + id));
            zkr_hash_ctx c;
            init(&c, id);
            ASSERT_EQ(zkr_hash_update(&c, head.data(), head.size()), ZKR_SUCCESS);
            zkr_detail::StribogKeys keys;
            zkr_detail::stribog_prepare(&c, &keys);
            EXPECT_EQ(keys.vector, vector());
            Bytes out(c.digest_length);
            zkr_detail::stribog_one_block(&c, &keys, block.data(), out.data());
            Bytes whole = head;
            whole.insert(whole.end(), block.begin(), block.end());
            EXPECT_EQ(hex(out), hex(gcry_digest(id, whole))) << "id " << id << " prefix " << prefix;
        }
}

// The password-point derivation of the sign-in (2000 iterations) and
// outputs that end inside a block.
TEST_P(StreebogPath, Pbkdf2MatchesLibgcrypt)
{
    for (size_t n : {1u, 64u, 100u})
        for (uint64_t iterations : {1u, 2u, 2000u}) {
            Bytes pw = text("123456"), salt = pattern(16, static_cast<uint32_t>(n)), out(n);
            ASSERT_EQ(zkr_detail::pbkdf2_stribog512_path(vector(), pw.data(), pw.size(), salt.data(), salt.size(),
                                                         iterations, out.data(), n),
                      ZKR_SUCCESS);
            EXPECT_EQ(hex(out), hex(gcry_pbkdf2(ZKR_HASH_STRIBOG512, pw, salt, iterations, n)))
                << "n " << n << " iterations " << iterations;
        }
}

INSTANTIATE_TEST_SUITE_P(Paths, StreebogPath, ::testing::Values(Path::table, Path::vector), path_name);

void fill_random(std::mt19937_64& rng, void* p, size_t n)
{
    auto* b = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(rng());
}

// Arbitrary chaining states, counters and sums (not only those a message
// can reach), one compression and one finish on each path.
TEST(StreebogVector, MatchesTableOnRandomStates)
{
    SKIP_WITHOUT_VECTOR_UNITS();
    std::mt19937_64 rng(20121);
    for (int round = 0; round < 200; ++round) {
        const int id = round % 2 ? ZKR_HASH_STRIBOG512 : ZKR_HASH_STRIBOG256;
        zkr_hash_ctx t, v;
        ASSERT_EQ(zkr_detail::stribog_init_path(&t, id, false), ZKR_SUCCESS);
        ASSERT_EQ(zkr_detail::stribog_init_path(&v, id, true), ZKR_SUCCESS);
        fill_random(rng, t.work.b, sizeof t.work.b);
        std::memcpy(v.work.b, t.work.b, sizeof t.work.b);
        uint8_t block[64];
        fill_random(rng, block, sizeof block);
        t.compress(&t, block);
        v.compress(&v, block);
        ASSERT_EQ(hex(v.work.b, sizeof v.work.b), hex(t.work.b, sizeof t.work.b)) << "round " << round;
        t.fill = v.fill = rng() % 64;
        uint8_t dt[64], dv[64];
        t.last(&t, dt, t.digest_length);
        v.last(&v, dv, v.digest_length);
        ASSERT_EQ(hex(dv, v.digest_length), hex(dt, t.digest_length)) << "round " << round;
    }
}

// ---------------------------------------------------------------- Magma

struct Schedule {
    zkr_engine e;
    explicit Schedule(const Bytes& key) { EXPECT_EQ(zkr_magma_init(&e, key.data()), ZKR_SUCCESS); }
    ~Schedule() { zkr_engine_wipe(&e); }
    Bytes table(const uint32_t* keys, const uint8_t* block)
    {
        Bytes out(8);
        zkr_detail::magma_block_table(&e, keys, block, out.data());
        return out;
    }
};

Bytes counter_block(uint64_t v)
{
    Bytes b(8);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
    return b;
}

// Up to and past one register group (16 blocks) and the four-group loop
// (64 blocks), so every tail mask is used.
const size_t kBlockCounts[] = {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 129};

TEST(MagmaVector, BlocksMatchTable)
{
    SKIP_WITHOUT_VECTOR_UNITS();
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        Schedule s(pattern(32, seed));
        for (size_t n : kBlockCounts) {
            Bytes in = pattern(8 * n, seed * 100 + static_cast<uint32_t>(n));
            for (const uint32_t* keys : {s.e.enc_keys, s.e.dec_keys}) {
                // Guard bytes after the output must survive the masked stores.
                Bytes out(8 * n + 16, 0xA5), inplace = in;
                zkr_detail::magma_ecb_vector(keys, in.data(), out.data(), n);
                zkr_detail::magma_ecb_vector(keys, inplace.data(), inplace.data(), n);
                for (size_t b = 0; b < n; ++b) {
                    const Bytes expected = s.table(keys, in.data() + 8 * b);
                    ASSERT_EQ(hex(out.data() + 8 * b, 8), hex(expected))
                        << "seed " << seed << " n " << n << " block " << b;
                    ASSERT_EQ(hex(inplace.data() + 8 * b, 8), hex(expected)) << "in place, n " << n;
                }
                EXPECT_EQ(out[8 * n], 0xA5);
                EXPECT_EQ(out[8 * n + 15], 0xA5);
                // The lone-block form, in place and apart.
                const Bytes expected = s.table(keys, in.data());
                Bytes lone(8), same(in.begin(), in.begin() + 8);
                zkr_detail::magma_block_chain(keys, in.data(), lone.data());
                zkr_detail::magma_block_chain(keys, same.data(), same.data());
                ASSERT_EQ(hex(lone), hex(expected)) << "lone block, seed " << seed;
                ASSERT_EQ(hex(same), hex(expected)) << "lone block in place, seed " << seed;
            }
        }
    }
}

TEST(MagmaVector, CtrMatchesTable)
{
    SKIP_WITHOUT_VECTOR_UNITS();
    Schedule s(pattern(32, 31));
    // A carry out of the low half into the high half, and the 2^64 wrap.
    const uint64_t starts[] = {0, 0x1234567800000000ull, 0x00000001fffffff0ull, ~uint64_t{0} - 70};
    for (uint64_t start : starts)
        for (size_t n : kBlockCounts) {
            Bytes in = pattern(8 * n, static_cast<uint32_t>(n)), out(8 * n + 16, 0x5A);
            zkr_detail::magma_ctr_vector(s.e.enc_keys, start, in.data(), out.data(), n);
            for (size_t b = 0; b < n; ++b) {
                const Bytes ks = s.table(s.e.enc_keys, counter_block(start + b).data());
                for (int i = 0; i < 8; ++i)
                    ASSERT_EQ(out[8 * b + i], in[8 * b + i] ^ ks[i])
                        << std::hex << "start " << start << std::dec << " n " << n << " block " << b;
            }
            EXPECT_EQ(out[8 * n], 0x5A);
            EXPECT_EQ(out[8 * n + 15], 0x5A);
        }
}

TEST(MagmaVector, MacChainMatchesTable)
{
    SKIP_WITHOUT_VECTOR_UNITS();
    std::mt19937_64 rng(3413);
    for (int round = 0; round < 50; ++round) {
        Bytes key(32);
        fill_random(rng, key.data(), key.size());
        Schedule s(key);
        const size_t n = rng() % 40;
        Bytes data(8 * n + 1), state(8);
        fill_random(rng, data.data(), data.size());
        fill_random(rng, state.data(), state.size());
        Bytes expected = state;
        for (size_t b = 0; b < n; ++b) {
            for (int i = 0; i < 8; ++i)
                expected[i] ^= data[8 * b + i];
            expected = s.table(s.e.enc_keys, expected.data());
        }
        Bytes lone = state;
        zkr_detail::magma_mac_vector(s.e.enc_keys, state.data(), data.data(), n);
        zkr_detail::magma_mac_chain(s.e.enc_keys, lone.data(), data.data(), n);
        EXPECT_EQ(hex(state), hex(expected)) << "round " << round << " blocks " << n;
        EXPECT_EQ(hex(lone), hex(expected)) << "lone chain, round " << round << " blocks " << n;
    }
}

// Whole modes over a table engine, a vector engine and the engine that
// zkr_magma_init tunes to this processor, from one key: the same CTR
// output and the same MAC for random lengths split at random points
// between calls.
TEST(MagmaVector, ModesMatchTableEngine)
{
    SKIP_WITHOUT_VECTOR_UNITS();
    std::mt19937_64 rng(3415);
    for (int round = 0; round < 60; ++round) {
        Bytes key(32), iv(4 + rng() % 5);
        fill_random(rng, key.data(), key.size());
        fill_random(rng, iv.data(), iv.size());
        zkr_engine t, v, tuned;
        ASSERT_EQ(zkr_detail::magma_init_path(&t, key.data(), false), ZKR_SUCCESS);
        ASSERT_EQ(zkr_detail::magma_init_path(&v, key.data(), true), ZKR_SUCCESS);
        ASSERT_EQ(zkr_magma_init(&tuned, key.data()), ZKR_SUCCESS);
        ASSERT_FALSE(zkr_detail::magma_engine_vector(&t));
        ASSERT_TRUE(zkr_detail::magma_engine_vector(&v));
        const size_t len = rng() % 1500, split = len ? rng() % len : 0;
        Bytes msg(len);
        fill_random(rng, msg.data(), msg.size());
        Bytes out[3];
        Bytes mac[3];
        zkr_engine* engines[3] = {&t, &v, &tuned};
        for (int p = 0; p < 3; ++p) {
            zkr_ctr_ctx c;
            ASSERT_EQ(zkr_ctr_init(&c, 8, iv.data(), iv.size(), 8), ZKR_SUCCESS);
            out[p].resize(len);
            ASSERT_EQ(zkr_cipher_update(&c, engines[p], msg.data(), split, out[p].data()), ZKR_SUCCESS);
            ASSERT_EQ(zkr_cipher_update(&c, engines[p], msg.data() + split, len - split, out[p].data() + split),
                      ZKR_SUCCESS);
            zkr_omac1_ctx o;
            ASSERT_EQ(zkr_omac1_init(&o, engines[p]), ZKR_SUCCESS);
            zkr_cipher_update(&o, engines[p], msg.data(), split, nullptr);
            zkr_cipher_update(&o, engines[p], msg.data() + split, len - split, nullptr);
            mac[p].resize(8);
            ASSERT_EQ(zkr_omac1_sign_s(&o, engines[p], mac[p].data(), 8), ZKR_SUCCESS);
        }
        for (int p = 1; p < 3; ++p) {
            EXPECT_EQ(hex(out[p]), hex(out[0])) << "engine " << p << " round " << round << " length " << len;
            EXPECT_EQ(hex(mac[p]), hex(mac[0])) << "engine " << p << " round " << round << " length " << len;
        }
        zkr_engine_wipe(&t);
        zkr_engine_wipe(&v);
        zkr_engine_wipe(&tuned);
    }
}

// ---------------------------------------------------------------- choice

bool table_forced()
{
    const char* f = std::getenv("ZKR_FORCE_TABLE");
    return f && *f && std::strcmp(f, "0") != 0;
}

// Candidates whose times the test chooses: each run moves a clock of the
// bench's own by its cost in that round, and the timing reads that clock.
struct Bench {
    // The cost of candidate `path` in timed round `round` (-1: the warm-up),
    // in thousandths of the tables' usual time, so every ratio is exact.
    std::function<double(int path, int round)> cost;
    double now = 0;
    int calls[zkr_detail::kMaxPaths] = {};
    std::vector<int> order; // the candidates in the order they ran

    static double clock(void* b) { return static_cast<Bench*>(b)->now; }
    template <int I> static void run(void* b)
    {
        auto* bench = static_cast<Bench*>(b);
        bench->order.push_back(I);
        bench->now += bench->cost(I, bench->calls[I]++ - 1);
    }
    int choose(int count, double* ratios)
    {
        using Step = void (*)(void*);
        static const Step runs[zkr_detail::kMaxPaths] = {run<0>, run<1>, run<2>, run<3>};
        return zkr_detail::fastest_path(runs, count, this, ratios, clock);
    }
};

// Costs that stay the same in every round.
std::function<double(int, int)> steady(std::vector<double> costs)
{
    return [costs](int path, int) { return costs[static_cast<size_t>(path)]; };
}

// The tables stay unless another way's median round is clearly faster
// (under 0.73 of the tables' time in the same round); among clear winners
// the lowest median wins. A few held-up rounds, of either side, move the
// median of fifteen by nothing.
TEST(VectorPaths, OnlyAClearWinLeavesTheTables)
{
    struct Case {
        const char* what;
        int count;
        std::function<double(int, int)> cost;
        int expected;
        std::vector<double> medians; // of the ways after the tables
    };
    const Case cases[] = {
        {"a tenth cheaper", 2, steady({1000, 900}), 0, {0.9}},
        {"just under the margin", 2, steady({1000, 720}), 1, {0.72}},
        {"at the margin", 2, steady({1000, 730}), 0, {0.73}},
        {"just over the margin", 2, steady({1000, 740}), 0, {0.74}},
        {"slower", 2, steady({1000, 2000}), 0, {2.0}},
        {"half, held up ten times over in every fourth round",
         2,
         [](int path, int round) { return path == 0        ? 1000
                                          : round % 4 == 3 ? 5000
                                                           : 500; },
         1,
         {0.5}},
        {"a tenth cheaper, the tables held up in seven rounds of fifteen",
         2,
         [](int path, int round) { return path == 1                 ? 900
                                          : round >= 0 && round < 7 ? 10000
                                                                    : 1000; },
         0,
         {0.9}},
        {"a machine slowing down: each round against the tables of that round",
         2,
         [](int path, int round) { return (path == 0 ? 1000 : 600) * (round + 2); },
         1,
         {0.6}},
        {"two clear winners: the lower median", 3, steady({1000, 600, 400}), 2, {0.6, 0.4}},
        {"two clear winners, the other order", 3, steady({1000, 400, 600}), 1, {0.4, 0.6}},
        {"the median, not the best or the mean of the rounds",
         3,
         [](int path, int round) {
             if (path == 0)
                 return 1000;
             if (path == 1)
                 return round >= 0 && round < 7 ? 100 : 700;
             return 500;
         },
         2,
         {0.7, 0.5}},
        {"four ways", 4, steady({1000, 800, 300, 500}), 2, {0.8, 0.3, 0.5}},
        {"a clock too coarse to see the runs", 3, steady({0, 0, 0}), 0, {1.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b;
        b.cost = c.cost;
        double ratios[zkr_detail::kMaxPaths] = {};
        EXPECT_EQ(b.choose(c.count, ratios), c.expected);
        EXPECT_EQ(ratios[0], 1.0);
        for (int i = 1; i < c.count; ++i)
            EXPECT_DOUBLE_EQ(ratios[i], c.medians[static_cast<size_t>(i - 1)]) << "way " << i;
    }
}

// One warm-up run of each way, then fifteen rounds that each time every way
// once, in an order that turns round every round.
TEST(VectorPaths, RoundsAlternateAndTimeEveryWayAlike)
{
    for (int count : {2, 3, 4}) {
        SCOPED_TRACE(::testing::Message() << count << " ways");
        Bench b;
        b.cost = steady({10, 10, 10, 10});
        b.choose(count, nullptr);
        std::vector<int> expected;
        for (int i = 0; i < count; ++i)
            expected.push_back(i);
        for (int r = 0; r < 15; ++r)
            for (int k = 0; k < count; ++k)
                expected.push_back(r % 2 ? count - 1 - k : k);
        EXPECT_EQ(b.order, expected);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(b.calls[i], 16) << "way " << i;
    }
    // A lone way, or more than the timing holds, is not timed at all.
    for (int count : {1, zkr_detail::kMaxPaths + 1}) {
        Bench b;
        b.cost = steady({1000, 1, 1, 1, 1});
        double ratios[zkr_detail::kMaxPaths + 1] = {};
        using Step = void (*)(void*);
        const Step runs[] = {Bench::run<0>, Bench::run<1>, Bench::run<2>, Bench::run<3>, Bench::run<1>};
        EXPECT_EQ(zkr_detail::fastest_path(runs, count, &b, ratios, Bench::clock), 0) << count << " ways";
        EXPECT_TRUE(b.order.empty()) << count << " ways";
    }
}

void spin(int n)
{
    volatile unsigned x = 0;
    for (int i = 0; i < n; ++i)
        x = x + static_cast<unsigned>(i);
}

// On the steady clock, with real work: whatever this machine's timings,
// every way runs the same number of times and the answer is one of them.
TEST(VectorPaths, TheSteadyClockTimesEveryWay)
{
    struct Work {
        int calls[3] = {0, 0, 0};
    };
    using Step = void (*)(void*);
    const Step runs[] = {
        [](void* w) {
            ++static_cast<Work*>(w)->calls[0];
            spin(20000);
        },
        [](void* w) {
            ++static_cast<Work*>(w)->calls[1];
            spin(10000);
        },
        [](void* w) {
            ++static_cast<Work*>(w)->calls[2];
            spin(40000);
        },
    };
    Work w;
    double ratios[3] = {0, 0, 0};
    const int chosen = zkr_detail::fastest_path(runs, 3, &w, ratios);
    EXPECT_GE(chosen, 0);
    EXPECT_LT(chosen, 3);
    EXPECT_EQ(ratios[0], 1.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.calls[i], 16) << "way " << i;
        EXPECT_GT(ratios[i], 0.0) << "way " << i << " was timed";
    }
}

// Without the vector units, or with the table path forced, every function
// takes the tables; otherwise each takes one of its own candidates, and the
// public inits follow the choice.
TEST(VectorPaths, ChoiceFollowsProcessorAndEnvironment)
{
    using zkr_detail::Path;
    const bool allowed = zkr_detail::cpu_has_vector_units() && !table_forced();
    EXPECT_EQ(zkr_detail::vector_units_allowed(), allowed);
    const zkr_detail::MagmaPaths& p = zkr_detail::magma_paths();
    const auto name = [](Path path) {
        return path == Path::table ? "table" : path == Path::vector ? "vector" : "chain";
    };
    RecordProperty("streebog", zkr_detail::stribog_vector_selected() ? "vector" : "table");
    RecordProperty("magma_ctr", name(p.ctr));
    RecordProperty("magma_block", name(p.block));
    RecordProperty("omac1", name(p.mac));
    // Which way wins here is this machine's business; without the units, or
    // forced to the tables, nothing is even timed.
    if (!allowed) {
        EXPECT_FALSE(zkr_detail::stribog_vector_selected());
        EXPECT_EQ(zkr_detail::stribog_vector_ratio(), 1.0);
        EXPECT_EQ(p.ctr, Path::table);
        EXPECT_EQ(p.block, Path::table);
        EXPECT_EQ(p.mac, Path::table);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p.ctr_ratio[i], 1.0);
            EXPECT_EQ(p.block_ratio[i], 1.0);
            EXPECT_EQ(p.mac_ratio[i], 1.0);
        }
    }
    EXPECT_NE(p.ctr, Path::chain) << "CTR has no lone-chain form";

    zkr_hash_ctx pub, ref;
    ASSERT_EQ(zkr_hash_stribog256_init(&pub), ZKR_SUCCESS);
    ASSERT_EQ(zkr_detail::stribog_init_path(&ref, ZKR_HASH_STRIBOG256, zkr_detail::stribog_vector_selected()),
              ZKR_SUCCESS);
    EXPECT_TRUE(pub.compress == ref.compress);
    zkr_engine e;
    const uint8_t key[32] = {1};
    ASSERT_EQ(zkr_magma_init(&e, key), ZKR_SUCCESS);
    EXPECT_EQ(zkr_detail::magma_engine_block_path(&e), p.block);
    EXPECT_EQ(zkr_detail::magma_engine_ctr_path(&e), p.ctr);
    EXPECT_EQ(zkr_detail::magma_engine_mac_path(&e), p.mac);
    zkr_engine_wipe(&e);
    // The internal engines keep their one path in every mode.
    ASSERT_EQ(zkr_detail::magma_init_path(&e, key, false), ZKR_SUCCESS);
    EXPECT_EQ(zkr_detail::magma_engine_ctr_path(&e), Path::table);
    EXPECT_EQ(zkr_detail::magma_engine_mac_path(&e), Path::table);
    zkr_engine_wipe(&e);
    EXPECT_EQ(zkr_detail::stribog_init_path(&ref, ZKR_HASH_SHA256, false), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_detail::stribog_init_path(nullptr, ZKR_HASH_STRIBOG256, false), ZKR_WRONG_CONTEXT);
}

} // namespace
