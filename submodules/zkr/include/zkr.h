/* The whole cryptographic engine. */
#ifndef ZKR_H
#define ZKR_H

#include "zkr_core.h"
#include "zkr_random.h"

#endif /* ZKR_H */
