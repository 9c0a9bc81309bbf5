/*
 * The system random source, the random wipe applied to every buffer that
 * held a secret, and the Lehmer generator the wipe falls back on.
 */
#ifndef ZKR_RANDOM_H
#define ZKR_RANDOM_H

#include "zkr_core.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A random source: fills length bytes, returns ZKR_SUCCESS when all were written. */
typedef ZkrRet (*zkr_random_source)(uint8_t* buffer, size_t length, void* user);

/* Reads the system random device ("/dev/urandom"). The user pointer is ignored. */
ZkrRet generate_system_random(uint8_t* buffer, size_t length, void* user);
/* ZKR_WRONG_INPUT for a null buffer, ZKR_SUCCESS for length 0, else the system source. */
ZkrRet zkr_rng_gen_system_random(uint8_t* buffer, size_t length, void* user);

/* Overwrites the buffer with random bytes; never fails. Null or 0 does nothing. */
void zkr_rng_clear(void* buffer, size_t length);
/* Zeroes, then fills from the given source (the system source when null). */
void zkr_rng_clear_ex(void* buffer, size_t length, zkr_random_source source, void* user);

/* Lehmer generator x -> x * 279470273 mod (2^32 - 5); the last state stays in *state. */
ZkrRet zkr_rng_parkmiller_lcg(uint8_t* output, size_t length, uint32_t* state);

#ifdef __cplusplus
}
#endif

#endif /* ZKR_RANDOM_H */
