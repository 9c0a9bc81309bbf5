/*
 * HMAC (RFC 2104) over the engine's hashes, PBKDF2 (RFC 8018) and the two
 * key-derivation functions of R 50.1.113-2016 (KDF_TREE_GOSTR3411_2012_256
 * and KDF_GOSTR3411_2012_256, both over HMAC-Streebog-256).
 */
#ifndef ZKR_HMAC_H
#define ZKR_HMAC_H

#include "zkr_hash.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zkr_hmac_ctx {
    zkr_hash_ctx hash;
    uint8_t outer_key[ZKR_HASH_MAX_BLOCK]; /* prepared key xor 0x5c */
    uint8_t inner_digest[ZKR_HASH_MAX_DIGEST];
    /* Hash states right after absorbing key xor 0x36 and key xor 0x5c: a
     * reset or final restarts from them instead of compressing the key
     * block again. */
    zkr_hash_ctx inner_keyed;
    zkr_hash_ctx outer_keyed;
} zkr_hmac_ctx;

ZkrRet zkr_hmac_gost3411_94_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_stribog256_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_stribog512_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_sha1_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_sha224_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_sha256_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_sha384_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_sha512_init(zkr_hmac_ctx* context, const uint8_t* key, size_t key_length);

ZkrRet zkr_hmac_init(zkr_hmac_ctx* context, int32_t id, const uint8_t* key, size_t key_length);
ZkrRet zkr_hmac_update(zkr_hmac_ctx* context, const uint8_t* data, size_t length);
ZkrRet zkr_hmac_final_s(zkr_hmac_ctx* context, uint8_t* output, size_t n);
ZkrRet zkr_hmac_final(zkr_hmac_ctx* context, uint8_t* output);
ZkrRet zkr_hmac_reset(zkr_hmac_ctx* context);
/* Overwrites the whole context (keys and keyed states) with random bytes. */
ZkrRet zkr_hmac_wipe(zkr_hmac_ctx* context);
ZkrRet zkr_hmac_once(int32_t id, const uint8_t* key, size_t key_length, const uint8_t* data, size_t data_length,
                     uint8_t* output);

/* PBKDF2-HMAC for ids 2..7 (Streebog-512 and the SHA functions). */
ZkrRet zkr_pbkdf2_hmac(int32_t id, const uint8_t* password, size_t password_length, const uint8_t* salt,
                       size_t salt_length, uint64_t iterations, uint8_t* output, size_t output_length);
ZkrRet zkr_pbkdf2_hmac_stribog512(const uint8_t* password, size_t password_length, const uint8_t* salt,
                                  size_t salt_length, uint64_t iterations, uint8_t* output, size_t output_length);
ZkrRet zkr_pbkdf2_hmac_sha1(const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,
                            uint64_t iterations, uint8_t* output, size_t output_length);
ZkrRet zkr_pbkdf2_hmac_sha224(const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,
                              uint64_t iterations, uint8_t* output, size_t output_length);
ZkrRet zkr_pbkdf2_hmac_sha256(const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,
                              uint64_t iterations, uint8_t* output, size_t output_length);
ZkrRet zkr_pbkdf2_hmac_sha384(const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,
                              uint64_t iterations, uint8_t* output, size_t output_length);
ZkrRet zkr_pbkdf2_hmac_sha512(const uint8_t* password, size_t password_length, const uint8_t* salt, size_t salt_length,
                              uint64_t iterations, uint8_t* output, size_t output_length);

/* KDF_TREE_GOSTR3411_2012_256: R counter bytes (1..4), L output bits. */
ZkrRet zkr_kdf_tree_gost3411_2012_256(const uint8_t* key, size_t key_length, const uint8_t* label, size_t label_length,
                                      const uint8_t* seed, size_t seed_length, uint32_t R, uint64_t L, uint8_t* output);
ZkrRet zkr_kdf_tree_gost3411_2012_256_cstr(const uint8_t* key, size_t key_length, const char* label,
                                           const uint8_t* seed, size_t seed_length, uint32_t R, uint64_t L,
                                           uint8_t* output);
/* KDF_GOSTR3411_2012_256: 32 output bytes. */
ZkrRet zkr_kdf_gost3411_2012_256(const uint8_t* key, size_t key_length, const uint8_t* label, size_t label_length,
                                 const uint8_t* seed, size_t seed_length, uint8_t* output);
ZkrRet zkr_kdf_gost3411_2012_256_cstr(const uint8_t* key, size_t key_length, const char* label, const uint8_t* seed,
                                      size_t seed_length, uint8_t* output);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_HMAC_H */
