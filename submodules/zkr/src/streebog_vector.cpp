// Streebog's compression with AVX-512 and GFNI.
//
// The 512-bit value lives in one zmm register in a transposed byte layout:
// byte 8r + w holds byte r of word w, so 64-bit lane r holds byte r of all
// eight words. S is two 128-entry byte permutations blended on each byte's
// top bit. P and L together are a 64x64 binary matrix made of 8x8 blocks
// M[r][c] (input byte c to output byte r); for d = 0..7 one byte
// permutation puts word (r + d) mod 8 into lane r, one GF2P8AFFINEQB
// multiplies lane r by M[r][(r + d) mod 8], and the eight products are
// summed with ternary xors. The result is LPS already in the transposed
// layout. No memory access depends on the data.
#include "streebog_constants.h"
#include "vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>

// GCC's intrinsics start their results from _mm512_undefined_*(), which
// -W(maybe-)uninitialized reports at every inlined use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

using namespace zkr_detail::streebog;

namespace {

struct VecTables {
    alignas(64) uint8_t transpose[64];
    alignas(64) uint8_t gather[8][64];
    alignas(64) uint64_t matrix[8][8];
    alignas(64) uint8_t round_c[12][64];
    alignas(64) uint8_t pi[256];
};

// Block M[r][c] in GF2P8AFFINEQB's matrix format: byte 7 - i of the qword
// is the row giving output bit i, bit j of that row selects input bit j.
// Input bit 8c + j of a word contributes row kA[63 - (8c + j)] of l.
constexpr uint64_t block_matrix(int r, int c)
{
    uint64_t q = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t row = 0;
        for (int j = 0; j < 8; ++j)
            if ((kA[63 - (8 * c + j)] >> (8 * r + i)) & 1)
                row |= uint64_t{1} << j;
        q |= row << (8 * (7 - i));
    }
    return q;
}

constexpr VecTables make_vec_tables()
{
    VecTables t{};
    for (int r = 0; r < 8; ++r)
        for (int w = 0; w < 8; ++w) {
            t.transpose[8 * r + w] = static_cast<uint8_t>(8 * w + r);
            // Lane r of gather d: byte w is byte w of word (r + d) mod 8,
            // which the transposed layout keeps at 8w + (r + d) mod 8.
            for (int d = 0; d < 8; ++d)
                t.gather[d][8 * r + w] = static_cast<uint8_t>(8 * w + (r + d) % 8);
        }
    for (int d = 0; d < 8; ++d)
        for (int r = 0; r < 8; ++r)
            t.matrix[d][r] = block_matrix(r, (r + d) % 8);
    for (int i = 0; i < 12; ++i)
        for (int r = 0; r < 8; ++r)
            for (int w = 0; w < 8; ++w)
                t.round_c[i][8 * r + w] = static_cast<uint8_t>(C16.c[i][w] >> (8 * r));
    for (int x = 0; x < 256; ++x)
        t.pi[x] = kPi[x];
    return t;
}

alignas(64) constexpr VecTables kVec = make_vec_tables();

// Every block of l's matrix is multiplication by a constant of GF(2^8)
// modulo x^8 + x^4 + x^3 + x^2 + 1 (0x11D, bit 0 the constant term): a
// check, at compile time, that the blocks were derived and laid out right.
constexpr uint8_t apply(uint64_t matrix, uint8_t x)
{
    uint8_t y = 0;
    for (int i = 0; i < 8; ++i) {
        const uint8_t row = static_cast<uint8_t>(matrix >> (8 * (7 - i)));
        uint8_t p = static_cast<uint8_t>(row & x);
        p ^= p >> 4;
        p ^= p >> 2;
        p ^= p >> 1;
        y = static_cast<uint8_t>(y | (p & 1) << i);
    }
    return y;
}

constexpr uint8_t gf_mul(uint8_t a, uint8_t b)
{
    unsigned r = 0, x = a;
    for (int i = 0; i < 8; ++i, x <<= 1) {
        if (x & 0x100)
            x ^= 0x11D;
        if (b >> i & 1)
            r ^= x;
    }
    return static_cast<uint8_t>(r);
}

constexpr bool blocks_are_field_constants()
{
    for (int d = 0; d < 8; ++d)
        for (int r = 0; r < 8; ++r) {
            const uint64_t m = kVec.matrix[d][r];
            const uint8_t a = apply(m, 1);
            for (int j = 0; j < 8; ++j)
                if (apply(m, static_cast<uint8_t>(1 << j)) != gf_mul(a, static_cast<uint8_t>(1 << j)))
                    return false;
        }
    return true;
}
static_assert(blocks_are_field_constants(), "a block of l is not a GF(2^8) constant multiplication");

#define ZKR_VEC_FN __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))
#define ZKR_VEC_INLINE inline __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))

struct Regs {
    __m512i gather[8];
    __m512i pi[4];
};

ZKR_VEC_INLINE void load_regs(Regs& r)
{
    for (int d = 0; d < 8; ++d)
        r.gather[d] = _mm512_load_si512(kVec.gather[d]);
    for (int i = 0; i < 4; ++i)
        r.pi[i] = _mm512_load_si512(kVec.pi + 64 * i);
}

// Transposition is its own inverse, so one index serves both directions.
ZKR_VEC_INLINE __m512i transpose(__m512i x)
{
    return _mm512_permutexvar_epi8(_mm512_load_si512(kVec.transpose), x);
}

ZKR_VEC_INLINE __m512i sub_bytes(__m512i x, const Regs& r)
{
    const __m512i lo = _mm512_permutex2var_epi8(r.pi[0], x, r.pi[1]);
    const __m512i hi = _mm512_permutex2var_epi8(r.pi[2], x, r.pi[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), lo, hi);
}

ZKR_VEC_INLINE __m512i product(__m512i s, const Regs& r, int d)
{
    return _mm512_gf2p8affine_epi64_epi8(_mm512_permutexvar_epi8(r.gather[d], s), _mm512_load_si512(kVec.matrix[d]), 0);
}

constexpr int kXor3 = 0x96;

// LPS(x) ^ k.
ZKR_VEC_INLINE __m512i lps_xor(__m512i x, __m512i k, const Regs& r)
{
    const __m512i s = sub_bytes(x, r);
    const __m512i a = _mm512_ternarylogic_epi64(product(s, r, 0), product(s, r, 1), product(s, r, 2), kXor3);
    const __m512i b = _mm512_ternarylogic_epi64(product(s, r, 3), product(s, r, 4), product(s, r, 5), kXor3);
    const __m512i c = _mm512_ternarylogic_epi64(product(s, r, 6), product(s, r, 7), k, kXor3);
    return _mm512_ternarylogic_epi64(a, b, c, kXor3);
}

ZKR_VEC_INLINE __m512i round_c(int i)
{
    return _mm512_load_si512(kVec.round_c[i]);
}

ZKR_VEC_INLINE __m512i load_t(const uint64_t* v)
{
    return transpose(_mm512_loadu_si512(v));
}
ZKR_VEC_INLINE void store_t(uint64_t* v, __m512i x)
{
    _mm512_storeu_si512(v, transpose(x));
}

// g_N(h, m) = E(K, m) ^ h ^ m with K1 = LPS(h ^ N), all in the transposed
// layout. The key chain runs one round ahead, so each state round ends by
// adding the next key inside its sum.
ZKR_VEC_INLINE __m512i g_t(__m512i h, __m512i n, __m512i m, const Regs& r)
{
    const __m512i zero = _mm512_setzero_si512();
    __m512i k = lps_xor(_mm512_xor_si512(h, n), zero, r);
    __m512i s = _mm512_xor_si512(m, k);
#pragma GCC unroll 12
    for (int i = 0; i < 12; ++i) {
        k = lps_xor(_mm512_xor_si512(k, round_c(i)), zero, r);
        s = lps_xor(s, k, r);
    }
    return _mm512_ternarylogic_epi64(s, h, m, kXor3);
}

} // namespace

namespace zkr_detail {

ZKR_VEC_FN void stribog_g_vector(uint64_t h[8], const uint64_t n[8], const uint64_t m[8])
{
    Regs r;
    load_regs(r);
    store_t(h, g_t(load_t(h), load_t(n), load_t(m), r));
}

ZKR_VEC_FN void stribog_keys_vector(const uint64_t h[8], const uint64_t n[8], uint64_t keys[13][8])
{
    Regs r;
    load_regs(r);
    const __m512i zero = _mm512_setzero_si512();
    __m512i k = lps_xor(_mm512_xor_si512(load_t(h), load_t(n)), zero, r);
    _mm512_storeu_si512(keys[0], k);
#pragma GCC unroll 12
    for (int i = 0; i < 12; ++i) {
        k = lps_xor(_mm512_xor_si512(k, round_c(i)), zero, r);
        _mm512_storeu_si512(keys[i + 1], k);
    }
}

// The four compressions stay in registers: g with the stored keys, the
// padding block 01 00 ... 00 (byte 0 in either layout), then N and Σ.
ZKR_VEC_FN void stribog_keyed_block_vector(uint64_t h[8], const uint64_t keys[13][8], const uint64_t m[8],
                                           const uint64_t n[8], const uint64_t sigma[8])
{
    Regs r;
    load_regs(r);
    const __m512i hv = load_t(h), mv = load_t(m), nv = load_t(n), zero = _mm512_setzero_si512();
    __m512i s = _mm512_xor_si512(mv, _mm512_loadu_si512(keys[0]));
#pragma GCC unroll 12
    for (int i = 1; i <= 12; ++i)
        s = lps_xor(s, _mm512_loadu_si512(keys[i]), r);
    __m512i x = _mm512_ternarylogic_epi64(s, hv, mv, kXor3);
    x = g_t(x, nv, _mm512_maskz_set1_epi8(1, 1), r);
    x = g_t(x, zero, nv, r);
    store_t(h, g_t(x, zero, load_t(sigma), r));
}

} // namespace zkr_detail

#else

namespace zkr_detail {
// Never selected: cpu_has_vector_units() is false off x86-64.
void stribog_g_vector(uint64_t*, const uint64_t*, const uint64_t*) {}
void stribog_keys_vector(const uint64_t*, const uint64_t*, uint64_t (*)[8]) {}
void stribog_keyed_block_vector(uint64_t*, const uint64_t (*)[8], const uint64_t*, const uint64_t*, const uint64_t*) {}
} // namespace zkr_detail

#endif
