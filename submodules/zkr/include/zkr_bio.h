/*
 * Keystroke entropy generator: collects (symbol, timing) pairs, estimates
 * the entropy of the timings' low bits, derives a state once the estimate
 * reaches the required bits, and then generates through temporary
 * software generators seeded from that state.
 */
#ifndef ZKR_BIO_H
#define ZKR_BIO_H

#include "zkr_rng.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZKR_BIO_SLOTS 64

typedef struct zkr_bio_ctx {
    zkr_rng_header header; /* header.ready is 1 once a state has been derived */
    uint8_t expected;      /* the symbol the user must type next */
    uint8_t symbols[ZKR_BIO_SLOTS];
    uint64_t values[ZKR_BIO_SLOTS]; /* 0 marks an empty slot */
    uint64_t position;              /* newest slot */
    uint64_t required;              /* bits */
    double estimate;                /* bits */
    uint8_t state[32];
} zkr_bio_ctx;

ZkrRet zkr_bio_init(zkr_bio_ctx* generator, uint64_t required, zkr_rng_ctx* software);
ZkrRet zkr_bio_init_from_system(zkr_bio_ctx* generator, uint64_t required);
ZkrRet zkr_bio_get_char(zkr_bio_ctx* generator);
ZkrRet zkr_bio_accept(zkr_bio_ctx* generator, int symbol, uint64_t value);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_BIO_H */
