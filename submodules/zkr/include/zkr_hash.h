/*
 * Hash functions behind one context interface: GOST R 34.11-94 (CryptoPro
 * S-box), Streebog-256/512 (GOST R 34.11-2012), SHA-1 and SHA-2.
 *
 * Byte order: SHA reads and writes big-endian as FIPS 180-4 prescribes;
 * GOST R 34.11-94 and Streebog read each block as a little-endian number
 * and write the digest least significant byte first (the reverse of the
 * hexadecimal strings printed in the standards).
 */
#ifndef ZKR_HASH_H
#define ZKR_HASH_H

#include "zkr_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZKR_HASH_GOST3411_94 0
#define ZKR_HASH_STRIBOG256 1
#define ZKR_HASH_STRIBOG512 2
#define ZKR_HASH_SHA1 3
#define ZKR_HASH_SHA224 4
#define ZKR_HASH_SHA256 5
#define ZKR_HASH_SHA384 6
#define ZKR_HASH_SHA512 7

#define ZKR_HASH_MAX_DIGEST 64
#define ZKR_HASH_MAX_BLOCK 128

typedef struct zkr_hash_ctx zkr_hash_ctx;

struct zkr_hash_ctx {
    int32_t id;
    /* Chaining state (and the GOST checksum and length counter) in the
     * first 128 bytes, the block buffer in the last 128. */
    union {
        uint8_t b[256];
        uint32_t d[64];
        uint64_t q[32];
    } work;
    uint64_t digest_length;
    uint64_t block_length;
    uint64_t bit_counter[2]; /* [0] low, [1] high (SHA-384/512) */
    void (*compress)(zkr_hash_ctx* context, const uint8_t* block);
    void (*last)(zkr_hash_ctx* context, uint8_t* output, size_t n);
    void (*reset)(zkr_hash_ctx* context);
    uint64_t fill;
};

ZkrRet zkr_hash_gost3411_94_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_stribog256_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_stribog512_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_sha1_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_sha224_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_sha256_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_sha384_init(zkr_hash_ctx* context);
ZkrRet zkr_hash_sha512_init(zkr_hash_ctx* context);

/* ZKR_WRONG_PARAMS for an unknown id. */
ZkrRet zkr_hash_init(int32_t id, zkr_hash_ctx* context);
ZkrRet zkr_hash_update(zkr_hash_ctx* context, const uint8_t* data, size_t length);
/* Writes the first n digest bytes; the context is spent afterwards. */
ZkrRet zkr_hash_final_s(zkr_hash_ctx* context, uint8_t* output, size_t n);
ZkrRet zkr_hash_final(zkr_hash_ctx* context, uint8_t* output);
ZkrRet zkr_hash_reset(zkr_hash_ctx* context);
ZkrRet zkr_hash_once(int32_t id, const uint8_t* data, size_t length, uint8_t* output);
ZkrRet zkr_hash_once_s(int32_t id, const uint8_t* data, size_t length, uint8_t* output, size_t n);

/* Digest and block lengths of an id; 0 for an unknown id. */
size_t zkr_hash_digest_length(int32_t id);
size_t zkr_hash_block_length(int32_t id);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_HASH_H */
