/* Elliptic curves over prime fields in short Weierstrass form (the GOST
 * R 34.10-2012 parameter sets), Jacobian point arithmetic and scalar
 * multiplication. Coordinates and scalars cross this interface as byte
 * strings of n bytes each (n = coordinate size), least significant byte
 * first for every curve of the table. */
#ifndef ZKR_ECC_H
#define ZKR_ECC_H

#include <stddef.h>
#include <stdint.h>

#include "zkr_core.h"
#include "zkr_mp.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZKR_CURVE_TC26_256_A 0
#define ZKR_CURVE_CRYPTOPRO_A 1
#define ZKR_CURVE_CRYPTOPRO_B 2
#define ZKR_CURVE_CRYPTOPRO_C 3
#define ZKR_CURVE_TC26_512_A 4
#define ZKR_CURVE_TC26_512_B 5
#define ZKR_CURVE_TC26_512_C 6
#define ZKR_CURVE_TC26_256_B 7
#define ZKR_CURVE_TC26_256_C 8
#define ZKR_CURVE_TC26_256_D 9
#define ZKR_CURVE_CRYPTOPRO_A_ALT 10
#define ZKR_CURVE_CRYPTOPRO_B_ALT 11
#define ZKR_CURVE_COUNT 12

/* Parameter set: constants as little-endian byte strings (when byte_order
 * is 0), some shorter than the coordinate size. */
typedef struct zkr_ecc_params {
    const uint8_t* p;
    size_t p_length;
    const uint8_t* q;
    size_t q_length;
    const uint8_t* a;
    size_t a_length;
    const uint8_t* b;
    size_t b_length;
    const uint8_t* x;
    size_t x_length;
    const uint8_t* y;
    size_t y_length;
    /* twisted Edwards form (ids 0 and 6 only; creation does not read them) */
    const uint8_t* d;
    size_t d_length;
    const uint8_t* u;
    int32_t edwards;
    const uint8_t* v;
    size_t uv_length;
    uint8_t cofactor;
    uint32_t bits;
    int32_t byte_order;
    uint64_t window;
} zkr_ecc_params;

/* Affine point with plain coordinates. */
typedef struct zkr_point2 {
    mp_num x;
    mp_num y;
} zkr_point2;

/* Jacobian point (X / Z^2, Y / Z^3), all three in Montgomery form mod p;
 * Z = 0 is the point at infinity. */
typedef struct zkr_point3 {
    mp_num X;
    mp_num Y;
    mp_num Z;
} zkr_point3;

typedef struct zkr_ecc_curve zkr_ecc_curve;

struct zkr_ecc_curve {
    uint32_t n; /* coordinate size in bytes */
    uint32_t bits;
    mp_mont field; /* p */
    mp_mont order; /* q */
    mp_num a;      /* Montgomery form */
    mp_num b;      /* plain */
    zkr_point3 base;
    uint8_t cofactor;
    int32_t byte_order;
    void (*dbl)(zkr_ecc_curve* ctx, zkr_point3* p);
    void (*add)(zkr_ecc_curve* ctx, zkr_point3* p, const zkr_point3* q);
    void (*add_mixed)(zkr_ecc_curve* ctx, zkr_point3* p, const zkr_point3* q);
    void (*to_affine)(zkr_ecc_curve* ctx, const zkr_point3* p, zkr_point2* out);
    void (*to_projective)(zkr_ecc_curve* ctx, const zkr_point2* p, zkr_point3* out);
    void (*negate)(zkr_ecc_curve* ctx, zkr_point3* p);
    mp_num* scratch;         /* scratch_points + scratch_masks numbers */
    uint64_t scratch_points; /* 5: point formulas */
    uint64_t scratch_masks;  /* 2: NAF digit masks */
    uint64_t window;
    /* Fixed-width field arithmetic chosen at creation for 4- and 8-word
     * primes (0 when the curve uses the general numbers only). */
    int32_t fast_kind;
    uint64_t fast_rinv[8]; /* R^-1 mod p where the fast form is not Montgomery's */
};

ZkrRet zkr_ecc_curve_params(uint32_t id, zkr_ecc_params* params);
ZkrRet zkr_ecc_curve_init_canonical(const zkr_ecc_params* params, zkr_ecc_curve* ctx);
ZkrRet zkr_ecc_curve_create(uint32_t id, zkr_ecc_curve* ctx);
ZkrRet zkr_ecc_curve_release(zkr_ecc_curve* ctx);

void zkr_point2_init(zkr_point2* p);
void zkr_point2_delete(zkr_point2* p);
void zkr_point2_init_load(zkr_point2* p, const uint8_t* x, size_t x_length, const uint8_t* y, size_t y_length,
                          int byte_order);
void zkr_point2_store(const zkr_point2* p, uint8_t* x, size_t x_length, uint8_t* y, size_t y_length, int byte_order);
void zkr_point3_init(zkr_point3* p);
void zkr_point3_delete(zkr_point3* p);
void zkr_point3_copy(zkr_point3* dst, const zkr_point3* src);

ZkrRet zkr_ecc_point_check(zkr_ecc_curve* ctx, const zkr_point2* p);
ZkrRet zkr_ecc_point_check_xy(zkr_ecc_curve* ctx, const uint8_t* x, size_t x_length, const uint8_t* y, size_t y_length);
ZkrRet zkr_ecc_check_public_key_shared(zkr_ecc_curve* ctx, const uint8_t* point, size_t length);
ZkrRet zkr_ecc_point_affine_to_projective(zkr_ecc_curve* ctx, const uint8_t* point, size_t length, zkr_point3* out);
ZkrRet zkr_ecc_point_projective_to_affine(zkr_ecc_curve* ctx, const zkr_point3* p, uint8_t* buffer, size_t length);
ZkrRet zkr_ecc_point_negate(zkr_ecc_curve* ctx, zkr_point3* p);
ZkrRet zkr_ecc_point_add(zkr_ecc_curve* ctx, zkr_point3* p, const zkr_point3* q);
ZkrRet zkr_ecc_point_mul_scalar(zkr_ecc_curve* ctx, const mp_num* k, zkr_point3* p);
ZkrRet zkr_ecc_point_mul_scalar_xy(zkr_ecc_curve* ctx, const uint8_t* k, size_t k_length, uint8_t* point,
                                   size_t point_length);
ZkrRet zkr_ecc_point_check_infinity(zkr_ecc_curve* ctx, const zkr_point2* p);
ZkrRet zkr_ecc_point_check_infinity_xy(zkr_ecc_curve* ctx, const uint8_t* x, size_t x_length, const uint8_t* y,
                                       size_t y_length);

#ifdef __cplusplus
}
#endif

#endif
