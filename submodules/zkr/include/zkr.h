/* The whole cryptographic engine. */
#ifndef ZKR_H
#define ZKR_H

#include "zkr_core.h"
#include "zkr_random.h"
#include "zkr_hash.h"
#include "zkr_hmac.h"
#include "zkr_magma.h"
#include "zkr_rng.h"
#include "zkr_bio.h"
#include "zkr_mp.h"
#include "zkr_ecc.h"
#include "zkr_vko.h"
#include "zkr_sespake.h"

#endif /* ZKR_H */
