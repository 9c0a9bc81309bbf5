// Opening of the secure channel: the client side of the SESPAKE exchange with
// the chip, whose shared key becomes the channel's master key.

#include "stolvex/SecureChannel.h"

#include <cstring>

#include "zkr_ecc.h"
#include "zkr_random.h"
#include "zkr_rng.h"
#include "zkr_sespake.h"

namespace {

constexpr size_t kSaltSize = 16;
constexpr size_t kMacAbSize = 32;

void check(ZkrRet rc, const char* step)
{
    if (rc != ZKR_SUCCESS)
        throw SespakeError(step, rc);
}

// The host's secret scalar comes from the host: the chip's GET RANDOM answer
// travels in the clear, and a scalar taken from it would let anyone who saw
// the exchange compute the channel key and test passwords offline.
void drawHostScalar(const SecureChannelSettings& settings, uint8_t* out, size_t count)
{
    if (settings.hostRandom) {
        settings.hostRandom(out, count);
        return;
    }
    zkr_rng_ctx generator;
    ZkrRet rc = zkr_rng_init_from_system(&generator);
    if (rc == ZKR_SUCCESS)
        rc = zkr_rng_gen_random(&generator, out, count);
    stolvex::secureWipe(&generator, sizeof(generator));
    check(rc, "Fail calculate U1");
}

// Everything secret the exchange touches, wiped as one block on every path.
struct OpeningSecrets {
    zkr_sespake_ctx sespake;
    uint8_t qpw[128];
    uint8_t alpha[64];
};

} // namespace

std::exception_ptr SecureChannel::establish(const SecureChannelSettings& settings, const uint8_t* password,
                                            size_t passwordLength)
{
    m_established = false;
    std::exception_ptr failure;

    zkr_ecc_curve curve;
    bool curveCreated = false;
    OpeningSecrets secrets;
    std::memset(&secrets, 0, sizeof(secrets));
    SecureChannelSettings::Bytes chipRandom;

    try {
        if (settings.salt.size() < kSaltSize)
            throw SespakeError("Incorrect salt length", ZKR_SUCCESS);

        check(zkr_ecc_curve_create(settings.curveId, &curve), "Fail init elliptic curve");
        curveCreated = true;
        const size_t c = curve.n;
        const size_t pointSize = 2 * c;
        if (pointSize > sizeof(secrets.qpw) || c > sizeof(secrets.alpha))
            throw SespakeError("Fail init elliptic curve", ZKR_WRONG_LENGTH);

        check(zkr_sespake_init(&secrets.sespake, &curve, settings.identity.data(), settings.identity.size()),
              "Fail initialize SESPAKE context");
        check(zkr_sespake_set_qind(&secrets.sespake, settings.qindIndex, settings.qind, pointSize), "Fail set Qind");
        check(zkr_sespake_set_salt(&secrets.sespake, settings.salt.data(), kSaltSize), "Fail set salt value");
        check(zkr_sespake_calc_qpw(&secrets.sespake, password, passwordLength, secrets.qpw, pointSize),
              "Fail calculate Qpw");

        // The chip is still asked for its random bytes, as the exchange has
        // always done; they are not used for anything secret.
        if (settings.random)
            chipRandom = settings.random(c);
        drawHostScalar(settings, secrets.alpha, c);

        SecureChannelSettings::Bytes u1(pointSize);
        check(zkr_sespake_client_u1(&secrets.sespake, secrets.qpw, pointSize, secrets.alpha, c, u1.data(), u1.size()),
              "Fail calculate U1");
        zkr_split_reverse(u1.data(), u1.size());

        SecureChannelSettings::Bytes u2 = settings.firstMessage(u1);
        if (u2.size() != u1.size())
            throw SespakeError("Invalid U2 size", ZKR_SUCCESS);
        zkr_split_reverse(u2.data(), u2.size());
        check(zkr_sespake_client_accept(&secrets.sespake, u2.data(), u2.size(), secrets.qpw, pointSize),
              "Fail accept U2");

        SecureChannelSettings::Bytes macA(kMacAbSize);
        check(zkr_sespake_client_auth(&secrets.sespake, macA.data(), macA.size()), "Fail calculate MACa");
        const SecureChannelSettings::Bytes macB = settings.confirmation(macA);
        check(zkr_sespake_client_confirm(&secrets.sespake, nullptr, 0, macB.data(), macB.size()), "Fail confirm MACb");

        std::memcpy(m_keys.master, secrets.sespake.K, kKeySize);
        m_keys.counter = 0;
        check(updateKeys(), "Fail update keys");
        m_established = true;
    } catch (...) {
        failure = std::current_exception();
    }

    stolvex::secureWipe(&secrets, sizeof(secrets));
    stolvex::secureWipe(chipRandom);
    if (curveCreated)
        zkr_ecc_curve_release(&curve);
    if (failure)
        release();
    return failure;
}
