// Internal entry points of the system random source, parameterised by the
// device list so that tests can point them at missing or unsuitable paths.
#ifndef ZKR_RANDOM_INTERNAL_H
#define ZKR_RANDOM_INTERNAL_H

#include "zkr_random.h"

#ifdef __cplusplus
extern "C" {
#endif

ZkrRet zkr_system_random_from(const char* const* paths, size_t count, uint8_t* buffer, size_t length);
void zkr_rng_clear_from(const char* const* paths, size_t count, void* buffer, size_t length);

#ifdef __cplusplus
}
#endif

#endif
