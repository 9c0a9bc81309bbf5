// Key pairs, ECDH with cofactor and UKM, and VKO (RFC 7836).
#include "zkr_vko.h"

#include "ecc_internal.h"
#include "zkr_hash.h"
#include "zkr_random.h"

extern "C" {

ZkrRet zkr_ecc_generate_key_pair_shared(zkr_ecc_curve *curve, const uint8_t *random,
                                        size_t random_length, uint8_t *private_key,
                                        size_t private_length, uint8_t *public_key,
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

    mp_num d;
    mp_init_load(&d, random, n, curve->byte_order);
    mp_mod(&d, &curve->order.modulus);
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

ZkrRet zkr_ecc_ecdh_shared(zkr_ecc_curve *curve, const uint8_t *ukm, size_t ukm_length,
                           const uint8_t *private_key, size_t private_length,
                           const uint8_t *peer_public, size_t public_length, uint8_t *product)
{
    ZkrRet r = zkr_ecc_check_public_key_shared(curve, peer_public, public_length);
    if (r != ZKR_SUCCESS)
        return r;
    if (!ukm || ukm_length == 0 || !private_key || private_length == 0)
        return ZKR_WRONG_PARAMS;
    if (!product)
        return ZKR_WRONG_OUTPUT;

    const mp_num *q = &curve->order.modulus;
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
        if (mp_equal(&pp.X, &curve->base.X) && mp_equal(&pp.Y, &curve->base.Y) &&
            mp_equal(&pp.Z, &curve->base.Z))
            r = ZKR_FUNCTION_FAILED;
        zkr_point3_delete(&pp);
    }
    if (r == ZKR_SUCCESS) {
        mp_mont_mul_mod(&k, &k, &d, &curve->order);
        r = ecc_mul_affine(curve, &k, &peer, &out);
    }
    // A peer point of small order gives the point at infinity: no shared secret.
    if (r == ZKR_SUCCESS && out.x.used == 0 && out.y.used == 0)
        r = ZKR_FUNCTION_FAILED;
    if (r == ZKR_SUCCESS)
        ecc_store_xy(curve, &out, product);

    mp_wipe(&u);
    mp_wipe(&d);
    mp_wipe(&k);
    mp_delete(&h);
    zkr_point2_delete(&peer);
    ecc_point2_wipe(&out);
    return r;
}

ZkrRet zkr_gost3410_derive_key_shared(zkr_ecc_curve *curve, int32_t hash_id,
                                      const uint8_t *private_key, size_t private_length,
                                      const uint8_t *peer_public, size_t public_length,
                                      const uint8_t *ukm, size_t ukm_length, uint8_t *key)
{
    if (!curve)
        return ZKR_WRONG_CONTEXT;
    const size_t n = curve->n;
    if (!private_key)
        return ZKR_WRONG_INPUT;
    if (private_length != n)
        return ZKR_WRONG_LENGTH;
    if (!ukm || ukm_length == 0 || ukm_length > n || zkr_is_zero(ukm, ukm_length))
        return ZKR_WRONG_UKM;
    if (!key)
        return ZKR_WRONG_OUTPUT;
    zkr_hash_ctx hash;
    ZkrRet r = zkr_hash_init(hash_id, &hash);
    if (r != ZKR_SUCCESS)
        return r;
    uint8_t buf[128];
    if (2 * n > sizeof(buf))
        return ZKR_WRONG_LENGTH;
    r = zkr_ecc_ecdh_shared(curve, ukm, ukm_length, private_key, private_length, peer_public,
                            public_length, buf);
    if (r == ZKR_SUCCESS) {
        if (curve->byte_order) {
            zkr_reverse(buf, n);
            zkr_reverse(buf + n, n);
        }
        r = zkr_hash_update(&hash, buf, 2 * n);
    }
    zkr_rng_clear(buf, sizeof(buf));
    if (r == ZKR_SUCCESS)
        r = zkr_hash_final(&hash, key);
    zkr_rng_clear(&hash, sizeof(hash));
    return r;
}

ZkrRet zkr_gost3410_derive_key_default_ukm_shared(zkr_ecc_curve *curve, int32_t hash_id,
                                                  const uint8_t *private_key,
                                                  size_t private_length,
                                                  const uint8_t *peer_public,
                                                  size_t public_length, uint8_t *key)
{
    static const uint8_t one = 1;
    return zkr_gost3410_derive_key_shared(curve, hash_id, private_key, private_length,
                                          peer_public, public_length, &one, 1, key);
}

} // extern "C"
