// Magma with AVX-512: one 32-bit half of a block per lane, sixteen blocks
// per pair of zmm registers. The round's S-boxes are two byte permutations
// into 64-byte tables that hold the four low-nibble and the four
// high-nibble substitutions side by side, indexed by each nibble and its
// byte position; no memory access depends on key or data.
#include "hash_internal.h"
#include "magma_internal.h"
#include "vector_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>

// GCC's intrinsics start their results from _mm512_undefined_*(), which
// -W(maybe-)uninitialized reports at every inlined use.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace {

using zkr_detail::load_be32;
using zkr_detail::store_be32;

struct MagmaVec {
    alignas(64) uint8_t low[64];  // [16j + x] = π'_{2j}[x]
    alignas(64) uint8_t high[64]; // [16j + x] = π'_{2j+1}[x] << 4
    alignas(64) uint8_t position[64];
    alignas(64) uint8_t bswap64[64];
    alignas(64) uint32_t even[16], odd[16];      // halves out of two qword vectors
    alignas(64) uint32_t merge0[16], merge1[16]; // and back, low half first
    alignas(64) uint64_t steps[8];
};

constexpr MagmaVec make_magma_vec()
{
    MagmaVec t{};
    for (int j = 0; j < 4; ++j)
        for (int x = 0; x < 16; ++x) {
            t.low[16 * j + x] = zkr_detail::kMagmaPi[2 * j][x];
            t.high[16 * j + x] = static_cast<uint8_t>(zkr_detail::kMagmaPi[2 * j + 1][x] << 4);
        }
    for (int i = 0; i < 64; ++i) {
        t.position[i] = static_cast<uint8_t>(16 * (i % 4));
        t.bswap64[i] = static_cast<uint8_t>((i & ~7) + 7 - (i & 7));
    }
    for (int i = 0; i < 16; ++i) {
        t.even[i] = static_cast<uint32_t>(2 * i);
        t.odd[i] = static_cast<uint32_t>(2 * i + 1);
        // Dword 2j of a block qword is its low half, 2j + 1 its high half.
        t.merge0[i] = static_cast<uint32_t>(i % 2 ? 16 + i / 2 : i / 2);
        t.merge1[i] = static_cast<uint32_t>(i % 2 ? 24 + i / 2 : 8 + i / 2);
    }
    for (int i = 0; i < 8; ++i)
        t.steps[i] = static_cast<uint64_t>(i);
    return t;
}

alignas(64) constexpr MagmaVec kMv = make_magma_vec();

#define ZKR_VEC_FN __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))
#define ZKR_VEC_INLINE inline __attribute__((always_inline, target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))

struct Regs {
    __m512i low, high, position, nibble;
};

ZKR_VEC_INLINE Regs load_regs()
{
    return {_mm512_load_si512(kMv.low), _mm512_load_si512(kMv.high), _mm512_load_si512(kMv.position),
            _mm512_set1_epi8(0x0F)};
}

// (a & b) | c and a ^ (b | c).
constexpr int kAndOr = 0xEA;
constexpr int kXorOr = 0x1E;

// y ^ g[k](a) in every lane, g[k](a) = ROL11(S(a + k)). A lone chain (the
// MAC, single blocks) waits on each round, so it rotates both halves of
// the S-box result and merges them into y at once: one step shorter, one
// instruction more, which the many-block code would rather not pay.
template <bool kShortChain> ZKR_VEC_INLINE __m512i xor_g(__m512i y, __m512i a, __m512i k, const Regs& r)
{
    const __m512i s = _mm512_add_epi32(a, k);
    const __m512i lo = _mm512_ternarylogic_epi32(s, r.nibble, r.position, kAndOr);
    const __m512i hi = _mm512_ternarylogic_epi32(_mm512_srli_epi32(s, 4), r.nibble, r.position, kAndOr);
    const __m512i vlo = _mm512_permutexvar_epi8(lo, r.low), vhi = _mm512_permutexvar_epi8(hi, r.high);
    if (kShortChain)
        return _mm512_ternarylogic_epi32(y, _mm512_rol_epi32(vlo, 11), _mm512_rol_epi32(vhi, 11), kXorOr);
    return _mm512_xor_si512(y, _mm512_rol_epi32(_mm512_or_si512(vlo, vhi), 11));
}

// The 32 rounds over G groups of sixteen blocks; y holds the first halves
// (a1), x the second (a0). As in the table code the rounds alternate the
// half they change, so afterwards x holds the half that is written first.
template <int G> ZKR_VEC_INLINE void rounds(const uint32_t* keys, __m512i* x, __m512i* y, const Regs& r)
{
    constexpr bool kShortChain = G == 1;
    for (int i = 0; i < 32; i += 2) {
        const __m512i ka = _mm512_set1_epi32(static_cast<int>(keys[i]));
        const __m512i kb = _mm512_set1_epi32(static_cast<int>(keys[i + 1]));
#pragma GCC unroll 8
        for (int j = 0; j < G; ++j)
            y[j] = xor_g<kShortChain>(y[j], x[j], ka, r);
#pragma GCC unroll 8
        for (int j = 0; j < G; ++j)
            x[j] = xor_g<kShortChain>(x[j], y[j], kb, r);
    }
}

// Sixteen blocks, as two vectors of eight big-endian qwords, to halves: x
// gets the second halves (a0, the low dwords), y the first (a1).
ZKR_VEC_INLINE void split(__m512i q0, __m512i q1, __m512i& x, __m512i& y)
{
    x = _mm512_permutex2var_epi32(q0, _mm512_load_si512(kMv.even), q1);
    y = _mm512_permutex2var_epi32(q0, _mm512_load_si512(kMv.odd), q1);
}

// And back to output byte order: block j is x || y big-endian, that is the
// qword (x << 32 | y) byte-swapped.
ZKR_VEC_INLINE void merge(__m512i x, __m512i y, __m512i& out0, __m512i& out1)
{
    const __m512i bswap = _mm512_load_si512(kMv.bswap64);
    out0 = _mm512_shuffle_epi8(_mm512_permutex2var_epi32(y, _mm512_load_si512(kMv.merge0), x), bswap);
    out1 = _mm512_shuffle_epi8(_mm512_permutex2var_epi32(y, _mm512_load_si512(kMv.merge1), x), bswap);
}

// Key stream of the counters c, c + 1, ..., c + 16G - 1.
template <int G> ZKR_VEC_INLINE void key_stream(const uint32_t* keys, uint64_t counter, __m512i* out, const Regs& r)
{
    __m512i x[G], y[G];
    const __m512i base =
        _mm512_add_epi64(_mm512_set1_epi64(static_cast<long long>(counter)), _mm512_load_si512(kMv.steps));
#pragma GCC unroll 8
    for (int j = 0; j < G; ++j) {
        const __m512i q0 = _mm512_add_epi64(base, _mm512_set1_epi64(16 * j));
        split(q0, _mm512_add_epi64(q0, _mm512_set1_epi64(8)), x[j], y[j]);
    }
    rounds<G>(keys, x, y, r);
#pragma GCC unroll 8
    for (int j = 0; j < G; ++j)
        merge(x[j], y[j], out[2 * j], out[2 * j + 1]);
}

// Masks for the first n (1..16) of sixteen qwords.
ZKR_VEC_INLINE void tail_masks(size_t n, __mmask8& m0, __mmask8& m1)
{
    m0 = static_cast<__mmask8>(n >= 8 ? 0xFF : (1u << n) - 1);
    m1 = static_cast<__mmask8>(n > 8 ? (1u << (n - 8)) - 1 : 0);
}

ZKR_VEC_INLINE __m512i lane0(uint32_t v)
{
    return _mm512_castsi128_si512(_mm_cvtsi32_si128(static_cast<int>(v)));
}
ZKR_VEC_INLINE uint32_t lane0(__m512i v)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(v)));
}

// ---- The lone chain on 128-bit registers.

struct MagmaChain {
    alignas(16) uint8_t low[4][16];  // [j][x] = π'_{2j}[x]
    alignas(16) uint8_t high[4][16]; // [j][x] = π'_{2j+1}[x] << 4
};

constexpr MagmaChain make_magma_chain()
{
    MagmaChain t{};
    for (int j = 0; j < 4; ++j)
        for (int x = 0; x < 16; ++x) {
            t.low[j][x] = zkr_detail::kMagmaPi[2 * j][x];
            t.high[j][x] = static_cast<uint8_t>(zkr_detail::kMagmaPi[2 * j + 1][x] << 4);
        }
    return t;
}

alignas(64) constexpr MagmaChain kMc = make_magma_chain();

#define ZKR_CHAIN_FN __attribute__((target("avx512f,avx512bw,avx512vl")))
#define ZKR_CHAIN_INLINE inline __attribute__((always_inline, target("avx512f,avx512bw,avx512vl")))

struct ChainRegs {
    __m128i low[4], high[4], nibble;
};

ZKR_CHAIN_INLINE ChainRegs load_chain_regs()
{
    ChainRegs r;
    for (int j = 0; j < 4; ++j) {
        r.low[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(kMc.low[j]));
        r.high[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(kMc.high[j]));
    }
    r.nibble = _mm_set1_epi8(0x0F);
    return r;
}

// a | b | c and a ^ b ^ c.
constexpr int kOr3 = 0xFE;
constexpr int kXor3 = 0x96;

// One round on lane 0: returns ROR11(y ^ g[k](a)) given yr = ROR11(y).
// Keeping each half also rotated right by 11 lets the S-box bytes go
// into it unrotated; the rotation back is the one step after the
// look-ups. Byte j of the sum indexes only its own pair of tables (the
// zero-masked shuffles), so the eight results occupy disjoint nibbles and
// any mix of OR and XOR merges them.
ZKR_CHAIN_INLINE __m128i chain_round(__m128i yr, __m128i a, uint32_t k, const ChainRegs& r)
{
    const __m128i s = _mm_add_epi32(a, _mm_cvtsi32_si128(static_cast<int>(k)));
    const __m128i lo = _mm_and_si128(s, r.nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi32(s, 4), r.nibble);
    const __m128i l0 = _mm_maskz_shuffle_epi8(1, r.low[0], lo), l1 = _mm_maskz_shuffle_epi8(2, r.low[1], lo);
    const __m128i l2 = _mm_maskz_shuffle_epi8(4, r.low[2], lo), l3 = _mm_maskz_shuffle_epi8(8, r.low[3], lo);
    const __m128i h0 = _mm_maskz_shuffle_epi8(1, r.high[0], hi), h1 = _mm_maskz_shuffle_epi8(2, r.high[1], hi);
    const __m128i h2 = _mm_maskz_shuffle_epi8(4, r.high[2], hi), h3 = _mm_maskz_shuffle_epi8(8, r.high[3], hi);
    // The low look-ups are ready a step before the high ones.
    const __m128i early = _mm_ternarylogic_epi32(yr, l0, l1, kXorOr);
    const __m128i mid = _mm_ternarylogic_epi32(early, l2, l3, kXorOr);
    const __m128i late = _mm_ternarylogic_epi32(h0, h1, h2, kOr3);
    return _mm_ternarylogic_epi32(mid, late, h3, kXor3);
}

// The 32 rounds; y is a1, x is a0 on entry. On return x holds the half
// that is written first, as in the table code.
ZKR_CHAIN_INLINE void chain_rounds(const uint32_t* keys, __m128i& x, __m128i& y, const ChainRegs& r)
{
    __m128i xr = _mm_ror_epi32(x, 11), yr = _mm_ror_epi32(y, 11);
    for (int i = 0; i < 32; i += 2) {
        yr = chain_round(yr, x, keys[i], r);
        y = _mm_rol_epi32(yr, 11);
        xr = chain_round(xr, y, keys[i + 1], r);
        x = _mm_rol_epi32(xr, 11);
    }
}

ZKR_CHAIN_INLINE __m128i chain_lane(uint32_t v)
{
    return _mm_cvtsi32_si128(static_cast<int>(v));
}
ZKR_CHAIN_INLINE uint32_t chain_lane(__m128i v)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

} // namespace

namespace zkr_detail {

ZKR_VEC_FN void magma_ecb_vector(const uint32_t* keys, const uint8_t* in, uint8_t* out, size_t blocks)
{
    const Regs r = load_regs();
    const __m512i bswap = _mm512_load_si512(kMv.bswap64);
    while (blocks) {
        const size_t n = blocks < 16 ? blocks : 16;
        __mmask8 m0, m1;
        tail_masks(n, m0, m1);
        __m512i x, y, o0, o1;
        split(_mm512_shuffle_epi8(_mm512_maskz_loadu_epi64(m0, in), bswap),
              _mm512_shuffle_epi8(_mm512_maskz_loadu_epi64(m1, in + 64), bswap), x, y);
        rounds<1>(keys, &x, &y, r);
        merge(x, y, o0, o1);
        _mm512_mask_storeu_epi64(out, m0, o0);
        _mm512_mask_storeu_epi64(out + 64, m1, o1);
        blocks -= n;
        if (!blocks)
            break;
        in += 128;
        out += 128;
    }
}

// The key stream of G groups (16G counters from COUNTER) xored into the
// first BLOCKS (at most 16G) blocks of in, written to out; the masks keep
// every access within the blocks asked for.
template <int G>
ZKR_VEC_INLINE void ctr_groups(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks,
                               const Regs& r)
{
    __m512i ks[2 * G];
    key_stream<G>(keys, counter, ks, r);
#pragma GCC unroll 16
    for (int i = 0; i < 2 * G; ++i) {
        const size_t first = 8 * static_cast<size_t>(i);
        const __mmask8 m = static_cast<__mmask8>(blocks >= first + 8 ? 0xFF
                                                 : blocks > first    ? (1u << (blocks - first)) - 1
                                                                     : 0);
        _mm512_mask_storeu_epi64(out + 64 * i, m, _mm512_xor_si512(ks[i], _mm512_maskz_loadu_epi64(m, in + 64 * i)));
    }
}

// BLOCKS (1 to 16G) through one pass of the fewest groups that hold them.
template <int G>
ZKR_VEC_INLINE void ctr_tail(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks,
                             const Regs& r)
{
    if constexpr (G > 1)
        if (blocks <= 16 * (G - 1))
            return ctr_tail<G - 1>(keys, counter, in, out, blocks, r);
    ctr_groups<G>(keys, counter, in, out, blocks, r);
}

ZKR_VEC_FN void magma_ctr_vector(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks)
{
    const Regs r = load_regs();
    // Eight groups in flight: a round's latency is hidden behind the
    // other seven groups' work, and the loop runs near the issue limit.
    for (; blocks >= 128; blocks -= 128, counter += 128, in += 1024, out += 1024)
        ctr_groups<8>(keys, counter, in, out, 128, r);
    // The rest in one pass of as many groups as it needs.
    if (blocks)
        ctr_tail<8>(keys, counter, in, out, blocks, r);
}

ZKR_VEC_FN void magma_mac_vector(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks)
{
    const Regs r = load_regs();
    __m512i hi = lane0(load_be32(state)), lo = lane0(load_be32(state + 4));
    for (size_t b = 0; b < blocks; ++b, data += 8) {
        __m512i y = _mm512_xor_si512(hi, lane0(load_be32(data)));
        __m512i x = _mm512_xor_si512(lo, lane0(load_be32(data + 4)));
        rounds<1>(keys, &x, &y, r);
        hi = x;
        lo = y;
    }
    store_be32(state, lane0(hi));
    store_be32(state + 4, lane0(lo));
}

ZKR_CHAIN_FN void magma_mac_chain(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks)
{
    const ChainRegs r = load_chain_regs();
    __m128i hi = chain_lane(load_be32(state)), lo = chain_lane(load_be32(state + 4));
    for (size_t b = 0; b < blocks; ++b, data += 8) {
        __m128i y = _mm_xor_si128(hi, chain_lane(load_be32(data)));
        __m128i x = _mm_xor_si128(lo, chain_lane(load_be32(data + 4)));
        chain_rounds(keys, x, y, r);
        hi = x;
        lo = y;
    }
    store_be32(state, chain_lane(hi));
    store_be32(state + 4, chain_lane(lo));
}

ZKR_CHAIN_FN void magma_block_chain(const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    const ChainRegs r = load_chain_regs();
    __m128i y = chain_lane(load_be32(in)), x = chain_lane(load_be32(in + 4));
    chain_rounds(keys, x, y, r);
    store_be32(out, chain_lane(x));
    store_be32(out + 4, chain_lane(y));
}

} // namespace zkr_detail

#else

namespace zkr_detail {
// Never selected: cpu_has_vector_units() is false off x86-64.
void magma_ecb_vector(const uint32_t*, const uint8_t*, uint8_t*, size_t) {}
void magma_ctr_vector(const uint32_t*, uint64_t, const uint8_t*, uint8_t*, size_t) {}
void magma_mac_vector(const uint32_t*, uint8_t*, const uint8_t*, size_t) {}
void magma_mac_chain(const uint32_t*, uint8_t*, const uint8_t*, size_t) {}
void magma_block_chain(const uint32_t*, const uint8_t*, uint8_t*) {}
} // namespace zkr_detail

#endif
