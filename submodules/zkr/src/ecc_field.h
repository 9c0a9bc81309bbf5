// Fixed-width field arithmetic and Jacobian point formulas for the 4- and
// 8-word primes of the curve table. The general numbers of zkr_mp.h stay
// the interface; these types only live inside one multiplication.
#ifndef ZKR_ECC_FIELD_H
#define ZKR_ECC_FIELD_H

#include <cstdint>
#include <cstring>

#include "zkr_mp.h"

namespace zkr_fast {

// Arithmetic modulo a prime and, on top of it, elliptic-curve point addition, doubling, negation
// and a field inverse. Curve takes its field as a template argument; MontField and PmField offer
// the same method names but hold elements in different forms, so the formulas need not know which
// is in use. Values enter through the from_ methods, pass through add, sub, mul and sqr, and leave
// through the to_ methods. Elements must stay below p, because the zero and equality tests compare
// raw words. A field needs init before use, and Curve needs a, b and a_minus3 set to match it.
typedef unsigned __int128 u128;

template <int N> struct Fe {
    uint64_t v[N];
};

// Looks for the single representation of zero: an element equal to p would be zero modulo p but
// fail this test, so inputs must be fully reduced.
template <int N> inline bool fe_is_zero(const Fe<N>& a)
{
    uint64_t t = 0;
    for (int i = 0; i < N; ++i)
        t |= a.v[i];
    return t == 0;
}

// Meaningful only when both sides are reduced and held in the same form; a plain and a Montgomery
// value of the same number differ.
template <int N> inline bool fe_eq(const Fe<N>& a, const Fe<N>& b)
{
    uint64_t t = 0;
    for (int i = 0; i < N; ++i)
        t |= a.v[i] ^ b.v[i];
    return t == 0;
}

// Limbs from x->used upward are read as zero, since a general number drops its leading zeros.
// Limbs beyond N are ignored, so x must fit in N words.
template <int N> inline void fe_from_limbs(Fe<N>& r, const mp_num* x)
{
    for (int i = 0; i < N; ++i)
        r.v[i] = (uint64_t)i < x->used ? x->limbs[i] : 0;
}

// Returns 0 when the number could not grow.
template <int N> inline int fe_to_limbs(mp_num* x, const Fe<N>& a)
{
    if (!mp_reserve(x, N))
        return 0;
    for (int i = 0; i < N; ++i)
        x->limbs[i] = a.v[i];
    // Clears what a longer earlier value left above word N-1, before used shrinks and hides those
    // limbs.
    for (uint64_t i = N; i < x->used; ++i)
        x->limbs[i] = 0;
    x->used = N;
    // Restores the trimmed form of the general numbers: the value 5 ends with used = 1, and zero
    // ends with used = 0.
    while (x->used > 0 && x->limbs[x->used - 1] == 0)
        --x->used;
    return 1;
}

// len bytes (at most 8N) in the given byte order (0 little-endian).
template <int N> inline void fe_from_bytes(Fe<N>& r, const uint8_t* s, size_t len, int big)
{
    // Needed because the loop only ORs bytes in, and a short input leaves the upper words
    // untouched.
    std::memset(&r, 0, sizeof(r));
    for (size_t i = 0; i < len; ++i) {
        // i counts from the least significant byte in either order. With big set and len 32, s[31]
        // is i = 0, and s[22] is i = 9, which lands in bits 8 to 15 of v[1].
        const uint8_t b = big ? s[len - 1 - i] : s[i];
        r.v[i / 8] |= (uint64_t)b << (8 * (i % 8));
    }
}

// A len above 8N pads the most significant end with zeros; a smaller len silently drops the high
// bytes.
template <int N> inline void fe_to_bytes(uint8_t* d, size_t len, const Fe<N>& a, int big)
{
    for (size_t i = 0; i < len; ++i) {
        const uint8_t b = i / 8 < (size_t)N ? (uint8_t)(a.v[i / 8] >> (8 * (i % 8))) : 0;
        if (big)
            d[len - 1 - i] = b;
        else
            d[i] = b;
    }
}

// The highest differing word decides. Equal values give false, so p itself does not count as below
// p.
template <int N> inline bool fe_below(const Fe<N>& a, const uint64_t* p)
{
    for (int i = N; i-- > 0;)
        if (a.v[i] != p[i])
            return a.v[i] < p[i];
    return false;
}

// r = s - p when (carry | s >= p), else s; s < 2p.
template <int N> inline void cond_sub(Fe<N>& r, const uint64_t* s, uint64_t carry, const uint64_t* p)
{
    uint64_t t[N];
    uint64_t br = 0;
    for (int i = 0; i < N; ++i) {
        // On a borrow the 128-bit difference wraps, leaving its upper half all ones; bit 0 of that
        // half is the borrow.
        u128 d = (u128)s[i] - p[i] - br;
        t[i] = (uint64_t)d;
        br = (uint64_t)(d >> 64) & 1;
    }
    // All ones selects the difference, zero keeps s. A carry means s really exceeds one field
    // width, so the subtraction applies even if it borrowed. In small numbers, p = 13 and s = 20
    // give no borrow and 7, while s = 9 borrows and stays 9.
    const uint64_t mask = (uint64_t)0 - (carry | (br ^ 1));
    for (int i = 0; i < N; ++i)
        r.v[i] = (t[i] & mask) | (s[i] & ~mask);
}

// Montgomery arithmetic with R = 2^(64N): elements are held as x*R mod p,
// which is the Montgomery form of the general numbers too.
template <int N> struct MontField {
    static constexpr int L = N;
    uint64_t p[N];
    // Must be -p^-1 mod 2^64, since mul relies on it to clear the lowest word in each round.
    uint64_t m_inv;
    Fe<N> one; // R mod p
    Fe<N> r2;  // R^2 mod p

    // Copies the constants, so the field does not refer to m afterwards. The modulus must have at
    // least N readable limbs, as used is not checked here.
    void init(const mp_mont* m)
    {
        for (int i = 0; i < N; ++i)
            p[i] = m->modulus.limbs[i];
        m_inv = m->m_inv;
        fe_from_limbs(one, &m->r1);
        fe_from_limbs(r2, &m->r2);
    }

    void add(Fe<N>& r, const Fe<N>& a, const Fe<N>& b) const
    {
        uint64_t s[N];
        uint64_t c = 0;
        for (int i = 0; i < N; ++i) {
            u128 t = (u128)a.v[i] + b.v[i] + c;
            s[i] = (uint64_t)t;
            c = (uint64_t)(t >> 64);
        }
        // Both operands below p give a sum below 2p, so one conditional subtraction is enough.
        cond_sub<N>(r, s, c, p);
    }

    void sub(Fe<N>& r, const Fe<N>& a, const Fe<N>& b) const
    {
        uint64_t s[N];
        uint64_t br = 0;
        for (int i = 0; i < N; ++i) {
            u128 d = (u128)a.v[i] - b.v[i] - br;
            s[i] = (uint64_t)d;
            br = (uint64_t)(d >> 64) & 1;
        }
        // After a borrow s holds a - b + 2^(64N). Adding p brings it back into range, and the
        // carry out of the last word is dropped because it cancels that borrow.
        const uint64_t mask = (uint64_t)0 - br;
        uint64_t c = 0;
        for (int i = 0; i < N; ++i) {
            u128 t = (u128)s[i] + (p[i] & mask) + c;
            r.v[i] = (uint64_t)t;
            c = (uint64_t)(t >> 64);
        }
    }

    // Interleaves multiplication and reduction: each round adds a * b[i], then a multiple of p,
    // and shifts down one word. After N rounds the result is a * b / R mod p.
    void mul(Fe<N>& r, const Fe<N>& a, const Fe<N>& b) const
    {
        // The result builds up in a local array, so r may be the same object as a or b, as the
        // point formulas often require.
        uint64_t t[N + 2];
        std::memset(t, 0, sizeof(t));
        for (int i = 0; i < N; ++i) {
            uint64_t c = 0;
            const uint64_t bi = b.v[i];
            for (int j = 0; j < N; ++j) {
                u128 x = (u128)a.v[j] * bi + t[j] + c;
                t[j] = (uint64_t)x;
                c = (uint64_t)(x >> 64);
            }
            u128 x = (u128)t[N] + c;
            t[N] = (uint64_t)x;
            t[N + 1] = (uint64_t)(x >> 64);
            // m is chosen so that t + m * p is divisible by 2^64. The low word of the next sum is
            // therefore zero and only its carry is kept.
            const uint64_t m = t[0] * m_inv;
            x = (u128)m * p[0] + t[0];
            c = (uint64_t)(x >> 64);
            for (int j = 1; j < N; ++j) {
                x = (u128)m * p[j] + t[j] + c;
                // Storing at j - 1 performs the division by 2^64 along with the addition.
                t[j - 1] = (uint64_t)x;
                c = (uint64_t)(x >> 64);
            }
            x = (u128)t[N] + c;
            t[N - 1] = (uint64_t)x;
            t[N] = t[N + 1] + (uint64_t)(x >> 64);
        }
        // The total is below 2p, so t[N] is 0 or 1 and serves as the carry for the final
        // subtraction.
        cond_sub<N>(r, t, t[N], p);
    }

    void sqr(Fe<N>& r, const Fe<N>& a) const { mul(r, a, a); }

    // A plain copy, because both sides use the same R; PmField has to multiply here.
    void from_mont(Fe<N>& r, const mp_num* x) const { fe_from_limbs(r, x); }
    int to_mont(mp_num* x, const Fe<N>& a) const { return fe_to_limbs(x, a); }
    void from_plain(Fe<N>& r, const mp_num* x) const
    {
        Fe<N> t;
        fe_from_limbs(t, x);
        // x * R^2 / R = x * R, the Montgomery form.
        mul(r, t, r2);
    }
    void from_plain_fe(Fe<N>& r, const Fe<N>& x) const { mul(r, x, r2); }
    void to_plain_fe(Fe<N>& r, const Fe<N>& a) const
    {
        Fe<N> one_plain = {};
        one_plain.v[0] = 1;
        // Multiplying by a plain 1 leaves only the division by R, which removes the Montgomery
        // factor.
        mul(r, a, one_plain);
    }
    int to_plain(mp_num* x, const Fe<N>& a) const
    {
        Fe<N> one_plain = {};
        one_plain.v[0] = 1;
        Fe<N> t;
        mul(t, a, one_plain);
        return fe_to_limbs(x, t);
    }
};

// p = 2^256 - c with a small c (2^256 - 617 for the CryptoPro-A and
// tc26-256-A sets): elements are plain residues and a product is reduced
// by folding its upper half multiplied by c.
struct PmField {
    static constexpr int L = 4;
    uint64_t p[4];
    uint64_t c;
    Fe<4> one;
    Fe<4> rinv; // R^-1 mod p, to leave the Montgomery form of the general numbers

    void init(const mp_mont* m, const uint64_t* r_inverse)
    {
        for (int i = 0; i < 4; ++i)
            p[i] = m->modulus.limbs[i];
        // The low word of p is 2^64 - c, so negating it modulo 2^64 yields c.
        c = (uint64_t)0 - p[0];
        // Elements are plain residues here, so one is literally 1, not R mod p.
        one = {{1, 0, 0, 0}};
        for (int i = 0; i < 4; ++i)
            rinv.v[i] = r_inverse[i];
    }

    // Must hold before init is used with this modulus. The three upper words have to be all ones,
    // and c must stay below 2^32 so that c * c fits in one word, which reduce depends on.
    static bool suits(const mp_num* p)
    {
        if (p->used != 4 || p->limbs[1] != ~(uint64_t)0 || p->limbs[2] != ~(uint64_t)0 || p->limbs[3] != ~(uint64_t)0)
            return false;
        return ((uint64_t)0 - p->limbs[0]) < ((uint64_t)1 << 32);
    }

    void add(Fe<4>& r, const Fe<4>& a, const Fe<4>& b) const
    {
        uint64_t s[4], t[4];
        uint64_t c1 = 0;
        for (int i = 0; i < 4; ++i) {
            u128 x = (u128)a.v[i] + b.v[i] + c1;
            s[i] = (uint64_t)x;
            c1 = (uint64_t)(x >> 64);
        }
        // t = s + c equals s - p modulo 2^256, so the subtraction of p is done as an addition.
        uint64_t c2 = c;
        for (int i = 0; i < 4; ++i) {
            u128 x = (u128)s[i] + c2;
            t[i] = (uint64_t)x;
            c2 = (uint64_t)(x >> 64);
        }
        // A carry from either addition means a + b >= p. For c = 617 and a = b = p - 1, the sum
        // carries and leaves s = 2^256 - 1236; adding 617 gives 2^256 - 619, which is p - 2.
        const uint64_t mask = (uint64_t)0 - (c1 | c2);
        for (int i = 0; i < 4; ++i)
            r.v[i] = (t[i] & mask) | (s[i] & ~mask);
    }

    void sub(Fe<4>& r, const Fe<4>& a, const Fe<4>& b) const
    {
        uint64_t s[4];
        uint64_t br = 0;
        for (int i = 0; i < 4; ++i) {
            u128 d = (u128)a.v[i] - b.v[i] - br;
            s[i] = (uint64_t)d;
            br = (uint64_t)(d >> 64) & 1;
        }
        // A borrow means s = a - b + 2^256; adding p is subtracting c.
        uint64_t sub = c & ((uint64_t)0 - br);
        for (int i = 0; i < 4; ++i) {
            u128 d = (u128)s[i] - sub;
            r.v[i] = (uint64_t)d;
            sub = (uint64_t)(d >> 64) & 1;
        }
    }

    // Takes an 8-word product w. Since 2^256 = c mod p, the upper half times c can be added to the
    // lower half without changing the residue.
    void reduce(Fe<4>& r, const uint64_t* w) const
    {
        uint64_t t[4];
        uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            // The largest product plus two full words is exactly 2^128 - 1 at most, so this sum
            // cannot overflow.
            u128 x = (u128)w[4 + i] * c + w[i] + carry;
            t[i] = (uint64_t)x;
            carry = (uint64_t)(x >> 64);
        }
        // Folds the word that spilled past 2^256. It is at most c, so carry * c stays below 2^64.
        u128 x = (u128)carry * c + t[0];
        t[0] = (uint64_t)x;
        uint64_t k = (uint64_t)(x >> 64);
        for (int i = 1; i < 4; ++i) {
            x = (u128)t[i] + k;
            t[i] = (uint64_t)x;
            k = (uint64_t)(x >> 64);
        }
        // A second carry leaves t tiny, so adding c once more cannot overflow.
        uint64_t add = c & ((uint64_t)0 - k);
        for (int i = 0; i < 4; ++i) {
            x = (u128)t[i] + add;
            t[i] = (uint64_t)x;
            add = (uint64_t)(x >> 64);
        }
        // Final subtraction of p: t >= p exactly when t + c overflows.
        uint64_t s[4];
        uint64_t c2 = c;
        for (int i = 0; i < 4; ++i) {
            x = (u128)t[i] + c2;
            s[i] = (uint64_t)x;
            c2 = (uint64_t)(x >> 64);
        }
        // t is below 2^256 and c is far smaller than p, so at most one subtraction of p is needed.
        const uint64_t mask = (uint64_t)0 - c2;
        for (int i = 0; i < 4; ++i)
            r.v[i] = (s[i] & mask) | (t[i] & ~mask);
    }

    // Forms the full 8-word product row by row, then reduces it. Row 0 and each row's last carry
    // assign words of w, so the array needs no clearing.
    void mul(Fe<4>& r, const Fe<4>& a, const Fe<4>& b) const
    {
        uint64_t w[8];
        {
            u128 x;
            uint64_t c0 = 0;
            for (int i = 0; i < 4; ++i) {
                x = (u128)a.v[i] * b.v[0] + c0;
                w[i] = (uint64_t)x;
                c0 = (uint64_t)(x >> 64);
            }
            w[4] = c0;
            for (int j = 1; j < 4; ++j) {
                c0 = 0;
                const uint64_t bj = b.v[j];
                for (int i = 0; i < 4; ++i) {
                    x = (u128)a.v[i] * bj + w[i + j] + c0;
                    w[i + j] = (uint64_t)x;
                    c0 = (uint64_t)(x >> 64);
                }
                w[j + 4] = c0;
            }
        }
        reduce(r, w);
    }

    // Computes each cross product once and doubles the sum, so it takes 6 + 4 = 10 word
    // multiplications where mul takes 16.
    void sqr(Fe<4>& r, const Fe<4>& a) const
    {
        uint64_t w[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        u128 x;
        // cross products a[i]*a[j], i < j
        uint64_t c0 = 0;
        for (int j = 1; j < 4; ++j) {
            x = (u128)a.v[0] * a.v[j] + c0;
            w[j] = (uint64_t)x;
            c0 = (uint64_t)(x >> 64);
        }
        w[4] = c0;
        c0 = 0;
        for (int j = 2; j < 4; ++j) {
            x = (u128)a.v[1] * a.v[j] + w[1 + j] + c0;
            w[1 + j] = (uint64_t)x;
            c0 = (uint64_t)(x >> 64);
        }
        w[5] = c0;
        x = (u128)a.v[2] * a.v[3] + w[5];
        w[5] = (uint64_t)x;
        w[6] = (uint64_t)(x >> 64);
        // double
        w[7] = w[6] >> 63;
        // Runs from the top down because each word needs the old top bit of the word below it. The
        // bit leaving w[6] was saved in w[7] first.
        for (int i = 6; i > 0; --i)
            w[i] = (w[i] << 1) | (w[i - 1] >> 63);
        w[0] <<= 1;
        // squares
        c0 = 0;
        // Each square covers two words, so a[i]^2 is added at w[2i] and w[2i + 1], with the carry
        // passed on to the next pair.
        for (int i = 0; i < 4; ++i) {
            u128 sq = (u128)a.v[i] * a.v[i];
            x = (u128)w[2 * i] + (uint64_t)sq + c0;
            w[2 * i] = (uint64_t)x;
            x = (u128)w[2 * i + 1] + (uint64_t)(sq >> 64) + (uint64_t)(x >> 64);
            w[2 * i + 1] = (uint64_t)x;
            c0 = (uint64_t)(x >> 64);
        }
        reduce(r, w);
    }

    void from_mont(Fe<4>& r, const mp_num* x) const
    {
        Fe<4> t;
        fe_from_limbs(t, x);
        // The general number holds x * R; multiplying by R^-1 leaves the plain residue.
        mul(r, t, rinv);
    }
    int to_mont(mp_num* x, const Fe<4>& a) const
    {
        // R mod p is c itself.
        Fe<4> rr = {{c, 0, 0, 0}};
        Fe<4> t;
        mul(t, a, rr);
        return fe_to_limbs(x, t);
    }
    // Copies without reducing, so x must already be below p.
    void from_plain(Fe<4>& r, const mp_num* x) const { fe_from_limbs(r, x); }
    void from_plain_fe(Fe<4>& r, const Fe<4>& x) const { r = x; }
    void to_plain_fe(Fe<4>& r, const Fe<4>& a) const { r = a; }
    int to_plain(mp_num* x, const Fe<4>& a) const { return fe_to_limbs(x, a); }
};

// Stands for the affine point (X / Z^2, Y / Z^3). Z = 0 marks the point at infinity, whatever X
// and Y hold.
template <class F> struct Jp {
    Fe<F::L> X, Y, Z;
};

// Point formulas over one field (Jacobian coordinates, EFD "dbl-2001-b",
// "dbl-2007-bl", "add-2007-bl", "madd-2007-bl").
template <class F> struct Curve {
    typedef Fe<F::L> E;
    typedef Jp<F> P;
    F f;
    // Both coefficients must be in the field's own form, as from_plain or from_mont produces it.
    E a;
    E b;
    // May be set only when a = p - 3: dbl then takes a shorter path that never reads a.
    bool a_minus3;

    // y^2 = x^3 + a x + b for plain coordinates, both below p.
    bool on_curve(const E& xp, const E& yp) const
    {
        // The range check comes first because conversion could otherwise accept x + p as another
        // encoding of x.
        if (!fe_below(xp, f.p) || !fe_below(yp, f.p))
            return false;
        E x, y, l, r;
        f.from_plain_fe(x, xp);
        f.from_plain_fe(y, yp);
        f.sqr(l, y);
        f.sqr(r, x);
        // Evaluates the right side as (x^2 + a) * x + b, which saves a multiplication.
        f.add(r, r, a);
        f.mul(r, r, x);
        f.add(r, r, b);
        return fe_eq(l, r);
    }

    void set_infinity(P& r) const
    {
        r.X = f.one;
        r.Y = f.one;
        std::memset(&r.Z, 0, sizeof(r.Z));
    }

    // Doubles in place. Each coordinate of r is overwritten only after its last use as input, so
    // the order of the statements matters.
    void dbl(P& r) const
    {
        if (fe_is_zero(r.Z))
            return;
        // A point with Y = 0 is its own negative, so its double is infinity.
        if (fe_is_zero(r.Y)) {
            set_infinity(r);
            return;
        }
        E t0, t1, t2, t3, t4;
        if (a_minus3) {
            f.sqr(t0, r.Z);     // delta
            f.sqr(t1, r.Y);     // gamma
            f.mul(t2, r.X, t1); // beta
            f.sub(t3, r.X, t0);
            f.add(t4, r.X, t0);
            // With a = -3, 3X^2 + aZ^4 factors into 3 (X - Z^2)(X + Z^2), replacing separate
            // squarings and the multiplication by a.
            f.mul(t3, t3, t4);
            f.add(t4, t3, t3);
            f.add(t3, t4, t3); // alpha = 3 (X - delta)(X + delta)
            f.add(t4, r.Y, r.Z);
            f.sqr(t4, t4);
            f.sub(t4, t4, t1);
            // Equals 2YZ, obtained from one squaring and the squares already at hand.
            f.sub(r.Z, t4, t0); // Z3 = (Y + Z)^2 - gamma - delta
            f.add(t2, t2, t2);
            f.add(t2, t2, t2); // 4 beta
            f.sqr(t4, t3);
            f.sub(t4, t4, t2);
            f.sub(r.X, t4, t2); // X3 = alpha^2 - 8 beta
            f.sub(t2, t2, r.X);
            f.mul(t2, t2, t3);
            f.sqr(t1, t1);
            f.add(t1, t1, t1);
            f.add(t1, t1, t1);
            f.add(t1, t1, t1); // 8 gamma^2
            f.sub(r.Y, t2, t1);
        } else {
            f.sqr(t0, r.X); // XX
            f.sqr(t1, r.Y); // YY
            f.sqr(t2, t1);  // YYYY
            f.sqr(t3, r.Z); // ZZ
            f.add(t4, r.X, t1);
            f.sqr(t4, t4);
            f.sub(t4, t4, t0);
            f.sub(t4, t4, t2);
            // S = 2 ((X + YY)^2 - XX - YYYY) = 4 X YY. With X = 3 and YY = 4 that is 2 (49 - 9 -
            // 16) = 48.
            f.add(t4, t4, t4); // S
            E m;
            f.sqr(m, t3);
            f.mul(m, m, a);
            f.add(m, m, t0);
            f.add(m, m, t0);
            f.add(m, m, t0); // M = 3 XX + a ZZ^2
            f.add(r.Z, r.Y, r.Z);
            f.sqr(r.Z, r.Z);
            f.sub(r.Z, r.Z, t1);
            f.sub(r.Z, r.Z, t3); // Z3 = (Y + Z)^2 - YY - ZZ
            f.sqr(r.X, m);
            f.sub(r.X, r.X, t4);
            f.sub(r.X, r.X, t4); // X3 = M^2 - 2 S
            f.sub(t4, t4, r.X);
            f.mul(t4, t4, m);
            f.add(t2, t2, t2);
            f.add(t2, t2, t2);
            f.add(t2, t2, t2);
            f.sub(r.Y, t4, t2); // Y3 = M (S - X3) - 8 YYYY
        }
    }

    // r += q; q_affine says q.Z is the form of 1 (mixed addition).
    void add(P& r, const P& q, bool q_affine) const
    {
        // This test also runs for q_affine, so an infinite q is skipped whatever the flag says.
        if (fe_is_zero(q.Z))
            return;
        if (fe_is_zero(r.Z)) {
            r = q;
            return;
        }
        E z1z1, z2z2, u1, u2, s1, s2, h, rr;
        f.sqr(z1z1, r.Z);
        if (q_affine) {
            // With Z2 = 1 the scaling of r by Z2^2 and Z2^3 falls away. Passing q_affine for any
            // other nonzero Z2 gives a wrong sum.
            u1 = r.X;
            s1 = r.Y;
        } else {
            f.sqr(z2z2, q.Z);
            f.mul(u1, r.X, z2z2);
            f.mul(s1, q.Z, z2z2);
            f.mul(s1, r.Y, s1);
        }
        f.mul(u2, q.X, z1z1);
        f.mul(s2, r.Z, z1z1);
        f.mul(s2, q.Y, s2);
        // u1, u2 and s1, s2 are the x and y values over a common denominator, so h = 0 means equal
        // x and rr = 0 equal y.
        f.sub(h, u2, u1);
        f.sub(rr, s2, s1);
        // The general formula multiplies Z3 by H and would turn equal points into infinity, so
        // they go to dbl. Equal x with different y means opposite points, whose sum is infinity.
        if (fe_is_zero(h)) {
            if (fe_is_zero(rr))
                dbl(r);
            else
                set_infinity(r);
            return;
        }
        E i, j, v;
        f.add(i, h, h);
        f.sqr(i, i);       // I = (2H)^2
        f.mul(j, h, i);    // J = H I
        f.add(rr, rr, rr); // r = 2 (S2 - S1)
        f.mul(v, u1, i);   // V = U1 I
        if (q_affine) {
            f.add(r.Z, r.Z, h);
            f.sqr(r.Z, r.Z);
            f.sub(r.Z, r.Z, z1z1);
            f.sqr(i, h);
            // Equals 2 Z1 H, the general Z3 with Z2 = 1.
            f.sub(r.Z, r.Z, i); // Z3 = (Z1 + H)^2 - Z1Z1 - HH
        } else {
            f.add(r.Z, r.Z, q.Z);
            f.sqr(r.Z, r.Z);
            f.sub(r.Z, r.Z, z1z1);
            f.sub(r.Z, r.Z, z2z2);
            f.mul(r.Z, r.Z, h); // Z3 = ((Z1 + Z2)^2 - Z1Z1 - Z2Z2) H
        }
        f.sqr(r.X, rr);
        f.sub(r.X, r.X, j);
        f.sub(r.X, r.X, v);
        f.sub(r.X, r.X, v); // X3 = r^2 - J - 2V
        f.sub(v, v, r.X);
        f.mul(v, v, rr);
        f.mul(s1, s1, j);
        f.add(s1, s1, s1);
        f.sub(r.Y, v, s1); // Y3 = r (V - X3) - 2 S1 J
    }

    void neg(P& r) const
    {
        E zero = {};
        // Subtracting from zero keeps Y = 0 at 0 rather than p. Infinity stays infinity, as Z is
        // untouched.
        f.sub(r.Y, zero, r.Y);
    }

    // a^(p-2) with 4-bit windows.
    void inv(E& r, const E& x) const
    {
        uint64_t e[F::L];
        // The initial borrow of 2 subtracts 2 from the lowest word; after that only 0 or 1 is
        // passed on.
        uint64_t br = 2;
        for (int i = 0; i < F::L; ++i) {
            u128 d = (u128)f.p[i] - br;
            e[i] = (uint64_t)d;
            br = (uint64_t)(d >> 64) & 1;
        }
        E tab[16];
        tab[0] = f.one;
        tab[1] = x;
        for (int i = 2; i < 16; ++i)
            f.mul(tab[i], tab[i - 1], x);
        E acc = f.one;
        // Digits run from the most significant down, 64 of them for 4 words. Digit 17, for
        // example, is bits 4 to 7 of e[1].
        for (int nib = F::L * 16 - 1; nib >= 0; --nib) {
            for (int s = 0; s < 4; ++s)
                f.sqr(acc, acc);
            const unsigned d = (unsigned)(e[nib / 16] >> (4 * (nib % 16))) & 15;
            // A zero digit needs no multiplication, and which digits are zero depends on p alone,
            // not on x.
            if (d)
                f.mul(acc, acc, tab[d]);
        }
        r = acc;
    }
};

} // namespace zkr_fast

#endif
