/*
 * The software random generator (Magma in CTR mode, seeded with 36 bytes and
 * self-tested), the 32-byte block test and the statistics of a sample.
 */
#ifndef ZKR_RNG_H
#define ZKR_RNG_H

#include "zkr_magma.h"
#include "zkr_random.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZKR_RNG_BLOCK_SIZE 32
#define ZKR_RNG_SEED_SIZE 36

typedef struct zkr_rng_header zkr_rng_header;

/* Common head of every generator context (zkr_rng_ctx, zkr_bio_ctx). */
struct zkr_rng_header {
    int32_t ready;
    uint64_t block_size;
    zkr_random_source source;
    void* user;
    ZkrRet (*update_state)(void* context);
    ZkrRet (*generate_block)(void* context, uint8_t* output);
};

typedef struct zkr_rng_ctx {
    zkr_rng_header header;
    zkr_ctr_ctx ctr;
    zkr_engine engine;
    uint8_t seed[ZKR_RNG_SEED_SIZE];    /* key K1 and initial vector V1 */
    uint8_t working[ZKR_RNG_SEED_SIZE]; /* key K2 and initial vector V2 */
} zkr_rng_ctx;

typedef struct zkr_rng_stats {
    float chi_square;
    uint64_t ones;
    uint64_t changes;
    uint64_t longest_zeros;
    uint64_t longest_ones;
} zkr_rng_stats;

/* 1 when a 32-byte block passes the statistical test, 0 otherwise. */
int dynamic_test_32(const uint8_t* block);
/* Statistics of a sample; kind 4 (nibbles) or 8 (bytes). */
ZkrRet zkr_rng_test(const uint8_t* sample, size_t length, int kind, zkr_rng_stats* stats);

/* Seeds a software generator; a null source means the system source. */
ZkrRet zkr_rng_init(zkr_rng_ctx* generator, const uint8_t* seed, zkr_random_source source, void* user);
ZkrRet zkr_rng_init_from_system(zkr_rng_ctx* generator);
/* Works on any context that begins with zkr_rng_header; a null generator
 * reads the system source directly. */
ZkrRet zkr_rng_gen_random(void* generator, uint8_t* output, size_t length);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_RNG_H */
