/*
 * Agrees on a shared key from a password over an elliptic curve, with libgcrypt doing the
 * arithmetic. The client sends U1 from start, the server replies with U2 from init, the client
 * proves its key with the MAC from answer, and finish checks that and returns the server's MAC for
 * verifyServer. Each side hides its public point with a password-derived point and strips the
 * other's, so both reach the same product of the two secret scalars. Coordinates and scalars are
 * held as 32 big-endian bytes, while points are hashed in little-endian form.
 */
#include "chipemu/Sespake.h"

#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"

#include <gcrypt.h>

#include <algorithm>

namespace chipemu {

namespace {

// Reads an unsigned big-endian number. The caller must release the result, which is null when the
// scan fails.
gcry_mpi_t toMpi(const Bytes& be)
{
    gcry_mpi_t m = nullptr;
    if (gcry_mpi_scan(&m, GCRYMPI_FMT_USG, be.data(), be.size(), nullptr))
        return nullptr;
    return m;
}

Bytes fromMpi(gcry_mpi_t m)
{
    unsigned char buf[64];
    std::size_t n = 0;
    if (gcry_mpi_print(GCRYMPI_FMT_USG, buf, sizeof buf, &n, m) || n > 32)
        return {};
    // Printing drops leading zeros, so they are restored to a fixed width: 0x0105 becomes 30 zero
    // bytes followed by 01 05. Values over 32 bytes were refused above.
    Bytes out(32 - n, 0);
    out.insert(out.end(), buf, buf + n);
    wipe(buf, sizeof buf);
    return out;
}

// Builds projective coordinates with z = 1, which equals the affine point. It does not check that
// the point lies on the curve, and the caller must release it.
gcry_mpi_point_t toPoint(const EcPoint& p)
{
    if (p.x.size() != 32 || p.y.size() != 32)
        return nullptr;
    gcry_mpi_t x = toMpi(p.x), y = toMpi(p.y), z = gcry_mpi_set_ui(nullptr, 1);
    gcry_mpi_point_t pt = gcry_mpi_point_new(0);
    gcry_mpi_point_set(pt, x, y, z);
    gcry_mpi_release(x);
    gcry_mpi_release(y);
    gcry_mpi_release(z);
    return pt;
}

// The affine conversion fails for the point at infinity, which is how the callers learn that a sum
// or product vanished.
bool fromPoint(gcry_mpi_point_t pt, gcry_ctx_t ctx, EcPoint& out)
{
    gcry_mpi_t x = gcry_mpi_new(0), y = gcry_mpi_new(0);
    bool ok = gcry_mpi_ec_get_affine(x, y, pt, ctx) == 0;
    if (ok) {
        out.x = fromMpi(x);
        out.y = fromMpi(y);
        ok = out.x.size() == 32 && out.y.size() == 32;
    }
    gcry_mpi_release(x);
    gcry_mpi_release(y);
    return ok;
}

Bytes reversed(const Bytes& b)
{
    return Bytes(b.rbegin(), b.rend());
}

} // namespace

Bytes EcPoint::wire() const
{
    Bytes out(x);
    out.insert(out.end(), y.begin(), y.end());
    return out;
}

// Reads exactly 64 bytes without a length argument, so the caller must guarantee them. Validation
// is left to onCurve.
bool EcPoint::fromWire(const std::uint8_t* data, EcPoint& out)
{
    out.x.assign(data, data + 32);
    out.y.assign(data + 32, data + 64);
    return true;
}

// Reverses each coordinate separately and keeps x first, instead of reversing the whole 64-byte
// string.
Bytes EcPoint::littleEndian() const
{
    Bytes out = reversed(x);
    Bytes ly = reversed(y);
    out.insert(out.end(), ly.begin(), ly.end());
    return out;
}

Curve::Curve()
{
    crypto::init();
    gcry_ctx_t ctx = nullptr;
    // If the curve cannot be set up, m_ctx is not assigned; the operations test it first and
    // return false or an empty result.
    if (gcry_mpi_ec_new(&ctx, nullptr, "GOST2001-CryptoPro-A") == 0)
        m_ctx = ctx;
}

Curve::~Curve()
{
    if (m_ctx)
        gcry_ctx_release(static_cast<gcry_ctx_t>(m_ctx));
}

bool Curve::onCurve(const EcPoint& p) const
{
    if (!m_ctx)
        return false;
    gcry_mpi_point_t pt = toPoint(p);
    if (!pt)
        return false;
    // Coordinates must be reduced field elements.
    gcry_mpi_t prime = gcry_mpi_ec_get_mpi("p", static_cast<gcry_ctx_t>(m_ctx), 1);
    gcry_mpi_t x = toMpi(p.x), y = toMpi(p.y);
    // The curve equation is evaluated modulo p, so x and x + p would satisfy it alike. The
    // comparisons leave one accepted encoding per point.
    bool ok = prime && gcry_mpi_cmp(x, prime) < 0 && gcry_mpi_cmp(y, prime) < 0 &&
              gcry_mpi_ec_curve_point(pt, static_cast<gcry_ctx_t>(m_ctx));
    gcry_mpi_release(prime);
    gcry_mpi_release(x);
    gcry_mpi_release(y);
    gcry_mpi_point_release(pt);
    return ok;
}

// Multiplies without reducing the scalar first. It returns false when the product is the point at
// infinity, as with a zero scalar.
bool Curve::mul(const Bytes& scalar, const EcPoint& p, EcPoint& out) const
{
    if (!m_ctx)
        return false;
    gcry_ctx_t ctx = static_cast<gcry_ctx_t>(m_ctx);
    gcry_mpi_point_t pt = toPoint(p);
    gcry_mpi_t k = toMpi(scalar);
    if (!pt || !k) {
        // The release functions accept null, so this branch serves whichever of the two
        // conversions failed.
        gcry_mpi_point_release(pt);
        gcry_mpi_release(k);
        return false;
    }
    gcry_mpi_point_t r = gcry_mpi_point_new(0);
    gcry_mpi_ec_mul(r, k, pt, ctx);
    bool ok = fromPoint(r, ctx, out);
    gcry_mpi_point_release(r);
    gcry_mpi_point_release(pt);
    gcry_mpi_release(k);
    return ok;
}

bool Curve::mulBase(const Bytes& scalar, EcPoint& out) const
{
    if (!m_ctx)
        return false;
    gcry_ctx_t ctx = static_cast<gcry_ctx_t>(m_ctx);
    gcry_mpi_point_t g = gcry_mpi_ec_get_point("g", ctx, 1);
    EcPoint base;
    bool ok = g && fromPoint(g, ctx, base);
    gcry_mpi_point_release(g);
    return ok && mul(scalar, base, out);
}

// Fails when either input has a coordinate that is not 32 bytes, or when the sum is the point at
// infinity, for example when b is the negative of a.
bool Curve::add(const EcPoint& a, const EcPoint& b, EcPoint& out) const
{
    if (!m_ctx)
        return false;
    gcry_ctx_t ctx = static_cast<gcry_ctx_t>(m_ctx);
    gcry_mpi_point_t pa = toPoint(a), pb = toPoint(b);
    bool ok = false;
    if (pa && pb) {
        gcry_mpi_point_t r = gcry_mpi_point_new(0);
        gcry_mpi_ec_add(r, pa, pb, ctx);
        ok = fromPoint(r, ctx, out);
        gcry_mpi_point_release(r);
    }
    gcry_mpi_point_release(pa);
    gcry_mpi_point_release(pb);
    return ok;
}

bool Curve::sub(const EcPoint& a, const EcPoint& b, EcPoint& out) const
{
    if (!m_ctx)
        return false;
    gcry_ctx_t ctx = static_cast<gcry_ctx_t>(m_ctx);
    gcry_mpi_t prime = gcry_mpi_ec_get_mpi("p", ctx, 1);
    gcry_mpi_t y = toMpi(b.y);
    gcry_mpi_t ny = gcry_mpi_new(0);
    // The modular subtraction maps y = 5 to p - 5 and y = 0 to 0, so the negated coordinate stays
    // below p.
    gcry_mpi_subm(ny, prime, y, prime); // -y mod p
    EcPoint negB{b.x, fromMpi(ny)};
    gcry_mpi_release(prime);
    gcry_mpi_release(y);
    gcry_mpi_release(ny);
    return add(a, negB, out);
}

Bytes Curve::order() const
{
    if (!m_ctx)
        return {};
    gcry_mpi_t n = gcry_mpi_ec_get_mpi("n", static_cast<gcry_ctx_t>(m_ctx), 1);
    Bytes out = fromMpi(n);
    gcry_mpi_release(n);
    return out;
}

// Brings a scalar below the group order at a fixed 32 bytes. A multiple of the order gives 32 zero
// bytes, which differs from the empty result used for failure.
Bytes Curve::reduce(const Bytes& scalar) const
{
    if (!m_ctx)
        return {};
    gcry_mpi_t n = gcry_mpi_ec_get_mpi("n", static_cast<gcry_ctx_t>(m_ctx), 1);
    gcry_mpi_t k = toMpi(scalar);
    Bytes out;
    if (n && k) {
        gcry_mpi_t r = gcry_mpi_new(0);
        gcry_mpi_mod(r, k, n);
        out = fromMpi(r);
        gcry_mpi_release(r);
    }
    gcry_mpi_release(n);
    gcry_mpi_release(k);
    return out;
}

// Both ends must multiply this same fixed point by the password scalar, otherwise their masks do
// not cancel and the MACs disagree.
EcPoint sespakeQind()
{
    return EcPoint{hexBytes("A69D51CAF1A309FA9E9B66187759B0174C274E080356F23CFCBFE84D396AD7BB"),
                   hexBytes("5D26F29ECC2E9AC0404DCF7986FA55FE94986362170F54B9616426A659786DAC")};
}

bool sespakePasswordPoint(const std::uint8_t* password, std::size_t size, const Bytes& salt, EcPoint& out)
{
    if (size < kSespakeMinPasswordLength)
        return false;
    Bytes z = crypto::pbkdf2Streebog512(password, size, salt.data(), salt.size(), kSespakePbkdf2Iterations, 32);
    if (z.size() != 32)
        return false;
    // The PBKDF2 output is read as a little-endian number, while mul expects big-endian, so it is
    // reversed before use.
    Bytes zBe = reversed(z);
    wipe(z.data(), z.size());
    Curve curve;
    bool ok = curve.mul(zBe, sespakeQind(), out);
    wipe(zBe.data(), zBe.size());
    return ok;
}

// Hashes the product of the scalar and the other side's point into a key. Failure gives an empty
// key, so callers test for 32 bytes.
SecretBytes sespakeVko(const Curve& curve, const Bytes& privateScalar, const EcPoint& pub)
{
    EcPoint shared;
    Bytes k = curve.reduce(privateScalar);
    if (k.empty() || !curve.mul(k, pub, shared))
        return {};
    wipe(k.data(), k.size());
    Bytes src = shared.littleEndian();
    SecretBytes out(crypto::streebog256(src));
    wipe(src.data(), src.size());
    return out;
}

// Binds the key to the identifier, salt and both exchanged points. Tag 1 marks the client's MAC
// and tag 2 the server's, so one cannot be returned as the other. U1 must come before U2 on both
// sides.
Bytes sespakeMac(std::uint8_t tag, const SecretBytes& key, std::uint32_t id, const Bytes& salt, const EcPoint& u1,
                 const EcPoint& u2)
{
    Bytes in;
    in.push_back(tag);
    putU32(in, id);
    in.push_back(1); // ind
    in.insert(in.end(), salt.begin(), salt.end());
    Bytes a = u1.littleEndian(), b = u2.littleEndian();
    in.insert(in.end(), a.begin(), a.end());
    in.insert(in.end(), b.begin(), b.end());
    return crypto::hmacStreebog256(key.data(), key.size(), in.data(), in.size());
}

// Fills 32 random bytes without reducing them; start and init reduce the scalar they obtain from
// their source.
bool randomScalar(Bytes& scalar)
{
    scalar.assign(32, 0);
    return crypto::randomize(scalar.data(), scalar.size());
}

void SespakeServer::reset()
{
    m_pending = false;
    m_id = 0;
    m_salt.clear();
    m_u1 = {};
    m_u2 = {};
    m_key.clear();
}

// Stores the exchange only after every calculation has succeeded. A failed call leaves the state
// cleared by reset, and finish then refuses.
std::uint16_t SespakeServer::init(std::uint32_t id, const EcPoint& qpw, const Bytes& salt, const std::uint8_t* u1Wire,
                                  Bytes& u2Wire, const ScalarSource& beta)
{
    reset();
    Curve curve;
    EcPoint u1;
    EcPoint::fromWire(u1Wire, u1);
    // The check comes before the secret scalar is applied, because multiplying it by an off-curve
    // point could reveal part of it.
    if (!curve.ok() || !curve.onCurve(u1))
        return sw::INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL;
    // Q_A = U1 + Q_PW must not be the point at infinity.
    EcPoint qa;
    if (!curve.add(u1, qpw, qa))
        return sw::QB_CALCULATION_ERROR;
    Bytes b;
    if (!beta(b) || b.empty())
        return sw::BETA_CALCULATION_ERROR;
    b = curve.reduce(b);
    // A source that returns the group order itself is reduced to zero here and refused, since it
    // would give no usable public point.
    if (b.empty() || std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; }))
        return sw::BETA_CALCULATION_ERROR;
    EcPoint bp, u2;
    if (!curve.mulBase(b, bp)) {
        wipe(b.data(), b.size());
        return sw::BETA_CALCULATION_ERROR;
    }
    if (!curve.add(bp, qpw, u2)) {
        wipe(b.data(), b.size());
        return sw::U2_CALCULATION_ERROR;
    }
    // Adding the password point cancelled the client's subtraction, so with matching passwords qa
    // is alpha times the base point and this gives beta times that.
    SecretBytes k = sespakeVko(curve, b, qa);
    wipe(b.data(), b.size());
    if (k.size() != 32)
        return sw::SHARED_SECRET_CALCULATION_ERROR;
    m_key = std::move(k);
    m_id = id;
    m_salt = salt;
    m_u1 = u1;
    m_u2 = u2;
    m_pending = true;
    u2Wire = u2.wire();
    return sw::OK;
}

// Allows one attempt per init: a mismatch and a success both reset the state, so another MAC
// cannot be tried against the same key.
std::uint16_t SespakeServer::finish(const Bytes& macA, Bytes& macB, SecretBytes& sharedKey)
{
    if (!m_pending)
        return sw::MAC_COMPARISON_ERROR;
    Bytes expected = sespakeMac(1, m_key, m_id, m_salt, m_u1, m_u2);
    bool same = expected.size() == macA.size() && expected.size() == 32;
    unsigned diff = 0;
    // Differences are gathered over all 32 bytes, so the time taken does not tell where the first
    // mismatch lies. Unequal sizes skip the loop, which keeps the indexing in range.
    for (std::size_t i = 0; same && i < expected.size(); ++i)
        diff |= expected[i] ^ macA[i];
    if (!same || diff != 0) {
        reset();
        return sw::MAC_COMPARISON_ERROR;
    }
    macB = sespakeMac(2, m_key, m_id, m_salt, m_u1, m_u2);
    sharedKey = m_key;
    // reset also zeroes the identifier, so it is carried across to remain available after a
    // successful exchange.
    std::uint32_t id = m_id;
    reset();
    m_id = id;
    return sw::OK;
}

SespakeClient::SespakeClient(std::uint32_t id, const Bytes& password, const Bytes& salt)
    : m_id(id), m_password(password), m_salt(salt)
{
}

// Masks alpha times the base point by subtracting the password point. The result is empty for a
// short password, a failed scalar source or a point at infinity.
Bytes SespakeClient::start(const ScalarSource& alpha)
{
    if (!sespakePasswordPoint(m_password.data(), m_password.size(), m_salt, m_qpw))
        return {};
    Curve curve;
    Bytes a;
    if (!alpha(a))
        return {};
    m_alpha = curve.reduce(a);
    EcPoint ap;
    if (!curve.mulBase(m_alpha, ap) || !curve.sub(ap, m_qpw, m_u1))
        return {};
    return m_u1.wire();
}

// Needs a successful start first, because it uses the stored password point and alpha. Removing
// the mask from U2 leaves beta times the base point, and the alpha multiple of that matches the
// server's key.
bool SespakeClient::answer(const Bytes& u2Wire, Bytes& macA)
{
    if (u2Wire.size() != 64)
        return false;
    Curve curve;
    EcPoint::fromWire(u2Wire.data(), m_u2);
    if (!curve.onCurve(m_u2))
        return false;
    EcPoint qb;
    if (!curve.sub(m_u2, m_qpw, qb))
        return false;
    m_key = sespakeVko(curve, m_alpha, qb);
    if (m_key.size() != 32)
        return false;
    macA = sespakeMac(1, m_key, m_id, m_salt, m_u1, m_u2);
    return true;
}

// Needs the key from answer. A match shows that the server reached the same key over the same two
// points.
bool SespakeClient::verifyServer(const Bytes& macB) const
{
    return macB == sespakeMac(2, m_key, m_id, m_salt, m_u1, m_u2);
}

} // namespace chipemu
