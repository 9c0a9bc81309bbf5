// Key pairs, ECDH and VKO: the RFC 7836 examples and the failure codes.
#include <gtest/gtest.h>

#include "ecc_test_util.h"
#include "zkr_hash.h"
#include "zkr_vko.h"

using namespace ecctest;

namespace {

// Owns one engine curve for the length of a test: the destructor releases it on every exit from
// the scope, including the early return of a failed ASSERT. The tests pass &cv.c around and never
// copy a Curve, since a copy would run the release a second time.
struct Curve {
    zkr_ecc_curve c;
    explicit Curve(uint32_t id) { EXPECT_EQ(zkr_ecc_curve_create(id, &c), ZKR_SUCCESS); }
    ~Curve() { zkr_ecc_curve_release(&c); }
};

// RFC 7836, Appendix B: VKO_GOSTR3410_2012_256 and _512 on
// id-tc26-gost-3410-12-512-paramSetA; every value little-endian.
const char* kUkm = "1d 80 60 3c 85 44 c7 27";
// Private key of side A, 64 bytes. Its public key is not listed here, so it is checked only
// through the key that side B derives from it.
const char* kXa = "c9 90 ec d9 72 fc e8 4e c4 db 02 27 78 f5 0f ca c7 26 f4 67 08 38 4b 8d 45 83 04 96 2d 71 47 f8"
                  "c2 db 41 ce f2 2c 90 b1 02 f2 96 84 04 f9 b9 be 6d 47 c7 96 92 d8 18 26 b3 2b 8d ac a4 3c b6 67";
const char* kYb = "48 c8 59 f7 b6 f1 15 85 88 7c c0 5e c6 ef 13 90 cf ea 73 9b 1a 18 c0 d4 66 22 93 ef 63 b7 9e 3b"
                  "80 14 07 0b 44 91 85 90 b4 b9 96 ac fe a4 ed fb bb cc cc 8c 06 ed d8 bf 5b da 92 a5 13 92 d0 db";
// Public key belonging to kYb: two 64-byte coordinates back to back, 128 bytes in all.
const char* kQb = "19 2f e1 83 b9 71 3a 07 72 53 c7 2c 87 35 de 2e a4 2a 3d bc 66 ea 31 78 38 b6 5f a3 25 23 cd 5e"
                  "fc a9 74 ed a7 c8 63 f4 95 4d 11 47 f1 f2 b2 5c 39 5f ce 1c 12 91 75 e8 76 d1 32 e9 4e d5 a6 51"
                  "04 88 3b 41 4c 9b 59 2e c4 dc 84 82 6f 07 d0 b6 d9 00 6d da 17 6c e4 8c 39 1e 3f 97 d1 02 e0 3b"
                  "b5 98 bf 13 2a 22 8a 45 f7 20 1a ba 08 fc 52 4a 2d 77 e4 3a 36 2a b0 22 ad 40 28 f7 5b de 3b 79";
const char* kKek256 = "c9 a9 a7 73 20 e2 cc 55 9e d7 2d ce 6f 47 e2 19 2c ce a9 5f a6 48 67 05 82 c0 54 c0 ef 36 c2 21";
const char* kKek512 = "79 f0 02 a9 69 40 ce 7b de 32 59 a5 2e 01 52 97 ad aa d8 45 97 a0 d2 05 b5 0e 3e 17 19 f9 7b fa"
                      "7e e1 d2 66 1f a9 97 9a 5a a2 35 b5 58 a7 e6 d9 f8 8f 98 2d d6 3f c3 5a 8e c0 dd 5e 24 2d 3b df";

// Turns a fixed private key into its public key by feeding it to the generator in place of random
// bytes. The generator reduces its input mod q, so this works only for a value from 1 to q - 1,
// which comes back unchanged as d. The checks are EXPECT because an ASSERT cannot return from a
// function that yields a value.
Bytes public_of(zkr_ecc_curve* c, const Bytes& priv)
{
    Bytes d(c->n), q(2 * c->n);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, priv.data(), priv.size(), d.data(), d.size(), q.data(), q.size()),
              ZKR_SUCCESS);
    EXPECT_EQ(d, priv);
    return q;
}

TEST(Vko, Rfc7836Examples)
{
    Curve cv(ZKR_CURVE_TC26_512_A);
    zkr_ecc_curve* c = &cv.c;
    Bytes ukm = hex(kUkm), xa = hex(kXa), yb = hex(kYb);
    Bytes qa = public_of(c, xa), qb = public_of(c, yb);
    // Ties the generated key to the published one before it serves as a peer key below, so a wrong
    // point multiplication shows up here and not just as a wrong KEK.
    EXPECT_EQ(qb, hex(kQb));
    struct Case {
        int32_t hash;
        const char* kek;
    } cases[] = {{ZKR_HASH_STRIBOG256, kKek256}, {ZKR_HASH_STRIBOG512, kKek512}};
    for (const Case& k : cases) {
        Bytes want = hex(k.kek);
        // The derive call takes no output length. The buffer has to match the hash: 32 bytes for
        // Stribog-256, 64 for Stribog-512, both taken from the expected value.
        Bytes ka(want.size()), kb(want.size());
        ASSERT_EQ(zkr_gost3410_derive_key_shared(c, k.hash, xa.data(), xa.size(), qb.data(), qb.size(), ukm.data(),
                                                 ukm.size(), ka.data()),
                  ZKR_SUCCESS);
        // The same exchange from side B: its own private key with A's public key must lead to the
        // same KEK.
        ASSERT_EQ(zkr_gost3410_derive_key_shared(c, k.hash, yb.data(), yb.size(), qa.data(), qa.size(), ukm.data(),
                                                 ukm.size(), kb.data()),
                  ZKR_SUCCESS);
        EXPECT_EQ(ka, want) << k.hash;
        EXPECT_EQ(kb, want) << k.hash;
    }
}

// The product against libgcrypt: ((UKM h mod q) d mod q) Q, on a cofactor-4
// curve too, where the cofactor enters the scalar.
TEST(Vko, EcdhProductAgreesWithLibgcrypt)
{
    // The fixed seed makes each run test the same keys and UKMs, so a failure can be repeated.
    std::mt19937_64 rng(3);
    for (uint32_t id : {0u, 6u, 7u, 8u}) {
        SCOPED_TRACE(id);
        Curve cv(id);
        zkr_ecc_curve* c = &cv.c;
        const size_t n = c->n;
        GCurve g(gcrypt_name(id), n);
        for (int i = 0; i < 4; ++i) {
            Bytes r1(n), r2(n), ukm(8);
            for (auto* b : {&r1, &r2, &ukm})
                for (auto& x : *b)
                    x = (uint8_t)rng();
            Bytes d1(n), q1(2 * n), d2(n), q2(2 * n);
            // r1 is raw random data and may exceed q. From here on only the reduced d1 counts as
            // the private key.
            ASSERT_EQ(zkr_ecc_generate_key_pair_shared(c, r1.data(), n, d1.data(), n, q1.data(), 2 * n), ZKR_SUCCESS);
            ASSERT_EQ(zkr_ecc_generate_key_pair_shared(c, r2.data(), n, d2.data(), n, q2.data(), 2 * n), ZKR_SUCCESS);
            // libgcrypt's side takes scalars most significant byte first, the engine keeps them
            // least significant first, hence the reversal.
            ASSERT_EQ(q1, g.mul_base_le(reversed(d1)));
            Bytes p12(2 * n), p21(2 * n);
            ASSERT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), ukm.size(), d1.data(), n, q2.data(), 2 * n, p12.data()),
                      ZKR_SUCCESS);
            ASSERT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), ukm.size(), d2.data(), n, q1.data(), 2 * n, p21.data()),
                      ZKR_SUCCESS);
            // Both sides reach h UKM d1 d2 G. Equality alone would not reveal a missing cofactor
            // or UKM, as both sides would lack it alike; the libgcrypt product below settles that.
            EXPECT_EQ(p12, p21);
            // scalar h * UKM * d1 mod q by libgcrypt
            gcry_mpi_t q = g.get("n"), k = mpi_of_be(reversed(ukm)), d = mpi_of_be(reversed(d1));
            gcry_mpi_t h = gcry_mpi_set_ui(nullptr, c->cofactor);
            // Reducing after each factor is harmless here because q2 is a multiple of the base
            // point and so has order q. With UKM 3, h 4 and d 5 the scalar goes 3, 12, 60.
            gcry_mpi_mulm(k, k, h, q);
            gcry_mpi_mulm(k, k, d, q);
            EXPECT_EQ(p12, g.mul_le(mpi_be(k, n), x_be(q2), y_be(q2)));
            // The check above is an EXPECT, so a mismatch still reaches this release.
            for (gcry_mpi_t m : {q, k, d, h})
                gcry_mpi_release(m);
        }
    }
}

TEST(Vko, KeyPairEdgeCases)
{
    Curve cv(ZKR_CURVE_TC26_256_B);
    zkr_ecc_curve* c = &cv.c;
    zkr_ecc_params pr;
    // Id 7 has to name the same curve as ZKR_CURVE_TC26_256_B, since q is read from these
    // parameters but used with c.
    zkr_ecc_curve_params(7, &pr);
    Bytes q(pr.q, pr.q + pr.q_length), d(32), pub(64), zero(32, 0);
    // q reduces to 0, which is no private key, so it fails just like the all-zero input on the
    // next line.
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, q.data(), 32, d.data(), 32, pub.data(), 64), ZKR_FUNCTION_FAILED);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, zero.data(), 32, d.data(), 32, pub.data(), 64), ZKR_FUNCTION_FAILED);
    Bytes q1 = q;
    q1[0] += 1; // q + 1: low byte of q is 0x93, no carry
    Bytes pub65(65);
    // q + 1 reduces to d = 1, so the public key must be the base point itself. The 65-byte buffer
    // shows that spare room is accepted; the key fills the first 64 bytes.
    ASSERT_EQ(zkr_ecc_generate_key_pair_shared(c, q1.data(), 32, d.data(), 32, pub65.data(), 65), ZKR_SUCCESS);
    Bytes one(32, 0);
    one[0] = 1;
    EXPECT_EQ(d, one);
    Bytes g(64);
    zkr_ecc_point_projective_to_affine(c, &c->base, g.data(), 64);
    EXPECT_EQ(Bytes(pub65.begin(), pub65.begin() + 64), g);

    // argument checks, in order
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(nullptr, q1.data(), 32, d.data(), 32, pub.data(), 64),
              ZKR_WRONG_PARAM_SET);
    // Each call in this group spoils a single argument and keeps the others valid, so the code
    // returned belongs to that argument. A null key buffer gives ZKR_WRONG_KEY, a null random
    // input ZKR_WRONG_INPUT.
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, q1.data(), 32, nullptr, 32, pub.data(), 64), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, q1.data(), 32, d.data(), 31, pub.data(), 64), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, nullptr, 32, d.data(), 32, pub.data(), 64), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, q1.data(), 32, d.data(), 32, nullptr, 64), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, q1.data(), 31, d.data(), 32, pub.data(), 64), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_ecc_generate_key_pair_shared(c, q1.data(), 32, d.data(), 32, pub.data(), 63), ZKR_WRONG_LENGTH);
}

TEST(Vko, RefusesBadPeersAndUkms)
{
    Curve cv(ZKR_CURVE_TC26_256_B);
    zkr_ecc_curve* c = &cv.c;
    Bytes rnd(32, 0x5a), d(32), pub(64), key(32), key2(32), prod(64);
    ASSERT_EQ(zkr_ecc_generate_key_pair_shared(c, rnd.data(), 32, d.data(), 32, pub.data(), 64), ZKR_SUCCESS);
    Bytes ukm = {1};

    // off-curve peer
    Bytes off = pub;
    // Byte 40 lies in the second coordinate, y (bytes 32 to 63). The two valid y for one x add up
    // to the odd prime p, while y plus itself with one bit flipped is even, so the changed point
    // cannot be on the curve.
    off[40] ^= 0x10;
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 1, d.data(), 32, off.data(), 64, prod.data()), ZKR_WRONG_KEY);
    EXPECT_EQ(
        zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, off.data(), 64, ukm.data(), 1, key.data()),
        ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 1, d.data(), 32, pub.data(), 63, prod.data()), ZKR_WRONG_LENGTH);
    // the base point as the peer key
    Bytes g(64);
    zkr_ecc_point_projective_to_affine(c, &c->base, g.data(), 64);
    // The base point is on the curve, yet it is refused, and with a different code from an
    // off-curve point. With UKM 1 the product would be d G, the caller's own public key and thus
    // no secret.
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 1, d.data(), 32, g.data(), 64, prod.data()), ZKR_FUNCTION_FAILED);
    EXPECT_EQ(
        zkr_gost3410_derive_key_default_ukm_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, g.data(), 64, key.data()),
        ZKR_FUNCTION_FAILED);
    // UKM: empty, too long, all zero, a multiple of q
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 0, d.data(), 32, pub.data(), 64, prod.data()), ZKR_WRONG_PARAMS);
    // A private key of length 0 counts as a bad parameter; the 31-byte key further down gives
    // ZKR_WRONG_LENGTH from the derive call.
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 1, d.data(), 0, pub.data(), 64, prod.data()), ZKR_WRONG_PARAMS);
    // 33 bytes is one more than the 32-byte scalar size of this curve, so this UKM fails on length
    // although its bytes are not zero.
    Bytes long_ukm(33, 1), zero_ukm(32, 0);
    EXPECT_EQ(zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, pub.data(), 64, long_ukm.data(), 33,
                                             key.data()),
              ZKR_WRONG_UKM);
    EXPECT_EQ(zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, pub.data(), 64, zero_ukm.data(), 32,
                                             key.data()),
              ZKR_WRONG_UKM);
    EXPECT_EQ(
        zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, pub.data(), 64, nullptr, 1, key.data()),
        ZKR_WRONG_UKM);
    zkr_ecc_params pr;
    zkr_ecc_curve_params(7, &pr);
    Bytes q(pr.q, pr.q + pr.q_length);
    // q has a permitted length and is not all zero, so it is not reported as ZKR_WRONG_UKM. It
    // vanishes only mod q, where the scalar becomes 0 and the computation itself fails.
    EXPECT_EQ(
        zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, pub.data(), 64, q.data(), 32, key.data()),
        ZKR_FUNCTION_FAILED);
    EXPECT_EQ(
        zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, nullptr, 32, pub.data(), 64, ukm.data(), 1, key.data()),
        ZKR_WRONG_INPUT);
    EXPECT_EQ(
        zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 31, pub.data(), 64, ukm.data(), 1, key.data()),
        ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_gost3410_derive_key_shared(c, 9, d.data(), 32, pub.data(), 64, ukm.data(), 1, key.data()),
              ZKR_WRONG_PARAMS);
    // a zero private key
    Bytes zd(32, 0);
    // Scalar 0 sends any peer point to infinity, so this ends like the UKM that is a multiple of
    // q.
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 1, zd.data(), 32, pub.data(), 64, prod.data()), ZKR_FUNCTION_FAILED);

    // default UKM = the one byte 01
    ASSERT_EQ(
        zkr_gost3410_derive_key_default_ukm_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, pub.data(), 64, key.data()),
        ZKR_SUCCESS);
    ASSERT_EQ(zkr_gost3410_derive_key_shared(c, ZKR_HASH_STRIBOG256, d.data(), 32, pub.data(), 64, ukm.data(), 1,
                                             key2.data()),
              ZKR_SUCCESS);
    // key was passed to the failing calls above as well, but the successful default-UKM call has
    // since filled it.
    EXPECT_EQ(key, key2);
}

// A point of small order on a cofactor-4 curve: with a scalar (4 UKM d mod q)
// that the point's order divides, the product is the point at infinity,
// which is refused rather than hashed.
TEST(Vko, SmallOrderPeerOnCofactorCurveFails)
{
    Curve cv(ZKR_CURVE_TC26_256_A);
    zkr_ecc_curve* c = &cv.c;
    GCurve g(gcrypt_name(0), 32);
    // (x, 0) with x^3 + a x + b = 0 has order 2; find it among q R for points R.
    gcry_mpi_t p = g.get("p"), a = g.get("a"), b = g.get("b");
    gcry_mpi_t e = gcry_mpi_new(0), x = gcry_mpi_new(0), r = gcry_mpi_new(0), y = gcry_mpi_new(0), t = gcry_mpi_new(0);
    // e = (p + 1) / 4, the exponent that yields a square root when p mod 4 is 3. For p = 7, e is
    // 2: the root of 2 is 2^2 = 4, and 4^2 = 16 = 2 mod 7.
    gcry_mpi_add_ui(e, p, 1);
    gcry_mpi_rshift(e, e, 2);
    Bytes small;
    for (unsigned xi = 2; small.empty() && xi < 400; ++xi) {
        gcry_mpi_set_ui(x, xi);
        // Builds r = (x^2 + a) x + b, the right side of the curve equation.
        gcry_mpi_mulm(r, x, x, p);
        gcry_mpi_addm(r, r, a, p);
        gcry_mpi_mulm(r, r, x, p);
        gcry_mpi_addm(r, r, b, p);
        gcry_mpi_powm(y, r, e, p);
        // About half of the values r have no square root, and the power then gives a y that does
        // not fit. Squaring it back weeds out such x: for p = 7 and r = 3, y is 2 and y^2 is 4.
        gcry_mpi_mulm(t, y, y, p);
        if (gcry_mpi_cmp(t, r) != 0)
            continue;
        // Multiplying by the prime order removes the large-order part of the point. What is left
        // has an order dividing the cofactor 4, and an all-zero result means nothing was left, so
        // the next x is tried.
        Bytes s = g.mul_le(g.get_be("n"), mpi_be(x, 32), mpi_be(y, 32));
        if (s != Bytes(64, 0))
            small = s;
    }
    // Freed before the ASSERT below, which would otherwise leave the test without releasing them.
    for (gcry_mpi_t m : {p, a, b, e, x, r, y, t})
        gcry_mpi_release(m);
    ASSERT_FALSE(small.empty());
    Bytes d(32, 0), ukm = {1}, prod(64);
    d[0] = 0x33; // 4 d < q, so the scalar stays a multiple of 4
    // The scalar is 4 * 1 * 51 = 204, which removes a point of order 2 or 4 alike. The peer is on
    // the curve, so the failure comes from the product and is not ZKR_WRONG_KEY.
    EXPECT_EQ(zkr_ecc_ecdh_shared(c, ukm.data(), 1, d.data(), 32, small.data(), 64, prod.data()), ZKR_FUNCTION_FAILED);
}

} // namespace
