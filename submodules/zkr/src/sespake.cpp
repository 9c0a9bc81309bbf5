// SESPAKE client (party A), R 50.1.115-2016 / RFC 8133.
#include "zkr_sespake.h"

#include <cstring>

#include "ecc_internal.h"
#include "zkr_hash.h"
#include "zkr_hmac.h"
#include "zkr_random.h"
#include "zkr_vko.h"

namespace {

// Runs the client side of a password-authenticated key agreement and checks that the server knows
// the same password. The order is init, then salt and base point, calc_qpw, client_u1,
// client_accept, client_auth and client_confirm. The context carries the private number, both
// exchanged points and the derived key from one step to the next. Three counters limit attempts:
// client_u1 takes from them and a successful confirmation gives part back. Points cross the
// interface in the curve's byte order, except the base point, but enter the transcript in
// little-endian form.
const uint64_t kIterations = 2000;

bool usable(const zkr_sespake_ctx* ctx)
{
    // A context whose init did not succeed has no curve if it was zeroed beforehand, and is then
    // refused.
    return ctx && ctx->curve;
}

size_t pt_len(const zkr_sespake_ctx* ctx)
{
    // A point is its x and y coordinates, n bytes each.
    return 2 * (size_t)ctx->curve->n;
}

// Copies a point between the curve's byte order and little-endian
// coordinates (a plain copy for the little-endian curves of the table).
void to_le(const zkr_ecc_curve* c, uint8_t* dst, const uint8_t* src)
{
    std::memcpy(dst, src, 2 * (size_t)c->n);
    if (c->byte_order) {
        // The coordinates are reversed separately; reversing the whole point would also swap x and
        // y.
        zkr_reverse(dst, c->n);
        zkr_reverse(dst + c->n, c->n);
    }
}

// out := a - b (points of 2n bytes in the curve's byte order), affine.
ZkrRet subtract(zkr_ecc_curve* c, const uint8_t* a, const uint8_t* b, uint8_t* out)
{
    const size_t len = 2 * (size_t)c->n;
    zkr_point3 pa, pb;
    zkr_point3_init(&pa);
    zkr_point3_init(&pb);
    ZkrRet r = zkr_ecc_point_affine_to_projective(c, a, len, &pa);
    if (r == ZKR_SUCCESS)
        r = zkr_ecc_point_affine_to_projective(c, b, len, &pb);
    // Subtraction is done as a + (-b). The first failing step skips the rest, yet both points are
    // still wiped, as they are computed from password-dependent values.
    if (r == ZKR_SUCCESS)
        r = zkr_ecc_point_negate(c, &pb);
    if (r == ZKR_SUCCESS)
        r = zkr_ecc_point_add(c, &pa, &pb);
    if (r == ZKR_SUCCESS)
        r = zkr_ecc_point_projective_to_affine(c, &pa, out, len);
    ecc_point3_wipe(&pa);
    ecc_point3_wipe(&pb);
    return r;
}

// HMAC-Streebog-256 under K over tag || ID || ind || salt || u1 || u2 || extra.
ZkrRet transcript_mac(const zkr_sespake_ctx* ctx, uint8_t tag, const uint8_t* extra, size_t extra_length, uint8_t* mac)
{
    zkr_hmac_ctx h;
    ZkrRet r = zkr_hmac_init(&h, ZKR_HASH_STRIBOG256, ctx->K, sizeof(ctx->K));
    // The tag comes first and differs between the two sides (0x01 for the client, 0x02 for the
    // server), so the client's own MAC sent back to it does not pass as the server's. Both sides
    // must feed the same fields in the same order.
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_update(&h, &tag, 1);
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_update(&h, ctx->identity, ctx->identity_length);
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_update(&h, &ctx->ind, 1);
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_update(&h, ctx->salt, ctx->salt_length);
    // Both points are covered, u1 followed by u2, so this gives the agreed value only after
    // client_accept has put u2 in place.
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_update(&h, ctx->u, 2 * pt_len(ctx));
    if (r == ZKR_SUCCESS && extra && extra_length)
        r = zkr_hmac_update(&h, extra, extra_length);
    if (r == ZKR_SUCCESS)
        r = zkr_hmac_final(&h, mac);
    zkr_hmac_wipe(&h);
    return r;
}

// Equal lengths; the time does not depend on where the bytes differ.
bool equal_ct(const uint8_t* a, const uint8_t* b, size_t n)
{
    // Differences are gathered over the full length with no early exit; volatile keeps the
    // compiler from adding one.
    volatile uint8_t d = 0;
    for (size_t i = 0; i < n; ++i)
        d = d | (uint8_t)(a[i] ^ b[i]);
    return d == 0;
}

} // namespace

extern "C" {

ZkrRet zkr_sespake_init(zkr_sespake_ctx* ctx, zkr_ecc_curve* curve, const uint8_t* identity, size_t identity_length)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    // alpha and the points are kept in fields sized for 64-byte coordinates.
    if (!curve || curve->n == 0 || curve->n > 64)
        return ZKR_WRONG_PARAM_SET;
    if (!identity && identity_length != 0)
        return ZKR_WRONG_LENGTH;
    // The identity field holds 16 bytes; a longer identity is refused.
    if (identity_length > ZKR_SESPAKE_ID_MAX)
        return ZKR_WRONG_LENGTH;
    // This clears salt and base point too, so init has to come before the setters.
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->curve = curve;
    if (identity_length)
        std::memcpy(ctx->identity, identity, identity_length);
    ctx->identity_length = identity_length;
    ctx->c1 = 4;
    ctx->c2 = 14;
    ctx->c3 = 5000;
    // The counters start at their limits: 4 attempts in a row without a confirmation, 14
    // unconfirmed ones overall and 5000 attempts in total.
    ctx->counter1 = ctx->c1;
    ctx->counter2 = ctx->c2;
    ctx->counter3 = ctx->c3;
    return ZKR_SUCCESS;
}

ZkrRet zkr_sespake_set_salt(zkr_sespake_ctx* ctx, const uint8_t* salt, size_t salt_length)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!salt || salt_length == 0 || salt_length > ZKR_SESPAKE_SALT_MAX)
        return ZKR_WRONG_SALT;
    // The rest of the field is cleared so that no end of a longer earlier salt remains.
    std::memset(ctx->salt, 0, sizeof(ctx->salt));
    std::memcpy(ctx->salt, salt, salt_length);
    ctx->salt_length = salt_length;
    return ZKR_SUCCESS;
}

ZkrRet zkr_sespake_set_qind(zkr_sespake_ctx* ctx, uint8_t ind, const uint8_t* q_ind, size_t length)
{
    if (!usable(ctx))
        return ZKR_WRONG_CONTEXT;
    // Index zero is refused.
    if (ind == 0)
        return ZKR_WRONG_PARAMS;
    if (!q_ind || length != pt_len(ctx))
        return ZKR_WRONG_INPUT;
    uint8_t tmp[256];
    std::memcpy(tmp, q_ind, length);
    // The point arrives big-endian, so for a little-endian curve it is converted before the check.
    // Working on a copy leaves the caller's bytes unchanged.
    if (ctx->curve->byte_order == 0)
        zkr_split_reverse(tmp, length);
    ZkrRet r = zkr_ecc_check_public_key_shared(ctx->curve, tmp, length);
    if (r != ZKR_SUCCESS)
        return r;
    ctx->ind = ind;
    // The pointer is kept, not the bytes, so the caller's buffer must stay valid and unchanged
    // until calc_qpw has run.
    ctx->q_ind = q_ind;
    return ZKR_SUCCESS;
}

ZkrRet zkr_sespake_set_counter_limits(zkr_sespake_ctx* ctx, uint64_t c1, uint64_t c2, uint64_t c3)
{
    if (!usable(ctx))
        return ZKR_WRONG_CONTEXT;
    if (c1 < 3 || c1 > 5 || c2 < 7 || c2 > 20 || c3 < 1000 || c3 > 100000)
        return ZKR_WRONG_PARAMS;
    // The running counters keep their values. A new c1 reaches counter1 when a confirmation
    // succeeds.
    ctx->c1 = c1;
    ctx->c2 = c2;
    ctx->c3 = c3;
    return ZKR_SUCCESS;
}

ZkrRet zkr_sespake_calc_qpw(zkr_sespake_ctx* ctx, const uint8_t* password, size_t password_length, uint8_t* q_pw,
                            size_t q_pw_length)
{
    if (!usable(ctx) || !ctx->q_ind)
        return ZKR_WRONG_CONTEXT;
    const size_t n = ctx->curve->n, len = pt_len(ctx);
    if (!q_pw || q_pw_length != len)
        return ZKR_WRONG_OUTPUT;
    if (password_length < 6)
        return ZKR_WRONG_LENGTH;
    uint8_t z[64];
    // The password is stretched into a scalar z of n bytes, which fits the 64-byte array because
    // init limits n to 64.
    ZkrRet r =
        zkr_pbkdf2_hmac(ZKR_HASH_STRIBOG512, password, password_length, ctx->salt, ctx->salt_length, kIterations, z, n);
    if (r == ZKR_SUCCESS) {
        std::memcpy(q_pw, ctx->q_ind, len);
        // The copy of the base point is brought into the curve's byte order. On the other branch z
        // is reversed instead, so that both kinds of curve multiply by the same number.
        if (ctx->curve->byte_order == 0)
            zkr_split_reverse(q_pw, len);
        else
            zkr_reverse(z, n); // z is read as a little-endian number
        r = zkr_ecc_point_mul_scalar_xy(ctx->curve, z, n, q_pw, len);
    }
    zkr_rng_clear(z, sizeof(z));
    return r;
}

ZkrRet zkr_sespake_client_u1(zkr_sespake_ctx* ctx, const uint8_t* q_pw, size_t q_pw_length, const uint8_t* random,
                             size_t random_length, uint8_t* u1, size_t u1_length)
{
    if (!usable(ctx))
        return ZKR_WRONG_CONTEXT;
    zkr_ecc_curve* c = ctx->curve;
    const size_t n = c->n, len = pt_len(ctx);
    if (!q_pw || q_pw_length != len)
        return ZKR_WRONG_PARAMS;
    if (!u1 || u1_length != len)
        return ZKR_WRONG_OUTPUT;
    // The counters are tested before any is lowered, so a refused call costs nothing. With c1 at
    // 4, the fifth call without a confirmation in between returns ZKR_SESPAKE_C1_EXPIRED.
    if (ctx->counter1 == 0)
        return ZKR_SESPAKE_C1_EXPIRED;
    if (ctx->counter2 == 0)
        return ZKR_SESPAKE_C2_EXPIRED;
    if (ctx->counter3 == 0)
        return ZKR_SESPAKE_C3_EXPIRED;
    // The attempt is charged before any computation, so one that fails or is abandoned still
    // counts.
    --ctx->counter1;
    --ctx->counter2;
    --ctx->counter3;

    uint8_t* alpha_p = ctx->u + len; // the u2 place serves until accept
    if (zkr_ecc_generate_key_pair_shared(c, random, random_length, ctx->alpha, n, alpha_p, len) != ZKR_SUCCESS)
        return ZKR_FUNCTION_FAILED;
    // A new run clears the mark that an earlier accept may have left.
    ctx->failure = 0;
    ZkrRet r = zkr_ecc_check_public_key_shared(c, alpha_p, len);
    if (r == ZKR_SUCCESS)
        r = zkr_ecc_check_public_key_shared(c, q_pw, len);
    if (r != ZKR_SUCCESS)
        return r;
    uint8_t out[128];
    // u1 is alpha P minus the password point. The server can remove that point only if it knows
    // the same password.
    r = subtract(c, alpha_p, q_pw, out);
    // alpha P = Q_PW would send the point at infinity.
    if (r == ZKR_SUCCESS && zkr_is_zero(out, len))
        r = ZKR_FUNCTION_FAILED;
    if (r == ZKR_SUCCESS) {
        std::memcpy(u1, out, len);
        // The caller gets the curve's byte order, while the context keeps the little-endian form
        // for the transcript.
        to_le(c, ctx->u, out);
    }
    return r;
}

ZkrRet zkr_sespake_client_accept(zkr_sespake_ctx* ctx, const uint8_t* u2, size_t u2_length, const uint8_t* q_pw,
                                 size_t q_pw_length)
{
    if (!usable(ctx))
        return ZKR_WRONG_CONTEXT;
    zkr_ecc_curve* c = ctx->curve;
    const size_t n = c->n, len = pt_len(ctx);
    if (!q_pw || q_pw_length != len)
        return ZKR_WRONG_PARAMS;
    if (!u2 || u2_length != len)
        return ZKR_WRONG_OUTPUT;
    ZkrRet r = zkr_ecc_check_public_key_shared(c, u2, len);
    if (r != ZKR_SUCCESS)
        return r;
    r = zkr_ecc_check_public_key_shared(c, q_pw, len);
    if (r != ZKR_SUCCESS)
        return r;
    uint8_t qb[128];
    // Removing the password point from u2 leaves the server's own public point if both sides used
    // the same password.
    r = subtract(c, u2, q_pw, qb);
    if (r == ZKR_SUCCESS && zkr_ecc_point_check_infinity_xy(c, qb, n, qb + n, n) == ZKR_SUCCESS) {
        // A point of small order from the server: go on with our own point
        // so that nothing tells the two cases apart; the confirmation fails.
        std::memcpy(qb, ctx->u + len, len);
        ctx->failure = 1;
    }
    if (r == ZKR_SUCCESS)
        r = zkr_gost3410_derive_key_default_ukm_shared(c, ZKR_HASH_STRIBOG256, ctx->alpha, n, qb, len, ctx->K);
    if (r == ZKR_SUCCESS)
        to_le(c, ctx->u + len, u2);
    zkr_rng_clear(qb, sizeof(qb));
    return r;
}

ZkrRet zkr_sespake_client_auth(zkr_sespake_ctx* ctx, uint8_t* mac, size_t mac_length)
{
    if (!usable(ctx))
        return ZKR_WRONG_CONTEXT;
    if (mac_length != ZKR_SESPAKE_MAC_LENGTH)
        return ZKR_WRONG_LENGTH;
    if (!mac)
        return ZKR_WRONG_OUTPUT;
    if (ctx->salt_length == 0)
        return ZKR_WRONG_SALT;
    // Call this after a successful client_accept, which supplies the key and u2 used here.
    return transcript_mac(ctx, 0x01, nullptr, 0, mac);
}

ZkrRet zkr_sespake_client_confirm(zkr_sespake_ctx* ctx, const uint8_t* server_data, size_t server_data_length,
                                  const uint8_t* mac_b, size_t mac_b_length)
{
    if (!usable(ctx))
        return ZKR_WRONG_CONTEXT;
    if (mac_b_length != ZKR_SESPAKE_MAC_LENGTH)
        return ZKR_WRONG_LENGTH;
    if (!mac_b)
        return ZKR_WRONG_INPUT;
    if (ctx->salt_length == 0)
        return ZKR_WRONG_SALT;
    uint8_t expect[ZKR_SESPAKE_MAC_LENGTH];
    ZkrRet r = transcript_mac(ctx, 0x02, server_data, server_data_length, expect);
    if (r == ZKR_SUCCESS) {
        const bool same = equal_ct(expect, mac_b, sizeof(expect));
        // A marked run gives the same error as a wrong MAC, and the comparison has been done in
        // either case.
        if (!same || ctx->failure) {
            r = ZKR_SESPAKE_FAIL_AUTH;
        } else {
            // Success restores counter1 in full and returns to counter2 the one taken by
            // client_u1, so 14 goes to 13 and back to 14. counter3 is not restored and bounds the
            // total number of runs.
            ctx->counter1 = ctx->c1;
            ctx->counter2 += 1;
        }
    }
    zkr_rng_clear(expect, sizeof(expect));
    return r;
}

} // extern "C"
