// Multi-precision arithmetic, checked differentially against libgcrypt's MPI.
#include <gtest/gtest.h>
#include <gcrypt.h>

#include <random>
#include <string>
#include <vector>

#include "zkr_mp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns one mp_num for the length of a scope. Copying is deleted because two owners would both call
// mp_delete on the same number.
struct Num {
    mp_num v;
    Num() { mp_init(&v); }
    explicit Num(const Bytes& be) { mp_init_load_be(&v, be.data(), be.size()); }
    explicit Num(uint64_t x) { mp_init_set(&v, x); }
    ~Num() { mp_delete(&v); }
    Num(const Num&) = delete;
    Num& operator=(const Num&) = delete;
    // Lets tests write &a wherever the library wants an mp_num pointer. The address of the wrapper
    // itself is therefore not available through a plain &.
    mp_num* operator&() { return &v; }
};

// Drops leading zero bytes so that equal numbers have equal byte strings. Zero becomes the empty
// vector.
Bytes trimmed(Bytes b)
{
    size_t i = 0;
    while (i < b.size() && b[i] == 0)
        ++i;
    return Bytes(b.begin() + i, b.end());
}

// Stores the number in the fewest bytes that hold it. Zero gives an empty vector, the same form
// Gmpi::bytes returns, so the two can be compared directly.
Bytes be_of(const mp_num* x)
{
    Bytes b(mp_storage_size(x));
    mp_store_be(b.data(), b.size(), x);
    return b;
}

// The libgcrypt counterpart of Num: holds one MPI and releases it at the end of the scope.
struct Gmpi {
    gcry_mpi_t m = nullptr;
    explicit Gmpi(const Bytes& be)
    {
        // An empty vector may have a null data pointer, so zero is created directly instead of
        // being scanned.
        if (be.empty())
            m = gcry_mpi_new(0);
        else
            gcry_mpi_scan(&m, GCRYMPI_FMT_USG, be.data(), be.size(), nullptr);
    }
    Gmpi() : m(gcry_mpi_new(0)) {}
    ~Gmpi() { gcry_mpi_release(m); }
    Bytes bytes() const
    {
        unsigned char* buf = nullptr;
        size_t n = 0;
        // libgcrypt allocates the buffer, so it is copied into a vector and then returned with
        // gcry_free.
        gcry_mpi_aprint(GCRYMPI_FMT_USG, &buf, &n, m);
        Bytes b(buf, buf + n);
        gcry_free(buf);
        return trimmed(b);
    }
};

class MpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // libgcrypt requires the version check first, as that call initialises the library, and
        // only then the control call that declares setup finished.
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }
    // The fixed seed makes failures repeatable. gtest builds a new fixture for each test, so every
    // test starts from the same sequence whatever ran before it.
    std::mt19937_64 rng{20261215};

    Bytes random_bytes(size_t n)
    {
        Bytes b(n);
        for (auto& c : b)
            c = (uint8_t)rng();
        return b;
    }
    // Random operand: a random length up to 12 words, sometimes with zero
    // top limbs, sometimes all-ones words.
    Bytes operand()
    {
        // Lengths run from 0 to 96 bytes, and 96 bytes are 12 words of 64 bits. Length 0 makes
        // zero a regular operand.
        size_t n = rng() % 97;
        Bytes b = random_bytes(n);
        // One operand in six gets zero leading bytes and one in six is all ones; the other four
        // cases keep the random bytes.
        switch (rng() % 6) {
        case 0:
            // Nine bytes are more than one 8-byte limb, so a length divisible by 8 loses its whole
            // top limb and part of the next.
            for (size_t i = 0; i < b.size() && i < 9; ++i)
                b[i] = 0;
            break;
        case 1:
            // All-ones words make a carry travel through every limb when something is added.
            for (auto& c : b)
                c = 0xff;
            break;
        default:
            break;
        }
        return b;
    }
    // Edge values around a modulus m: 0, 1, m-1, m, m+1, one limb, top limbs zero.
    std::vector<Bytes> edges(const Bytes& m)
    {
        // The last entry is 5 written in ten bytes, which spans two limbs although only the lowest
        // is non-zero.
        std::vector<Bytes> out = {
            {}, {1}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5}};
        Gmpi gm(m);
        Gmpi t;
        gcry_mpi_sub_ui(t.m, gm.m, 1);
        out.push_back(t.bytes());
        out.push_back(trimmed(m));
        gcry_mpi_add_ui(t.m, gm.m, 1);
        out.push_back(t.bytes());
        return out;
    }
};

// Curve primes and orders: the moduli the curve code really uses.
const char* kModuli[] = {
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFD97",
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF6C611070995AD10045841B09B761B893",
    "8000000000000000000000000000000000000000000000000000000000000C99",
    "9B9F605F5A858107AB1EC85E6B41C8AACF846E86789051D37998F7B9022D759B",
    "400000000000000000000000000000000FD8CDDFC87B6635C115AF556C360C67",
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
    "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFDC7",
    "800000000000000000000000000000000000000000000000000000000000000149A1EC142565A545ACFDB77BD9D40CFA8B996712101BEA0EC6"
    "346C54374F25BD",
    "FFFFFFFFFFFFFFC5",                                                                   // one limb
    "010000000000000000000000000000000000000000000000000000000000000000000000000000000D", // top limb small
};

// Reads two digits per byte in big-endian order. An odd digit at the end would be ignored.
Bytes hex(const std::string& h)
{
    Bytes b;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        b.push_back((uint8_t)std::stoul(h.substr(i, 2), nullptr, 16));
    return b;
}

TEST_F(MpTest, ZeroRecordAndByteForms)
{
    // A record of null and zeros, never passed to mp_init, must already act as the number 0.
    mp_num z = {nullptr, 0, 0};
    Num one(1);
    EXPECT_EQ(mp_cmp(&z, &one), -1);
    EXPECT_EQ(mp_bits(&z), 0u);
    EXPECT_EQ(mp_storage_size(&z), 0u);
    EXPECT_EQ(mp_value_is(&z, 0), 0);
    // The addition has to give the empty record storage of its own. z has no Num wrapper, so it is
    // deleted by hand below.
    mp_add(&z, &one);
    EXPECT_TRUE(mp_value_is(&z, 1));
    mp_delete(&z);

    const uint8_t b001[] = {0, 0, 1};
    Num x;
    mp_load_be(&x, b001, 3);
    // Leading zero bytes do not count: used is the number of significant limbs, here one.
    EXPECT_EQ(x.v.used, 1u);
    EXPECT_TRUE(mp_value_is(&x, 1));
    uint8_t out[4];
    // The output is filled to the requested size: the value 1 in 4 bytes gives three leading
    // zeros, or three trailing ones in little-endian order.
    mp_store_be(out, 4, &x);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 1}));
    mp_store_le(out, 4, &x);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{1, 0, 0, 0}));
    // Loading zero bytes must reset the number, which held 1 until now.
    mp_load_le(&x, b001, 0);
    EXPECT_EQ(x.v.used, 0u);
    mp_store_le(out, 4, &x);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0, 0, 0, 0}));

    // Both byte orders of one random value agree, and store(load(x)) = x.
    for (int i = 0; i < 200; ++i) {
        Bytes be = random_bytes(rng() % 70);
        Bytes le(be.rbegin(), be.rend());
        Num a(be);
        Num b;
        // The last argument selects the byte order: 0 for little-endian, 1 for big-endian.
        mp_load(&b, le.data(), le.size(), 0);
        ASSERT_TRUE(mp_equal(&a, &b));
        // Storing into the original length brings back leading zeros that loading dropped, so the
        // comparison needs no trimming.
        Bytes back(be.size());
        mp_store(back.data(), back.size(), &a, 1);
        ASSERT_EQ(back, be);
        mp_store(back.data(), back.size(), &a, 0);
        ASSERT_EQ(back, le);
        ASSERT_EQ(mp_storage_size(&a), trimmed(be).size());
    }
}

// mp_sub returns the sign and stores the absolute difference: 3 - 5 gives -1 with r = 2. The
// result may share storage with either operand.
TEST_F(MpTest, SubtractionSignsAndAliases)
{
    Num r, three(3), five(5);
    EXPECT_EQ(mp_sub(&r, &three, &three), 0);
    EXPECT_EQ(r.v.used, 0u);
    EXPECT_EQ(mp_sub(&r, &three, &five), -1);
    EXPECT_TRUE(mp_value_is(&r, 2));
    EXPECT_EQ(mp_sub(&five, &five, &three), 1);
    EXPECT_TRUE(mp_value_is(&five, 2));
    // five holds 2 by now, so this is 2 - 3: sign -1 and magnitude 1.
    EXPECT_EQ(mp_sub(&three, &five, &three), -1); // r is the smaller operand
    EXPECT_TRUE(mp_value_is(&three, 1));

    Num m(hex(kModuli[0])), zero;
    // Negation computes m - x, and for x = 0 that is m itself.
    mp_negate_mod(&zero, &m);
    EXPECT_TRUE(mp_equal(&zero, &m)); // congruent to 0, not reduced
}

// Runs 3000 random pairs through each operation and compares with libgcrypt. The numbers are built
// again from ab and bb in each block, because many calls overwrite their operands.
TEST_F(MpTest, ArithmeticAgreesWithLibgcrypt)
{
    for (int i = 0; i < 3000; ++i) {
        Bytes ab = operand(), bb = operand();
        Gmpi ga(ab), gb(bb), gr;
        // add
        {
            Num a(ab), b(bb);
            mp_add(&a, &b);
            gcry_mpi_add(gr.m, ga.m, gb.m);
            ASSERT_EQ(be_of(&a), gr.bytes()) << i;
            Num c(ab);
            mp_add(&c, &c); // aliased
            gcry_mpi_add(gr.m, ga.m, ga.m);
            ASSERT_EQ(be_of(&c), gr.bytes());
        }
        // sub / usub
        {
            Num a(ab), b(bb), r;
            int s = mp_sub(&r, &a, &b);
            int gs = gcry_mpi_cmp(ga.m, gb.m);
            // libgcrypt promises only the sign of its comparison, so the result is mapped to -1, 0
            // or 1 before it is compared.
            ASSERT_EQ(s, gs < 0 ? -1 : gs > 0 ? 1 : 0);
            ASSERT_EQ(mp_cmp(&a, &b), s);
            if (s >= 0) {
                gcry_mpi_sub(gr.m, ga.m, gb.m);
                // mp_usub has no sign to return, so it is called only when a is not below b.
                mp_usub(&a, &b);
                ASSERT_EQ(be_of(&a), gr.bytes());
            } else {
                gcry_mpi_sub(gr.m, gb.m, ga.m);
            }
            ASSERT_EQ(be_of(&r), gr.bytes());
        }
        // mul, including the dedicated squaring (same array, 10+ words)
        {
            Num a(ab), b(bb), r;
            mp_mul(&r, &a, &b);
            gcry_mpi_mul(gr.m, ga.m, gb.m);
            ASSERT_EQ(be_of(&r), gr.bytes());
            // The product overwrites its first factor, so limbs of a must not be lost before they
            // have been used.
            mp_mul(&a, &a, &b);
            ASSERT_EQ(be_of(&a), gr.bytes());
            Num s(ab), t;
            mp_mul(&s, &s, &s);
            gcry_mpi_mul(gr.m, ga.m, ga.m);
            ASSERT_EQ(be_of(&s), gr.bytes());
            // w starts at 7 to show that the old content of the fourth argument does not leak into
            // the product.
            Num u(ab), v(bb), w(7);
            mp_mul_swap(&u, &u, &v, &w);
            gcry_mpi_mul(gr.m, ga.m, gb.m);
            ASSERT_EQ(be_of(&u), gr.bytes());
        }
        // divide with remainder: q*d + r = a, r < d
        if (!trimmed(bb).empty()) {
            Num a(ab), d(bb), q, r;
            mp_divide(&q, &r, &a, &d);
            Gmpi gq, grem;
            gcry_mpi_div(gq.m, grem.m, ga.m, gb.m, 0);
            ASSERT_EQ(be_of(&q), gq.bytes()) << i;
            ASSERT_EQ(be_of(&r), grem.bytes()) << i;
            // The remainder is computed twice more, in place by mp_mod and with the output on top
            // of the dividend by mp_remainder.
            Num m2(ab);
            mp_mod(&m2, &d);
            ASSERT_EQ(be_of(&m2), grem.bytes());
            Num rr(ab);
            mp_remainder(&rr, &rr, &d);
            ASSERT_EQ(be_of(&rr), grem.bytes());
        }
        // 32-bit divisors, including the boundary 2^32 handled by long division
        {
            // Every third round uses 2^32 itself. Otherwise the divisor is a random 32-bit value
            // with bit 1 set, so it is at least 2 and never zero.
            uint64_t dv = i % 3 == 0 ? ((uint64_t)1 << 32) : (uint32_t)rng() | 2;
            Num a(ab), d(dv), q, r;
            mp_divide(&q, &r, &a, &d);
            Gmpi gd, gq, grem;
            gcry_mpi_set_ui(gd.m, 0);
            gcry_mpi_add_ui(gd.m, gd.m, (unsigned long)dv);
            gcry_mpi_div(gq.m, grem.m, ga.m, gd.m, 0);
            ASSERT_EQ(be_of(&q), gq.bytes());
            ASSERT_EQ(be_of(&r), grem.bytes());
            // 2^32 does not fit the 32-bit parameter and would be cut to 0, so that divisor is
            // left out here.
            if (dv < ((uint64_t)1 << 32)) {
                Num rv(mp_mod_u32(&a, (uint32_t)dv));
                ASSERT_EQ(be_of(&rv), grem.bytes());
            }
        }
        // shifts and bits
        {
            Num a(ab);
            // Shifts of 0 to 199 bits include none at all, whole limbs such as 64 and 128, and
            // everything between.
            unsigned n = rng() % 200;
            mp_shl_bits(&a, n);
            gcry_mpi_lshift(gr.m, ga.m, n);
            ASSERT_EQ(be_of(&a), gr.bytes());
            Num b(ab);
            mp_shr(&b);
            gcry_mpi_rshift(gr.m, ga.m, 1);
            ASSERT_EQ(be_of(&b), gr.bytes());
            Num c(ab);
            ASSERT_EQ(mp_bits(&c), gcry_mpi_get_nbits(ga.m));
            // The step of 37 reaches varied positions within the limbs. The last k is 777, past
            // the 768 bits of the longest operand, where the answer must be 0.
            for (unsigned k = 0; k < 800; k += 37)
                ASSERT_EQ(mp_test_bit(&c, k), gcry_mpi_test_bit(ga.m, k)) << k;
        }
    }
    // Division by zero must leave both outputs as they were, so q and r are set to 9 beforehand.
    Num dz(5), q(9), r(9), zero;
    mp_divide(&q, &r, &dz, &zero);
    EXPECT_TRUE(mp_value_is(&q, 9));
    EXPECT_TRUE(mp_value_is(&r, 9));
}

TEST_F(MpTest, ModularAndMontgomeryAgreeWithLibgcrypt)
{
    for (const char* mh : kModuli) {
        Bytes mb = hex(mh);
        Gmpi gm(mb);
        Num m(mb);
        mp_mont ctx;
        mp_mont_init(&ctx, &m);
        ASSERT_EQ(ctx.bits, gcry_mpi_get_nbits(gm.m));
        // m_inv holds the negated inverse of the lowest limb, so it is negated back first. The
        // product wraps modulo 2^64.
        EXPECT_EQ(ctx.modulus.limbs[0] * (0 - ctx.m_inv), 1u); // m * m^-1 = 1 mod 2^64
        {
            Num t;
            // REDC divides by R, so applying it to R^2 mod m must give R mod m, which is r1.
            mp_copy(&t, &ctx.r2);
            mp_mont_redc(&t, &ctx);
            EXPECT_TRUE(mp_equal(&t, &ctx.r1));
            Gmpi gr1, g2;
            // R is 2 to the power of 64 times the limb count: a modulus of four limbs gives 2^256.
            gcry_mpi_set_bit(g2.m, 64 * m.v.used);
            gcry_mpi_mod(gr1.m, g2.m, gm.m);
            EXPECT_EQ(be_of(&ctx.r1), gr1.bytes());
        }
        std::vector<Bytes> vals = edges(mb);
        for (int i = 0; i < 300; ++i) {
            // Two bytes more than the modulus make the reduced values spread almost evenly over
            // the whole range.
            Gmpi g(random_bytes(mb.size() + 2)), red;
            gcry_mpi_mod(red.m, g.m, gm.m);
            vals.push_back(red.bytes());
        }
        for (size_t i = 0; i < vals.size(); ++i) {
            const Bytes& ab = vals[i];
            // Pairs each value with another position: i = 0 goes with 3 and i = 50 with 353 mod
            // 307 = 46. There are 307 values and 7 shares no factor with 307, so each is the
            // second operand exactly once.
            const Bytes& bb = vals[(i * 7 + 3) % vals.size()];
            Gmpi ga(ab), gb(bb), gr, ga_red, gb_red;
            // The edge list holds m and m + 1, and its one-limb value can exceed a one-limb
            // modulus, so both operands are reduced first.
            gcry_mpi_mod(ga_red.m, ga.m, gm.m);
            gcry_mpi_mod(gb_red.m, gb.m, gm.m);
            Num a(ga_red.bytes()), b(gb_red.bytes());
            // (a + b) mod m and (a - b) mod m
            {
                Num s(ga_red.bytes());
                mp_add_mod(&s, &b, &m);
                gcry_mpi_addm(gr.m, ga_red.m, gb_red.m, gm.m);
                ASSERT_EQ(be_of(&s), gr.bytes());
                Num d(ga_red.bytes());
                mp_sub_mod(&d, &b, &m);
                gcry_mpi_subm(gr.m, ga_red.m, gb_red.m, gm.m);
                ASSERT_EQ(be_of(&d), gr.bytes());
            }
            // a * b mod m through Montgomery, and REDC itself
            {
                Num r;
                // Takes and returns ordinary residues, unlike the calls below, where the
                // conversions are separate steps.
                mp_mont_mul_mod(&r, &a, &b, &ctx);
                gcry_mpi_mulm(gr.m, ga_red.m, gb_red.m, gm.m);
                ASSERT_EQ(be_of(&r), gr.bytes()) << mh << " " << i;
                Num am, bm, p, t;
                // Multiplying by R^2 and dividing by R leaves aR. The product of aR and bR then
                // comes out as abR, and the final REDC removes the last R.
                mp_mont_mul(&am, &a, &ctx.r2, &ctx); // to Montgomery form
                mp_mont_mul(&bm, &b, &ctx.r2, &ctx);
                mp_mont_mul_swap(&p, &am, &bm, &ctx, &t);
                mp_mont_redc(&p, &ctx);
                ASSERT_EQ(be_of(&p), gr.bytes());
            }
            // inverse: odd modulus by the binary method
            if (!trimmed(ga_red.bytes()).empty() && gcry_mpi_invm(gr.m, ga_red.m, gm.m)) {
                Num r;
                mp_inv_mod(&r, &a, &m);
                ASSERT_EQ(be_of(&r), gr.bytes()) << mh << " " << i;
                // Runs last in this round because it overwrites a, which the earlier steps still
                // needed.
                mp_inv_mod(&a, &a, &m); // aliased
                ASSERT_EQ(be_of(&a), gr.bytes());
            }
        }
        mp_mont_delete(&ctx);
    }
}

// Covers even moduli, which the test above does not reach because its moduli are all odd.
TEST_F(MpTest, InverseModuloEvenNumbers)
{
    for (int i = 0; i < 300; ++i) {
        Bytes mb = random_bytes(1 + rng() % 40);
        // The bytes are big-endian, so clearing the lowest bit of the last byte makes the modulus
        // even.
        mb.back() &= 0xfe;
        // Skips moduli below 256, including zero, which cannot serve as a modulus.
        if (trimmed(mb).size() < 2)
            continue;
        Gmpi gm(mb), ga(random_bytes(1 + rng() % 40)), gi;
        gcry_mpi_mod(ga.m, ga.m, gm.m);
        // An even modulus shares the factor 2 with every even a, so many random values have no
        // inverse and are passed over.
        if (!gcry_mpi_invm(gi.m, ga.m, gm.m))
            continue; // no inverse
        Num m(mb), a(ga.bytes()), r;
        mp_inv_mod(&r, &a, &m);
        ASSERT_EQ(be_of(&r), gi.bytes()) << i;
    }
}

} // namespace
