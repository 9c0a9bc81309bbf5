#pragma once

#include "chipemu/Bytes.h"

#include <cstdint>
#include <functional>

// SESPAKE (RFC 8133) on id-tc26-gost-3410-2012-256-paramSetB, which libgcrypt
// calls GOST2001-CryptoPro-A: the chip's side (party B) and a client (party
// A) for tests.
namespace chipemu {

// Affine point, coordinates as 32 big-endian bytes each.
struct EcPoint {
    Bytes x;
    Bytes y;
    bool operator==(const EcPoint& o) const { return x == o.x && y == o.y; }
    // 64 bytes: x then y, each big-endian (the wire form of U1 and U2).
    Bytes wire() const;
    static bool fromWire(const std::uint8_t* data, EcPoint& out);
    // 64 bytes: x then y, each little-endian (the MAC input form).
    Bytes littleEndian() const;
};

class Curve {
public:
    Curve();
    ~Curve();
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;

    bool ok() const { return m_ctx != nullptr; }
    bool onCurve(const EcPoint& p) const;
    // Scalars are big-endian; every operation fails (false) on the point at infinity.
    bool mul(const Bytes& scalar, const EcPoint& p, EcPoint& out) const;
    bool mulBase(const Bytes& scalar, EcPoint& out) const;
    bool add(const EcPoint& a, const EcPoint& b, EcPoint& out) const;
    bool sub(const EcPoint& a, const EcPoint& b, EcPoint& out) const;
    // The group order q, big-endian, 32 bytes.
    Bytes order() const;
    // scalar mod q as 32 big-endian bytes.
    Bytes reduce(const Bytes& scalar) const;

private:
    void* m_ctx = nullptr;
};

// The published point Q_1 of RFC 8133 for this curve, shared with the host.
EcPoint sespakeQind();

constexpr unsigned kSespakePbkdf2Iterations = 2000;
constexpr std::size_t kSespakeMinPasswordLength = 6;

// Q_PW = z * Q_ind, z = PBKDF2-HMAC-Streebog-512(password, salt, 2000, 32) read
// little-endian. False for passwords shorter than 6 bytes.
bool sespakePasswordPoint(const std::uint8_t* password, std::size_t size, const Bytes& salt, EcPoint& out);

// VKO with UKM 1: Streebog-256 over (x || y, little-endian) of (priv mod q) * pub.
SecretBytes sespakeVko(const Curve& curve, const Bytes& privateScalar, const EcPoint& pub);

// HMAC-Streebog-256(K, tag || id (4, LE) || ind (01) || salt || u1 (LE) || u2 (LE)).
Bytes sespakeMac(std::uint8_t tag, const SecretBytes& key, std::uint32_t id, const Bytes& salt, const EcPoint& u1,
                 const EcPoint& u2);

// Gives a big-endian scalar for an ephemeral key; false on failure.
using ScalarSource = std::function<bool(Bytes& scalar)>;
bool randomScalar(Bytes& scalar);

// The chip's side. Status words are the chip's (6725, 6751..6755).
class SespakeServer {
public:
    // INIT SECURE CHANNEL: U1 (64 bytes, wire form) in, U2 (wire form) out.
    std::uint16_t init(std::uint32_t id, const EcPoint& qpw, const Bytes& salt, const std::uint8_t* u1Wire,
                       Bytes& u2Wire, const ScalarSource& beta);
    // FINISH SECURE CHANNEL: MAC_A in, MAC_B and the shared key out.
    std::uint16_t finish(const Bytes& macA, Bytes& macB, SecretBytes& sharedKey);
    bool pending() const { return m_pending; }
    std::uint32_t accountId() const { return m_id; }
    void reset();

private:
    bool m_pending = false;
    std::uint32_t m_id = 0;
    Bytes m_salt;
    EcPoint m_u1, m_u2;
    SecretBytes m_key;
};

// The host's side, for tests.
class SespakeClient {
public:
    SespakeClient(std::uint32_t id, const Bytes& password, const Bytes& salt);
    // U1 in wire form; empty on failure.
    Bytes start(const ScalarSource& alpha = randomScalar);
    // Takes U2 (wire form), gives MAC_A; false on failure.
    bool answer(const Bytes& u2Wire, Bytes& macA);
    bool verifyServer(const Bytes& macB) const;
    const SecretBytes& sharedKey() const { return m_key; }
    const EcPoint& qpw() const { return m_qpw; }

private:
    std::uint32_t m_id;
    SecretBytes m_password;
    Bytes m_salt;
    EcPoint m_qpw;
    Bytes m_alpha;
    EcPoint m_u1, m_u2;
    SecretBytes m_key;
};

} // namespace chipemu
