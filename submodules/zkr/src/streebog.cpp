// Streebog, GOST R 34.11-2012 (256- and 512-bit digests).
//
// The 512-bit values are eight 64-bit words, word 0 least significant; the
// message block is read as a little-endian number, so byte 0 of the input
// is the least significant byte. The transform L∘P∘S runs on eight
// byte-sliced tables derived at compile time from the standard's π, τ and
// the matrix A of l. Where the processor allows, the same compression runs
// on vector registers instead (streebog_vector.cpp), without look-ups
// indexed by secret bytes.
#include <cstring>

#include "hash_internal.h"
#include "streebog_constants.h"
#include "vector_paths.h"
#include "zkr_hash.h"
#include "zkr_core.h"

using namespace zkr_detail;
using namespace zkr_detail::streebog;

namespace {

struct Table {
    uint64_t t[8][256];
};

// Entry [j][x]: L of the 64-bit word holding π(x) at byte j. P moves byte
// i of input word j to byte j of output word i, so output word i is the
// xor over j of [j][byte i of input word j].
constexpr Table make_table()
{
    Table r{};
    for (int j = 0; j < 8; ++j)
        for (int x = 0; x < 256; ++x) {
            uint64_t v = 0;
            const unsigned s = kPi[x];
            for (int b = 0; b < 8; ++b)
                if ((s >> b) & 1)
                    v ^= kA[63 - (8 * j + b)];
            r.t[j][x] = v;
        }
    return r;
}

alignas(64) constexpr Table stribog_table = make_table();

// out := LPS(a ^ b), the eight output words as xors of byte-indexed
// look-ups: output word i takes byte i of every input word.
#define STB_T(j, i) stribog_table.t[j][static_cast<uint8_t>(w##j >> (8 * (i)))]
#define STB_COL(i)                                                                                                     \
    (STB_T(0, i) ^ STB_T(1, i) ^ STB_T(2, i) ^ STB_T(3, i) ^ STB_T(4, i) ^ STB_T(5, i) ^ STB_T(6, i) ^ STB_T(7, i))

__attribute__((always_inline)) inline void lpsx(uint64_t* out, const uint64_t* a, const uint64_t* b)
{
    const uint64_t w0 = a[0] ^ b[0], w1 = a[1] ^ b[1], w2 = a[2] ^ b[2], w3 = a[3] ^ b[3];
    const uint64_t w4 = a[4] ^ b[4], w5 = a[5] ^ b[5], w6 = a[6] ^ b[6], w7 = a[7] ^ b[7];
    const uint64_t r0 = STB_COL(0), r1 = STB_COL(1), r2 = STB_COL(2), r3 = STB_COL(3);
    const uint64_t r4 = STB_COL(4), r5 = STB_COL(5), r6 = STB_COL(6), r7 = STB_COL(7);
    out[0] = r0;
    out[1] = r1;
    out[2] = r2;
    out[3] = r3;
    out[4] = r4;
    out[5] = r5;
    out[6] = r6;
    out[7] = r7;
}

// Both LPS of a round at once, column by column: t := LPS(t ^ k) and
// k := LPS(k ^ c) are independent, and alternating their columns gives the
// processor two chains to overlap.
__attribute__((always_inline)) inline void lpsx2(uint64_t* t, uint64_t* k, const uint64_t* c)
{
    const uint64_t w0 = t[0] ^ k[0], w1 = t[1] ^ k[1], w2 = t[2] ^ k[2], w3 = t[3] ^ k[3];
    const uint64_t w4 = t[4] ^ k[4], w5 = t[5] ^ k[5], w6 = t[6] ^ k[6], w7 = t[7] ^ k[7];
    uint64_t v[8];
    for (int j = 0; j < 8; ++j)
        v[j] = k[j] ^ c[j];
#define STB_V(j, i) stribog_table.t[j][static_cast<uint8_t>(v[j] >> (8 * (i)))]
#define STB_VCOL(i)                                                                                                    \
    (STB_V(0, i) ^ STB_V(1, i) ^ STB_V(2, i) ^ STB_V(3, i) ^ STB_V(4, i) ^ STB_V(5, i) ^ STB_V(6, i) ^ STB_V(7, i))
    uint64_t r[8], q[8];
    r[0] = STB_COL(0);
    q[0] = STB_VCOL(0);
    r[1] = STB_COL(1);
    q[1] = STB_VCOL(1);
    r[2] = STB_COL(2);
    q[2] = STB_VCOL(2);
    r[3] = STB_COL(3);
    q[3] = STB_VCOL(3);
    r[4] = STB_COL(4);
    q[4] = STB_VCOL(4);
    r[5] = STB_COL(5);
    q[5] = STB_VCOL(5);
    r[6] = STB_COL(6);
    q[6] = STB_VCOL(6);
    r[7] = STB_COL(7);
    q[7] = STB_VCOL(7);
#undef STB_VCOL
#undef STB_V
    for (int i = 0; i < 8; ++i) {
        t[i] = r[i];
        k[i] = q[i];
    }
}
#undef STB_COL
#undef STB_T

// GCC's vectorizer would turn the word loops below into vector stores that
// stall against the table look-ups' loads; clang leaves them alone.
#if defined(__GNUC__) && !defined(__clang__)
#define STB_NO_VECTORIZE __attribute__((optimize("no-tree-vectorize")))
#else
#define STB_NO_VECTORIZE
#endif

// h := g_N(h, m) = E(LPS(h ^ N), m) ^ h ^ m.
// Word arrays only, no vector temporaries: mixing 16-byte vector stores with
// the 8-byte loads of the table look-ups stalls store forwarding.
STB_NO_VECTORIZE void g(uint64_t h[8], const uint64_t n[8], const uint64_t m[8])
{
    uint64_t k[8], t[8];
    lpsx(k, h, n);
    lpsx(t, k, m);
    lpsx(k, k, C16.c[0]);
    for (int r = 1; r < 12; ++r)
        lpsx2(t, k, C16.c[r]);
    for (int i = 0; i < 8; ++i)
        h[i] ^= t[i] ^ k[i] ^ m[i];
}

// The round keys of g_N(h, .) depend on h and N only; a caller that
// compresses many different blocks from one state computes them once.
STB_NO_VECTORIZE void round_keys(const uint64_t h[8], const uint64_t n[8], uint64_t keys[13][8])
{
    lpsx(keys[0], h, n);
    for (int r = 0; r < 12; ++r)
        lpsx(keys[r + 1], keys[r], C16.c[r]);
}

// h := g_N(h, m) with the round keys of (h, N) already computed.
STB_NO_VECTORIZE void g_keyed(uint64_t h[8], const uint64_t keys[13][8], const uint64_t m[8])
{
    uint64_t t[8];
    lpsx(t, keys[0], m);
    for (int r = 1; r < 12; ++r)
        lpsx(t, t, keys[r]);
    for (int i = 0; i < 8; ++i)
        h[i] ^= t[i] ^ keys[12][i] ^ m[i];
}

inline void add512(uint64_t a[8], const uint64_t b[8])
{
    uint64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t s = a[i] + b[i];
        uint64_t c1 = s < a[i];
        uint64_t s2 = s + carry;
        uint64_t c2 = s2 < s;
        a[i] = s2;
        carry = c1 | c2;
    }
}

inline void add512_small(uint64_t a[8], uint64_t v)
{
    uint64_t s = a[0] + v;
    uint64_t carry = s < a[0];
    a[0] = s;
    for (int i = 1; i < 8 && carry; ++i)
        carry = (++a[i] == 0);
}

// Layout of the work area: h, N, (block buffer), sigma.
inline uint64_t* st_h(zkr_hash_ctx* c)
{
    return c->work.q;
}
inline uint64_t* st_n(zkr_hash_ctx* c)
{
    return c->work.q + 8;
}
inline uint64_t* st_sigma(zkr_hash_ctx* c)
{
    return c->work.q + 24;
}

using GFn = void (*)(uint64_t*, const uint64_t*, const uint64_t*);

template <GFn G> void stribog_update(zkr_hash_ctx* c, const uint8_t* block)
{
    uint64_t m[8];
    for (int i = 0; i < 8; ++i)
        m[i] = load_le64(block + 8 * i);
    G(st_h(c), st_n(c), m);
    add512_small(st_n(c), 512);
    add512(st_sigma(c), m);
}

template <GFn G> void stribog_last(zkr_hash_ctx* c, uint8_t* out, size_t n)
{
    uint8_t* buf = hash_buffer(c);
    const size_t f = c->fill;
    buf[f] = 0x01;
    std::memset(buf + f + 1, 0, 63 - f);
    uint64_t m[8];
    for (int i = 0; i < 8; ++i)
        m[i] = load_le64(buf + 8 * i);
    G(st_h(c), st_n(c), m);
    add512_small(st_n(c), 8 * f);
    add512(st_sigma(c), m);
    static const uint64_t zero[8] = {0};
    G(st_h(c), zero, st_n(c));
    G(st_h(c), zero, st_sigma(c));
    uint8_t digest[64];
    for (int i = 0; i < 8; ++i)
        store_le64(digest + 8 * i, st_h(c)[i]);
    // Streebog-256 is the most significant half: the last 32 bytes.
    std::memcpy(out, digest + 64 - c->digest_length, n);
    zkr_explicit_zeromem(digest, sizeof digest);
}

void stribog_clear(zkr_hash_ctx* c)
{
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
}

void stribog256_reset(zkr_hash_ctx* c)
{
    stribog_clear(c);
    for (int i = 0; i < 8; ++i)
        st_h(c)[i] = 0x0101010101010101ULL;
}

void stribog512_reset(zkr_hash_ctx* c)
{
    stribog_clear(c);
}

} // namespace

namespace {

// The GOST R 34.11-2012 (RFC 6986) examples M1 and M2 in the engine's byte
// order, with their 512-bit and 256-bit digests.
constexpr uint8_t kSelfTestM2[72] = {
    0xd1, 0xe5, 0x20, 0xe2, 0xe5, 0xf2, 0xf0, 0xe8, 0x2c, 0x20, 0xd1, 0xf2, 0xf0, 0xe8, 0xe1, 0xee, 0xe6, 0xe8,
    0x20, 0xe2, 0xed, 0xf3, 0xf6, 0xe8, 0x2c, 0x20, 0xe2, 0xe5, 0xfe, 0xf2, 0xfa, 0x20, 0xf1, 0x20, 0xec, 0xee,
    0xf0, 0xff, 0x20, 0xf1, 0xf2, 0xf0, 0xe5, 0xeb, 0xe0, 0xec, 0xe8, 0x20, 0xed, 0xe0, 0x20, 0xf5, 0xf0, 0xe0,
    0xe1, 0xf0, 0xfb, 0xff, 0x20, 0xef, 0xeb, 0xfa, 0xea, 0xfb, 0x20, 0xc8, 0xe3, 0xee, 0xf0, 0xe5, 0xe2, 0xfb,
};
constexpr uint8_t kSelfTestM1Digest512[64] = {
    0x1b, 0x54, 0xd0, 0x1a, 0x4a, 0xf5, 0xb9, 0xd5, 0xcc, 0x3d, 0x86, 0xd6, 0x8d, 0x28, 0x54, 0x62,
    0xb1, 0x9a, 0xbc, 0x24, 0x75, 0x22, 0x2f, 0x35, 0xc0, 0x85, 0x12, 0x2b, 0xe4, 0xba, 0x1f, 0xfa,
    0x00, 0xad, 0x30, 0xf8, 0x76, 0x7b, 0x3a, 0x82, 0x38, 0x4c, 0x65, 0x74, 0xf0, 0x24, 0xc3, 0x11,
    0xe2, 0xa4, 0x81, 0x33, 0x2b, 0x08, 0xef, 0x7f, 0x41, 0x79, 0x78, 0x91, 0xc1, 0x64, 0x6f, 0x48,
};
constexpr uint8_t kSelfTestM2Digest256[32] = {
    0x9d, 0xd2, 0xfe, 0x4e, 0x90, 0x40, 0x9e, 0x5d, 0xa8, 0x7f, 0x53, 0x97, 0x6d, 0x74, 0x05, 0xb0,
    0xc0, 0xca, 0xc6, 0x28, 0xfc, 0x66, 0x9a, 0x74, 0x1d, 0x50, 0x06, 0x3c, 0x55, 0x7e, 0x8f, 0x50,
};

bool vector_digest_is(int32_t id, const uint8_t* msg, size_t length, const uint8_t* expected)
{
    zkr_hash_ctx c;
    uint8_t out[64];
    stribog_init_path(&c, id, true);
    zkr_hash_update(&c, msg, length);
    zkr_hash_final(&c, out);
    return std::memcmp(out, expected, c.digest_length) == 0;
}

// Known answers through the vector path, and its keyed form against its
// plain form, before the vector path is first used.
bool vector_self_test()
{
    uint8_t m1[63];
    for (int i = 0; i < 63; ++i)
        m1[i] = static_cast<uint8_t>('0' + i % 10);
    if (!vector_digest_is(ZKR_HASH_STRIBOG512, m1, sizeof m1, kSelfTestM1Digest512))
        return false;
    if (!vector_digest_is(ZKR_HASH_STRIBOG256, kSelfTestM2, sizeof kSelfTestM2, kSelfTestM2Digest256))
        return false;
    uint64_t h[8], n[8], m[8], a[8], b[8];
    for (int i = 0; i < 8; ++i) {
        h[i] = load_le64(kSelfTestM1Digest512 + 8 * i);
        n[i] = load_le64(kSelfTestM2 + 8 * i);
        m[i] = load_le64(kSelfTestM2 + 8 + 8 * i);
        a[i] = b[i] = h[i];
    }
    // The keyed one-block form against the plain compressions it replaces
    // (b ends as the digest state of a message h, m, padding).
    StribogKeys keys;
    stribog_keys_vector(h, n, keys.k);
    uint64_t n1[8], sigma[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    static const uint64_t zero[8] = {0};
    for (int i = 0; i < 8; ++i)
        n1[i] = n[i];
    add512_small(n1, 512);
    add512(sigma, m);
    stribog_keyed_block_vector(a, keys.k, m, n1, sigma);
    const uint64_t pad[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    stribog_g_vector(b, n, m);
    stribog_g_vector(b, n1, pad);
    stribog_g_vector(b, zero, n1);
    stribog_g_vector(b, zero, sigma);
    return std::memcmp(a, b, sizeof a) == 0;
}

// Sixteen compressions from one state under each form, the unit of the
// timing that would choose among several (the keyed form follows the same
// choice: its cost is the same rounds).
struct GBench {
    static constexpr int kBlocks = 16;
    uint64_t h[8], n[8], m[kBlocks][8];
    void (*g[kMaxPaths])(uint64_t*, const uint64_t*, const uint64_t*);
};

template <int I> void g_run(void* b)
{
    auto* t = static_cast<GBench*>(b);
    for (int i = 0; i < GBench::kBlocks; ++i)
        t->g[I](t->h, t->n, t->m[i]);
}

// The constant-time forms this engine has; the tables are none of them.
constexpr StribogForm kStribogForms[] = {{vector_units_allowed, vector_self_test, stribog_g_vector}};

int chosen_form()
{
    static const int chosen = stribog_choose(kStribogForms, 1, nullptr);
    return chosen;
}

} // namespace

namespace zkr_detail {

int stribog_choose(const StribogForm* forms, int count, const PathTimer* timer)
{
    // Only forms that run here and give the known answers are candidates.
    int usable[kMaxPaths], n = 0;
    for (int i = 0; i < count && n < kMaxPaths; ++i)
        if (forms[i].present() && forms[i].self_test())
            usable[n++] = i;
    if (n <= 1)
        return n ? usable[0] : -1;
    GBench b{};
    for (int i = 0; i < GBench::kBlocks; ++i)
        for (int j = 0; j < 8; ++j)
            b.m[i][j] = 0x0123456789abcdefull * static_cast<uint64_t>(8 * i + j + 1);
    for (int i = 0; i < n; ++i)
        b.g[i] = forms[usable[i]].g;
    using Run = void (*)(void*);
    const Run runs[kMaxPaths] = {g_run<0>, g_run<1>, g_run<2>, g_run<3>};
    return usable[fastest_path(runs, n, &b, nullptr, timer)];
}

bool stribog_vector_selected()
{
    return chosen_form() == 0;
}

ZkrRet stribog_init_path(zkr_hash_ctx* c, int32_t id, bool vector)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    if (id != ZKR_HASH_STRIBOG256 && id != ZKR_HASH_STRIBOG512)
        return ZKR_WRONG_PARAMS;
    const bool is256 = id == ZKR_HASH_STRIBOG256;
    hash_setup(c, id, is256 ? 32 : 64, 64, vector ? stribog_update<stribog_g_vector> : stribog_update<g>,
               vector ? stribog_last<stribog_g_vector> : stribog_last<g>, is256 ? stribog256_reset : stribog512_reset);
    c->reset(c);
    return ZKR_SUCCESS;
}

void stribog_prepare(const zkr_hash_ctx* c, StribogKeys* keys)
{
    const uint64_t* q = c->work.q;
    keys->vector = c->compress == stribog_update<stribog_g_vector>;
    if (keys->vector)
        stribog_keys_vector(q, q + 8, keys->k);
    else
        round_keys(q, q + 8, keys->k);
}

void stribog_one_block(const zkr_hash_ctx* c, const StribogKeys* keys, const uint8_t* block, uint8_t* out)
{
    const uint64_t* q = c->work.q;
    uint64_t h[8], n[8], sigma[8], m[8], pad[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        h[i] = q[i];
        n[i] = q[8 + i];
        sigma[i] = q[24 + i];
        m[i] = load_le64(block + 8 * i);
    }
    static const uint64_t zero[8] = {0};
    add512_small(n, 512);
    add512(sigma, m);
    // The final padding block of an empty remainder: 01 00 ... 00.
    add512(sigma, pad);
    if (keys->vector) {
        stribog_keyed_block_vector(h, keys->k, m, n, sigma);
    } else {
        g_keyed(h, keys->k, m);
        g(h, n, pad);
        g(h, zero, n);
        g(h, zero, sigma);
    }
    uint8_t digest[64];
    for (int i = 0; i < 8; ++i)
        store_le64(digest + 8 * i, h[i]);
    std::memcpy(out, digest + 64 - c->digest_length, c->digest_length);
    zkr_explicit_zeromem(digest, sizeof digest);
    zkr_explicit_zeromem(h, sizeof h);
    zkr_explicit_zeromem(sigma, sizeof sigma);
}

} // namespace zkr_detail

extern "C" {

ZkrRet zkr_hash_stribog256_init(zkr_hash_ctx* c)
{
    return stribog_init_path(c, ZKR_HASH_STRIBOG256, stribog_vector_selected());
}

ZkrRet zkr_hash_stribog512_init(zkr_hash_ctx* c)
{
    return stribog_init_path(c, ZKR_HASH_STRIBOG512, stribog_vector_selected());
}

} // extern "C"
