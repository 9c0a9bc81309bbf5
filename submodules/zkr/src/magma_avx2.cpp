// Magma with AVX2: constant time on processors without AVX-512 or GFNI.
// Every S-box is 4-bit, so a byte shuffle looks up sixteen nibbles at once
// from a 16-byte table in a register; no memory access and no branch
// depends on key or data.
//
// Many blocks: 32 blocks to a set, four sets in flight, whose rounds
// interleave to hide each other's latency. A shuffle has one table for all
// its bytes while the four byte positions of a half use four different
// S-boxes, so a set's halves are held as bytes: register k holds byte k of
// 32 halves. The 32-bit addition of the round key then carries from
// register to register through comparison masks, and the round's rotation
// by eleven bits is a choice of register (eight bits) and of tables that
// hold each S-box result shifted by three bits, so a round is 50 operations
// for 32 halves, 12 of them shuffles. The registers cannot hold a set
// beside the twelve tables, so loads and stores bound the round as much as
// the operations do: two sets go through a round together, sharing each
// table and round-key load.
//
// A lone chain (OMAC1, single blocks) and a few blocks (up to eight, as
// in the engine's four-block operation) have no other registers to gather
// from: each position's table answers only for its own byte of every
// dword (the other indices carry the shuffle's zeroing bit), eight
// shuffles a round for up to eight blocks.
#include <cstring>

#include "hash_internal.h"
#include "magma_internal.h"
#include "vector_paths.h"
#include "zkr_core.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

using zkr_detail::kMagmaPi;
using zkr_detail::load_be32;
using zkr_detail::store_be32;

struct MagmaAvx2 {
    alignas(32) uint8_t low[4][32];  // [k][x] = π'_{2k}[x], both lanes
    alignas(32) uint8_t high[4][32]; // [k][x] = π'_{2k+1}[x] << 4
    alignas(32) uint8_t bswap64[32];
    alignas(32) uint32_t split[8], merge[8];
    alignas(32) uint8_t only[4][32]; // 0x80 in every byte but byte k of each dword
    // The S-box of byte position k with the round's rotation by three bits
    // folded in: S << 3 (low nibble and the high nibble's bit 0), and
    // S >> 5 (the high nibble's other bits), which lands one byte higher.
    alignas(32) uint8_t low3[4][32]; // π'_{2k}[x] << 3
    // The high nibble comes from a sum offset by 0x80, so x is its value ^ 8.
    alignas(32) uint8_t high7[4][32];  // (π'_{2k+1}[x ^ 8] << 7) & 0xFF
    alignas(32) uint8_t high1[4][32];  // π'_{2k+1}[x ^ 8] >> 1
    alignas(32) uint8_t bytes[32];     // byte 4k + d of a lane from byte 4d + k
    alignas(32) uint8_t spread[4][32]; // byte k of a dword into every byte
};

constexpr MagmaAvx2 make_magma_avx2()
{
    MagmaAvx2 t{};
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 32; ++b) {
            t.low[k][b] = kMagmaPi[2 * k][b % 16];
            t.high[k][b] = static_cast<uint8_t>(kMagmaPi[2 * k + 1][b % 16] << 4);
        }
    for (int b = 0; b < 32; ++b)
        t.bswap64[b] = static_cast<uint8_t>((b & ~7) + 7 - (b & 7));
    for (int i = 0; i < 8; ++i) {
        t.split[i] = static_cast<uint32_t>(i < 4 ? 2 * i : 2 * (i - 4) + 1);
        t.merge[i] = static_cast<uint32_t>(i % 2 ? 4 + i / 2 : i / 2);
    }
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 32; ++b) {
            t.only[k][b] = b % 4 == k ? 0 : 0x80;
            t.low3[k][b] = static_cast<uint8_t>(kMagmaPi[2 * k][b % 16] << 3);
            t.high7[k][b] = static_cast<uint8_t>((kMagmaPi[2 * k + 1][(b % 16) ^ 8] << 7) & 0xFF);
            t.high1[k][b] = static_cast<uint8_t>(kMagmaPi[2 * k + 1][(b % 16) ^ 8] >> 1);
        }
    for (int b = 0; b < 32; ++b)
        t.bytes[b] = static_cast<uint8_t>((b & 16) + 4 * (b % 4) + (b % 16) / 4);
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 32; ++b)
            t.spread[k][b] = static_cast<uint8_t>(k);
    return t;
}

alignas(64) constexpr MagmaAvx2 kMa = make_magma_avx2();

#define ZKR_AVX2_FN __attribute__((target("avx2")))
#define ZKR_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

ZKR_AVX2_INLINE __m256i ld(const uint8_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// Four registers of halves (eight a lane) to bytes: register k then holds
// byte k of every one of the 32 halves, the same half in the same place in
// each, so that one shuffle table serves a whole register.
ZKR_AVX2_INLINE void slice(__m256i* v)
{
    const __m256i t = ld(kMa.bytes);
    const __m256i g0 = _mm256_shuffle_epi8(v[0], t), g1 = _mm256_shuffle_epi8(v[1], t);
    const __m256i g2 = _mm256_shuffle_epi8(v[2], t), g3 = _mm256_shuffle_epi8(v[3], t);
    const __m256i t0 = _mm256_unpacklo_epi32(g0, g1), t1 = _mm256_unpackhi_epi32(g0, g1);
    const __m256i t2 = _mm256_unpacklo_epi32(g2, g3), t3 = _mm256_unpackhi_epi32(g2, g3);
    v[0] = _mm256_unpacklo_epi64(t0, t2);
    v[1] = _mm256_unpackhi_epi64(t0, t2);
    v[2] = _mm256_unpacklo_epi64(t1, t3);
    v[3] = _mm256_unpackhi_epi64(t1, t3);
}

// And back: the same two transpositions in the other order.
ZKR_AVX2_INLINE void unslice(__m256i* v)
{
    const __m256i t = ld(kMa.bytes);
    const __m256i t0 = _mm256_unpacklo_epi32(v[0], v[1]), t1 = _mm256_unpackhi_epi32(v[0], v[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(v[2], v[3]), t3 = _mm256_unpackhi_epi32(v[2], v[3]);
    v[0] = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(t0, t2), t);
    v[1] = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(t0, t2), t);
    v[2] = _mm256_shuffle_epi8(_mm256_unpacklo_epi64(t1, t3), t);
    v[3] = _mm256_shuffle_epi8(_mm256_unpackhi_epi64(t1, t3), t);
}

// A round key's bytes, each broadcast, and for the first three the
// threshold of their carry: a byte a carries out of a + k when a > 255 - k,
// and passes a carry on when a == 255 - k; (255 - k) ^ 0x80 for the signed
// comparisons of the offset halves.
struct RoundKey {
    __m256i k[4], kc[3];
};

// From the key word broadcast once: a shuffle spreads each byte, an xor
// makes its threshold.
ZKR_AVX2_INLINE RoundKey round_key(const uint32_t* key)
{
    const __m256i word = _mm256_set1_epi32(static_cast<int>(*key));
    RoundKey r;
    for (int j = 0; j < 4; ++j) {
        r.k[j] = _mm256_shuffle_epi8(word, ld(kMa.spread[j]));
        if (j < 3)
            r.kc[j] = _mm256_xor_si256(r.k[j], _mm256_set1_epi8(0x7F));
    }
    return r;
}

// y ^= g[k](a) for N sets of 32 halves held as bytes, each byte offset by
// 0x80 (xor is blind to the offset, and it makes the unsigned carry tests
// single signed comparisons). The carries come from the inputs alone: a
// byte generates one (a > 255 - k) or passes on the one from below (a ==
// 255 - k, a blend), so the chain waits one operation a byte. The sums
// keep the offset, which flips bit 3 of the high nibble: the high tables
// are indexed accordingly. Each output byte j of the rotated S-box result
// is S_{j-1} << 3 | S_{j-2} >> 5, three look-ups in tables that hold those
// pieces, so the rotation costs nothing; the sets share each table and key
// load, as the registers hold neither.
template <int N> ZKR_AVX2_INLINE void xor_g_bytes(__m256i* const* y, const __m256i* const* a, const RoundKey& k)
{
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    // Byte by byte, so that few values are live at once: the sum of byte
    // p, its look-ups into output bytes p + 1 (low nibble and the high
    // nibble's bit 0) and p + 2 (the rest of the high nibble).
    __m256i carry[N], out[N][4];
#pragma GCC unroll 4
    for (int p = 0; p < 4; ++p) {
        const __m256i l3 = ld(kMa.low3[p]), h7 = ld(kMa.high7[p]), h1 = ld(kMa.high1[p]);
#pragma GCC unroll 2
        for (int n = 0; n < N; ++n) {
            const __m256i x = a[n][p];
            __m256i sum = _mm256_add_epi8(x, k.k[p]);
            if (p > 0)
                sum = _mm256_sub_epi8(sum, carry[n]);
            if (p == 0)
                carry[n] = _mm256_cmpgt_epi8(x, k.kc[0]);
            else if (p < 3)
                carry[n] = _mm256_blendv_epi8(_mm256_cmpgt_epi8(x, k.kc[p]), carry[n], _mm256_cmpeq_epi8(x, k.kc[p]));
            const __m256i lo = _mm256_and_si256(sum, nibble);
            const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(sum, 4), nibble);
            const int j = (p + 1) & 3, m = (p + 2) & 3;
            const __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(l3, lo), _mm256_shuffle_epi8(h7, hi));
            const __m256i w = _mm256_shuffle_epi8(h1, hi);
            // Output byte 1 starts at byte 0 and is whole at byte 3; every
            // other starts with its high piece and is whole at the next.
            out[n][j] = p == 0 ? v : _mm256_or_si256(out[n][j], v);
            out[n][m] = p < 3 ? w : _mm256_or_si256(out[n][m], w);
            if (p > 0)
                y[n][j] = _mm256_xor_si256(y[n][j], out[n][j]);
            if (p == 3)
                y[n][m] = _mm256_xor_si256(y[n][m], out[n][m]);
        }
    }
}

// dst ^= g[k](src) for the G sets from set FIRST on.
template <int G> ZKR_AVX2_INLINE void sets_round(__m256i* dst, const __m256i* src, int first, const RoundKey& k)
{
    __m256i* d[G];
    const __m256i* a[G];
    for (int n = 0; n < G; ++n) {
        d[n] = dst + 4 * (first + n);
        a[n] = src + 4 * (first + n);
    }
    xor_g_bytes<G>(d, a, k);
}

// One half-round of S sets, two at a time (three or four sharing the loads
// spill more than they save).
template <int S> ZKR_AVX2_INLINE void half_round(__m256i* dst, const __m256i* src, const RoundKey& k)
{
    for (int j = 0; j + 1 < S; j += 2)
        sets_round<2>(dst, src, j, k);
    if constexpr (S % 2 != 0)
        sets_round<1>(dst, src, S - 1, k);
}

// The 32 rounds over S sets of 32 blocks; y holds the first halves (a1), x
// the second (a0); afterwards x holds the half written first.
template <int S> ZKR_AVX2_INLINE void rounds32(const uint32_t* keys, __m256i* x, __m256i* y)
{
    const __m256i offset = _mm256_set1_epi8(static_cast<char>(0x80));
    for (int j = 0; j < 4 * S; ++j) {
        if (j % 4 == 0) {
            slice(x + j);
            slice(y + j);
        }
        x[j] = _mm256_xor_si256(x[j], offset);
        y[j] = _mm256_xor_si256(y[j], offset);
    }
    for (int i = 0; i < 32; i += 2) {
        half_round<S>(y, x, round_key(keys + i));
        half_round<S>(x, y, round_key(keys + i + 1));
    }
    for (int j = 0; j < 4 * S; ++j) {
        x[j] = _mm256_xor_si256(x[j], offset);
        y[j] = _mm256_xor_si256(y[j], offset);
        if (j % 4 == 3) {
            unslice(x + j - 3);
            unslice(y + j - 3);
        }
    }
}

// Eight blocks as two vectors of four qwords (a1 << 32 | a0) to halves.
ZKR_AVX2_INLINE void split(__m256i q0, __m256i q1, __m256i& x, __m256i& y)
{
    const __m256i idx = _mm256_load_si256(reinterpret_cast<const __m256i*>(kMa.split));
    const __m256i p0 = _mm256_permutevar8x32_epi32(q0, idx), p1 = _mm256_permutevar8x32_epi32(q1, idx);
    x = _mm256_permute2x128_si256(p0, p1, 0x20);
    y = _mm256_permute2x128_si256(p0, p1, 0x31);
}

// And back to output bytes: block j is x || y big-endian, xored with the
// 64 bytes at in when there are any.
ZKR_AVX2_INLINE void merge(__m256i x, __m256i y, uint8_t* out, const uint8_t* in = nullptr)
{
    const __m256i idx = _mm256_load_si256(reinterpret_cast<const __m256i*>(kMa.merge));
    const __m256i bswap = ld(kMa.bswap64);
    const __m256i q0 = _mm256_permutevar8x32_epi32(_mm256_permute2x128_si256(y, x, 0x20), idx);
    const __m256i q1 = _mm256_permutevar8x32_epi32(_mm256_permute2x128_si256(y, x, 0x31), idx);
    __m256i o0 = _mm256_shuffle_epi8(q0, bswap), o1 = _mm256_shuffle_epi8(q1, bswap);
    if (in) {
        o0 = _mm256_xor_si256(o0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
        o1 = _mm256_xor_si256(o1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), o0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), o1);
}

// 32 whole blocks (256 bytes); in and out may be the same buffer.
ZKR_AVX2_INLINE void ecb32(const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    const __m256i bswap = ld(kMa.bswap64);
    __m256i x[4], y[4];
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const __m256i q0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 64 * j));
        const __m256i q1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 64 * j + 32));
        split(_mm256_shuffle_epi8(q0, bswap), _mm256_shuffle_epi8(q1, bswap), x[j], y[j]);
    }
    rounds32<1>(keys, x, y);
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j)
        merge(x[j], y[j], out + 64 * j);
}

// The key stream of counters c .. c + 32S - 1 into 256S bytes, given c .. c
// + 3; xored with the 256S bytes at in when there are any.
template <int S>
ZKR_AVX2_INLINE void key_stream32(const uint32_t* keys, __m256i base, uint8_t* out, const uint8_t* in = nullptr)
{
    __m256i x[4 * S], y[4 * S];
#pragma GCC unroll 16
    for (int j = 0; j < 4 * S; ++j) {
        const __m256i q0 = _mm256_add_epi64(base, _mm256_set1_epi64x(8 * j));
        split(q0, _mm256_add_epi64(q0, _mm256_set1_epi64x(4)), x[j], y[j]);
    }
    rounds32<S>(keys, x, y);
#pragma GCC unroll 16
    for (int j = 0; j < 4 * S; ++j)
        merge(x[j], y[j], out + 64 * j, in ? in + 64 * j : nullptr);
}

ZKR_AVX2_INLINE void xor_into(uint8_t* out, const uint8_t* in, const uint8_t* ks, size_t n)
{
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ks + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_xor_si256(a, b));
    }
    for (; i < n; ++i)
        out[i] = static_cast<uint8_t>(in[i] ^ ks[i]);
}

// ---- Few blocks: one block per dword pair of a ymm register.

struct ChainRegs {
    __m256i low[4], high[4], only[4], nibble;
};

ZKR_AVX2_INLINE ChainRegs load_chain_regs()
{
    ChainRegs r;
    for (int k = 0; k < 4; ++k) {
        r.low[k] = ld(kMa.low[k]);
        r.high[k] = ld(kMa.high[k]);
        r.only[k] = ld(kMa.only[k]);
    }
    r.nibble = _mm256_set1_epi8(0x0F);
    return r;
}

// y ^ g[k](a) in every dword: each position's table answers for that byte
// of every dword, so one pass serves up to eight blocks (or a lone chain,
// in dword 0) at the latency of one. The eight look-ups occupy disjoint
// nibbles.
ZKR_AVX2_INLINE __m256i chain_round(__m256i y, __m256i a, uint32_t k, const ChainRegs& r)
{
    const __m256i s = _mm256_add_epi32(a, _mm256_set1_epi32(static_cast<int>(k)));
    const __m256i lo = _mm256_and_si256(s, r.nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(s, 4), r.nibble);
    const __m256i l01 = _mm256_or_si256(_mm256_shuffle_epi8(r.low[0], _mm256_or_si256(lo, r.only[0])),
                                        _mm256_shuffle_epi8(r.low[1], _mm256_or_si256(lo, r.only[1])));
    const __m256i l23 = _mm256_or_si256(_mm256_shuffle_epi8(r.low[2], _mm256_or_si256(lo, r.only[2])),
                                        _mm256_shuffle_epi8(r.low[3], _mm256_or_si256(lo, r.only[3])));
    const __m256i h01 = _mm256_or_si256(_mm256_shuffle_epi8(r.high[0], _mm256_or_si256(hi, r.only[0])),
                                        _mm256_shuffle_epi8(r.high[1], _mm256_or_si256(hi, r.only[1])));
    const __m256i h23 = _mm256_or_si256(_mm256_shuffle_epi8(r.high[2], _mm256_or_si256(hi, r.only[2])),
                                        _mm256_shuffle_epi8(r.high[3], _mm256_or_si256(hi, r.only[3])));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(l01, l23), _mm256_or_si256(h01, h23));
    return _mm256_xor_si256(y, _mm256_or_si256(_mm256_slli_epi32(v, 11), _mm256_srli_epi32(v, 21)));
}

// The 32 rounds; y is a1, x is a0 on entry, x the half written first after.
ZKR_AVX2_INLINE void chain_rounds(const uint32_t* keys, __m256i& x, __m256i& y, const ChainRegs& r)
{
    for (int i = 0; i < 32; i += 2) {
        y = chain_round(y, x, keys[i], r);
        x = chain_round(x, y, keys[i + 1], r);
    }
}

ZKR_AVX2_INLINE __m256i lane(uint32_t v)
{
    return _mm256_castsi128_si256(_mm_cvtsi32_si128(static_cast<int>(v)));
}
ZKR_AVX2_INLINE uint32_t lane(__m256i v)
{
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(v)));
}

// Eight blocks, as two vectors of four qwords (a1 << 32 | a0), through one
// pass of the chain form into 64 output bytes.
ZKR_AVX2_INLINE void chain8(const uint32_t* keys, __m256i q0, __m256i q1, uint8_t* out, const ChainRegs& r)
{
    __m256i x, y;
    split(q0, q1, x, y);
    chain_rounds(keys, x, y, r);
    merge(x, y, out);
}

} // namespace

namespace zkr_detail {

ZKR_AVX2_FN void magma_ecb_avx2(const uint32_t* keys, const uint8_t* in, uint8_t* out, size_t blocks)
{
    for (; blocks >= 32; blocks -= 32, in += 256, out += 256)
        ecb32(keys, in, out);
    if (!blocks)
        return;
    // The rest through one more pass over a padded copy: a few blocks (the
    // engine's four-block operation) through the chain form, which takes
    // eight at the cost of one, more through a 32-block pass.
    alignas(32) uint8_t buf[256];
    const size_t padded = blocks <= 8 ? 64 : 256;
    std::memset(buf, 0, padded);
    std::memcpy(buf, in, 8 * blocks);
    if (blocks <= 8) {
        const __m256i bswap = ld(kMa.bswap64);
        chain8(keys, _mm256_shuffle_epi8(ld(buf), bswap), _mm256_shuffle_epi8(ld(buf + 32), bswap), buf,
               load_chain_regs());
    } else {
        ecb32(keys, buf, buf);
    }
    std::memcpy(out, buf, 8 * blocks);
    zkr_explicit_zeromem(buf, padded);
}

ZKR_AVX2_FN void magma_ctr_avx2(const uint32_t* keys, uint64_t counter, const uint8_t* in, uint8_t* out, size_t blocks)
{
    alignas(32) uint8_t ks[1024];
    // The counter stays in a register: a scalar copy could become the
    // loop's induction variable, and the loop's test would depend on it.
    __m256i base =
        _mm256_add_epi64(_mm256_set1_epi64x(static_cast<long long>(counter)), _mm256_setr_epi64x(0, 1, 2, 3));
    // Four sets of 32 in flight: the sets' rounds hide each other's latency
    // better than two, though the registers hold only half a set.
    for (; blocks >= 128; blocks -= 128, in += 1024, out += 1024) {
        key_stream32<4>(keys, base, out, in);
        base = _mm256_add_epi64(base, _mm256_set1_epi64x(128));
    }
    if (!blocks)
        return;
    // The rest in one pass of as many sets as it needs; a few blocks (the
    // secure channel's commands) through the chain form.
    switch ((blocks + 31) / 32) {
    case 1:
        if (blocks <= 8) {
            chain8(keys, base, _mm256_add_epi64(base, _mm256_set1_epi64x(4)), ks, load_chain_regs());
            break;
        }
        key_stream32<1>(keys, base, ks);
        break;
    case 2:
        key_stream32<2>(keys, base, ks);
        break;
    case 3:
        key_stream32<3>(keys, base, ks);
        break;
    case 4:
        key_stream32<4>(keys, base, ks);
        break;
    default:
        break;
    }
    xor_into(out, in, ks, 8 * blocks);
    zkr_explicit_zeromem(ks, sizeof ks);
}

ZKR_AVX2_FN void magma_mac_avx2(const uint32_t* keys, uint8_t* state, const uint8_t* data, size_t blocks)
{
    const ChainRegs r = load_chain_regs();
    __m256i hi = lane(load_be32(state)), lo = lane(load_be32(state + 4));
    for (size_t b = 0; b < blocks; ++b, data += 8) {
        __m256i y = _mm256_xor_si256(hi, lane(load_be32(data)));
        __m256i x = _mm256_xor_si256(lo, lane(load_be32(data + 4)));
        chain_rounds(keys, x, y, r);
        hi = x;
        lo = y;
    }
    store_be32(state, lane(hi));
    store_be32(state + 4, lane(lo));
}

ZKR_AVX2_FN void magma_block_avx2(const uint32_t* keys, const uint8_t* in, uint8_t* out)
{
    const ChainRegs r = load_chain_regs();
    __m256i y = lane(load_be32(in)), x = lane(load_be32(in + 4));
    chain_rounds(keys, x, y, r);
    store_be32(out, lane(x));
    store_be32(out + 4, lane(y));
}

} // namespace zkr_detail

#else

namespace zkr_detail {
// Never selected: cpu_has_avx2() is false off x86-64.
void magma_ecb_avx2(const uint32_t*, const uint8_t*, uint8_t*, size_t) {}
void magma_ctr_avx2(const uint32_t*, uint64_t, const uint8_t*, uint8_t*, size_t) {}
void magma_mac_avx2(const uint32_t*, uint8_t*, const uint8_t*, size_t) {}
void magma_block_avx2(const uint32_t*, const uint8_t*, uint8_t*) {}
} // namespace zkr_detail

#endif
