/*
 * Engine conventions shared by every zkr_ operation: result codes, the
 * block-cipher engine object, the mode-context head, the partial-block
 * cache, memory and wiping helpers and the byte-string helpers.
 *
 * Nothing here throws, prints, or keeps mutable global state.
 */
#ifndef ZKR_CORE_H
#define ZKR_CORE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. 0 is success, every other value a failure. */
#ifdef __cplusplus
enum ZkrRet : int32_t {
#else
typedef enum ZkrRet {
#endif
    ZKR_SUCCESS = 0,
    ZKR_UNKNOWN_ERROR = 1,
    ZKR_FUNCTION_FAILED = 2,
    ZKR_WRONG_CONTEXT = 3,
    ZKR_WRONG_LENGTH = 4,
    ZKR_WRONG_MODE = 5,
    ZKR_WRONG_KEY = 6,
    ZKR_WRONG_IV = 7,
    ZKR_WRONG_S = 8,
    ZKR_WRONG_PARAM_SET = 9,
    ZKR_WRONG_PADDING = 10,
    ZKR_WRONG_INPUT = 11,
    ZKR_WRONG_OUTPUT = 12,
    ZKR_WRONG_ENGINE = 13,
    ZKR_WRONG_SIGNATURE = 14,
    ZKR_WRONG_UKM = 15,
    ZKR_WRONG_SALT = 16,
    ZKR_WRONG_SEED = 17,
    ZKR_WRONG_LABEL = 18,
    ZKR_WRONG_PARAMS = 19,
    ZKR_NOT_SUPPORTED = 20,
    ZKR_RNG_STAT_FAILED = 21,
    ZKR_RSA_WRONG_E = 22,
    ZKR_RSA_WRONG_D = 23,
    ZKR_RSA_WRONG_PQ = 24,
    ZKR_RSA_WRONG_N = 25,
    ZKR_RSA_NOT_AVAILABLE = 26,
    ZKR_RSA_NOT_PRIME = 27,
    ZKR_RSA_FAIL_GENERATE_PRIME = 28,
    ZKR_SESPAKE_C1_EXPIRED = 29,
    ZKR_SESPAKE_C2_EXPIRED = 30,
    ZKR_SESPAKE_C3_EXPIRED = 31,
    ZKR_SESPAKE_FAIL_AUTH = 32
#ifdef __cplusplus
};
#else
} ZkrRet;
#endif

/* Name of a result code; "unknown" for values outside 0..32. Never null. */
const char* zkr_ret_string(int32_t code);

/* ---- Memory helpers (tolerate null pointers) ---- */
void* zkr_malloc(size_t size);
void zkr_free(void* ptr);
void* zkr_memset(void* buffer, int value, size_t length);
void* zkr_memcpy(void* destination, const void* source, size_t length);
/* -1 when a is null, 1 when only b is null, else memcmp. Not constant-time. */
int zkr_memcmp(const void* a, const void* b, size_t length);
size_t zkr_strlen(const char* text);

/* Constant-time equality of two byte strings: 1 when equal, 0 otherwise
 * (also 0 when either pointer is null and length is not 0). The running
 * time depends on length only. Use it for every MAC and digest check. */
int zkr_ct_equal(const void* a, const void* b, size_t length);

/* ---- Wiping ---- */
void zkr_zeromem(void* buffer, size_t length);
/* Zeroes with stores the optimiser cannot drop. */
void zkr_explicit_zeromem(void* buffer, size_t length);

/* ---- Block-cipher engine ---- */
typedef struct zkr_engine zkr_engine;

struct zkr_engine {
    void (*set_key)(zkr_engine* engine, const uint8_t* key);
    void (*get_key)(const zkr_engine* engine, uint8_t* output);
    void (*encrypt_block)(const zkr_engine* engine, const uint8_t* input, uint8_t* output);
    void (*decrypt_block)(const zkr_engine* engine, const uint8_t* input, uint8_t* output);
    void (*encrypt_block_4)(const zkr_engine* engine, const uint8_t* input, uint8_t* output);
    void (*decrypt_block_4)(const zkr_engine* engine, const uint8_t* input, uint8_t* output);
    void (*wipe)(zkr_engine* engine);
    uint8_t* (*pending_key)(zkr_engine* engine);
    uint64_t key_size;    /* bytes (32) */
    uint64_t multi_block; /* blocks handled by the four-block operations (4) */
    uint64_t block_size;  /* bytes (8 for Magma) */
    uint32_t enc_keys[32];
    uint32_t dec_keys[32];
    uint8_t key_change[32];
    const uint32_t* sbox; /* four expanded tables of 256 words */
};

/* ZKR_WRONG_ENGINE for null, ZKR_NOT_SUPPORTED without a wipe slot. */
ZkrRet zkr_engine_wipe(zkr_engine* engine);

/* ---- Mode-context head: every mode context starts with these two ---- */
typedef ZkrRet (*zkr_mode_update_fn)(void* context, zkr_engine* engine, const uint8_t* input, size_t length,
                                     uint8_t* output);
typedef ZkrRet (*zkr_mode_final_fn)(void* context, zkr_engine* engine, const uint8_t* input, size_t length,
                                    uint8_t* output, size_t* output_length);

typedef struct zkr_mode_head {
    zkr_mode_update_fn update;
    zkr_mode_final_fn finalization;
} zkr_mode_head;

/* Generic entry to a mode's update (context must begin with zkr_mode_head). */
ZkrRet zkr_cipher_update(void* context, zkr_engine* engine, const uint8_t* input, size_t length, uint8_t* output);

/* ---- Partial-block cache ---- */
typedef struct zkr_cache {
    uint8_t data[16];
    uint16_t size; /* block size collected, at most 16 */
    uint16_t fill; /* bytes collected; == size when the last block seen was complete */
} zkr_cache;

void zkr_cache_init(zkr_cache* cache, uint16_t size);
/* Consumes input for one step; returns bytes consumed (0 when length is 0).
 * *block gets a complete block ready for processing, or null. */
size_t zkr_cache_next(zkr_cache* cache, const uint8_t* data, size_t length, const uint8_t** block);

/* ---- Byte-string helpers (in place, never allocate) ---- */
void count_array_be(uint8_t* buffer, size_t length);
void count_array_be_n(uint8_t* buffer, size_t length, uint8_t value);
void zkr_bit_shift_left(uint8_t* buffer, size_t length, unsigned bits);
void zkr_xor(uint8_t* output, const uint8_t* a, const uint8_t* b, size_t length);
size_t zkr_xor_range(const uint8_t* input, const uint8_t* input_end, const uint8_t* key_stream,
                     const uint8_t* key_stream_end, uint8_t* output);
uint8_t* zkr_reverse(uint8_t* buffer, size_t length);
uint8_t* zkr_copy_reverse(uint8_t* destination, const uint8_t* source, size_t length);
void zkr_split_reverse(uint8_t* buffer, size_t length);
int zkr_is_zero(const uint8_t* buffer, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_CORE_H */
