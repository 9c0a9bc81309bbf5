// GOST R 34.11-94 with the CryptoPro parameter set (RFC 4357,
// id-GostR3411-94-CryptoProParamSet). Blocks and the digest are read and
// written least significant byte first.
#include <cstring>

#include "hash_internal.h"
#include "zkr_hash.h"

using namespace zkr_detail;

namespace {

// Substitution nodes k1..k8 of id-GostR3411-94-CryptoProParamSet; k1 acts on
// the least significant nibble.
constexpr uint8_t kNodes[8][16] = {
    {0xA, 0x4, 0x5, 0x6, 0x8, 0x1, 0x3, 0x7, 0xD, 0xC, 0xE, 0x0, 0x9, 0x2, 0xB, 0xF}, // k1
    {0x5, 0xF, 0x4, 0x0, 0x2, 0xD, 0xB, 0x9, 0x1, 0x7, 0x6, 0x3, 0xC, 0xE, 0xA, 0x8}, // k2
    {0x7, 0xF, 0xC, 0xE, 0x9, 0x4, 0x1, 0x0, 0x3, 0xB, 0x5, 0x2, 0x6, 0xA, 0x8, 0xD}, // k3
    {0x4, 0xA, 0x7, 0xC, 0x0, 0xF, 0x2, 0x8, 0xE, 0x1, 0x6, 0x5, 0xD, 0xB, 0x9, 0x3}, // k4
    {0x7, 0x6, 0x4, 0xB, 0x9, 0xC, 0x2, 0xA, 0x1, 0x8, 0x0, 0xE, 0xF, 0xD, 0x3, 0x5}, // k5
    {0x7, 0x6, 0x2, 0x4, 0xD, 0x9, 0xF, 0x0, 0xA, 0x1, 0x5, 0xB, 0x8, 0xE, 0xC, 0x3}, // k6
    {0xD, 0xE, 0x4, 0x1, 0x7, 0x0, 0x5, 0xA, 0x3, 0xC, 0x8, 0xF, 0x6, 0x2, 0x9, 0xB}, // k7
    {0x1, 0x3, 0xA, 0x9, 0x5, 0xB, 0x4, 0xF, 0x8, 0x6, 0x7, 0xE, 0xD, 0x0, 0x2, 0xC}, // k8
};

struct SboxTable {
    uint32_t t[4][256];
};

// Same expansion as the Magma table: the substitution of byte k and the
// round function's rotation by 11 bits folded into one look-up.
constexpr SboxTable make_sbox()
{
    SboxTable r{};
    for (int k = 0; k < 4; ++k)
        for (int x = 0; x < 256; ++x) {
            uint32_t v = static_cast<uint32_t>(kNodes[2 * k + 1][x >> 4] << 4 | kNodes[2 * k][x & 15]) << (8 * k);
            r.t[k][x] = (v << 11) | (v >> 21);
        }
    return r;
}

alignas(64) constexpr SboxTable HASH_SBOX_GOST3411_94_CRYPTOPRO = make_sbox();

inline uint32_t f(uint32_t x)
{
    const auto& t = HASH_SBOX_GOST3411_94_CRYPTOPRO.t;
    return t[0][x & 0xff] ^ t[1][(x >> 8) & 0xff] ^ t[2][(x >> 16) & 0xff] ^ t[3][x >> 24];
}

// Key index of each of the 32 rounds of GOST 28147-89 encryption.
constexpr int kRoundKey[32] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                               0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0};

// GOST 28147-89 encryption of the four 64-bit blocks (n1 the low half), each
// under its own key. The four chains are independent, so running them
// interleaved hides the latency of the table look-ups.
inline void encrypt4(const uint32_t k[4][8], const uint64_t in[4], uint64_t out[4])
{
    uint32_t a0 = static_cast<uint32_t>(in[0]), b0 = static_cast<uint32_t>(in[0] >> 32);
    uint32_t a1 = static_cast<uint32_t>(in[1]), b1 = static_cast<uint32_t>(in[1] >> 32);
    uint32_t a2 = static_cast<uint32_t>(in[2]), b2 = static_cast<uint32_t>(in[2] >> 32);
    uint32_t a3 = static_cast<uint32_t>(in[3]), b3 = static_cast<uint32_t>(in[3] >> 32);
    for (int r = 0; r < 32; r += 2) {
        const int x = kRoundKey[r], y = kRoundKey[r + 1];
        b0 ^= f(a0 + k[0][x]);
        b1 ^= f(a1 + k[1][x]);
        b2 ^= f(a2 + k[2][x]);
        b3 ^= f(a3 + k[3][x]);
        a0 ^= f(b0 + k[0][y]);
        a1 ^= f(b1 + k[1][y]);
        a2 ^= f(b2 + k[2][y]);
        a3 ^= f(b3 + k[3][y]);
    }
    out[0] = static_cast<uint64_t>(a0) << 32 | b0;
    out[1] = static_cast<uint64_t>(a1) << 32 | b1;
    out[2] = static_cast<uint64_t>(a2) << 32 | b2;
    out[3] = static_cast<uint64_t>(a3) << 32 | b3;
}

// P: key byte i + 4j = W byte 8i + j, so key word j collects byte j of each
// 64-bit word of W.
inline void transform_p(const uint64_t w[4], uint32_t k[8])
{
    for (int j = 0; j < 8; ++j)
        k[j] = static_cast<uint32_t>((w[0] >> (8 * j)) & 0xff) | static_cast<uint32_t>((w[1] >> (8 * j)) & 0xff) << 8 |
               static_cast<uint32_t>((w[2] >> (8 * j)) & 0xff) << 16 |
               static_cast<uint32_t>((w[3] >> (8 * j)) & 0xff) << 24;
}

// A(y4 || y3 || y2 || y1) = (y1 ^ y2) || y4 || y3 || y2.
inline void transform_a(uint64_t y[4])
{
    uint64_t t = y[0] ^ y[1];
    y[0] = y[1];
    y[1] = y[2];
    y[2] = y[3];
    y[3] = t;
}

// The constant C3 (C2 and C4 are zero).
constexpr uint64_t kC3[4] = {0xff00ff00ff00ff00ULL, 0x00ff00ff00ff00ffULL, 0xff0000ff00ffff00ULL,
                             0xff00ffff000000ffULL};

// Step function H := f(H, M).
void step(uint64_t h[4], const uint64_t m[4])
{
    uint64_t u[4], v[4], w[4];
    uint32_t key[4][8];
    uint64_t s[4];
    for (int i = 0; i < 4; ++i) {
        u[i] = h[i];
        v[i] = m[i];
        w[i] = u[i] ^ v[i];
    }
    transform_p(w, key[0]);
    for (int n = 1; n < 4; ++n) {
        transform_a(u);
        if (n == 2)
            for (int i = 0; i < 4; ++i)
                u[i] ^= kC3[i];
        transform_a(v);
        transform_a(v);
        for (int i = 0; i < 4; ++i)
            w[i] = u[i] ^ v[i];
        transform_p(w, key[n]);
    }
    encrypt4(key, h, s);
    // H' = psi^61(H ^ psi(M ^ psi^12(S))). psi shifts the 16 16-bit words
    // down by one and appends x0^x1^x2^x3^x12^x15; running it on a long
    // array turns every application into one new word.
    uint16_t x[16 + 74];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            x[4 * i + j] = static_cast<uint16_t>(s[i] >> (16 * j));
#define PSI(k)                                                                                                         \
    x[(k) + 16] = static_cast<uint16_t>(x[k] ^ x[(k) + 1] ^ x[(k) + 2] ^ x[(k) + 3] ^ x[(k) + 12] ^ x[(k) + 15])
    for (int k = 0; k < 12; ++k)
        PSI(k);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            x[12 + 4 * i + j] ^= static_cast<uint16_t>(m[i] >> (16 * j));
    PSI(12);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            x[13 + 4 * i + j] ^= static_cast<uint16_t>(h[i] >> (16 * j));
    for (int k = 13; k < 74; ++k)
        PSI(k);
#undef PSI
    for (int i = 0; i < 4; ++i)
        h[i] = static_cast<uint64_t>(x[74 + 4 * i]) | static_cast<uint64_t>(x[75 + 4 * i]) << 16 |
               static_cast<uint64_t>(x[76 + 4 * i]) << 32 | static_cast<uint64_t>(x[77 + 4 * i]) << 48;
}

// Work area: H (32 bytes), sigma (32), L (32), block buffer at 128.
inline uint64_t* st_h(zkr_hash_ctx* c)
{
    return c->work.q;
}
inline uint64_t* st_sigma(zkr_hash_ctx* c)
{
    return c->work.q + 4;
}
inline uint64_t* st_len(zkr_hash_ctx* c)
{
    return c->work.q + 8;
}

inline void add256(uint64_t a[4], const uint64_t b[4])
{
    uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t s = a[i] + b[i];
        uint64_t c1 = s < a[i];
        uint64_t s2 = s + carry;
        carry = c1 | (s2 < s);
        a[i] = s2;
    }
}

inline void add256_small(uint64_t a[4], uint64_t v)
{
    uint64_t s = a[0] + v;
    uint64_t carry = s < a[0];
    a[0] = s;
    for (int i = 1; i < 4 && carry; ++i)
        carry = (++a[i] == 0);
}

void hash94_update(zkr_hash_ctx* c, const uint8_t* block)
{
    uint64_t m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = load_le64(block + 8 * i);
    add256(st_sigma(c), m);
    add256_small(st_len(c), 256);
    step(st_h(c), m);
}

void hash94_last(zkr_hash_ctx* c, uint8_t* out, size_t n)
{
    if (c->fill) {
        uint8_t* buf = hash_buffer(c);
        std::memset(buf + c->fill, 0, 32 - c->fill);
        uint64_t m[4];
        for (int i = 0; i < 4; ++i)
            m[i] = load_le64(buf + 8 * i);
        add256(st_sigma(c), m);
        add256_small(st_len(c), 8 * c->fill);
        step(st_h(c), m);
    }
    step(st_h(c), st_len(c));
    step(st_h(c), st_sigma(c));
    uint8_t digest[32];
    for (int i = 0; i < 4; ++i)
        store_le64(digest + 8 * i, st_h(c)[i]);
    std::memcpy(out, digest, n);
}

void hash94_reset(zkr_hash_ctx* c)
{
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
}

} // namespace

extern "C" {

ZkrRet zkr_hash_gost3411_94_init(zkr_hash_ctx* c)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    hash_setup(c, ZKR_HASH_GOST3411_94, 32, 32, hash94_update, hash94_last, hash94_reset);
    hash94_reset(c);
    return ZKR_SUCCESS;
}

} // extern "C"
