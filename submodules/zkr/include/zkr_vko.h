/* Key pairs, the Diffie-Hellman product with cofactor and UKM, and the VKO
 * key agreement of RFC 7836 (GOST R 34.10-2012). Keys and points are byte
 * strings in the curve's byte order: a private key is n bytes, a public
 * key x then y, n bytes each. */
#ifndef ZKR_VKO_H
#define ZKR_VKO_H

#include <stddef.h>
#include <stdint.h>

#include "zkr_core.h"
#include "zkr_ecc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* d = random mod q (a zero d gives ZKR_FUNCTION_FAILED), public = d G. */
ZkrRet zkr_ecc_generate_key_pair_shared(zkr_ecc_curve* curve, const uint8_t* random, size_t random_length,
                                        uint8_t* private_key, size_t private_length, uint8_t* public_key,
                                        size_t public_length);

/* product = ((UKM h mod q) d mod q) peer, 2n bytes. */
ZkrRet zkr_ecc_ecdh_shared(zkr_ecc_curve* curve, const uint8_t* ukm, size_t ukm_length, const uint8_t* private_key,
                           size_t private_length, const uint8_t* peer_public, size_t public_length, uint8_t* product);

/* key = H(x || y of the product, little-endian), as long as the digest of
 * hash_id (Streebog-256: 32 bytes, Streebog-512: 64 bytes). */
ZkrRet zkr_gost3410_derive_key_shared(zkr_ecc_curve* curve, int32_t hash_id, const uint8_t* private_key,
                                      size_t private_length, const uint8_t* peer_public, size_t public_length,
                                      const uint8_t* ukm, size_t ukm_length, uint8_t* key);

/* The same with the UKM one byte 01. */
ZkrRet zkr_gost3410_derive_key_default_ukm_shared(zkr_ecc_curve* curve, int32_t hash_id, const uint8_t* private_key,
                                                  size_t private_length, const uint8_t* peer_public,
                                                  size_t public_length, uint8_t* key);

#ifdef __cplusplus
}
#endif

#endif
