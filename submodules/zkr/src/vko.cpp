// Key pairs, ECDH with cofactor and UKM, and VKO (RFC 7836).
#include "zkr_vko.h"

#include <cstring>

#include "ecc_internal.h"
#include "zkr_hash.h"
#include "zkr_random.h"

extern "C" {

// The caller's random bytes, read in the curve's byte order and reduced mod q, are the private
// key, so equal input gives equal pairs. Curves for which ecc_order_words is nonzero use fixed
// stack words, the others mp_num. The private key is written only once the public point has been
// computed.
ZkrRet zkr_ecc_generate_key_pair_shared(zkr_ecc_curve* curve, const uint8_t* random, size_t random_length,
                                        uint8_t* private_key, size_t private_length, uint8_t* public_key,
                                        size_t public_length)
{
    if (!curve)
        return ZKR_WRONG_PARAM_SET;
    const size_t n = curve->n;
    if (!private_key)
        return ZKR_WRONG_KEY;
    if (private_length != n)
        return ZKR_WRONG_LENGTH;
    if (!random)
        return ZKR_WRONG_INPUT;
    if (!public_key)
        return ZKR_WRONG_KEY;
    if (random_length != n || public_length / 2 != n)
        return ZKR_WRONG_LENGTH;

    if (ecc_order_words(curve)) {
        // d = random mod q, on the stack: random * 1 * 1 mod q.
        static const uint8_t one = 1;
        // Eight words hold a private key of up to 64 bytes, and g below holds two coordinates of
        // that size.
        uint64_t d[8] = {0};
        uint8_t g[128];
        const int flags = ecc_order_product(curve, random, n, &one, 1, 1, d);
        ZkrRet r = ZKR_FUNCTION_FAILED;
        // Any other flags value leaves r at ZKR_FUNCTION_FAILED and both outputs untouched.
        if (flags == 0) {
            ecc_base_xy(curve, g);
            r = ecc_fast_mul_bytes(curve, d, (size_t)ecc_order_words(curve), g, public_key);
        }
        if (r == ZKR_SUCCESS) {
            uint8_t* out = private_key;
            for (size_t i = 0; i < n; ++i) {
                // d keeps its least significant word first, so i counts bytes from the low end.
                // For n = 32, i = 9 takes bits 8 to 15 of d[1] and lands in out[9], or in out[22]
                // when byte_order is set.
                const uint8_t b = (uint8_t)(d[i / 8] >> (8 * (i % 8)));
                out[curve->byte_order ? n - 1 - i : i] = b;
            }
        }
        zkr_explicit_zeromem(d, sizeof(d));
        return r;
    }
    mp_num d;
    mp_init_load(&d, random, n, curve->byte_order);
    mp_mod(&d, &curve->order.modulus);
    // Random bytes that are a multiple of q reduce to zero, which is no private key. The call
    // fails and the caller must come back with other bytes.
    if (d.used == 0) {
        mp_wipe(&d);
        return ZKR_FUNCTION_FAILED;
    }
    zkr_point2 q;
    zkr_point2_init(&q);
    ZkrRet r = ecc_mul_base(curve, &d, &q);
    if (r == ZKR_SUCCESS) {
        ecc_store_xy(curve, &q, public_key);
        mp_store(private_key, n, &d, curve->byte_order);
    }
    ecc_point2_wipe(&q);
    mp_wipe(&d);
    return r;
}

// The result is the peer's point times (UKM * cofactor * private key) mod q, written as x then y.
// The scalar is built on stack words where the curve allows it, and otherwise with mp_num in the
// second half.
ZkrRet zkr_ecc_ecdh_shared(zkr_ecc_curve* curve, const uint8_t* ukm, size_t ukm_length, const uint8_t* private_key,
                           size_t private_length, const uint8_t* peer_public, size_t public_length, uint8_t* product)
{
    ZkrRet r = zkr_ecc_check_public_key_shared(curve, peer_public, public_length);
    if (r != ZKR_SUCCESS)
        return r;
    if (!ukm || ukm_length == 0 || !private_key || private_length == 0)
        return ZKR_WRONG_PARAMS;
    if (!product)
        return ZKR_WRONG_OUTPUT;

    if (ecc_order_words(curve)) {
        uint64_t k[8] = {0};
        const int flags = ecc_order_product(curve, ukm, ukm_length, private_key, private_length, curve->cofactor, k);
        // Negative flags mean no answer from the stack form, and control falls through to the
        // general path, which loads the inputs afresh.
        if (flags >= 0) {
            uint8_t g[128];
            const size_t len = 2 * (size_t)curve->n;
            ecc_base_xy(curve, g);
            // Only flags of 0 lead to a multiplication. The peer is compared with the base point
            // byte for byte, so g has to be in the same layout as peer_public.
            if (flags != 0 || std::memcmp(g, peer_public, len) == 0)
                r = ZKR_FUNCTION_FAILED;
            else
                r = ecc_fast_mul_bytes(curve, k, (size_t)ecc_order_words(curve), peer_public, product);
            // A peer point of small order gives the point at infinity: no shared secret.
            if (r == ZKR_SUCCESS && zkr_is_zero(product, len))
                r = ZKR_FUNCTION_FAILED;
            zkr_explicit_zeromem(k, sizeof(k));
            return r;
        }
    }
    const mp_num* q = &curve->order.modulus;
    mp_num u, d, h, k;
    mp_init_load(&u, ukm, ukm_length, curve->byte_order);
    mp_init_load(&d, private_key, private_length, curve->byte_order);
    mp_init_set(&h, curve->cofactor);
    mp_init(&k);
    zkr_point2 peer, out;
    zkr_point2_init(&peer);
    zkr_point2_init(&out);
    ecc_load_xy(curve, &peer, peer_public);

    r = ZKR_SUCCESS;
    if (zkr_ecc_point_check(curve, &peer) != ZKR_SUCCESS)
        r = ZKR_FUNCTION_FAILED;
    if (r == ZKR_SUCCESS) {
        // The inputs may be longer than q here, so both are reduced before the zero test: a UKM or
        // key equal to q would pass as nonzero bytes and still give a zero scalar.
        mp_mod(&u, q);
        mp_mod(&d, q);
        if (u.used == 0 || d.used == 0)
            r = ZKR_FUNCTION_FAILED;
    }
    if (r == ZKR_SUCCESS) {
        mp_mont_mul_mod(&k, &u, &h, &curve->order); // UKM h mod q
        if (k.used == 0)
            r = ZKR_FUNCTION_FAILED;
    }
    if (r == ZKR_SUCCESS) {
        // The base point as peer key would hand out d itself (times UKM h).
        zkr_point3 pp;
        zkr_point3_init(&pp);
        curve->to_projective(curve, &peer, &pp);
        // The coordinates are compared without scaling, Z included. This relies on curve->base
        // being kept in the form that to_projective gives an affine point.
        if (mp_equal(&pp.X, &curve->base.X) && mp_equal(&pp.Y, &curve->base.Y) && mp_equal(&pp.Z, &curve->base.Z))
            r = ZKR_FUNCTION_FAILED;
        zkr_point3_delete(&pp);
    }
    if (r == ZKR_SUCCESS) {
        // The private key enters k only after the refusals above.
        mp_mont_mul_mod(&k, &k, &d, &curve->order);
        r = ecc_mul_affine(curve, &k, &peer, &out);
    }
    // A peer point of small order gives the point at infinity: no shared secret.
    if (r == ZKR_SUCCESS && out.x.used == 0 && out.y.used == 0)
        r = ZKR_FUNCTION_FAILED;
    // On this path the caller's buffer is written only after every step has succeeded.
    if (r == ZKR_SUCCESS)
        ecc_store_xy(curve, &out, product);

    // Failures after the loads also come through here, so the numbers that depend on the key are
    // overwritten on every outcome. The cofactor and the peer point are public and are merely
    // released.
    mp_wipe(&u);
    mp_wipe(&d);
    mp_wipe(&k);
    mp_delete(&h);
    zkr_point2_delete(&peer);
    ecc_point2_wipe(&out);
    return r;
}

// The key is the hash of the ECDH product with both coordinates in little-endian order, and
// hash_id settles its length.
ZkrRet zkr_gost3410_derive_key_shared(zkr_ecc_curve* curve, int32_t hash_id, const uint8_t* private_key,
                                      size_t private_length, const uint8_t* peer_public, size_t public_length,
                                      const uint8_t* ukm, size_t ukm_length, uint8_t* key)
{
    if (!curve)
        return ZKR_WRONG_CONTEXT;
    const size_t n = curve->n;
    if (!private_key)
        return ZKR_WRONG_INPUT;
    if (private_length != n)
        return ZKR_WRONG_LENGTH;
    // An all-zero UKM would make the scalar zero. The upper limit of n bytes is set here, since
    // zkr_ecc_ecdh_shared itself refuses only an empty UKM.
    if (!ukm || ukm_length == 0 || ukm_length > n || zkr_is_zero(ukm, ukm_length))
        return ZKR_WRONG_UKM;
    if (!key)
        return ZKR_WRONG_OUTPUT;
    // The product and the hash state are overwritten together at the end.
    struct {
        uint8_t buf[128];
        zkr_hash_ctx hash;
    } s;
    ZkrRet r = zkr_hash_init(hash_id, &s.hash);
    if (r != ZKR_SUCCESS)
        return r;
    // For n = 64 the product takes 128 bytes and just fills the buffer. Returning here without the
    // wipe leaves no secret, as the product has not been computed yet.
    if (2 * n > sizeof(s.buf))
        return ZKR_WRONG_LENGTH;
    r = zkr_ecc_ecdh_shared(curve, ukm, ukm_length, private_key, private_length, peer_public, public_length, s.buf);
    if (r == ZKR_SUCCESS) {
        // The coordinates are reversed one by one, so x stays ahead of y. Reversing all 2n bytes
        // at once would swap them and give another key.
        if (curve->byte_order) {
            zkr_reverse(s.buf, n);
            zkr_reverse(s.buf + n, n);
        }
        r = zkr_hash_update(&s.hash, s.buf, 2 * n);
    }
    if (r == ZKR_SUCCESS)
        r = zkr_hash_final(&s.hash, key);
    zkr_rng_clear(&s, sizeof(s));
    return r;
}

ZkrRet zkr_gost3410_derive_key_default_ukm_shared(zkr_ecc_curve* curve, int32_t hash_id, const uint8_t* private_key,
                                                  size_t private_length, const uint8_t* peer_public,
                                                  size_t public_length, uint8_t* key)
{
    // A single byte of value 1 reads as the number one in either byte order, and it passes the UKM
    // length check for every curve size.
    static const uint8_t one = 1;
    return zkr_gost3410_derive_key_shared(curve, hash_id, private_key, private_length, peer_public, public_length, &one,
                                          1, key);
}

} // extern "C"
