// Curve table and point arithmetic, differentially against libgcrypt's
// named GOST curves.
#include <gtest/gtest.h>

#include "ecc_internal.h"
#include "ecc_test_util.h"
#include "zkr_ecc.h"

using namespace ecctest;

namespace {

// Owns a curve for the length of a scope. The creation result is kept in rc, because c may be
// used, and is released, only if creation succeeded.
struct Curve {
    zkr_ecc_curve c;
    ZkrRet rc;
    explicit Curve(uint32_t id) { rc = zkr_ecc_curve_create(id, &c); }
    ~Curve()
    {
        if (rc == ZKR_SUCCESS)
            zkr_ecc_curve_release(&c);
    }
};

// Returns the base point as 2n bytes, x then y, each little-endian. It converts the curve's
// projective copy instead of reading the parameter table.
Bytes base_point(zkr_ecc_curve* c)
{
    Bytes out(2 * c->n);
    EXPECT_EQ(zkr_ecc_point_projective_to_affine(c, &c->base, out.data(), out.size()), ZKR_SUCCESS);
    return out;
}

// Takes the point by value because the multiplication overwrites its buffer; the caller's copy
// stays usable for the next comparison.
Bytes mul_xy(zkr_ecc_curve* c, const Bytes& k_le, Bytes pt)
{
    EXPECT_EQ(zkr_ecc_point_mul_scalar_xy(c, k_le.data(), k_le.size(), pt.data(), pt.size()), ZKR_SUCCESS);
    return pt;
}

// The same product through the general numbers only.
Bytes mul_general(zkr_ecc_curve* c, const Bytes& k_le, const Bytes& pt)
{
    mp_num k;
    mp_init_load_le(&k, k_le.data(), k_le.size());
    zkr_point2 p;
    zkr_point2_init(&p);
    ecc_load_xy(c, &p, pt.data());
    // Input and result are the same record, so this call also relies on the multiplication
    // accepting that.
    EXPECT_EQ(ecc_mul_affine_general(c, &k, &p, &p), ZKR_SUCCESS);
    Bytes out(pt.size());
    ecc_store_xy(c, &p, out.data());
    zkr_point2_delete(&p);
    mp_delete(&k);
    return out;
}

class EccTest : public ::testing::Test {
protected:
    void SetUp() override { gcrypt_ready(); }
    // The seed is fixed and googletest builds a new fixture for each test, so every test starts
    // from the same sequence and a failing scalar comes back on the next run.
    std::mt19937_64 rng{7};
    Bytes random_bytes(size_t n)
    {
        Bytes b(n);
        for (auto& x : b)
            x = (uint8_t)rng();
        return b;
    }
};

// Compares the built-in table with libgcrypt constant by constant, then converts the base point of
// the created curve, so that both the raw parameters and what creation makes of them are covered.
TEST_F(EccTest, EveryCurveIdLoadsWithLibgcryptConstants)
{
    for (uint32_t id = 0; id < ZKR_CURVE_COUNT; ++id) {
        SCOPED_TRACE(id);
        zkr_ecc_params pr;
        ASSERT_EQ(zkr_ecc_curve_params(id, &pr), ZKR_SUCCESS);
        EXPECT_EQ(pr.byte_order, 0);
        EXPECT_EQ(pr.window, 4u);
        EXPECT_EQ(pr.cofactor, (id == 0 || id == 6) ? 4 : 1);
        EXPECT_EQ(pr.edwards, (id == 0 || id == 6) ? 1 : 0);
        Curve cv(id);
        ASSERT_EQ(cv.rc, ZKR_SUCCESS);
        const size_t n = cv.c.n;
        EXPECT_EQ(n, pr.bits / 8);
        GCurve g(gcrypt_name(id), n);
        // Turns a little-endian constant into n big-endian bytes, padded with zeros in front: with
        // n = 32 the single byte 5 ends up at index 31. It needs len <= n, or the index would
        // wrap.
        auto be = [&](const uint8_t* le, size_t len) {
            Bytes b(n, 0);
            for (size_t i = 0; i < len; ++i)
                b[n - 1 - i] = le[i];
            return b;
        };
        EXPECT_EQ(be(pr.p, pr.p_length), g.get_be("p"));
        EXPECT_EQ(be(pr.q, pr.q_length), g.get_be("n"));
        EXPECT_EQ(be(pr.a, pr.a_length), g.get_be("a"));
        EXPECT_EQ(be(pr.b, pr.b_length), g.get_be("b"));
        EXPECT_EQ(be(pr.x, pr.x_length), g.get_be("g.x"));
        EXPECT_EQ(be(pr.y, pr.y_length), g.get_be("g.y"));
        // get hands over a number that the caller must release, unlike get_be, which returns
        // bytes.
        gcry_mpi_t h = g.get("h");
        EXPECT_EQ(gcry_mpi_cmp_ui(h, pr.cofactor), 0);
        gcry_mpi_release(h);
        // The stored base point converts back to the parameters.
        Bytes gp = base_point(&cv.c);
        EXPECT_EQ(x_be(gp), g.get_be("g.x"));
        EXPECT_EQ(y_be(gp), g.get_be("g.y"));
    }
    zkr_ecc_params pr;
    EXPECT_EQ(zkr_ecc_curve_params(12, &pr), ZKR_WRONG_PARAM_SET);
    EXPECT_EQ(zkr_ecc_curve_params(0, nullptr), ZKR_WRONG_OUTPUT);
    zkr_ecc_curve c;
    EXPECT_EQ(zkr_ecc_curve_create(12, &c), ZKR_WRONG_PARAM_SET);
    EXPECT_EQ(zkr_ecc_curve_create(7, nullptr), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_ecc_curve_release(nullptr), ZKR_WRONG_CONTEXT);
}

// The Edwards constants of the two twisted Edwards sets describe the same
// base point: x = s (1 + v) / (1 - v) + t, y = s (1 + v) / ((1 - v) u),
// s = (e - d) / 4, t = (e + d) / 6, e = 1 (RFC 7836, A.2).
TEST_F(EccTest, EdwardsFormMapsToTheWeierstrassBasePoint)
{
    for (uint32_t id : {0u, 6u}) {
        zkr_ecc_params pr;
        ASSERT_EQ(zkr_ecc_curve_params(id, &pr), ZKR_SUCCESS);
        // The parameters are little-endian and the libgcrypt helper reads big-endian, hence the
        // reversal. Each result is a new number, released in the loop at the end of the pass.
        auto m = [](const uint8_t* le, size_t len) { return mpi_of_be(reversed(Bytes(le, le + len))); };
        gcry_mpi_t p = m(pr.p, pr.p_length), d = m(pr.d, pr.d_length), u = m(pr.u, pr.uv_length),
                   v = m(pr.v, pr.uv_length), x = m(pr.x, pr.x_length), y = m(pr.y, pr.y_length);
        gcry_mpi_t one = gcry_mpi_set_ui(nullptr, 1), four = gcry_mpi_set_ui(nullptr, 4),
                   six = gcry_mpi_set_ui(nullptr, 6);
        gcry_mpi_t s = gcry_mpi_new(0), t = gcry_mpi_new(0), w = gcry_mpi_new(0), z = gcry_mpi_new(0),
                   inv = gcry_mpi_new(0);
        // With e = 1 this is the numerator 1 - d. Division modulo p is done by multiplying with
        // the inverse, here that of 4.
        gcry_mpi_subm(s, one, d, p);
        gcry_mpi_invm(inv, four, p);
        gcry_mpi_mulm(s, s, inv, p);
        gcry_mpi_addm(t, one, d, p);
        gcry_mpi_invm(inv, six, p);
        gcry_mpi_mulm(t, t, inv, p);
        gcry_mpi_addm(w, one, v, p);
        gcry_mpi_mulm(w, w, s, p); // s (1 + v)
        gcry_mpi_subm(z, one, v, p);
        gcry_mpi_invm(inv, z, p); // 1 / (1 - v)
        // w now holds s (1 + v) / (1 - v). It is kept because x is w + t and y is w / u.
        gcry_mpi_mulm(w, w, inv, p);
        gcry_mpi_addm(z, w, t, p);
        EXPECT_EQ(gcry_mpi_cmp(z, x), 0) << id;
        gcry_mpi_invm(inv, u, p);
        gcry_mpi_mulm(z, w, inv, p);
        EXPECT_EQ(gcry_mpi_cmp(z, y), 0) << id;
        for (gcry_mpi_t q : {p, d, u, v, x, y, one, four, six, s, t, w, z, inv})
            gcry_mpi_release(q);
    }
}

// Checks each base point against the curve equation and then its order, on the byte interface, the
// general numbers and projective points in turn.
TEST_F(EccTest, BasePointsLieOnTheirCurvesAndHaveTheStatedOrder)
{
    for (uint32_t id = 0; id < ZKR_CURVE_COUNT; ++id) {
        SCOPED_TRACE(id);
        Curve cv(id);
        ASSERT_EQ(cv.rc, ZKR_SUCCESS);
        zkr_ecc_curve* c = &cv.c;
        const size_t n = c->n;
        Bytes g = base_point(c);
        EXPECT_EQ(zkr_ecc_check_public_key_shared(c, g.data(), g.size()), ZKR_SUCCESS);
        Bytes bad = g;
        bad[n] ^= 1; // y changed in its lowest bit
        EXPECT_EQ(zkr_ecc_check_public_key_shared(c, bad.data(), bad.size()), ZKR_WRONG_KEY);

        zkr_ecc_params pr;
        zkr_ecc_curve_params(id, &pr);
        Bytes q(pr.q, pr.q + pr.q_length);
        // Pads q to n bytes. The order is little-endian, so the zeros go at the end and leave its
        // value alone.
        q.resize(n, 0);
        Bytes zero(2 * n, 0);
        // The point at infinity O has no affine coordinates; as bytes it is written as 2n zeros.
        EXPECT_EQ(mul_xy(c, q, g), zero); // q G = O
        EXPECT_EQ(mul_general(c, q, g), zero);
        // A one-byte scalar shows that the scalar's length need not match that of the field.
        Bytes one = {1};
        EXPECT_EQ(mul_xy(c, one, g), g); // 1 G = G
        Bytes k0 = {0};
        EXPECT_EQ(mul_xy(c, k0, g), zero); // 0 G = O

        // The same on projective points.
        zkr_point3 p;
        zkr_point3_init(&p);
        // The multiplication works in place, so it gets a copy; the base point belongs to the
        // curve.
        zkr_point3_copy(&p, &c->base);
        mp_num k;
        mp_init_load_le(&k, q.data(), q.size());
        EXPECT_EQ(zkr_ecc_point_mul_scalar(c, &k, &p), ZKR_SUCCESS);
        // A number with no words in use is zero, and Z = 0 marks infinity in projective form.
        EXPECT_EQ(p.Z.used, 0u);
        mp_delete(&k);
        zkr_point3_delete(&p);
    }
}

// Sends edge-case and random scalars through the normal path and the general numbers, and expects
// both to give libgcrypt's result for the same point.
TEST_F(EccTest, ScalarMultiplicationAgreesWithLibgcrypt)
{
    for (uint32_t id = 0; id < 10; ++id) { // 10 and 11 repeat sets 1 and 2
        SCOPED_TRACE(id);
        Curve cv(id);
        ASSERT_EQ(cv.rc, ZKR_SUCCESS);
        zkr_ecc_curve* c = &cv.c;
        const size_t n = c->n;
        GCurve g(gcrypt_name(id), n);
        Bytes q = g.get_be("n");
        gcry_mpi_t qm = mpi_of_be(q), t = gcry_mpi_new(0);
        std::vector<Bytes> scalars; // big-endian
        // The neighbours of the order are the edges: (q - 1) P is -P, and (q + 1) P is P again,
        // after the sum has passed through or next to infinity.
        gcry_mpi_sub_ui(t, qm, 1);
        scalars.push_back(mpi_be(t, n)); // q - 1
        gcry_mpi_add_ui(t, qm, 1);
        scalars.push_back(mpi_be(t, n));      // q + 1
        scalars.push_back(Bytes{0x80, 0x00}); // 16 bits: window method
        scalars.push_back(Bytes{0x7f, 0xff}); // 15 bits: NAF method
        scalars.push_back(Bytes{0x00, 0x02});
        scalars.push_back(Bytes{0x0b});
        scalars.push_back(Bytes{0xff, 0xff, 0xff});
        // These scalars are not reduced, so a value above q can occur and must still give the
        // right product.
        for (int i = 0; i < 12; ++i)
            scalars.push_back(random_bytes(n));
        gcry_mpi_release(qm);
        gcry_mpi_release(t);

        Bytes gp = base_point(c);
        // A random point of the group: r G computed by libgcrypt.
        Bytes pt = g.mul_base_le(random_bytes(n));
        for (const Bytes& k : scalars) {
            Bytes k_le = reversed(k);
            // Padding comes after the reversal, so the zeros are high-order bytes: 7f ff becomes
            // ff 7f 00 ... and still has 15 significant bits.
            k_le.resize(n, 0);
            // The scalar and coordinates go in big-endian; the result comes back little-endian, x
            // then y, ready to compare with mul_xy.
            Bytes expect = g.mul_le(k, x_be(pt), y_be(pt));
            ASSERT_EQ(mul_xy(c, k_le, pt), expect);
            ASSERT_EQ(mul_general(c, k_le, pt), expect);
            ASSERT_EQ(mul_xy(c, k_le, gp), g.mul_base_le(k));
        }
    }
}

// A 192-bit prime takes three words: only the general numbers serve it.
TEST_F(EccTest, CurveOfAnotherSizeUsesTheGeneralNumbers)
{
    GCurve g("NIST P-192", 24);
    // libgcrypt supplies big-endian constants, while the parameter record is filled with
    // little-endian ones.
    Bytes p = reversed(g.get_be("p")), a = reversed(g.get_be("a")), b = reversed(g.get_be("b")),
          x = reversed(g.get_be("g.x")), y = reversed(g.get_be("g.y")), q = reversed(g.get_be("n"));
    // Zeroing the record matters because only some fields are set below; the Edwards constants
    // stay null.
    zkr_ecc_params pr = {};
    // The record only borrows these pointers, so the vectors have to live as long as pr and its
    // copies are used.
    pr.p = p.data();
    pr.p_length = p.size();
    pr.q = q.data();
    pr.q_length = q.size();
    pr.a = a.data();
    pr.a_length = a.size();
    pr.b = b.data();
    pr.b_length = b.size();
    pr.x = x.data();
    pr.x_length = x.size();
    pr.y = y.data();
    pr.y_length = y.size();
    pr.cofactor = 1;
    pr.bits = 192;
    pr.window = 4;
    zkr_ecc_curve c;
    ASSERT_EQ(zkr_ecc_curve_init_canonical(&pr, &c), ZKR_SUCCESS);
    // Kind 0 means that no fixed-size arithmetic was chosen, so the products below exercise the
    // general numbers.
    EXPECT_EQ(c.fast_kind, 0);
    Bytes gp = base_point(&c);
    for (int i = 0; i < 8; ++i) {
        Bytes k = random_bytes(24);
        Bytes k_le = reversed(k);
        ASSERT_EQ(mul_xy(&c, k_le, gp), g.mul_base_le(k));
    }
    // window 1 forces the NAF method for every scalar
    c.window = 1;
    Bytes k = random_bytes(24);
    EXPECT_EQ(mul_xy(&c, reversed(k), gp), g.mul_base_le(k));
    zkr_ecc_curve_release(&c);

    // Creation checks, in their order.
    zkr_ecc_params bad = pr;
    // Every case starts from a fresh copy of the valid record, so a single field is wrong and the
    // result code can be tied to it. These calls fail, so c, released above, needs no second
    // release.
    bad.cofactor = 5;
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&bad, &c), ZKR_WRONG_PARAMS);
    bad = pr;
    bad.bits = 100;
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&bad, &c), ZKR_WRONG_LENGTH);
    bad = pr;
    bad.x_length = 0;
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&bad, &c), ZKR_WRONG_LENGTH);
    bad = pr;
    // The field takes 24 bytes, so an order of 26 is too long by two.
    bad.q_length = 26;
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&bad, &c), ZKR_WRONG_LENGTH);
    bad = pr;
    bad.window = 5;
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&bad, &c), ZKR_WRONG_PARAMS);
    bad = pr;
    bad.b = nullptr;
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&bad, &c), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_ecc_curve_init_canonical(nullptr, &c), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_ecc_curve_init_canonical(&pr, nullptr), ZKR_WRONG_CONTEXT);
}

// Walks addition through its special cases, taking libgcrypt's product for the summed scalar as
// the reference wherever the result is finite. The later cases reuse s, b and d, so the order of
// the blocks matters.
TEST_F(EccTest, AdditionHandlesInfinityAndInverses)
{
    for (uint32_t id : {0u, 2u, 6u, 7u}) {
        SCOPED_TRACE(id);
        Curve cv(id);
        zkr_ecc_curve* c = &cv.c;
        const size_t n = c->n;
        GCurve g(gcrypt_name(id), n);
        Bytes k1 = random_bytes(n), k2 = random_bytes(n);
        Bytes p1 = g.mul_base_le(k1), p2 = g.mul_base_le(k2);
        zkr_point3 a, b, inf;
        zkr_point3_init(&a);
        zkr_point3_init(&b);
        zkr_point3_init(&inf);
        ASSERT_EQ(zkr_ecc_point_affine_to_projective(c, p1.data(), p1.size(), &a), ZKR_SUCCESS);
        ASSERT_EQ(zkr_ecc_point_affine_to_projective(c, p2.data(), p2.size(), &b), ZKR_SUCCESS);
        Bytes out(2 * n), zero(2 * n, 0);

        // P1 + P2 (mixed) against libgcrypt's (k1 + k2) G
        zkr_point3 s;
        zkr_point3_init(&s);
        zkr_point3_copy(&s, &a);
        // The sum replaces the first operand, which is why s starts as a copy of a and is copied
        // anew for the next cases.
        ASSERT_EQ(zkr_ecc_point_add(c, &s, &b), ZKR_SUCCESS);
        zkr_ecc_point_projective_to_affine(c, &s, out.data(), out.size());
        gcry_mpi_t m1 = mpi_of_be(k1), m2 = mpi_of_be(k2);
        gcry_mpi_add(m1, m1, m2);
        // The scalars are added as plain integers without reduction, so the sum can be one bit
        // longer than n bytes; the extra byte holds it.
        Bytes sum_k = mpi_be(m1, n + 1);
        gcry_mpi_release(m1);
        gcry_mpi_release(m2);
        EXPECT_EQ(out, g.mul_base_le(sum_k));

        // general addition: a projective point whose Z is not 1
        zkr_point3 d;
        zkr_point3_init(&d);
        zkr_point3_copy(&d, &b);
        c->dbl(c, &d); // 2 P2, Z != R
        zkr_point3_copy(&s, &a);
        zkr_ecc_point_add(c, &s, &d);
        zkr_ecc_point_projective_to_affine(c, &s, out.data(), out.size());
        m1 = mpi_of_be(k1);
        m2 = mpi_of_be(k2);
        gcry_mpi_add(m1, m1, m2);
        gcry_mpi_add(m1, m1, m2);
        // k1 + 2 k2 stays below 3 * 2^(8n), so n + 1 bytes are enough here too.
        Bytes sum2 = mpi_be(m1, n + 1);
        gcry_mpi_release(m1);
        gcry_mpi_release(m2);
        EXPECT_EQ(out, g.mul_base_le(sum2));

        // P + P equals doubling
        zkr_point3_copy(&s, &b);
        // Both operands are the same point, where the usual addition formula breaks down because
        // the coordinate differences are zero. The result has to match d, which still holds 2 P2.
        zkr_ecc_point_add(c, &s, &b);
        Bytes dbl_out(2 * n);
        zkr_ecc_point_projective_to_affine(c, &s, out.data(), out.size());
        zkr_ecc_point_projective_to_affine(c, &d, dbl_out.data(), dbl_out.size());
        EXPECT_EQ(out, dbl_out);

        // P + (-P) = O, which converts to 2n zero bytes
        zkr_point3_copy(&s, &a);
        zkr_point3 neg;
        zkr_point3_init(&neg);
        zkr_point3_copy(&neg, &a);
        ASSERT_EQ(zkr_ecc_point_negate(c, &neg), ZKR_SUCCESS);
        zkr_ecc_point_add(c, &s, &neg);
        EXPECT_EQ(s.Z.used, 0u);
        zkr_ecc_point_projective_to_affine(c, &s, out.data(), out.size());
        EXPECT_EQ(out, zero);

        // O + P = P, P + O = P, 2 O = O
        zkr_point3_copy(&inf, &s);
        zkr_ecc_point_add(c, &s, &a);
        zkr_ecc_point_projective_to_affine(c, &s, out.data(), out.size());
        EXPECT_EQ(out, p1);
        zkr_ecc_point_add(c, &s, &inf);
        zkr_ecc_point_projective_to_affine(c, &s, out.data(), out.size());
        EXPECT_EQ(out, p1);
        // Doubling O must leave Z at zero and not produce a finite point.
        c->dbl(c, &inf);
        EXPECT_EQ(inf.Z.used, 0u);

        EXPECT_EQ(zkr_ecc_point_add(nullptr, &s, &a), ZKR_WRONG_CONTEXT);
        EXPECT_EQ(zkr_ecc_point_add(c, &s, nullptr), ZKR_WRONG_INPUT);
        EXPECT_EQ(zkr_ecc_point_negate(c, nullptr), ZKR_WRONG_INPUT);
        for (zkr_point3* q : {&a, &b, &inf, &s, &d, &neg})
            zkr_point3_delete(q);
    }
}

TEST_F(EccTest, PointChecksRejectBadInput)
{
    Curve cv(7);
    zkr_ecc_curve* c = &cv.c;
    Bytes g = base_point(c);
    // Each coordinate may have 1 to n bytes: 0 and 33 are refused on this 32-byte curve. The
    // combined key form is stricter and needs exactly 2n, so 63 and 65 both fail.
    EXPECT_EQ(zkr_ecc_point_check_xy(c, g.data(), 0, g.data() + 32, 32), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_ecc_point_check_xy(c, g.data(), 33, g.data() + 32, 32), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_ecc_point_check_xy(c, nullptr, 32, g.data() + 32, 32), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_ecc_point_check_xy(nullptr, g.data(), 32, g.data() + 32, 32), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_ecc_check_public_key_shared(c, g.data(), 63), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_ecc_check_public_key_shared(c, g.data(), 65), ZKR_WRONG_LENGTH);
    // A short x (the base x of this curve is 1) is accepted at its length.
    const uint8_t one = 1;
    EXPECT_EQ(zkr_ecc_point_check_xy(c, &one, 1, g.data() + 32, 32), ZKR_SUCCESS);

    // x + p names the same residue but is not a coordinate: refused.
    Bytes big = g;
    zkr_ecc_params pr;
    zkr_ecc_curve_params(7, &pr);
    unsigned carry = 0;
    // Adds p to x byte by byte from the low end, carrying upwards; y is left alone. As x is 1
    // here, the result is p + 1.
    for (size_t i = 0; i < 32; ++i) {
        unsigned s = big[i] + pr.p[i] + carry;
        big[i] = (uint8_t)s;
        carry = s >> 8;
    }
    // The sum has to fit in 32 bytes. If a carry were lost, the bytes would hold another residue
    // and the refusal below would prove something else.
    ASSERT_EQ(carry, 0u);
    EXPECT_EQ(zkr_ecc_check_public_key_shared(c, big.data(), big.size()), ZKR_WRONG_KEY);
    Bytes k = {5};
    // The multiplication checks the point too, so an unreduced coordinate gives an error, not a
    // product.
    EXPECT_EQ(zkr_ecc_point_mul_scalar_xy(c, k.data(), 1, big.data(), big.size()), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_ecc_point_mul_scalar_xy(c, k.data(), 1, g.data(), 63), ZKR_WRONG_LENGTH);

    // The check on number records (the general path) agrees.
    for (uint32_t id : {0u, 2u, 4u, 6u, 7u}) {
        Curve other(id);
        Bytes gp = base_point(&other.c);
        const size_t n = other.c.n;
        zkr_point2 q2;
        zkr_point2_init_load(&q2, gp.data(), n, gp.data() + n, n, 0);
        EXPECT_EQ(zkr_ecc_point_check(&other.c, &q2), ZKR_SUCCESS) << id;
        mp_num unit;
        mp_init_set(&unit, 1);
        // Moves y to y + 1, which would satisfy the curve equation only if 2y + 1 were 0 modulo p.
        mp_add(&q2.y, &unit);
        EXPECT_EQ(zkr_ecc_point_check(&other.c, &q2), ZKR_WRONG_KEY) << id;
        mp_delete(&unit);
        zkr_point2_delete(&q2);
    }
    EXPECT_EQ(zkr_ecc_point_check(c, nullptr), ZKR_WRONG_INPUT);

    zkr_point3 p;
    zkr_point3_init(&p);
    EXPECT_EQ(zkr_ecc_point_affine_to_projective(c, g.data(), 63, &p), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_ecc_point_affine_to_projective(c, g.data(), 64, nullptr), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_ecc_point_projective_to_affine(c, &c->base, nullptr, 64), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_ecc_point_mul_scalar(c, nullptr, &p), ZKR_WRONG_INPUT);
    // Both the curve and the scalar are null here, and the result shows that the curve is checked
    // first.
    EXPECT_EQ(zkr_ecc_point_mul_scalar(nullptr, nullptr, &p), ZKR_WRONG_CONTEXT);
    zkr_point3_delete(&p);
}

// Points of order dividing 4 on the cofactor-4 curves: q R for a random
// point R of the whole group (the square root is a power since p = 3 mod 4).
TEST_F(EccTest, CofactorCheckOnTheEdwardsSets)
{
    for (uint32_t id : {0u, 6u}) {
        SCOPED_TRACE(id);
        Curve cv(id);
        zkr_ecc_curve* c = &cv.c;
        const size_t n = c->n;
        GCurve g(gcrypt_name(id), n);
        Bytes gp = base_point(c);
        // The base point has the large order q, so the small-order check must refuse it.
        EXPECT_EQ(zkr_ecc_point_check_infinity_xy(c, gp.data(), n, gp.data() + n, n), ZKR_WRONG_KEY);

        gcry_mpi_t p = g.get("p"), a = g.get("a"), b = g.get("b");
        gcry_mpi_t e = gcry_mpi_new(0), x = gcry_mpi_new(0), r = gcry_mpi_new(0), y = gcry_mpi_new(0),
                   t = gcry_mpi_new(0);
        // Builds the exponent (p + 1) / 4. For a square r, y = r^e gives y^2 = r * r^((p - 1) / 2)
        // = r. With p = 7 the exponent is 2, and r = 2 gives y = 4 with 16 mod 7 = 2.
        gcry_mpi_add_ui(e, p, 1);
        gcry_mpi_rshift(e, e, 2);
        int found = 0;
        // Tries small x values until three lie on the curve; the limit of 200 ends the search if
        // they do not turn up.
        for (unsigned xi = 2; found < 3 && xi < 200; ++xi) {
            gcry_mpi_set_ui(x, xi);
            // Computes x^3 + a x + b as (x^2 + a) x + b.
            gcry_mpi_mulm(r, x, x, p);
            gcry_mpi_addm(r, r, a, p);
            gcry_mpi_mulm(r, r, x, p);
            gcry_mpi_addm(r, r, b, p);
            gcry_mpi_powm(y, r, e, p);
            gcry_mpi_mulm(t, y, y, p);
            // If r is not a square, the power squares to -r instead, and this x has no point on
            // the curve.
            if (gcry_mpi_cmp(t, r) != 0)
                continue;
            ++found;
            Bytes pt(2 * n);
            Bytes xb = reversed(mpi_be(x, n)), yb = reversed(mpi_be(y, n));
            std::copy(xb.begin(), xb.end(), pt.begin());
            std::copy(yb.begin(), yb.end(), pt.begin() + n);
            ASSERT_EQ(zkr_ecc_check_public_key_shared(c, pt.data(), pt.size()), ZKR_SUCCESS);
            Bytes q = reversed(g.get_be("n"));
            // Multiplying by q removes the part of order q and leaves a point whose order divides
            // the cofactor 4.
            Bytes small = mul_xy(c, q, pt);
            EXPECT_EQ(small, g.mul_le(g.get_be("n"), x_be(pt), y_be(pt)));
            // A point that was already in the subgroup of order q gives O, which has no affine
            // coordinates to check, so it is passed over.
            if (small != Bytes(2 * n, 0)) {
                EXPECT_EQ(zkr_ecc_point_check_infinity_xy(c, small.data(), n, small.data() + n, n), ZKR_SUCCESS);
                // The starting point still has its part of order q, so the same check has to
                // refuse it.
                EXPECT_EQ(zkr_ecc_point_check_infinity_xy(c, pt.data(), n, pt.data() + n, n), ZKR_WRONG_KEY);
            }
        }
        // Without this count the test would pass even if the search had found no point at all.
        EXPECT_EQ(found, 3);
        for (gcry_mpi_t m : {p, a, b, e, x, r, y, t})
            gcry_mpi_release(m);
    }
}

} // namespace
