// Entry points shared by the curve, key-agreement and SESPAKE code (and the
// white-box tests); not part of the public interface.
#ifndef ZKR_ECC_INTERNAL_H
#define ZKR_ECC_INTERNAL_H

#include "zkr_ecc.h"

// out := k * in for affine points with plain coordinates; the point at
// infinity comes out as (0, 0). Uses the fixed-width arithmetic when the
// curve has it. out may be in.
ZkrRet ecc_mul_affine(zkr_ecc_curve *ctx, const mp_num *k, const zkr_point2 *in, zkr_point2 *out);

// The same through the general numbers only (reference path).
ZkrRet ecc_mul_affine_general(zkr_ecc_curve *ctx, const mp_num *k, const zkr_point2 *in,
                              zkr_point2 *out);

// k * G for the curve's base point.
ZkrRet ecc_mul_base(zkr_ecc_curve *ctx, const mp_num *k, zkr_point2 *out);

// Loads a 2n-byte point (x then y) in the curve's byte order.
void ecc_load_xy(const zkr_ecc_curve *ctx, zkr_point2 *p, const uint8_t *bytes);
void ecc_store_xy(const zkr_ecc_curve *ctx, const zkr_point2 *p, uint8_t *bytes);

// Wipes a point's numbers (random bytes over the whole arrays) and deletes them.
void ecc_point2_wipe(zkr_point2 *p);
void ecc_point3_wipe(zkr_point3 *p);

#endif
