// The forms of Streebog and Magma: the portable table code, the
// AVX-512/GFNI code and (Magma) the AVX2 code. Each is held to the
// published vectors and libgcrypt, and the vector code to the table code on
// random inputs. Cases of a form are skipped, with the reason, on
// processors without its units.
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

// One instruction set's constant-time forms of Magma, each held to the
// table code and to libgcrypt wherever the processor has them.
struct MagmaForm {
    const char* name;
    bool (*present)();
    zkr_detail::Form form;
    void (*ecb)(const uint32_t*, const uint8_t*, uint8_t*, size_t);
    void (*ctr)(const uint32_t*, uint64_t, const uint8_t*, uint8_t*, size_t);
    void (*block)(const uint32_t*, const uint8_t*, uint8_t*);
    void (*macs[2])(const uint32_t*, uint8_t*, const uint8_t*, size_t); // the second may be null
};

const MagmaForm kMagmaForms[] = {
    {"Avx512",
     zkr_detail::cpu_has_vector_units,
     zkr_detail::Form::avx512,
     zkr_detail::magma_ecb_vector,
     zkr_detail::magma_ctr_vector,
     zkr_detail::magma_block_chain,
     {zkr_detail::magma_mac_vector, zkr_detail::magma_mac_chain}},
    {"Avx2",
     zkr_detail::cpu_has_avx2,
     zkr_detail::Form::avx2,
     zkr_detail::magma_ecb_avx2,
     zkr_detail::magma_ctr_avx2,
     zkr_detail::magma_block_avx2,
     {zkr_detail::magma_mac_avx2, nullptr}},
};

class MagmaForms : public ::testing::TestWithParam<MagmaForm> {
protected:
    void SetUp() override
    {
        if (!GetParam().present())
            GTEST_SKIP() << "this processor (or its system) lacks the units of the " << GetParam().name
                         << " form: it is tested where they exist";
    }
};

std::string form_name(const ::testing::TestParamInfo<MagmaForm>& info)
{
    return info.param.name;
}

struct Schedule {
    zkr_engine e;
    explicit Schedule(const Bytes& key)
    {
        EXPECT_EQ(zkr_detail::magma_init_path(&e, key.data(), zkr_detail::Form::table), ZKR_SUCCESS);
    }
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

Bytes random_bytes(std::mt19937_64& rng, size_t n)
{
    Bytes b(n);
    fill_random(rng, b.data(), n);
    return b;
}

// Around every group the forms keep: 16 and 128 blocks (AVX-512), 8, 32
// and 128 (AVX2), so that every loop, every size of the last pass and
// every padded pass is used.
const size_t kBlockCounts[] = {1,  2,  4,  7,  8,   9,   15,  16,  17,  31,  32,  33,  47,  49,  63,  64, 65,
                               80, 95, 96, 97, 111, 112, 113, 127, 128, 129, 160, 200, 255, 256, 257, 383};

TEST_P(MagmaForms, BlocksMatchTableAndLibgcrypt)
{
    const MagmaForm& f = GetParam();
    std::mt19937_64 rng(4107);
    for (int round = 0; round < 6; ++round) {
        const Bytes key = random_bytes(rng, 32);
        Schedule s(key);
        GcryMagma ref(key);
        for (size_t n : kBlockCounts) {
            Bytes in = random_bytes(rng, 8 * n);
            for (const uint32_t* keys : {s.e.enc_keys, s.e.dec_keys}) {
                // Guard bytes after the output must survive the stores.
                Bytes out(8 * n + 16, 0xA5), inplace = in;
                f.ecb(keys, in.data(), out.data(), n);
                f.ecb(keys, inplace.data(), inplace.data(), n);
                for (size_t b = 0; b < n; ++b) {
                    const Bytes expected = s.table(keys, in.data() + 8 * b);
                    ASSERT_EQ(hex(out.data() + 8 * b, 8), hex(expected))
                        << "round " << round << " n " << n << " block " << b;
                    ASSERT_EQ(hex(inplace.data() + 8 * b, 8), hex(expected)) << "in place, n " << n;
                }
                EXPECT_EQ(out[8 * n], 0xA5);
                EXPECT_EQ(out[8 * n + 15], 0xA5);
            }
            const Bytes first(in.begin(), in.begin() + 8);
            Bytes lone(8), same = first;
            f.block(s.e.enc_keys, first.data(), lone.data());
            f.block(s.e.enc_keys, same.data(), same.data());
            ASSERT_EQ(hex(lone), hex(ref.encrypt(first))) << "lone block, round " << round;
            ASSERT_EQ(hex(same), hex(lone)) << "lone block in place, round " << round;
            Bytes back(8);
            f.block(s.e.dec_keys, lone.data(), back.data());
            ASSERT_EQ(hex(back), hex(first)) << "lone block decrypted, round " << round;
        }
    }
}

// The key stream against libgcrypt's block function on random keys and
// counters, one start on each side of the carry into the high half and of
// the 2^64 wrap, inputs in place and apart. Three keys have the round-key
// bytes where the carries of the round's addition turn: 0x00, 0xFF, and
// 0x7F and 0x80 (the signed comparisons' edge).
TEST_P(MagmaForms, CtrMatchesLibgcrypt)
{
    const MagmaForm& f = GetParam();
    std::mt19937_64 rng(4108);
    for (int round = 0; round < 11; ++round) {
        Bytes key = random_bytes(rng, 32);
        if (round >= 8)
            for (size_t i = 0; i < key.size(); ++i)
                key[i] = round == 8 ? 0x00 : round == 9 ? 0xFF : i % 2 ? 0x80 : 0x7F;
        Schedule s(key);
        GcryMagma ref(key);
        const uint64_t starts[] = {rng(), 0x00000001fffffff0ull + rng() % 32, ~uint64_t{0} - rng() % 130};
        for (uint64_t start : starts)
            for (size_t n : kBlockCounts) {
                Bytes in = random_bytes(rng, 8 * n), out(8 * n + 16, 0x5A), inplace = in;
                f.ctr(s.e.enc_keys, start, in.data(), out.data(), n);
                f.ctr(s.e.enc_keys, start, inplace.data(), inplace.data(), n);
                for (size_t b = 0; b < n; ++b) {
                    const Bytes ks = ref.encrypt(counter_block(start + b));
                    for (int i = 0; i < 8; ++i)
                        ASSERT_EQ(out[8 * b + i], in[8 * b + i] ^ ks[i])
                            << "key " << round << std::hex << " start " << start << std::dec << " n " << n << " block "
                            << b;
                }
                EXPECT_EQ(hex(inplace), hex(out.data(), 8 * n)) << "in place, n " << n;
                EXPECT_EQ(out[8 * n], 0x5A);
                EXPECT_EQ(out[8 * n + 15], 0x5A);
            }
    }
}

TEST_P(MagmaForms, MacChainMatchesTable)
{
    const MagmaForm& f = GetParam();
    std::mt19937_64 rng(3413);
    for (int round = 0; round < 50; ++round) {
        Schedule s(random_bytes(rng, 32));
        const size_t n = rng() % 40;
        const Bytes data = random_bytes(rng, 8 * n + 1), state = random_bytes(rng, 8);
        Bytes expected = state;
        for (size_t b = 0; b < n; ++b) {
            for (int i = 0; i < 8; ++i)
                expected[i] ^= data[8 * b + i];
            expected = s.table(s.e.enc_keys, expected.data());
        }
        for (auto mac : f.macs) {
            if (!mac)
                continue;
            Bytes chain = state;
            mac(s.e.enc_keys, chain.data(), data.data(), n);
            EXPECT_EQ(hex(chain), hex(expected)) << "round " << round << " blocks " << n;
        }
    }
}

// Whole modes over a table engine, this form's engine and the engine that
// zkr_magma_init tunes to this processor, from one key: the same CTR output
// (libgcrypt's key stream) and the same MAC for random lengths split at
// random points between calls, counters that wrap inside the message.
TEST_P(MagmaForms, ModesMatchTableEngineAndLibgcrypt)
{
    const MagmaForm& f = GetParam();
    std::mt19937_64 rng(3415);
    for (int round = 0; round < 60; ++round) {
        const Bytes key = random_bytes(rng, 32);
        Bytes iv = random_bytes(rng, 4 + rng() % 5);
        if (round % 4 == 0)
            iv = Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, static_cast<uint8_t>(0xFF - rng() % 64)};
        zkr_engine t, v, tuned;
        ASSERT_EQ(zkr_detail::magma_init_path(&t, key.data(), zkr_detail::Form::table), ZKR_SUCCESS);
        ASSERT_EQ(zkr_detail::magma_init_path(&v, key.data(), f.form), ZKR_SUCCESS);
        ASSERT_EQ(zkr_magma_init(&tuned, key.data()), ZKR_SUCCESS);
        ASSERT_EQ(zkr_detail::magma_engine_ctr_path(&t), zkr_detail::Path::table);
        ASSERT_NE(zkr_detail::magma_engine_ctr_path(&v), zkr_detail::Path::table);
        ASSERT_NE(zkr_detail::magma_engine_mac_path(&v), zkr_detail::Path::table);
        const size_t len = rng() % 1500, split = len ? rng() % len : 0;
        const Bytes msg = random_bytes(rng, len);
        Bytes expected(len), ctr(8, 0);
        std::copy(iv.begin(), iv.end(), ctr.begin());
        GcryMagma ref(key);
        for (size_t pos = 0; pos < len; pos += 8) {
            const Bytes ks = ref.encrypt(ctr);
            for (size_t i = 0; i < 8 && pos + i < len; ++i)
                expected[pos + i] = msg[pos + i] ^ ks[i];
            count_array_be(ctr.data(), 8);
        }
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
        EXPECT_EQ(hex(out[0]), hex(expected)) << "round " << round << " length " << len;
        for (int p = 1; p < 3; ++p) {
            EXPECT_EQ(hex(out[p]), hex(expected)) << "engine " << p << " round " << round << " length " << len;
            EXPECT_EQ(hex(mac[p]), hex(mac[0])) << "engine " << p << " round " << round << " length " << len;
        }
        // The engine's own block operations, one and four at a time.
        Bytes four = random_bytes(rng, 32), four_t(32), four_v(32), one_t(8), one_v(8);
        t.encrypt_block_4(&t, four.data(), four_t.data());
        v.encrypt_block_4(&v, four.data(), four_v.data());
        EXPECT_EQ(hex(four_v), hex(four_t)) << "round " << round;
        v.decrypt_block_4(&v, four_v.data(), four_v.data());
        EXPECT_EQ(hex(four_v), hex(four)) << "round " << round;
        t.decrypt_block(&t, four.data(), one_t.data());
        v.decrypt_block(&v, four.data(), one_v.data());
        EXPECT_EQ(hex(one_v), hex(one_t)) << "round " << round;
        zkr_engine_wipe(&t);
        zkr_engine_wipe(&v);
        zkr_engine_wipe(&tuned);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MagmaForms, ::testing::ValuesIn(kMagmaForms), form_name);

// ---------------------------------------------------------------- choice

bool env_set(const char* name)
{
    const char* f = std::getenv(name);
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

    // Times a run on the bench's clock.
    static double time(void* self, int, void (*run)(void*), void* context)
    {
        auto* bench = static_cast<Bench*>(self);
        const double t0 = bench->now;
        run(context);
        return bench->now - t0;
    }
    zkr_detail::PathTimer timer{time, this};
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
        return zkr_detail::fastest_path(runs, count, this, ratios, &timer);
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
        EXPECT_EQ(zkr_detail::fastest_path(runs, count, &b, ratios, &b.timer), 0) << count << " ways";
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

// A timer of the test's own for a choice between real forms: it runs
// nothing and says that each way costs costs[way], so the timing's answer
// is the test's whatever this machine's load.
struct ScriptedTimer {
    double costs[zkr_detail::kMaxPaths];
    int runs = 0;
    static double time(void* self, int way, void (*)(void*), void*)
    {
        auto* t = static_cast<ScriptedTimer*>(self);
        ++t->runs;
        return t->costs[way];
    }
    zkr_detail::PathTimer timer{time, this};
};

// Candidate forms of Streebog whose presence and known answers the test
// chooses; their compression is never the subject here.
void no_compression(uint64_t*, const uint64_t*, const uint64_t*) {}
bool yes()
{
    return true;
}
bool no()
{
    return false;
}
int self_tests = 0;
bool passes()
{
    ++self_tests;
    return true;
}
bool fails()
{
    ++self_tests;
    return false;
}

// Streebog takes a constant-time form whenever one is present and gives its
// known answers, however much slower than the tables a timing would find
// it: the timing only chooses among such forms, and the tables serve only
// where none is left.
TEST(VectorPaths, StreebogTakesAConstantTimeFormWhateverTheTimings)
{
    using zkr_detail::StribogForm;
    const StribogForm good = {yes, passes, no_compression}, broken = {yes, fails, no_compression},
                      absent = {no, passes, no_compression};
    // Way 0 of any timing costs 1, every later way `later`: were the tables
    // timed beside a lone form three times slower, they would win.
    const struct {
        const char* what;
        std::vector<StribogForm> forms;
        double later;
        int expected;
        int self_tests; // each present form's known answers, once
    } cases[] = {
        {"one form, three times slower than the tables", {good}, 3.0, 0, 1},
        {"the only form fails its known answers", {broken}, 3.0, -1, 1},
        {"the only form's units are missing", {absent}, 3.0, -1, 0},
        {"a broken form before a good one", {broken, good}, 3.0, 1, 2},
        {"two good forms, the second clearly faster", {good, good}, 0.5, 1, 2},
        {"two good forms, the second slower", {good, good}, 3.0, 0, 2},
        {"no form at all", {}, 3.0, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTimer t{{1.0, c.later, c.later, c.later}};
        self_tests = 0;
        EXPECT_EQ(zkr_detail::stribog_choose(c.forms.data(), static_cast<int>(c.forms.size()), &t.timer), c.expected);
        EXPECT_EQ(self_tests, c.self_tests);
    }
}

// Magma "forms" made of the table code, so that they run on any processor:
// healthy, or with one function's output wrong in one bit.
enum class Broken { none, ecb, ctr, block, mac, other_mac };
Broken broken_part = Broken::none;

const zkr_engine& table_sbox()
{
    static const zkr_engine e = [] {
        zkr_engine t{};
        t.sbox = cipher_sbox_tc26_z();
        return t;
    }();
    return e;
}
// Only forms made with kMayBreak = true have the broken part.
template <bool kMayBreak> void spoil(Broken part, uint8_t* out)
{
    if (kMayBreak && broken_part == part)
        out[0] ^= 1;
}
template <bool B> void ecb_t(const uint32_t* keys, const uint8_t* in, uint8_t* out, size_t blocks)
{
    for (size_t b = 0; b < blocks; ++b)
        zkr_detail::magma_block_table(&table_sbox(), keys, in + 8 * b, out + 8 * b);
    spoil<B>(Broken::ecb, out);
}
template <bool B> void ctr_t(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks)
{
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t ks[8];
        const Bytes c = counter_block(counter + b);
        zkr_detail::magma_block_table(&table_sbox(), keys, c.data(), ks);
        for (int i = 0; i < 8; ++i)
            out[8 * b + i] = in[8 * b + i] ^ ks[i];
    }
    spoil<B>(Broken::ctr, out);
}
template <bool B> void block_t(const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    zkr_detail::magma_block_table(&table_sbox(), keys, in, out);
    spoil<B>(Broken::block, out);
}
template <bool B> void mac_t(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks)
{
    zkr_detail::magma_mac_table(table_sbox().sbox, keys, state, data, blocks);
    spoil<B>(Broken::mac, state);
}
template <bool B> void other_mac_t(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks)
{
    zkr_detail::magma_mac_table(table_sbox().sbox, keys, state, data, blocks);
    spoil<B>(Broken::other_mac, state);
}

// A form that fails any of its known answers is refused, and the next form
// (or the tables) serves; between a good form's two lone chains the timing
// (here the test's) decides.
TEST(VectorPaths, MagmaRefusesAFormThatFailsItsKnownAnswers)
{
    using zkr_detail::Form;
    using zkr_detail::MagmaForms;
    using zkr_detail::Path;
    // Way 1 (the 128-bit chain) clearly faster, so a good wide form takes it.
    ScriptedTimer t{{1.0, 0.5, 1.0, 1.0}};
    const MagmaForms wide = {Form::avx512,  yes,         ecb_t<true>,      ctr_t<true>,
                             block_t<true>, mac_t<true>, other_mac_t<true>};
    const MagmaForms narrow = {Form::avx2, yes, ecb_t<false>, ctr_t<false>, block_t<false>, mac_t<false>, nullptr};
    MagmaForms missing = wide;
    missing.present = no;
    const struct {
        const char* what;
        Broken broken;
        std::vector<MagmaForms> forms;
        Form form;
    } cases[] = {
        {"healthy", Broken::none, {wide, narrow}, Form::avx512},
        {"many blocks wrong", Broken::ecb, {wide, narrow}, Form::avx2},
        {"the counter mode wrong", Broken::ctr, {wide, narrow}, Form::avx2},
        {"single blocks wrong", Broken::block, {wide, narrow}, Form::avx2},
        {"the MAC chain wrong", Broken::mac, {wide, narrow}, Form::avx2},
        {"the 128-bit chain wrong", Broken::other_mac, {wide, narrow}, Form::avx2},
        {"the only form wrong", Broken::ctr, {wide}, Form::table},
        {"the wide form's units missing", Broken::none, {missing, narrow}, Form::avx2},
        {"no form at all", Broken::none, {}, Form::table},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        broken_part = c.broken;
        const zkr_detail::MagmaPaths p =
            zkr_detail::magma_choose(c.forms.data(), static_cast<int>(c.forms.size()), &t.timer);
        EXPECT_EQ(p.form, c.form);
        if (c.form == Form::avx512) {
            EXPECT_EQ(p.ctr, Path::vector);
            EXPECT_EQ(p.block, Path::chain);
            EXPECT_EQ(p.mac, Path::chain);
            EXPECT_EQ(p.mac_ratio[static_cast<int>(Path::chain)], 0.5);
        } else if (c.form == Form::avx2) {
            EXPECT_EQ(p.ctr, Path::avx2);
            EXPECT_EQ(p.block, Path::avx2_chain);
            EXPECT_EQ(p.mac, Path::avx2_chain);
        } else {
            EXPECT_EQ(p.ctr, Path::table);
            EXPECT_EQ(p.block, Path::table);
            EXPECT_EQ(p.mac, Path::table);
        }
    }
    broken_part = Broken::none;
}

// The passes a form's many-block functions make over BLOCKS blocks, as
// their code runs them: each kind of pass (a loop's, each size of the
// last) and the blocks of the call's output it makes.
enum class Fn { ecb, ctr };
struct Pass {
    std::string kind;
    size_t first, count;
};
std::vector<Pass> passes(zkr_detail::Form form, Fn fn, size_t blocks)
{
    using zkr_detail::Form;
    std::vector<Pass> out;
    size_t at = 0;
    const auto loop = [&](size_t size, const char* kind) {
        for (; blocks - at >= size; at += size)
            out.push_back({kind, at, size});
    };
    const size_t rest = [&] {
        if (form == Form::avx512 && fn == Fn::ecb)
            loop(16, "pass of 16");
        else if (fn == Fn::ctr)
            loop(128, "loop of 128");
        else
            loop(32, "loop of 32");
        return blocks - at;
    }();
    if (!rest)
        return out;
    std::string kind;
    if (form == Form::avx512)
        kind = fn == Fn::ecb ? "pass of 16" : "last pass of " + std::to_string((rest + 15) / 16) + " groups";
    else if (rest <= 8)
        kind = "chain form of 8";
    else
        kind = fn == Fn::ecb ? "padded pass of 32" : "last pass of " + std::to_string((rest + 31) / 32) + " sets";
    out.push_back({kind, at, rest});
    return out;
}

// A fault planted in one block (LANE) of every pass of one kind: the output
// block that pass makes there, when it makes one, is wrong in one bit.
struct Plant {
    zkr_detail::Form form = zkr_detail::Form::table;
    Fn fn = Fn::ecb;
    std::string kind;
    size_t lane = 0;
} plant;

template <zkr_detail::Form F> void spoil_pass(Fn fn, uint8_t* out, size_t blocks)
{
    if (plant.form != F || plant.fn != fn)
        return;
    for (const Pass& p : passes(F, fn, blocks))
        if (p.kind == plant.kind && plant.lane < p.count)
            out[8 * (p.first + plant.lane)] ^= 1;
}
template <zkr_detail::Form F> void ecb_p(const uint32_t* keys, const uint8_t* in, uint8_t* out, size_t blocks)
{
    ecb_t<false>(keys, in, out, blocks);
    spoil_pass<F>(Fn::ecb, out, blocks);
}
template <zkr_detail::Form F>
void ctr_p(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks)
{
    ctr_t<false>(keys, counter, in, out, blocks);
    spoil_pass<F>(Fn::ctr, out, blocks);
}

// The known answers reach every block of every pass of each form: a fault
// planted in any one of them (each loop, each size of the last pass, the
// AVX2 chain form's eight blocks) has the form refused.
TEST(VectorPaths, MagmaRefusesAFaultInAnyBlockOfAnyPass)
{
    using zkr_detail::Form;
    using zkr_detail::MagmaForms;
    ScriptedTimer t{{1.0, 1.0, 1.0, 1.0}};
    const MagmaForms wide = {Form::avx512,   yes,          ecb_p<Form::avx512>, ctr_p<Form::avx512>,
                             block_t<false>, mac_t<false>, other_mac_t<false>};
    const MagmaForms narrow = {Form::avx2,   yes,    ecb_p<Form::avx2>, ctr_p<Form::avx2>, block_t<false>,
                               mac_t<false>, nullptr};
    // Each kind of pass with the most blocks it makes in any call: a last
    // pass holds fewer than a loop's.
    struct Kind {
        Form form;
        Fn fn;
        std::string kind;
        size_t blocks;
    };
    std::vector<Kind> kinds = {
        {Form::avx512, Fn::ecb, "pass of 16", 16},   {Form::avx512, Fn::ctr, "loop of 128", 128},
        {Form::avx2, Fn::ecb, "loop of 32", 32},     {Form::avx2, Fn::ecb, "padded pass of 32", 31},
        {Form::avx2, Fn::ecb, "chain form of 8", 8}, {Form::avx2, Fn::ctr, "loop of 128", 128},
        {Form::avx2, Fn::ctr, "chain form of 8", 8},
    };
    for (size_t g = 1; g <= 8; ++g)
        kinds.push_back(
            {Form::avx512, Fn::ctr, "last pass of " + std::to_string(g) + " groups", std::min<size_t>(16 * g, 127)});
    for (size_t s = 1; s <= 4; ++s)
        kinds.push_back(
            {Form::avx2, Fn::ctr, "last pass of " + std::to_string(s) + " sets", std::min<size_t>(32 * s, 127)});
    plant = {};
    ASSERT_EQ(zkr_detail::magma_choose(&wide, 1, &t.timer).form, Form::avx512);
    ASSERT_EQ(zkr_detail::magma_choose(&narrow, 1, &t.timer).form, Form::avx2);
    for (const Kind& k : kinds)
        for (size_t lane = 0; lane < k.blocks; ++lane) {
            plant = {k.form, k.fn, k.kind, lane};
            const MagmaForms& form = k.form == Form::avx512 ? wide : narrow;
            EXPECT_EQ(zkr_detail::magma_choose(&form, 1, &t.timer).form, Form::table)
                << (k.fn == Fn::ecb ? "ECB " : "CTR ") << (k.form == Form::avx512 ? "AVX-512 " : "AVX2 ") << k.kind
                << ", block " << lane + 1;
        }
    plant = {};
}

// With a secret key the engine takes a constant-time form wherever the
// processor has one: the AVX-512/GFNI forms, else (or with ZKR_FORCE_AVX2)
// the AVX2 forms, and the tables only without either or with
// ZKR_FORCE_TABLE. The public inits follow the choice.
TEST(VectorPaths, ChoiceFollowsProcessorAndEnvironment)
{
    using zkr_detail::Form;
    using zkr_detail::Path;
    const bool no_vectors = env_set("ZKR_FORCE_TABLE");
    const bool avx512 = zkr_detail::cpu_has_vector_units() && !no_vectors && !env_set("ZKR_FORCE_AVX2");
    const bool avx2 = zkr_detail::cpu_has_avx2() && !no_vectors;
    EXPECT_EQ(zkr_detail::vector_units_allowed(), avx512);
    EXPECT_EQ(zkr_detail::avx2_allowed(), avx2);
    const zkr_detail::MagmaPaths& p = zkr_detail::magma_paths();
    const auto name = [](Path path) {
        const char* names[] = {"table", "vector", "chain", "avx2", "avx2_chain"};
        return names[static_cast<int>(path)];
    };
    RecordProperty("streebog", zkr_detail::stribog_vector_selected() ? "vector" : "table");
    RecordProperty("magma_ctr", name(p.ctr));
    RecordProperty("magma_block", name(p.block));
    RecordProperty("omac1", name(p.mac));
    if (avx512) {
        // Which of the two AVX-512 forms a lone chain keeps is this
        // machine's business; never the tables.
        EXPECT_TRUE(zkr_detail::stribog_vector_selected());
        EXPECT_EQ(p.form, Form::avx512);
        EXPECT_EQ(p.ctr, Path::vector);
        EXPECT_TRUE(p.block == Path::vector || p.block == Path::chain) << name(p.block);
        EXPECT_TRUE(p.mac == Path::vector || p.mac == Path::chain) << name(p.mac);
    } else {
        // Streebog has no AVX2 form, and without AVX-512 nothing is timed.
        EXPECT_FALSE(zkr_detail::stribog_vector_selected());
        EXPECT_EQ(p.form, avx2 ? Form::avx2 : Form::table);
        EXPECT_EQ(p.ctr, avx2 ? Path::avx2 : Path::table);
        EXPECT_EQ(p.block, avx2 ? Path::avx2_chain : Path::table);
        EXPECT_EQ(p.mac, avx2 ? Path::avx2_chain : Path::table);
        for (int i = 0; i < zkr_detail::kPathCount; ++i) {
            EXPECT_EQ(p.ctr_ratio[i], 1.0);
            EXPECT_EQ(p.block_ratio[i], 1.0);
            EXPECT_EQ(p.mac_ratio[i], 1.0);
        }
    }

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
    // The internal engines keep their one form in every mode.
    const struct {
        Form form;
        Path block, ctr, mac;
    } fixed[] = {
        {Form::table, Path::table, Path::table, Path::table},
        {Form::avx2, Path::avx2_chain, Path::avx2, Path::avx2_chain},
        {Form::avx512, Path::vector, Path::vector, Path::vector},
    };
    for (const auto& f : fixed) {
        ASSERT_EQ(zkr_detail::magma_init_path(&e, key, f.form), ZKR_SUCCESS);
        EXPECT_EQ(zkr_detail::magma_engine_block_path(&e), f.block) << name(f.block);
        EXPECT_EQ(zkr_detail::magma_engine_ctr_path(&e), f.ctr) << name(f.ctr);
        EXPECT_EQ(zkr_detail::magma_engine_mac_path(&e), f.mac) << name(f.mac);
        zkr_engine_wipe(&e);
    }
    EXPECT_EQ(zkr_detail::stribog_init_path(&ref, ZKR_HASH_SHA256, false), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_detail::stribog_init_path(nullptr, ZKR_HASH_STRIBOG256, false), ZKR_WRONG_CONTEXT);
}

} // namespace
