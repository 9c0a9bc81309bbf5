/*
 * Magma (GOST R 34.12-2015, 64-bit block, 256-bit key) as a zkr_engine, the
 * CTR and OMAC1 modes of GOST R 34.13-2015 over any engine, one-shot Magma
 * functions, and the three padding procedures of GOST R 34.13-2015.
 *
 * Keys, blocks, initial vectors and MACs are big-endian byte strings, so
 * the standard's printed examples apply byte for byte.
 */
#ifndef ZKR_MAGMA_H
#define ZKR_MAGMA_H

#include "zkr_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Magma engine ---- */
ZkrRet zkr_magma_init(zkr_engine* engine, const uint8_t* key);
/* Expanded id-tc26-gost-28147-param-Z substitution: four tables of 256 words. */
const uint32_t* cipher_sbox_tc26_z(void);

/* ---- Key-meshing hook (the system installs nullkm_count, which does nothing) ---- */
typedef void (*zkr_key_meshing_fn)(zkr_engine* engine, size_t processed);
void nullkm_count(zkr_engine* engine, size_t processed);

/* ---- CTR ---- */
typedef struct zkr_ctr_ctx {
    zkr_mode_update_fn update;
    zkr_mode_final_fn finalization; /* empty */
    uint8_t counters[64];           /* four n-byte counters, 1..3 ahead of counter 0 */
    uint8_t key_stream[16];
    uint64_t position;       /* key-stream bytes of the current block already used */
    uint64_t segment_length; /* s, 1 <= s <= n */
    zkr_key_meshing_fn key_meshing;
    uint64_t block_size; /* n */
} zkr_ctr_ctx;

ZkrRet zkr_ctr_init(zkr_ctr_ctx* context, size_t block_size, const uint8_t* iv, size_t iv_length, size_t s);
ZkrRet zkr_ctr_once(zkr_engine* engine, const uint8_t* iv, size_t iv_length, size_t s, const uint8_t* input,
                    size_t length, uint8_t* output);
ZkrRet zkr_magma_ctr(const uint8_t* key, const uint8_t* iv, size_t iv_length, size_t s, const uint8_t* input,
                     size_t length, uint8_t* output);

/* ---- OMAC1 (the MAC of GOST R 34.13-2015) ---- */
typedef struct zkr_omac1_ctx {
    zkr_mode_update_fn update;
    zkr_mode_final_fn finalization;
    uint8_t state[16];
    zkr_cache cache;
    uint8_t k1[16];
    zkr_key_meshing_fn key_meshing;
    uint64_t block_size;
} zkr_omac1_ctx;

ZkrRet zkr_omac1_init(zkr_omac1_ctx* context, zkr_engine* engine);
ZkrRet zkr_omac1_sign_s(zkr_omac1_ctx* context, zkr_engine* engine, uint8_t* mac, size_t mac_length);
/* Constant-time comparison; ZKR_WRONG_SIGNATURE on mismatch. */
ZkrRet zkr_omac1_verify_s(zkr_omac1_ctx* context, zkr_engine* engine, const uint8_t* mac, size_t mac_length);
ZkrRet zkr_omac1_sign_once_s(zkr_engine* engine, const uint8_t* data, size_t length, uint8_t* mac, size_t mac_length);
ZkrRet zkr_omac1_verify_once_s(zkr_engine* engine, const uint8_t* data, size_t length, const uint8_t* mac,
                               size_t mac_length);
ZkrRet zkr_magma_omac1_sign_s(const uint8_t* key, const uint8_t* data, size_t length, uint8_t* mac, size_t mac_length);
ZkrRet zkr_magma_omac1_verify_s(const uint8_t* key, const uint8_t* data, size_t length, const uint8_t* mac,
                                size_t mac_length);
/* 8-byte MAC. */
ZkrRet zkr_magma_omac1_sign(const uint8_t* key, const uint8_t* data, size_t length, uint8_t* mac);

/* ---- Padding (procedures 1, 2, 3 of GOST R 34.13-2015) ---- */
ZkrRet zkr_pad_length(int procedure, size_t block_size, size_t* length);
ZkrRet zkr_pad_block(int procedure, size_t block_size, uint8_t* buffer, size_t position, size_t capacity);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_MAGMA_H */
