// HMAC over the engine's hashes, PBKDF2, and the R 50.1.113-2016 KDFs.
#include <cstring>
#include <initializer_list>

#include "hash_internal.h"
#include "zkr_hmac.h"
#include "zkr_random.h"

namespace {

// Streebog's path: the one the process chose, or one a caller names.
enum Path { kChosenPath = -1, kTablePath = 0, kVectorPath = 1 };

ZkrRet hmac_key(zkr_hmac_ctx* c, int32_t id, const uint8_t* key, size_t key_length, int path = kChosenPath)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    if (!key || key_length == 0)
        return ZKR_WRONG_KEY;
    std::memset(c, 0, sizeof *c);
    const bool stribog = id == ZKR_HASH_STRIBOG256 || id == ZKR_HASH_STRIBOG512;
    ZkrRet r = path != kChosenPath && stribog ? zkr_detail::stribog_init_path(&c->hash, id, path == kVectorPath)
                                              : zkr_hash_init(id, &c->hash);
    if (r != ZKR_SUCCESS)
        return r;
    const size_t b = c->hash.block_length;
    if (key_length > b) {
        r = zkr_hash_update(&c->hash, key, key_length);
        if (r == ZKR_SUCCESS)
            r = zkr_hash_final(&c->hash, c->outer_key);
        if (r != ZKR_SUCCESS)
            return r;
    } else {
        std::memcpy(c->outer_key, key, key_length);
    }
    for (size_t i = 0; i < b; ++i)
        c->outer_key[i] ^= 0x36;
    zkr_hash_reset(&c->hash);
    zkr_hash_update(&c->hash, c->outer_key, b);
    c->inner_keyed = c->hash;
    for (size_t i = 0; i < b; ++i)
        c->outer_key[i] ^= 0x36 ^ 0x5c;
    c->outer_keyed = c->hash;
    zkr_hash_reset(&c->outer_keyed);
    zkr_hash_update(&c->outer_keyed, c->outer_key, b);
    return ZKR_SUCCESS;
}

} // namespace

extern "C" {

ZkrRet zkr_hmac_gost3411_94_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_GOST3411_94, key, n);
}
ZkrRet zkr_hmac_stribog256_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_STRIBOG256, key, n);
}
ZkrRet zkr_hmac_stribog512_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_STRIBOG512, key, n);
}
ZkrRet zkr_hmac_sha1_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_SHA1, key, n);
}
ZkrRet zkr_hmac_sha224_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_SHA224, key, n);
}
ZkrRet zkr_hmac_sha256_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_SHA256, key, n);
}
ZkrRet zkr_hmac_sha384_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_SHA384, key, n);
}
ZkrRet zkr_hmac_sha512_init(zkr_hmac_ctx* c, const uint8_t* key, size_t n)
{
    return hmac_key(c, ZKR_HASH_SHA512, key, n);
}

ZkrRet zkr_hmac_init(zkr_hmac_ctx* c, int32_t id, const uint8_t* key, size_t key_length)
{
    static ZkrRet (*const inits[8])(zkr_hmac_ctx*, const uint8_t*, size_t) = {
        zkr_hmac_gost3411_94_init, zkr_hmac_stribog256_init, zkr_hmac_stribog512_init, zkr_hmac_sha1_init,
        zkr_hmac_sha224_init,      zkr_hmac_sha256_init,     zkr_hmac_sha384_init,     zkr_hmac_sha512_init,
    };
    if (id < 0 || id > 7)
        return ZKR_WRONG_PARAMS;
    return inits[id](c, key, key_length);
}

ZkrRet zkr_hmac_update(zkr_hmac_ctx* c, const uint8_t* data, size_t length)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    return zkr_hash_update(&c->hash, data, length);
}

ZkrRet zkr_hmac_final_s(zkr_hmac_ctx* c, uint8_t* output, size_t n)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    const size_t d = c->hash.digest_length;
    if (n == 0 || n > d)
        return ZKR_WRONG_S;
    ZkrRet r = zkr_hash_final(&c->hash, c->inner_digest);
    if (r != ZKR_SUCCESS)
        return r;
    if (!output)
        return ZKR_WRONG_OUTPUT;
    c->hash = c->outer_keyed;
    r = zkr_hash_update(&c->hash, c->inner_digest, d);
    if (r == ZKR_SUCCESS)
        r = zkr_hash_final_s(&c->hash, output, n);
    return r;
}

ZkrRet zkr_hmac_final(zkr_hmac_ctx* c, uint8_t* output)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    return zkr_hmac_final_s(c, output, c->hash.digest_length);
}

ZkrRet zkr_hmac_reset(zkr_hmac_ctx* c)
{
    if (!c || !c->inner_keyed.compress)
        return ZKR_WRONG_CONTEXT;
    c->hash = c->inner_keyed;
    return ZKR_SUCCESS;
}

ZkrRet zkr_hmac_wipe(zkr_hmac_ctx* c)
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    // Every part holds key material: the key blocks, the keyed states, the
    // inner digest and the running hash.
    zkr_rng_clear(c, sizeof *c);
    // Random bytes in the operation slots would make a later misuse jump
    // anywhere; with them cleared it fails with ZKR_WRONG_CONTEXT instead.
    for (zkr_hash_ctx* h : {&c->hash, &c->inner_keyed, &c->outer_keyed}) {
        h->compress = nullptr;
        h->last = nullptr;
        h->reset = nullptr;
    }
    return ZKR_SUCCESS;
}

ZkrRet zkr_hmac_once(int32_t id, const uint8_t* key, size_t key_length, const uint8_t* data, size_t data_length,
                     uint8_t* output)
{
    zkr_hmac_ctx c;
    ZkrRet r = zkr_hmac_init(&c, id, key, key_length);
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_update(&c, data, data_length);
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_final(&c, output);
    zkr_hmac_wipe(&c);
    return r;
}

// ------------------------------------------------------------------ PBKDF2

namespace {

ZkrRet pbkdf2(int32_t id, const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,
              uint64_t iterations, uint8_t* output, size_t output_length, int path = kChosenPath)
{
    zkr_hmac_ctx c;
    ZkrRet r = path == kChosenPath ? zkr_hmac_init(&c, id, password, password_length)
                                   : hmac_key(&c, id, password, password_length, path);
    if (r != ZKR_SUCCESS) {
        zkr_hmac_wipe(&c);
        return r;
    }
    const size_t h = c.hash.digest_length;
    if (!salt || salt_length == 0)
        r = ZKR_WRONG_SALT;
    else if (iterations == 0)
        r = ZKR_WRONG_PARAMS;
    else if (!output && output_length)
        r = ZKR_WRONG_OUTPUT;
    else if (output_length / h > 0xFFFFFFFFull || (output_length / h == 0xFFFFFFFFull && output_length % h))
        r = ZKR_WRONG_LENGTH;
    else if (h > 128)
        r = ZKR_NOT_SUPPORTED;
    if (r != ZKR_SUCCESS || output_length == 0) {
        zkr_hmac_wipe(&c);
        return r;
    }

    // scratch: U (the running HMAC value) and T (a partial last block).
    uint8_t scratch[256];
    uint8_t* u = scratch;
    uint8_t* t = scratch + 128;
    struct KeyedRounds {
        zkr_detail::StribogKeys inner, outer;
    };
    KeyedRounds rounds;
    KeyedRounds* keys = &rounds;
    const bool streebog = id == ZKR_HASH_STRIBOG512 && c.inner_keyed.fill == 0 && c.outer_keyed.fill == 0 && h == 64;
    if (streebog) {
        zkr_detail::stribog_prepare(&c.inner_keyed, &keys->inner);
        zkr_detail::stribog_prepare(&c.outer_keyed, &keys->outer);
    }
    zkr_zeromem(output, output_length);
    uint32_t block = 0;
    for (size_t pos = 0; pos < output_length && r == ZKR_SUCCESS; pos += h) {
        ++block;
        const size_t take = output_length - pos < h ? output_length - pos : h;
        uint8_t* acc = take == h ? output + pos : t;
        if (take != h)
            std::memset(t, 0, h);
        const uint8_t be[4] = {static_cast<uint8_t>(block >> 24), static_cast<uint8_t>(block >> 16),
                               static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(block)};
        r = zkr_hmac_reset(&c);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, salt, salt_length);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, be, 4);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_final(&c, u);
        if (r != ZKR_SUCCESS)
            break;
        zkr_xor(acc, acc, u, h);
        if (streebog) {
            // Both keyed states hash exactly one more 64-byte block per
            // iteration, so their round keys are reused.
            for (uint64_t j = 1; j < iterations; ++j) {
                zkr_detail::stribog_one_block(&c.inner_keyed, &keys->inner, u, c.inner_digest);
                zkr_detail::stribog_one_block(&c.outer_keyed, &keys->outer, c.inner_digest, u);
                zkr_xor(acc, acc, u, h);
            }
            if (take != h)
                std::memcpy(output + pos, t, take);
            continue;
        }
        for (uint64_t j = 1; j < iterations; ++j) {
            c.hash = c.inner_keyed;
            zkr_hash_update(&c.hash, u, h);
            zkr_hash_final(&c.hash, c.inner_digest);
            c.hash = c.outer_keyed;
            zkr_hash_update(&c.hash, c.inner_digest, h);
            zkr_hash_final(&c.hash, u);
            zkr_xor(acc, acc, u, h);
        }
        if (take != h)
            std::memcpy(output + pos, t, take);
    }
    zkr_rng_clear(scratch, sizeof scratch);
    if (streebog)
        zkr_rng_clear(&rounds, sizeof rounds);
    zkr_hmac_wipe(&c);
    return r;
}

} // namespace

ZkrRet zkr_pbkdf2_hmac(int32_t id, const uint8_t* password, size_t password_length, const uint8_t* salt,
                       size_t salt_length, uint64_t iterations, uint8_t* output, size_t output_length)
{
    if (id < ZKR_HASH_STRIBOG512 || id > ZKR_HASH_SHA512)
        return ZKR_WRONG_PARAMS;
    return pbkdf2(id, password, password_length, salt, salt_length, iterations, output, output_length);
}

#define ZKR_PBKDF2_ENTRY(name, id)                                                                                     \
    ZkrRet name(const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,              \
                uint64_t iterations, uint8_t* output, size_t output_length)                                            \
    {                                                                                                                  \
        return pbkdf2(id, password, password_length, salt, salt_length, iterations, output, output_length);            \
    }
ZKR_PBKDF2_ENTRY(zkr_pbkdf2_hmac_stribog512, ZKR_HASH_STRIBOG512)
ZKR_PBKDF2_ENTRY(zkr_pbkdf2_hmac_sha1, ZKR_HASH_SHA1)
ZKR_PBKDF2_ENTRY(zkr_pbkdf2_hmac_sha224, ZKR_HASH_SHA224)
ZKR_PBKDF2_ENTRY(zkr_pbkdf2_hmac_sha256, ZKR_HASH_SHA256)
ZKR_PBKDF2_ENTRY(zkr_pbkdf2_hmac_sha384, ZKR_HASH_SHA384)
ZKR_PBKDF2_ENTRY(zkr_pbkdf2_hmac_sha512, ZKR_HASH_SHA512)
#undef ZKR_PBKDF2_ENTRY

// -------------------------------------------------------------------- KDFs

ZkrRet zkr_kdf_tree_gost3411_2012_256(const uint8_t* key, size_t key_length, const uint8_t* label, size_t label_length,
                                      const uint8_t* seed, size_t seed_length, uint32_t R, uint64_t L, uint8_t* output)
{
    if (!key)
        return ZKR_WRONG_KEY;
    if (!label || label_length == 0)
        return ZKR_WRONG_LABEL;
    if (!seed || seed_length == 0)
        return ZKR_WRONG_SEED;
    if (R < 1 || R > 4)
        return ZKR_WRONG_PARAMS;
    const uint64_t max_blocks = (R == 4 ? 0xFFFFFFFFull : ((1ull << (8 * R)) - 1));
    if (L == 0 || L % 8 != 0 || L > max_blocks * 256)
        return ZKR_WRONG_PARAMS;
    if (!output)
        return ZKR_WRONG_OUTPUT;

    zkr_hmac_ctx c;
    ZkrRet r = zkr_hmac_stribog256_init(&c, key, key_length);
    if (r != ZKR_SUCCESS)
        return r;

    // [L]: big-endian without leading zero bytes.
    uint8_t l_bytes[8];
    size_t l_len = 0;
    for (int shift = 56; shift >= 0; shift -= 8) {
        uint8_t b = static_cast<uint8_t>(L >> shift);
        if (l_len == 0 && b == 0)
            continue;
        l_bytes[l_len++] = b;
    }
    const uint8_t zero = 0;
    const uint64_t out_bytes = L / 8;
    const uint64_t blocks = (L + 255) / 256;
    uint8_t scratch[32];
    for (uint64_t i = 1; i <= blocks && r == ZKR_SUCCESS; ++i) {
        uint8_t counter[4];
        for (uint32_t k = 0; k < R; ++k)
            counter[k] = static_cast<uint8_t>(i >> (8 * (R - 1 - k)));
        r = zkr_hmac_reset(&c);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, counter, R);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, label, label_length);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, &zero, 1);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, seed, seed_length);
        if (r == ZKR_SUCCESS)
            r = zkr_hmac_update(&c, l_bytes, l_len);
        if (r != ZKR_SUCCESS)
            break;
        const uint64_t pos = (i - 1) * 32;
        if (out_bytes - pos >= 32) {
            r = zkr_hmac_final(&c, output + pos);
        } else {
            r = zkr_hmac_final(&c, scratch);
            if (r == ZKR_SUCCESS)
                std::memcpy(output + pos, scratch, out_bytes - pos);
            zkr_rng_clear(scratch, sizeof scratch);
        }
    }
    zkr_hmac_wipe(&c);
    return r;
}

ZkrRet zkr_kdf_tree_gost3411_2012_256_cstr(const uint8_t* key, size_t key_length, const char* label,
                                           const uint8_t* seed, size_t seed_length, uint32_t R, uint64_t L,
                                           uint8_t* output)
{
    return zkr_kdf_tree_gost3411_2012_256(key, key_length, reinterpret_cast<const uint8_t*>(label), zkr_strlen(label),
                                          seed, seed_length, R, L, output);
}

ZkrRet zkr_kdf_gost3411_2012_256(const uint8_t* key, size_t key_length, const uint8_t* label, size_t label_length,
                                 const uint8_t* seed, size_t seed_length, uint8_t* output)
{
    return zkr_kdf_tree_gost3411_2012_256(key, key_length, label, label_length, seed, seed_length, 1, 256, output);
}

ZkrRet zkr_kdf_gost3411_2012_256_cstr(const uint8_t* key, size_t key_length, const char* label, const uint8_t* seed,
                                      size_t seed_length, uint8_t* output)
{
    return zkr_kdf_tree_gost3411_2012_256(key, key_length, reinterpret_cast<const uint8_t*>(label), zkr_strlen(label),
                                          seed, seed_length, 1, 256, output);
}

} // extern "C"

namespace zkr_detail {

ZkrRet pbkdf2_stribog512_path(bool vector, const uint8_t* password, size_t password_length, const uint8_t* salt,
                              size_t salt_length, uint64_t iterations, uint8_t* output, size_t output_length)
{
    return pbkdf2(ZKR_HASH_STRIBOG512, password, password_length, salt, salt_length, iterations, output, output_length,
                  vector ? kVectorPath : kTablePath);
}

} // namespace zkr_detail
