/* Client side (party A) of the SESPAKE password-authenticated key exchange
 * (R 50.1.115-2016, RFC 8133). Q_PW, u1 and u2 cross this interface as x
 * then y in the curve's byte order; Q_ind alone is given with each
 * coordinate most significant byte first, as the standard publishes it.
 *
 * Calling order: init, set_qind and set_salt, calc_qpw, client_u1 (u1 to
 * the server, u2 back), client_accept, client_auth (MAC_A to the server,
 * MAC_B back), client_confirm. The context holds alpha and K: overwrite the
 * whole record with zkr_rng_clear when the exchange ends. */
#ifndef ZKR_SESPAKE_H
#define ZKR_SESPAKE_H

#include <stddef.h>
#include <stdint.h>

#include "zkr_core.h"
#include "zkr_ecc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZKR_SESPAKE_ID_MAX 16
#define ZKR_SESPAKE_SALT_MAX 16
#define ZKR_SESPAKE_KEY_LENGTH 32
#define ZKR_SESPAKE_MAC_LENGTH 32

typedef struct zkr_sespake_ctx {
    zkr_ecc_curve* curve; /* not owned */
    uint8_t identity[ZKR_SESPAKE_ID_MAX];
    uint64_t identity_length;
    uint8_t salt[ZKR_SESPAKE_SALT_MAX];
    uint64_t salt_length;
    uint8_t ind;
    const uint8_t* q_ind; /* the caller's 2n bytes, read by calc_qpw */
    uint8_t alpha[64];
    uint8_t K[ZKR_SESPAKE_KEY_LENGTH];
    uint8_t u[256]; /* u1 then u2, little-endian coordinates */
    int32_t failure;
    uint64_t counter1, counter2, counter3;
    uint64_t c1, c2, c3;
} zkr_sespake_ctx;

ZkrRet zkr_sespake_init(zkr_sespake_ctx* ctx, zkr_ecc_curve* curve, const uint8_t* identity, size_t identity_length);
ZkrRet zkr_sespake_set_salt(zkr_sespake_ctx* ctx, const uint8_t* salt, size_t salt_length);
ZkrRet zkr_sespake_set_qind(zkr_sespake_ctx* ctx, uint8_t ind, const uint8_t* q_ind, size_t length);
ZkrRet zkr_sespake_set_counter_limits(zkr_sespake_ctx* ctx, uint64_t c1, uint64_t c2, uint64_t c3);
ZkrRet zkr_sespake_calc_qpw(zkr_sespake_ctx* ctx, const uint8_t* password, size_t password_length, uint8_t* q_pw,
                            size_t q_pw_length);
ZkrRet zkr_sespake_client_u1(zkr_sespake_ctx* ctx, const uint8_t* q_pw, size_t q_pw_length, const uint8_t* random,
                             size_t random_length, uint8_t* u1, size_t u1_length);
ZkrRet zkr_sespake_client_accept(zkr_sespake_ctx* ctx, const uint8_t* u2, size_t u2_length, const uint8_t* q_pw,
                                 size_t q_pw_length);
ZkrRet zkr_sespake_client_auth(zkr_sespake_ctx* ctx, uint8_t* mac, size_t mac_length);
ZkrRet zkr_sespake_client_confirm(zkr_sespake_ctx* ctx, const uint8_t* server_data, size_t server_data_length,
                                  const uint8_t* mac_b, size_t mac_b_length);

#ifdef __cplusplus
}
#endif

#endif
