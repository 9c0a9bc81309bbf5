/* Multi-precision unsigned integers with Montgomery arithmetic.
 *
 * Numbers are caller-owned records holding a heap array of 64-bit limbs,
 * least significant first. Operations work in place and return no result
 * code: the curve layer checks lengths and values before calling them.
 * When growing a number fails, the operation that needed the room leaves
 * its result at zero and writes nothing past the allocated limbs; callers
 * that must know reserve their numbers up front with mp_reserve. */
#ifndef ZKR_MP_H
#define ZKR_MP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct mp_num {
    uint64_t* limbs;    /* null until the first growth */
    uint64_t allocated; /* words in limbs */
    uint64_t used;      /* significant words; 0 is the value zero */
} mp_num;

typedef struct mp_mont {
    uint64_t bits; /* bit length of the modulus */
    mp_num modulus;
    uint64_t m_inv; /* -m^-1 mod 2^64 */
    mp_num r2;      /* R^2 mod m, R = 2^(64k) */
    mp_num r1;      /* R mod m */
} mp_mont;

/* lifecycle */
void mp_init(mp_num* x);
void mp_inits(mp_num* x, ...); /* list ends with a null pointer */
void mp_delete(mp_num* x);
void mp_deletes(mp_num* x, ...); /* list ends with a null pointer */
void mp_wipe(mp_num* x);
/* Returns 1 when x has room for k words afterwards, 0 when allocation failed. */
int mp_reserve(mp_num* x, uint64_t k);
void mp_clear(mp_num* x);
void mp_copy(mp_num* dst, const mp_num* src);
int mp_set(mp_num* x, uint64_t v);
int mp_value_is(const mp_num* x, uint64_t v);
void mp_init_set(mp_num* x, uint64_t v);
void mp_init_copy(mp_num* x, const mp_num* y);

/* bytes */
void mp_load_le(mp_num* x, const uint8_t* bytes, size_t len);
void mp_load_be(mp_num* x, const uint8_t* bytes, size_t len);
void mp_load(mp_num* x, const uint8_t* bytes, size_t len, int flag);
void mp_init_load_le(mp_num* x, const uint8_t* bytes, size_t len);
void mp_init_load_be(mp_num* x, const uint8_t* bytes, size_t len);
void mp_init_load(mp_num* x, const uint8_t* bytes, size_t len, int flag);
size_t mp_storage_size(const mp_num* x);
void mp_store_le(uint8_t* buf, size_t len, const mp_num* x);
void mp_store_be(uint8_t* buf, size_t len, const mp_num* x);
void mp_store(uint8_t* buf, size_t len, const mp_num* x, int flag);

/* compare */
int mp_equal(const mp_num* x, const mp_num* y);
int mp_cmp(const mp_num* x, const mp_num* y);

/* bits */
uint64_t mp_bits(const mp_num* x);
void mp_shl(mp_num* x);
void mp_shr(mp_num* x);
void mp_shl_bits(mp_num* x, uint64_t n);
void mp_set_bit(mp_num* x, uint64_t i);
int mp_test_bit(const mp_num* x, uint64_t i);

/* add and subtract */
void mp_add(mp_num* x, const mp_num* y);
void mp_usub(mp_num* x, const mp_num* y);
int mp_sub(mp_num* r, const mp_num* a, const mp_num* b);

/* multiply */
void mp_mul(mp_num* r, const mp_num* a, const mp_num* b);
void mp_mul_swap(mp_num* r, const mp_num* a, const mp_num* b, mp_num* t);

/* divide */
void mp_divide(mp_num* q, mp_num* r, const mp_num* a, const mp_num* d);
void mp_remainder(mp_num* r, const mp_num* a, const mp_num* m);
uint32_t mp_mod_u32(const mp_num* a, uint32_t m);
void mp_mod(mp_num* a, const mp_num* m);

/* modular */
void mp_add_mod(mp_num* a, const mp_num* b, const mp_num* m);
void mp_sub_mod(mp_num* a, const mp_num* b, const mp_num* m);
void mp_negate_mod(mp_num* a, const mp_num* m);
void mp_inv_mod(mp_num* r, const mp_num* a, const mp_num* m);

/* Montgomery */
void mp_mont_init(mp_mont* ctx, const mp_num* m);
void mp_mont_delete(mp_mont* ctx);
void mp_mont_redc(mp_num* x, const mp_mont* ctx);
void mp_mont_mul(mp_num* r, const mp_num* a, const mp_num* b, const mp_mont* ctx);
void mp_mont_mul_swap(mp_num* r, const mp_num* a, const mp_num* b, const mp_mont* ctx, mp_num* t);
void mp_mont_mul_mod(mp_num* r, const mp_num* a, const mp_num* b, const mp_mont* ctx);

#ifdef __cplusplus
}
#endif

#endif
