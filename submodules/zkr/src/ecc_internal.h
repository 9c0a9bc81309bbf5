// Entry points shared by the curve, key-agreement and SESPAKE code (and the
// white-box tests); not part of the public interface.
#ifndef ZKR_ECC_INTERNAL_H
#define ZKR_ECC_INTERNAL_H

#include "zkr_ecc.h"

// out := k * in for affine points with plain coordinates; the point at
// infinity comes out as (0, 0). Uses the fixed-width arithmetic when the
// curve has it. out may be in.
ZkrRet ecc_mul_affine(zkr_ecc_curve* ctx, const mp_num* k, const zkr_point2* in, zkr_point2* out);

// The same through the general numbers only (reference path).
ZkrRet ecc_mul_affine_general(zkr_ecc_curve* ctx, const mp_num* k, const zkr_point2* in, zkr_point2* out);

// k * G for the curve's base point.
ZkrRet ecc_mul_base(zkr_ecc_curve* ctx, const mp_num* k, zkr_point2* out);

// Loads a 2n-byte point (x then y) in the curve's byte order.
void ecc_load_xy(const zkr_ecc_curve* ctx, zkr_point2* p, const uint8_t* bytes);
void ecc_store_xy(const zkr_ecc_curve* ctx, const zkr_point2* p, uint8_t* bytes);

// Fixed-width paths (curves of 4- and 8-word primes). ecc_fast_mul_bytes:
// out := k * in for 2n-byte points in the curve's byte order, 2n zero bytes
// for the point at infinity; ZKR_NOT_SUPPORTED for other curves.
ZkrRet ecc_fast_mul_bytes(zkr_ecc_curve* ctx, const uint64_t* k, size_t words, const uint8_t* in, uint8_t* out);
// r := (a mod q) * h * (b mod q) mod q in ecc_order_words words; returns the
// flags 1 (a = 0 mod q), 2 (b = 0 mod q), 4 (a h = 0 mod q), or -1 when the
// curve has no fixed-width order arithmetic or a value is too long.
int ecc_order_product(const zkr_ecc_curve* ctx, const uint8_t* a, size_t a_length, const uint8_t* b, size_t b_length,
                      uint64_t h, uint64_t* r);
int ecc_order_words(const zkr_ecc_curve* ctx);
// The base point as 2n bytes in the curve's byte order.
void ecc_base_xy(zkr_ecc_curve* ctx, uint8_t* out);

// Wipes a point's numbers (random bytes over the whole arrays) and deletes them.
void ecc_point2_wipe(zkr_point2* p);
void ecc_point3_wipe(zkr_point3* p);

#endif
