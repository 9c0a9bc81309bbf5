// Curve contexts, point checks, group operations and scalar multiplication.
//
// Two arithmetic paths share one multiplication algorithm: the general
// numbers of zkr_mp.h (any prime size; the group-operation slots of the
// context) and fixed-width field elements for the 4- and 8-word primes of
// the table, with a dedicated reduction for p = 2^256 - c.
#include "zkr_ecc.h"

#include <cstring>

#include "ecc_field.h"
#include "ecc_internal.h"
#include "zkr_random.h"

namespace {

enum FastKind { kGeneral = 0, kPm256 = 1, kMont4 = 2, kMont8 = 3 };

mp_num* S(zkr_ecc_curve* c, int i)
{
    return &c->scratch[i];
}

// Montgomery product through the context's swap scratch (scratch 4).
void mm(zkr_ecc_curve* c, mp_num* r, const mp_num* a, const mp_num* b)
{
    mp_mont_mul_swap(r, a, b, &c->field, &c->scratch[4]);
}

const mp_num* P_(const zkr_ecc_curve* c)
{
    return &c->field.modulus;
}

bool is_zero(const mp_num* x)
{
    return x->used == 0;
}

void set_infinity3(zkr_ecc_curve* c, zkr_point3* p)
{
    mp_copy(&p->X, &c->field.r1);
    mp_copy(&p->Y, &c->field.r1);
    mp_clear(&p->Z);
}

bool reserve3(zkr_point3* p, uint64_t words)
{
    return mp_reserve(&p->X, words) && mp_reserve(&p->Y, words) && mp_reserve(&p->Z, words);
}

// Words every number of a point formula may need: a product of two
// reduced values plus the REDC carry word.
uint64_t work_words(const zkr_ecc_curve* c)
{
    return 2 * c->field.modulus.used + 2;
}

} // namespace

// ---- group operations on the general numbers ----------------------------

static void double_common(zkr_ecc_curve* c, zkr_point3* p, bool a3)
{
    if (is_zero(&p->Z))
        return;
    if (is_zero(&p->Y)) {
        set_infinity3(c, p);
        return;
    }
    const mp_num* m = P_(c);
    mp_num *s0 = S(c, 0), *s1 = S(c, 1), *s2 = S(c, 2), *s3 = S(c, 3);
    if (a3) {
        mm(c, s0, &p->Z, &p->Z); // Z^2
        mp_copy(s1, &p->X);
        mp_sub_mod(s1, s0, m); // X - Z^2
        mp_copy(s2, &p->X);
        mp_add_mod(s2, s0, m); // X + Z^2
        mm(c, s1, s1, s2);
        mp_copy(s2, s1);
        mp_add_mod(s2, s1, m);
        mp_add_mod(s2, s1, m); // M = 3 (X - Z^2)(X + Z^2)
    } else {
        mm(c, s0, &p->Z, &p->Z);
        mm(c, s0, s0, s0);    // Z^4
        mm(c, s0, s0, &c->a); // a Z^4
        mm(c, s1, &p->X, &p->X);
        mp_copy(s2, s1);
        mp_add_mod(s2, s1, m);
        mp_add_mod(s2, s1, m);
        mp_add_mod(s2, s0, m); // M = 3 X^2 + a Z^4
    }
    mm(c, &p->Z, &p->Y, &p->Z);
    mp_add_mod(&p->Z, &p->Z, m); // Z' = 2 Y Z
    mm(c, s0, &p->Y, &p->Y);     // Y^2
    mm(c, s1, &p->X, s0);
    mp_add_mod(s1, s1, m);
    mp_add_mod(s1, s1, m); // S = 4 X Y^2
    mm(c, s0, s0, s0);     // Y^4
    mp_add_mod(s0, s0, m);
    mp_add_mod(s0, s0, m);
    mp_add_mod(s0, s0, m); // 8 Y^4
    mm(c, s3, s2, s2);
    mp_sub_mod(s3, s1, m);
    mp_sub_mod(s3, s1, m); // X' = M^2 - 2 S
    mp_copy(&p->X, s3);
    mp_sub_mod(s1, &p->X, m);
    mm(c, &p->Y, s2, s1);
    mp_sub_mod(&p->Y, s0, m); // Y' = M (S - X') - 8 Y^4
}

static void add_common(zkr_ecc_curve* c, zkr_point3* p, const zkr_point3* q, bool mixed)
{
    if (is_zero(&q->Z))
        return;
    if (is_zero(&p->Z)) {
        zkr_point3_copy(p, q);
        return;
    }
    const mp_num* m = P_(c);
    mp_num *s0 = S(c, 0), *s1 = S(c, 1), *s2 = S(c, 2), *s3 = S(c, 3);
    if (mixed) {
        mp_copy(s1, &p->X); // U1
        mp_copy(s2, &p->Y); // S1
    } else {
        mm(c, s0, &q->Z, &q->Z);
        mm(c, s1, &p->X, s0); // U1 = X1 Z2^2
        mm(c, s0, s0, &q->Z);
        mm(c, s2, &p->Y, s0); // S1 = Y1 Z2^3
    }
    mm(c, s0, &p->Z, &p->Z);
    mm(c, s3, &q->X, s0); // U2 = X2 Z1^2
    mm(c, s0, s0, &p->Z);
    mm(c, s0, &q->Y, s0); // S2 = Y2 Z1^3
    if (mp_equal(s1, s3)) {
        if (mp_equal(s2, s0))
            c->dbl(c, p);
        else
            mp_clear(&p->Z);
        return;
    }
    mp_sub_mod(s3, s1, m); // H
    mp_sub_mod(s0, s2, m); // r
    if (!mixed)
        mm(c, &p->Z, &p->Z, &q->Z);
    mm(c, &p->Z, &p->Z, s3); // Z3 = Z1 Z2 H
    mm(c, &p->X, s3, s3);    // H^2
    mm(c, &p->Y, &p->X, s3); // H^3
    mm(c, s1, s1, &p->X);    // U1 H^2
    mm(c, &p->X, s0, s0);
    mp_sub_mod(&p->X, &p->Y, m);
    mp_sub_mod(&p->X, s1, m);
    mp_sub_mod(&p->X, s1, m); // X3 = r^2 - H^3 - 2 U1 H^2
    mp_sub_mod(s1, &p->X, m);
    mm(c, s1, s0, s1);
    mm(c, s2, s2, &p->Y); // S1 H^3
    mp_copy(&p->Y, s1);
    mp_sub_mod(&p->Y, s2, m); // Y3 = r (U1 H^2 - X3) - S1 H^3
}

extern "C" {

void ecc_point_double_a3_wstr(zkr_ecc_curve* c, zkr_point3* p);
void ecc_point_double_wstr(zkr_ecc_curve* c, zkr_point3* p);
void ecc_point_add_wstr(zkr_ecc_curve* c, zkr_point3* p, const zkr_point3* q);
void ecc_point_add_mixed_wstr(zkr_ecc_curve* c, zkr_point3* p, const zkr_point3* q);
void wstr_point_convert_to_affine(zkr_ecc_curve* c, const zkr_point3* p, zkr_point2* out);
void wstr_point_convert_to_projective(zkr_ecc_curve* c, const zkr_point2* p, zkr_point3* out);
void ecc_point_negate_wstr(zkr_ecc_curve* c, zkr_point3* p);

void ecc_point_double_a3_wstr(zkr_ecc_curve* c, zkr_point3* p)
{
    double_common(c, p, true);
}

void ecc_point_double_wstr(zkr_ecc_curve* c, zkr_point3* p)
{
    double_common(c, p, false);
}

void ecc_point_add_wstr(zkr_ecc_curve* c, zkr_point3* p, const zkr_point3* q)
{
    add_common(c, p, q, false);
}

void ecc_point_add_mixed_wstr(zkr_ecc_curve* c, zkr_point3* p, const zkr_point3* q)
{
    add_common(c, p, q, true);
}

void wstr_point_convert_to_affine(zkr_ecc_curve* c, const zkr_point3* p, zkr_point2* out)
{
    if (is_zero(&p->Z)) {
        mp_clear(&out->x);
        mp_clear(&out->y);
        return;
    }
    mp_num zi, zi2, zi3;
    mp_inits(&zi, &zi2, &zi3, nullptr);
    mp_inv_mod(&zi, &p->Z, P_(c));                  // (zR)^-1
    mp_mont_mul(&zi, &zi, &c->field.r2, &c->field); // plain z^-1
    mp_mont_mul_mod(&zi2, &zi, &zi, &c->field);
    mp_mont_mul_mod(&zi3, &zi2, &zi, &c->field);
    // A Montgomery product of a Montgomery-form value with a plain one is plain.
    mp_mont_mul(&out->x, &p->X, &zi2, &c->field);
    mp_mont_mul(&out->y, &p->Y, &zi3, &c->field);
    mp_deletes(&zi, &zi2, &zi3, nullptr);
}

void wstr_point_convert_to_projective(zkr_ecc_curve* c, const zkr_point2* p, zkr_point3* out)
{
    mp_mont_mul(&out->X, &p->x, &c->field.r2, &c->field);
    mp_mont_mul(&out->Y, &p->y, &c->field.r2, &c->field);
    mp_copy(&out->Z, &c->field.r1);
}

void ecc_point_negate_wstr(zkr_ecc_curve* c, zkr_point3* p)
{
    if (is_zero(&p->Y))
        return;
    mp_negate_mod(&p->Y, P_(c));
}

} // extern "C"

// ---- scalar multiplication ----------------------------------------------

namespace {

// r := a AND NOT b
bool and_not(mp_num* r, const mp_num* a, const mp_num* b)
{
    if (!mp_reserve(r, a->used))
        return false;
    for (uint64_t i = 0; i < a->used; ++i)
        r->limbs[i] = a->limbs[i] & ~(i < b->used ? b->limbs[i] : 0);
    for (uint64_t i = a->used; i < r->used; ++i)
        r->limbs[i] = 0;
    r->used = a->used;
    while (r->used && r->limbs[r->used - 1] == 0)
        --r->used;
    return true;
}

// The NAF digit masks of k into the context's last two scratch numbers.
bool naf_masks(zkr_ecc_curve* c, const mp_num* k, mp_num* pos, mp_num* neg)
{
    mp_num t, h;
    mp_init_copy(&t, k);
    mp_shr(&t);
    mp_init_copy(&h, k);
    mp_add(&h, &t);
    bool ok = (h.used != 0 || k->used == 0) && and_not(pos, &h, &t) && and_not(neg, &t, &h);
    (void)c;
    mp_wipe(&t);
    mp_wipe(&h);
    return ok;
}

void wipe_mask(mp_num* x)
{
    if (x->limbs)
        zkr_explicit_zeromem(x->limbs, x->allocated * sizeof(uint64_t));
    x->used = 0;
}

// A scalar as a read-only run of words, least significant first.
struct Scalar {
    const uint64_t* w;
    uint64_t n; // no top zero words
    Scalar(const uint64_t* words, uint64_t count) : w(words), n(count)
    {
        while (n && w[n - 1] == 0)
            --n;
    }
    explicit Scalar(const mp_num* k) : Scalar(k->limbs, k->used) {}
    uint64_t bits() const { return n ? 64 * (n - 1) + (64 - __builtin_clzll(w[n - 1])) : 0; }
    int test(uint64_t i) const { return i / 64 < n ? (int)((w[i / 64] >> (i % 64)) & 1) : 0; }
    // A number record over the same words, for the general operations.
    mp_num view() const { return mp_num{const_cast<uint64_t*>(w), n, n}; }
};

// Shared by both arithmetic paths. B supplies the point type, the group
// operations and the storage for the window table.
template <class B> ZkrRet mul_scalar(B& be, typename B::Pt& p, const Scalar& ks)
{
    typedef typename B::Pt Pt;
    zkr_ecc_curve* c = be.ctx;
    const mp_num kv = ks.view();
    const mp_num* k = &kv;
    const uint64_t nb = ks.bits();
    if (nb == 0) {
        be.set_infinity(p);
        return ZKR_SUCCESS;
    }
    const uint64_t w = c->window;
    if (w == 1 || nb <= 15) {
        mp_num *pos = S(c, (int)c->scratch_points), *neg = S(c, (int)c->scratch_points + 1);
        if (!naf_masks(c, k, pos, neg))
            return ZKR_UNKNOWN_ERROR;
        Pt* st = be.slots(2);
        if (!st) {
            wipe_mask(pos);
            wipe_mask(neg);
            return ZKR_UNKNOWN_ERROR;
        }
        Pt &acc = st[0], &minus = st[1];
        be.copy(acc, p);
        be.copy(minus, p);
        be.neg(minus);
        const uint64_t hb = mp_bits(pos) > mp_bits(neg) ? mp_bits(pos) : mp_bits(neg);
        for (uint64_t i = hb - 1; i-- > 0;) {
            be.dbl(acc);
            if (mp_test_bit(pos, i))
                be.add_input(acc, p);
            else if (mp_test_bit(neg, i))
                be.add_input(acc, minus);
        }
        be.copy(p, acc);
        be.release_slots();
        wipe_mask(pos);
        wipe_mask(neg);
        return ZKR_SUCCESS;
    }
    const uint64_t half = (uint64_t)1 << (w - 1);
    Pt* st = be.slots(half + 1);
    if (!st)
        return ZKR_UNKNOWN_ERROR;
    Pt& acc = st[0];
    Pt* t = st + 1;
    be.copy(t[0], p);
    for (uint64_t i = 1; i < w; ++i)
        be.dbl(t[0]);
    for (uint64_t i = 1; i < half; ++i) {
        be.copy(t[i], t[i - 1]);
        be.add_input(t[i], p);
    }
    uint64_t top = 0;
    for (uint64_t i = 0; i < w; ++i)
        top = (top << 1) | (uint64_t)ks.test(nb - 1 - i);
    be.copy(acc, t[top - half]);
    int64_t i = (int64_t)nb - (int64_t)w - 1;
    while (i >= 0) {
        if (!ks.test((uint64_t)i)) {
            be.dbl(acc);
            --i;
        } else if ((uint64_t)i + 1 >= w) {
            uint64_t v = 0;
            for (uint64_t j = 0; j < w; ++j) {
                v = (v << 1) | (uint64_t)ks.test((uint64_t)i - j);
                be.dbl(acc);
            }
            be.add(acc, t[v - half]);
            i -= (int64_t)w;
        } else {
            for (; i >= 0; --i) {
                be.dbl(acc);
                if (ks.test((uint64_t)i))
                    be.add_input(acc, p);
            }
        }
    }
    be.copy(p, acc);
    be.release_slots();
    return ZKR_SUCCESS;
}

// General numbers: points are zkr_point3 records, operations the slots.
struct MpBackend {
    typedef zkr_point3 Pt;
    zkr_ecc_curve* ctx;
    bool input_affine;
    Pt* st = nullptr;
    size_t count = 0;

    void set_infinity(Pt& p) { set_infinity3(ctx, &p); }
    void copy(Pt& d, const Pt& s) { zkr_point3_copy(&d, &s); }
    void dbl(Pt& p) { ctx->dbl(ctx, &p); }
    void add(Pt& p, const Pt& q) { ctx->add(ctx, &p, &q); }
    void add_input(Pt& p, const Pt& q)
    {
        if (input_affine)
            ctx->add_mixed(ctx, &p, &q);
        else
            ctx->add(ctx, &p, &q);
    }
    void neg(Pt& p) { ctx->negate(ctx, &p); }
    Pt* slots(size_t n)
    {
        st = static_cast<Pt*>(zkr_malloc(n * sizeof(Pt)));
        if (!st)
            return nullptr;
        count = n;
        bool ok = true;
        for (size_t i = 0; i < n; ++i) {
            zkr_point3_init(&st[i]);
            ok = ok && reserve3(&st[i], work_words(ctx));
        }
        if (!ok) {
            release_slots();
            return nullptr;
        }
        return st;
    }
    void release_slots()
    {
        for (size_t i = 0; i < count; ++i)
            ecc_point3_wipe(&st[i]);
        zkr_free(st);
        st = nullptr;
        count = 0;
    }
};

// Fixed-width field: the table lives on the stack.
template <class F> struct FastBackend {
    typedef zkr_fast::Jp<F> Pt;
    zkr_ecc_curve* ctx;
    zkr_fast::Curve<F> cv;
    bool input_affine = false;
    Pt st[9];
    size_t count = 0;

    void set_infinity(Pt& p) { cv.set_infinity(p); }
    void copy(Pt& d, const Pt& s) { d = s; }
    void dbl(Pt& p) { cv.dbl(p); }
    void add(Pt& p, const Pt& q) { cv.add(p, q, false); }
    void add_input(Pt& p, const Pt& q) { cv.add(p, q, input_affine); }
    void neg(Pt& p) { cv.neg(p); }
    Pt* slots(size_t n)
    {
        if (n > 9)
            return nullptr;
        count = n;
        return st;
    }
    void release_slots()
    {
        zkr_explicit_zeromem(st, sizeof(st));
        count = 0;
    }
};

template <class F> void setup_fast(FastBackend<F>& be, zkr_ecc_curve* c);

template <> void setup_fast(FastBackend<zkr_fast::PmField>& be, zkr_ecc_curve* c)
{
    be.ctx = c;
    be.cv.f.init(&c->field, c->fast_rinv);
    be.cv.f.from_mont(be.cv.a, &c->a);
    be.cv.f.from_plain(be.cv.b, &c->b);
    be.cv.a_minus3 = c->dbl == ecc_point_double_a3_wstr;
}

template <int N> void setup_fast(FastBackend<zkr_fast::MontField<N>>& be, zkr_ecc_curve* c)
{
    be.ctx = c;
    be.cv.f.init(&c->field);
    be.cv.f.from_mont(be.cv.a, &c->a);
    be.cv.f.from_plain(be.cv.b, &c->b);
    be.cv.a_minus3 = c->dbl == ecc_point_double_a3_wstr;
}

// k * P for a Jacobian point in Montgomery form.
template <class F> ZkrRet fast_mul3(zkr_ecc_curve* c, const mp_num* k, zkr_point3* p)
{
    FastBackend<F> be;
    setup_fast(be, c);
    typename FastBackend<F>::Pt q;
    be.cv.f.from_mont(q.X, &p->X);
    be.cv.f.from_mont(q.Y, &p->Y);
    be.cv.f.from_mont(q.Z, &p->Z);
    be.input_affine = zkr_fast::fe_eq(q.Z, be.cv.f.one);
    ZkrRet r = mul_scalar(be, q, Scalar(k));
    if (r == ZKR_SUCCESS &&
        !(be.cv.f.to_mont(&p->X, q.X) && be.cv.f.to_mont(&p->Y, q.Y) && be.cv.f.to_mont(&p->Z, q.Z)))
        r = ZKR_UNKNOWN_ERROR;
    zkr_explicit_zeromem(&q, sizeof(q));
    return r;
}

// k * P for affine plain coordinates, converted back with one inversion.
template <class F> ZkrRet fast_mul2(zkr_ecc_curve* c, const mp_num* k, const zkr_point2* in, zkr_point2* out)
{
    FastBackend<F> be;
    setup_fast(be, c);
    typename FastBackend<F>::Pt q;
    be.cv.f.from_plain(q.X, &in->x);
    be.cv.f.from_plain(q.Y, &in->y);
    q.Z = be.cv.f.one;
    be.input_affine = true;
    ZkrRet r = mul_scalar(be, q, Scalar(k));
    if (r == ZKR_SUCCESS) {
        if (zkr_fast::fe_is_zero(q.Z)) {
            mp_clear(&out->x);
            mp_clear(&out->y);
        } else {
            zkr_fast::Fe<F::L> zi, zi2, x, y;
            be.cv.inv(zi, q.Z);
            be.cv.f.sqr(zi2, zi);
            be.cv.f.mul(x, q.X, zi2);
            be.cv.f.mul(zi2, zi2, zi);
            be.cv.f.mul(y, q.Y, zi2);
            if (!(be.cv.f.to_plain(&out->x, x) && be.cv.f.to_plain(&out->y, y)))
                r = ZKR_UNKNOWN_ERROR;
            zkr_explicit_zeromem(&x, sizeof(x));
            zkr_explicit_zeromem(&y, sizeof(y));
            zkr_explicit_zeromem(&zi, sizeof(zi));
            zkr_explicit_zeromem(&zi2, sizeof(zi2));
        }
    }
    zkr_explicit_zeromem(&q, sizeof(q));
    return r;
}

// k * (x, y) for a point of 2n bytes in the curve's byte order; the point
// at infinity comes out as 2n zero bytes. out may be in.
template <class F> ZkrRet fast_mul_bytes(zkr_ecc_curve* c, const Scalar& k, const uint8_t* in, uint8_t* out)
{
    typedef zkr_fast::Fe<F::L> E;
    FastBackend<F> be;
    setup_fast(be, c);
    const size_t n = c->n;
    typename FastBackend<F>::Pt q;
    E x, y;
    zkr_fast::fe_from_bytes(x, in, n, c->byte_order);
    zkr_fast::fe_from_bytes(y, in + n, n, c->byte_order);
    be.cv.f.from_plain_fe(q.X, x);
    be.cv.f.from_plain_fe(q.Y, y);
    q.Z = be.cv.f.one;
    be.input_affine = true;
    ZkrRet r = mul_scalar(be, q, k);
    if (r == ZKR_SUCCESS) {
        if (zkr_fast::fe_is_zero(q.Z)) {
            std::memset(out, 0, 2 * n);
        } else {
            E zi, zi2;
            be.cv.inv(zi, q.Z);
            be.cv.f.sqr(zi2, zi);
            be.cv.f.mul(x, q.X, zi2);
            be.cv.f.mul(zi2, zi2, zi);
            be.cv.f.mul(y, q.Y, zi2);
            be.cv.f.to_plain_fe(x, x);
            be.cv.f.to_plain_fe(y, y);
            zkr_fast::fe_to_bytes(out, n, x, c->byte_order);
            zkr_fast::fe_to_bytes(out + n, n, y, c->byte_order);
            zkr_explicit_zeromem(&zi, sizeof(zi));
            zkr_explicit_zeromem(&zi2, sizeof(zi2));
        }
    }
    zkr_explicit_zeromem(&q, sizeof(q));
    zkr_explicit_zeromem(&x, sizeof(x));
    zkr_explicit_zeromem(&y, sizeof(y));
    return r;
}

template <class F> ZkrRet fast_check_bytes(zkr_ecc_curve* c, const uint8_t* x, size_t xl, const uint8_t* y, size_t yl)
{
    FastBackend<F> be;
    setup_fast(be, c);
    zkr_fast::Fe<F::L> px, py;
    zkr_fast::fe_from_bytes(px, x, xl, c->byte_order);
    zkr_fast::fe_from_bytes(py, y, yl, c->byte_order);
    return be.cv.on_curve(px, py) ? ZKR_SUCCESS : ZKR_WRONG_KEY;
}

// Words of the fixed-width order arithmetic, 0 when the curve has none.
int order_words(const zkr_ecc_curve* c)
{
    const uint64_t w = c->order.modulus.used;
    if (c->fast_kind == kGeneral || (w != 4 && w != 8) || w != c->field.modulus.used)
        return 0;
    return (int)w;
}

// r := a * b * h mod q for byte strings a and b of at most 8N bytes (N the
// order's words); flags: 1 a = 0 mod q, 2 b = 0 mod q, 4 a h = 0 mod q.
template <int N>
int order_product(const zkr_ecc_curve* c, const uint8_t* a, size_t al, const uint8_t* b, size_t bl, uint64_t h,
                  uint64_t* r)
{
    zkr_fast::MontField<N> f;
    f.init(&c->order);
    zkr_fast::Fe<N> x, y, t, hh = {};
    zkr_fast::fe_from_bytes(x, a, al, c->byte_order);
    zkr_fast::fe_from_bytes(y, b, bl, c->byte_order);
    hh.v[0] = h;
    // A Montgomery product with R^2 reduces any value below R.
    f.mul(x, x, f.r2);
    f.mul(y, y, f.r2);
    f.mul(hh, hh, f.r2);
    int flags = 0;
    if (zkr_fast::fe_is_zero(x))
        flags |= 1;
    if (zkr_fast::fe_is_zero(y))
        flags |= 2;
    f.mul(t, x, hh);
    if (zkr_fast::fe_is_zero(t))
        flags |= 4;
    f.mul(t, t, y);
    zkr_fast::Fe<N> one = {};
    one.v[0] = 1;
    f.mul(t, t, one);
    for (int i = 0; i < N; ++i)
        r[i] = t.v[i];
    zkr_explicit_zeromem(&x, sizeof(x));
    zkr_explicit_zeromem(&y, sizeof(y));
    zkr_explicit_zeromem(&t, sizeof(t));
    return flags;
}

ZkrRet general_mul3(zkr_ecc_curve* c, const mp_num* k, zkr_point3* p)
{
    // With every array in circulation at full size, the swap forms of the
    // point formulas never need to grow one.
    if (!reserve3(p, work_words(c)))
        return ZKR_UNKNOWN_ERROR;
    MpBackend be;
    be.ctx = c;
    be.input_affine = mp_equal(&p->Z, &c->field.r1) != 0;
    return mul_scalar(be, *p, Scalar(k));
}

bool init_scratch(zkr_ecc_curve* c)
{
    const uint64_t count = 7;
    c->scratch = static_cast<mp_num*>(zkr_malloc(count * sizeof(mp_num)));
    if (!c->scratch)
        return false;
    for (uint64_t i = 0; i < count; ++i)
        mp_init(&c->scratch[i]);
    c->scratch_points = 5;
    c->scratch_masks = 2;
    for (uint64_t i = 0; i < count; ++i)
        if (!mp_reserve(&c->scratch[i], work_words(c)))
            return false;
    return true;
}

} // namespace

// ---- internal entry points ----------------------------------------------

void ecc_point2_wipe(zkr_point2* p)
{
    mp_wipe(&p->x);
    mp_wipe(&p->y);
}

void ecc_point3_wipe(zkr_point3* p)
{
    mp_wipe(&p->X);
    mp_wipe(&p->Y);
    mp_wipe(&p->Z);
}

void ecc_load_xy(const zkr_ecc_curve* ctx, zkr_point2* p, const uint8_t* bytes)
{
    mp_load(&p->x, bytes, ctx->n, ctx->byte_order);
    mp_load(&p->y, bytes + ctx->n, ctx->n, ctx->byte_order);
}

void ecc_store_xy(const zkr_ecc_curve* ctx, const zkr_point2* p, uint8_t* bytes)
{
    mp_store(bytes, ctx->n, &p->x, ctx->byte_order);
    mp_store(bytes + ctx->n, ctx->n, &p->y, ctx->byte_order);
}

ZkrRet ecc_mul_affine_general(zkr_ecc_curve* c, const mp_num* k, const zkr_point2* in, zkr_point2* out)
{
    zkr_point3 p;
    zkr_point3_init(&p);
    if (!reserve3(&p, work_words(c))) {
        ecc_point3_wipe(&p);
        return ZKR_UNKNOWN_ERROR;
    }
    c->to_projective(c, in, &p);
    ZkrRet r = general_mul3(c, k, &p);
    if (r == ZKR_SUCCESS)
        c->to_affine(c, &p, out);
    ecc_point3_wipe(&p);
    return r;
}

ZkrRet ecc_mul_affine(zkr_ecc_curve* c, const mp_num* k, const zkr_point2* in, zkr_point2* out)
{
    switch (c->fast_kind) {
    case kPm256:
        return fast_mul2<zkr_fast::PmField>(c, k, in, out);
    case kMont4:
        return fast_mul2<zkr_fast::MontField<4>>(c, k, in, out);
    case kMont8:
        return fast_mul2<zkr_fast::MontField<8>>(c, k, in, out);
    default:
        return ecc_mul_affine_general(c, k, in, out);
    }
}

ZkrRet ecc_mul_base(zkr_ecc_curve* c, const mp_num* k, zkr_point2* out)
{
    // The base point keeps Z = R, so REDC alone gives its plain coordinates.
    zkr_point2 g;
    mp_init_copy(&g.x, &c->base.X);
    mp_init_copy(&g.y, &c->base.Y);
    mp_mont_redc(&g.x, &c->field);
    mp_mont_redc(&g.y, &c->field);
    ZkrRet r = ecc_mul_affine(c, k, &g, out);
    zkr_point2_delete(&g);
    return r;
}

ZkrRet ecc_fast_mul_bytes(zkr_ecc_curve* c, const uint64_t* k, size_t words, const uint8_t* in, uint8_t* out)
{
    const Scalar s(k, words);
    switch (c->fast_kind) {
    case kPm256:
        return fast_mul_bytes<zkr_fast::PmField>(c, s, in, out);
    case kMont4:
        return fast_mul_bytes<zkr_fast::MontField<4>>(c, s, in, out);
    case kMont8:
        return fast_mul_bytes<zkr_fast::MontField<8>>(c, s, in, out);
    default:
        return ZKR_NOT_SUPPORTED;
    }
}

int ecc_order_product(const zkr_ecc_curve* c, const uint8_t* a, size_t al, const uint8_t* b, size_t bl, uint64_t h,
                      uint64_t* r)
{
    const int w = order_words(c);
    if (w == 0 || al > 8 * (size_t)w || bl > 8 * (size_t)w)
        return -1;
    return w == 4 ? order_product<4>(c, a, al, b, bl, h, r) : order_product<8>(c, a, al, b, bl, h, r);
}

int ecc_order_words(const zkr_ecc_curve* c)
{
    return order_words(c);
}

void ecc_base_xy(zkr_ecc_curve* c, uint8_t* out)
{
    zkr_point2 g;
    mp_init_copy(&g.x, &c->base.X);
    mp_init_copy(&g.y, &c->base.Y);
    mp_mont_redc(&g.x, &c->field);
    mp_mont_redc(&g.y, &c->field);
    ecc_store_xy(c, &g, out);
    zkr_point2_delete(&g);
}

// ---- public interface ---------------------------------------------------

extern "C" {

void zkr_point2_init(zkr_point2* p)
{
    if (!p)
        return;
    mp_init(&p->x);
    mp_init(&p->y);
}

void zkr_point2_delete(zkr_point2* p)
{
    if (!p)
        return;
    mp_delete(&p->x);
    mp_delete(&p->y);
}

void zkr_point2_init_load(zkr_point2* p, const uint8_t* x, size_t x_length, const uint8_t* y, size_t y_length,
                          int byte_order)
{
    if (!p)
        return;
    mp_init_load(&p->x, x, x_length, byte_order);
    mp_init_load(&p->y, y, y_length, byte_order);
}

void zkr_point2_store(const zkr_point2* p, uint8_t* x, size_t x_length, uint8_t* y, size_t y_length, int byte_order)
{
    if (!p)
        return;
    if (x)
        mp_store(x, x_length, &p->x, byte_order);
    if (y)
        mp_store(y, y_length, &p->y, byte_order);
}

void zkr_point3_init(zkr_point3* p)
{
    if (!p)
        return;
    mp_init(&p->X);
    mp_init(&p->Y);
    mp_init(&p->Z);
}

void zkr_point3_delete(zkr_point3* p)
{
    if (!p)
        return;
    mp_delete(&p->X);
    mp_delete(&p->Y);
    mp_delete(&p->Z);
}

void zkr_point3_copy(zkr_point3* dst, const zkr_point3* src)
{
    if (!dst || !src)
        return;
    mp_copy(&dst->X, &src->X);
    mp_copy(&dst->Y, &src->Y);
    mp_copy(&dst->Z, &src->Z);
}

ZkrRet zkr_ecc_curve_release(zkr_ecc_curve* ctx)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    mp_wipe(&ctx->field.modulus);
    mp_wipe(&ctx->field.r1);
    mp_wipe(&ctx->field.r2);
    mp_wipe(&ctx->order.modulus);
    mp_wipe(&ctx->order.r1);
    mp_wipe(&ctx->order.r2);
    mp_wipe(&ctx->a);
    mp_wipe(&ctx->b);
    ecc_point3_wipe(&ctx->base);
    if (ctx->scratch) {
        for (uint64_t i = 0; i < ctx->scratch_points + ctx->scratch_masks; ++i)
            mp_wipe(&ctx->scratch[i]);
        zkr_free(ctx->scratch);
        ctx->scratch = nullptr;
    }
    return ZKR_SUCCESS;
}

ZkrRet zkr_ecc_curve_init_canonical(const zkr_ecc_params* pr, zkr_ecc_curve* ctx)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!pr)
        return ZKR_WRONG_INPUT;
    if (pr->cofactor < 1 || pr->cofactor > 4)
        return ZKR_WRONG_PARAMS;
    if (pr->bits < 112 || pr->bits > 2048)
        return ZKR_WRONG_LENGTH;
    if (!pr->a || !pr->b)
        return ZKR_WRONG_PARAMS;
    const uint32_t n = (pr->bits + 7) / 8;
    if (pr->a_length == 0 || pr->a_length > n || pr->b_length == 0 || pr->b_length > n)
        return ZKR_WRONG_LENGTH;
    if (!pr->q || !pr->p || !pr->x || !pr->y)
        return ZKR_WRONG_PARAMS;
    if (pr->x_length == 0 || pr->x_length > n || pr->y_length == 0 || pr->y_length > n || pr->q_length == 0 ||
        pr->q_length > n + 1 || pr->p_length == 0 || pr->p_length > n)
        return ZKR_WRONG_LENGTH;
    if (pr->window < 1 || pr->window > 4)
        return ZKR_WRONG_PARAMS;

    std::memset(ctx, 0, sizeof(*ctx));
    ctx->n = n;
    ctx->bits = pr->bits;
    ctx->cofactor = pr->cofactor;
    ctx->byte_order = pr->byte_order;
    ctx->window = pr->window;

    mp_num p, q, x, y;
    mp_init_load(&p, pr->p, pr->p_length, pr->byte_order);
    mp_init_load(&q, pr->q, pr->q_length, pr->byte_order);
    // An even or zero modulus has no Montgomery form.
    if (p.used == 0 || q.used == 0 || !(p.limbs[0] & 1) || !(q.limbs[0] & 1)) {
        mp_deletes(&p, &q, nullptr);
        return ZKR_WRONG_PARAMS;
    }
    mp_mont_init(&ctx->field, &p);
    mp_mont_init(&ctx->order, &q);
    mp_deletes(&p, &q, nullptr);

    mp_init_load(&ctx->a, pr->a, pr->a_length, pr->byte_order);
    mp_init_load(&ctx->b, pr->b, pr->b_length, pr->byte_order);
    {
        mp_num t;
        mp_init_copy(&t, &ctx->field.modulus);
        const int sign = mp_sub(&t, &ctx->field.modulus, &ctx->a);
        const bool a3 = sign > 0 && mp_value_is(&t, 3);
        mp_delete(&t);
        ctx->dbl = a3 ? ecc_point_double_a3_wstr : ecc_point_double_wstr;
    }
    mp_mont_mul(&ctx->a, &ctx->a, &ctx->field.r2, &ctx->field);

    ctx->add = ecc_point_add_wstr;
    ctx->add_mixed = ecc_point_add_mixed_wstr;
    ctx->to_affine = wstr_point_convert_to_affine;
    ctx->to_projective = wstr_point_convert_to_projective;
    ctx->negate = ecc_point_negate_wstr;

    zkr_point3_init(&ctx->base);
    mp_init_load(&x, pr->x, pr->x_length, pr->byte_order);
    mp_init_load(&y, pr->y, pr->y_length, pr->byte_order);
    zkr_point2 g = {x, y};
    wstr_point_convert_to_projective(ctx, &g, &ctx->base);
    mp_deletes(&g.x, &g.y, nullptr);

    // A failed growth leaves a number at zero; none of these may be zero.
    if (!init_scratch(ctx) || !reserve3(&ctx->base, work_words(ctx)) || ctx->field.modulus.used == 0 ||
        ctx->field.r1.used == 0 || ctx->order.r1.used == 0 || ctx->base.Z.used == 0) {
        zkr_ecc_curve_release(ctx);
        return ZKR_UNKNOWN_ERROR;
    }

    const mp_num* m = &ctx->field.modulus;
    if (zkr_fast::PmField::suits(m)) {
        // R^-1 = (R mod p)^-1 leaves the Montgomery form of the general numbers.
        mp_num rinv;
        mp_init(&rinv);
        mp_inv_mod(&rinv, &ctx->field.r1, m);
        for (int i = 0; i < 4; ++i)
            ctx->fast_rinv[i] = (uint64_t)i < rinv.used ? rinv.limbs[i] : 0;
        mp_delete(&rinv);
        ctx->fast_kind = kPm256;
    } else if (m->used == 4) {
        ctx->fast_kind = kMont4;
    } else if (m->used == 8) {
        ctx->fast_kind = kMont8;
    } else {
        ctx->fast_kind = kGeneral;
    }
    return ZKR_SUCCESS;
}

ZkrRet zkr_ecc_curve_create(uint32_t id, zkr_ecc_curve* ctx)
{
    zkr_ecc_params params;
    ZkrRet r = zkr_ecc_curve_params(id, &params);
    if (r != ZKR_SUCCESS)
        return r;
    return zkr_ecc_curve_init_canonical(&params, ctx);
}

ZkrRet zkr_ecc_point_check(zkr_ecc_curve* ctx, const zkr_point2* p)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!p)
        return ZKR_WRONG_INPUT;
    const mp_num* m = P_(ctx);
    // Coordinates must be residues: a value not below p names no point.
    if (mp_cmp(&p->x, m) >= 0 || mp_cmp(&p->y, m) >= 0)
        return ZKR_WRONG_KEY;
    // Every number is reserved up front, so that no step below allocates
    // (a failed growth would leave zeros that compare equal).
    mp_num l, r, a, t;
    mp_inits(&l, &r, &a, &t, nullptr);
    const uint64_t w = work_words(ctx);
    if (!mp_reserve(&l, w) || !mp_reserve(&r, w) || !mp_reserve(&a, w) || !mp_reserve(&t, w)) {
        mp_deletes(&l, &r, &a, &t, nullptr);
        return ZKR_UNKNOWN_ERROR;
    }
    const mp_mont* f = &ctx->field;
    mp_mont_mul_swap(&r, &p->x, &p->x, f, &t);
    mp_mont_mul_swap(&r, &r, &f->r2, f, &t); // x^2
    mp_copy(&a, &ctx->a);
    mp_mont_redc(&a, f); // plain a
    mp_add_mod(&r, &a, m);
    mp_mont_mul_swap(&r, &r, &p->x, f, &t);
    mp_mont_mul_swap(&r, &r, &f->r2, f, &t); // (x^2 + a) x
    mp_add_mod(&r, &ctx->b, m);
    mp_mont_mul_swap(&l, &p->y, &p->y, f, &t);
    mp_mont_mul_swap(&l, &l, &f->r2, f, &t); // y^2
    const int eq = mp_equal(&l, &r);
    mp_deletes(&l, &r, &a, &t, nullptr);
    return eq ? ZKR_SUCCESS : ZKR_WRONG_KEY;
}

ZkrRet zkr_ecc_point_check_xy(zkr_ecc_curve* ctx, const uint8_t* x, size_t x_length, const uint8_t* y, size_t y_length)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!x || !y)
        return ZKR_WRONG_INPUT;
    if (x_length == 0 || x_length > ctx->n || y_length == 0 || y_length > ctx->n)
        return ZKR_WRONG_LENGTH;
    switch (ctx->fast_kind) {
    case kPm256:
        return fast_check_bytes<zkr_fast::PmField>(ctx, x, x_length, y, y_length);
    case kMont4:
        return fast_check_bytes<zkr_fast::MontField<4>>(ctx, x, x_length, y, y_length);
    case kMont8:
        return fast_check_bytes<zkr_fast::MontField<8>>(ctx, x, x_length, y, y_length);
    default:
        break;
    }
    zkr_point2 p;
    zkr_point2_init_load(&p, x, x_length, y, y_length, ctx->byte_order);
    ZkrRet r = zkr_ecc_point_check(ctx, &p);
    zkr_point2_delete(&p);
    return r;
}

ZkrRet zkr_ecc_check_public_key_shared(zkr_ecc_curve* ctx, const uint8_t* point, size_t length)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (length != 2 * (size_t)ctx->n)
        return ZKR_WRONG_LENGTH;
    if (!point)
        return ZKR_WRONG_INPUT;
    return zkr_ecc_point_check_xy(ctx, point, ctx->n, point + ctx->n, ctx->n);
}

ZkrRet zkr_ecc_point_affine_to_projective(zkr_ecc_curve* ctx, const uint8_t* point, size_t length, zkr_point3* out)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!out)
        return ZKR_WRONG_OUTPUT;
    if (length != 2 * (size_t)ctx->n)
        return ZKR_WRONG_LENGTH;
    if (!point)
        return ZKR_WRONG_INPUT;
    zkr_point2 p;
    zkr_point2_init(&p);
    ecc_load_xy(ctx, &p, point);
    ctx->to_projective(ctx, &p, out);
    zkr_point2_delete(&p);
    return ZKR_SUCCESS;
}

ZkrRet zkr_ecc_point_projective_to_affine(zkr_ecc_curve* ctx, const zkr_point3* p, uint8_t* buffer, size_t length)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!buffer)
        return ZKR_WRONG_OUTPUT;
    if (length != 2 * (size_t)ctx->n)
        return ZKR_WRONG_LENGTH;
    if (!p)
        return ZKR_WRONG_INPUT;
    zkr_point2 a;
    zkr_point2_init(&a);
    ctx->to_affine(ctx, p, &a);
    ecc_store_xy(ctx, &a, buffer);
    ecc_point2_wipe(&a);
    return ZKR_SUCCESS;
}

ZkrRet zkr_ecc_point_negate(zkr_ecc_curve* ctx, zkr_point3* p)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!p)
        return ZKR_WRONG_INPUT;
    ctx->negate(ctx, p);
    return ZKR_SUCCESS;
}

ZkrRet zkr_ecc_point_add(zkr_ecc_curve* ctx, zkr_point3* p, const zkr_point3* q)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!p || !q)
        return ZKR_WRONG_INPUT;
    if (mp_equal(&q->Z, &ctx->field.r1))
        ctx->add_mixed(ctx, p, q);
    else
        ctx->add(ctx, p, q);
    return ZKR_SUCCESS;
}

ZkrRet zkr_ecc_point_mul_scalar(zkr_ecc_curve* ctx, const mp_num* k, zkr_point3* p)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!k || !p)
        return ZKR_WRONG_INPUT;
    switch (ctx->fast_kind) {
    case kPm256:
        return fast_mul3<zkr_fast::PmField>(ctx, k, p);
    case kMont4:
        return fast_mul3<zkr_fast::MontField<4>>(ctx, k, p);
    case kMont8:
        return fast_mul3<zkr_fast::MontField<8>>(ctx, k, p);
    default:
        return general_mul3(ctx, k, p);
    }
}

ZkrRet zkr_ecc_point_mul_scalar_xy(zkr_ecc_curve* ctx, const uint8_t* k, size_t k_length, uint8_t* point,
                                   size_t point_length)
{
    ZkrRet r = zkr_ecc_check_public_key_shared(ctx, point, point_length);
    if (r != ZKR_SUCCESS)
        return r;
    if (!k && k_length)
        return ZKR_WRONG_INPUT;
    if (ctx->fast_kind != kGeneral && k_length <= 64) {
        // The scalar stays on the stack and is cleared there.
        uint64_t w[8] = {0};
        uint8_t kb[64] = {0};
        if (k_length)
            std::memcpy(kb, k, k_length);
        if (ctx->byte_order)
            zkr_reverse(kb, k_length);
        for (size_t i = 0; i < k_length; ++i)
            w[i / 8] |= (uint64_t)kb[i] << (8 * (i % 8));
        r = ecc_fast_mul_bytes(ctx, w, 8, point, point);
        zkr_explicit_zeromem(w, sizeof(w));
        zkr_explicit_zeromem(kb, sizeof(kb));
        return r;
    }
    mp_num s;
    mp_init_load(&s, k, k_length, ctx->byte_order);
    zkr_point2 p;
    zkr_point2_init(&p);
    ecc_load_xy(ctx, &p, point);
    r = ecc_mul_affine(ctx, &s, &p, &p);
    if (r == ZKR_SUCCESS)
        ecc_store_xy(ctx, &p, point);
    mp_wipe(&s);
    ecc_point2_wipe(&p);
    return r;
}

ZkrRet zkr_ecc_point_check_infinity(zkr_ecc_curve* ctx, const zkr_point2* p)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!p)
        return ZKR_WRONG_INPUT;
    zkr_point3 q;
    zkr_point3_init(&q);
    if (!reserve3(&q, work_words(ctx))) {
        zkr_point3_delete(&q);
        return ZKR_UNKNOWN_ERROR;
    }
    ctx->to_projective(ctx, p, &q);
    ZkrRet r = ZKR_SUCCESS;
    if (ctx->cofactor != 1) {
        mp_num h;
        mp_init_set(&h, ctx->cofactor);
        r = general_mul3(ctx, &h, &q);
        mp_delete(&h);
    }
    if (r == ZKR_SUCCESS)
        r = is_zero(&q.Z) ? ZKR_SUCCESS : ZKR_WRONG_KEY;
    ecc_point3_wipe(&q);
    return r;
}

ZkrRet zkr_ecc_point_check_infinity_xy(zkr_ecc_curve* ctx, const uint8_t* x, size_t x_length, const uint8_t* y,
                                       size_t y_length)
{
    if (!ctx)
        return ZKR_WRONG_CONTEXT;
    if (!x || !y)
        return ZKR_WRONG_INPUT;
    if (x_length == 0 || x_length > ctx->n || y_length == 0 || y_length > ctx->n)
        return ZKR_WRONG_LENGTH;
    zkr_point2 p;
    zkr_point2_init_load(&p, x, x_length, y, y_length, ctx->byte_order);
    ZkrRet r = zkr_ecc_point_check_infinity(ctx, &p);
    ecc_point2_wipe(&p);
    return r;
}

} // extern "C"
