// Magma block cipher (GOST R 34.12-2015) as a zkr_engine.
#include <cstring>

#include "hash_internal.h"
#include "magma_internal.h"
#include "zkr_magma.h"
#include "zkr_random.h"

using zkr_detail::load_be32;
using zkr_detail::store_be32;

namespace {

// The substitution π' of GOST R 34.12-2015 (id-tc26-gost-28147-param-Z);
// π'_0 acts on the least significant nibble.
constexpr uint8_t kPi[8][16] = {
    {12, 4, 6, 2, 10, 5, 11, 9, 14, 8, 13, 7, 0, 3, 15, 1},
    {6, 8, 2, 3, 9, 10, 5, 12, 1, 14, 4, 7, 11, 13, 0, 15},
    {11, 3, 5, 8, 2, 15, 10, 13, 14, 1, 7, 4, 12, 9, 6, 0},
    {12, 8, 2, 1, 13, 4, 15, 6, 7, 0, 10, 5, 3, 14, 9, 11},
    {7, 15, 5, 10, 8, 1, 6, 13, 0, 9, 3, 14, 11, 4, 2, 12},
    {5, 13, 15, 6, 9, 2, 12, 10, 11, 7, 8, 1, 4, 3, 14, 0},
    {8, 14, 2, 5, 6, 9, 1, 12, 15, 4, 11, 0, 13, 10, 3, 7},
    {1, 7, 14, 13, 0, 5, 8, 3, 4, 15, 10, 6, 9, 12, 11, 2},
};

struct SboxTable {
    uint32_t t[4 * 256];
};

// T_k[x] = ROL11((π'_{2k+1}[x >> 4] << 4 | π'_{2k}[x & 15]) << 8k).
constexpr SboxTable make_sbox() {
    SboxTable r{};
    for (int k = 0; k < 4; ++k)
        for (int x = 0; x < 256; ++x) {
            uint32_t v = static_cast<uint32_t>(kPi[2 * k + 1][x >> 4] << 4 | kPi[2 * k][x & 15]) << (8 * k);
            r.t[256 * k + x] = (v << 11) | (v >> 21);
        }
    return r;
}

alignas(64) constexpr SboxTable CIPHER_SBOX_TC26_Z = make_sbox();

inline uint32_t g(const uint32_t* t, uint32_t a, uint32_t k) {
    const uint32_t s = a + k;
    return t[s & 0xff] | t[256 + ((s >> 8) & 0xff)] | t[512 + ((s >> 16) & 0xff)] | t[768 + (s >> 24)];
}

// y is a1 (the first four bytes), x is a0. The rounds alternate which half
// they update instead of swapping, so after 32 keys x holds the half that
// the last round changed, which the standard writes first.
inline void crypt_block(const uint32_t* t, const uint32_t* k, const uint8_t* in, uint8_t* out) {
    uint32_t y = load_be32(in), x = load_be32(in + 4);
    for (int i = 0; i < 32; i += 2) {
        y ^= g(t, x, k[i]);
        x ^= g(t, y, k[i + 1]);
    }
    store_be32(out, x);
    store_be32(out + 4, y);
}

inline void crypt_block_4(const uint32_t* t, const uint32_t* k, const uint8_t* in, uint8_t* out) {
    uint32_t y0 = load_be32(in), x0 = load_be32(in + 4);
    uint32_t y1 = load_be32(in + 8), x1 = load_be32(in + 12);
    uint32_t y2 = load_be32(in + 16), x2 = load_be32(in + 20);
    uint32_t y3 = load_be32(in + 24), x3 = load_be32(in + 28);
    for (int i = 0; i < 32; i += 2) {
        const uint32_t ka = k[i], kb = k[i + 1];
        y0 ^= g(t, x0, ka);
        y1 ^= g(t, x1, ka);
        y2 ^= g(t, x2, ka);
        y3 ^= g(t, x3, ka);
        x0 ^= g(t, y0, kb);
        x1 ^= g(t, y1, kb);
        x2 ^= g(t, y2, kb);
        x3 ^= g(t, y3, kb);
    }
    store_be32(out, x0);
    store_be32(out + 4, y0);
    store_be32(out + 8, x1);
    store_be32(out + 12, y1);
    store_be32(out + 16, x2);
    store_be32(out + 20, y2);
    store_be32(out + 24, x3);
    store_be32(out + 28, y3);
}

void magma_set_key(zkr_engine* e, const uint8_t* key) {
    uint32_t kw[8];
    for (int i = 0; i < 8; ++i) kw[i] = load_be32(key + 4 * i);
    for (int i = 0; i < 24; ++i) e->enc_keys[i] = kw[i % 8];
    for (int i = 0; i < 8; ++i) e->enc_keys[24 + i] = kw[7 - i];
    for (int i = 0; i < 8; ++i) e->dec_keys[i] = kw[i];
    for (int i = 8; i < 32; ++i) e->dec_keys[i] = kw[7 - (i % 8)];
    zkr_explicit_zeromem(kw, sizeof kw);
}

void magma_get_key(const zkr_engine* e, uint8_t* out) {
    for (int i = 0; i < 8; ++i) store_be32(out + 4 * i, e->enc_keys[i]);
}

void magma_encrypt_block(const zkr_engine* e, const uint8_t* in, uint8_t* out) {
    crypt_block(e->sbox, e->enc_keys, in, out);
}

void magma_decrypt_block(const zkr_engine* e, const uint8_t* in, uint8_t* out) {
    crypt_block(e->sbox, e->dec_keys, in, out);
}

void magma_encrypt_block_4(const zkr_engine* e, const uint8_t* in, uint8_t* out) {
    crypt_block_4(e->sbox, e->enc_keys, in, out);
}

void magma_decrypt_block_4(const zkr_engine* e, const uint8_t* in, uint8_t* out) {
    crypt_block_4(e->sbox, e->dec_keys, in, out);
}

void magma_wipe(zkr_engine* e) {
    zkr_rng_clear(e->enc_keys, sizeof e->enc_keys + sizeof e->dec_keys);
    zkr_rng_clear(e->key_change, sizeof e->key_change);
}

uint8_t* magma_pending_key(zkr_engine* e) { return e->key_change; }

static_assert(offsetof(zkr_engine, dec_keys) == offsetof(zkr_engine, enc_keys) + 128,
              "the two schedules are wiped as one 256-byte area");

}  // namespace

namespace zkr_detail {

bool magma_is_engine(const zkr_engine* e) {
    return e->encrypt_block == magma_encrypt_block && e->sbox == CIPHER_SBOX_TC26_Z.t;
}

void magma_mac_blocks(const zkr_engine* e, uint8_t* state, const uint8_t* data, size_t blocks) {
    const uint32_t* t = e->sbox;
    const uint32_t* k = e->enc_keys;
    uint32_t hi = load_be32(state), lo = load_be32(state + 4);
    for (size_t b = 0; b < blocks; ++b, data += 8) {
        uint32_t y = hi ^ load_be32(data), x = lo ^ load_be32(data + 4);
        for (int i = 0; i < 32; i += 2) {
            y ^= g(t, x, k[i]);
            x ^= g(t, y, k[i + 1]);
        }
        hi = x;
        lo = y;
    }
    store_be32(state, hi);
    store_be32(state + 4, lo);
}

}  // namespace zkr_detail

extern "C" {

const uint32_t* cipher_sbox_tc26_z(void) { return CIPHER_SBOX_TC26_Z.t; }

ZkrRet zkr_magma_init(zkr_engine* e, const uint8_t* key) {
    if (!e) return ZKR_WRONG_ENGINE;
    if (!key) return ZKR_WRONG_KEY;
    std::memset(e, 0, sizeof *e);
    e->set_key = magma_set_key;
    e->get_key = magma_get_key;
    e->encrypt_block = magma_encrypt_block;
    e->decrypt_block = magma_decrypt_block;
    e->encrypt_block_4 = magma_encrypt_block_4;
    e->decrypt_block_4 = magma_decrypt_block_4;
    e->wipe = magma_wipe;
    e->pending_key = magma_pending_key;
    e->key_size = 32;
    e->multi_block = 4;
    e->block_size = 8;
    e->sbox = CIPHER_SBOX_TC26_Z.t;
    magma_set_key(e, key);
    return ZKR_SUCCESS;
}

}  // extern "C"
