// Multi-precision unsigned integers: 64-bit limbs, least significant first.
#include "zkr_mp.h"

#include <cstdarg>
#include <cstring>

#include "zkr_core.h"
#include "zkr_random.h"

// Arithmetic on unsigned integers, from byte loading and comparison up to division, modular
// inverse and Montgomery products. Two rules tie the functions together: the limb at used - 1 is
// not zero, and the limbs from used up to allocated are zero. Comparison depends on the first;
// mp_add, mp_set_bit and mp_mont_redc read or OR into limbs that the second keeps zero. Arrays are
// enlarged through grow, which leaves the number at zero on failure, mostly without telling the
// caller. Where a result would overwrite an operand still needed, it is built in a temporary and
// its record swapped in.
typedef unsigned __int128 u128;

namespace {

// Restores the rule that the top used limb is not zero, so zero itself has used = 0. Limbs {5, 0,
// 0} with used 3 end with used 1.
void trim(mp_num* x)
{
    while (x->used > 0 && x->limbs[x->used - 1] == 0)
        --x->used;
}

// A number whose growth failed is left at zero.
void fail(mp_num* x)
{
    if (x->limbs)
        std::memset(x->limbs, 0, x->allocated * sizeof(uint64_t));
    x->used = 0;
}

// May move the array, so limb pointers must be fetched again afterwards.
bool grow(mp_num* x, uint64_t k)
{
    if (mp_reserve(x, k))
        return true;
    fail(x);
    return false;
}

// Exchanges pointers and sizes, not limbs, so handing over a result cannot fail. The old array
// ends up in the other record, whose owner must still delete it.
void swap_records(mp_num* a, mp_num* b)
{
    mp_num t = *a;
    *a = *b;
    *b = t;
}

// __builtin_clzll is undefined for 0, hence the test. For w = 5 the result is 3.
int top_bits(uint64_t w)
{
    return w ? 64 - __builtin_clzll(w) : 0;
}

// r := a * b into r's own array; r is neither a nor b.
void mul_into(mp_num* r, const mp_num* a, const mp_num* b)
{
    const uint64_t na = a->used, nb = b->used;
    if (na == 0 || nb == 0) {
        mp_clear(r);
        return;
    }
    // Comes before the limb pointers are taken, because growing may replace r's array.
    if (!grow(r, na + nb))
        return;
    uint64_t* rl = r->limbs;
    std::memset(rl, 0, (r->used > na + nb ? r->used : na + nb) * sizeof(uint64_t));
    const uint64_t *al = a->limbs, *bl = b->limbs;
    // The same array on both sides means a square. Each cross product is computed once: for 10
    // limbs that is 45 cross products and 10 squares, where the plain loop needs 100
    // multiplications.
    if (al == bl && na > 9) {
        // Cross products once, doubled, then the squares.
        for (uint64_t i = 0; i < na; ++i) {
            uint64_t c = 0;
            for (uint64_t j = i + 1; j < na; ++j) {
                // This cannot overflow 128 bits: (2^64 - 1)^2 plus twice (2^64 - 1) is exactly
                // 2^128 - 1.
                u128 t = (u128)al[i] * al[j] + rl[i + j] + c;
                rl[i + j] = (uint64_t)t;
                c = (uint64_t)(t >> 64);
            }
            // Earlier rows have not reached this limb, so the carry is stored, not added.
            rl[i + na] = c;
        }
        uint64_t top = 0;
        // Shifts the cross products left by one bit. No bit falls out at the end, because twice
        // their sum is at most the square, which fits 2 * na limbs.
        for (uint64_t i = 0; i < 2 * na; ++i) {
            uint64_t w = rl[i];
            rl[i] = (w << 1) | top;
            top = w >> 63;
        }
        uint64_t c = 0;
        for (uint64_t i = 0; i < na; ++i) {
            u128 sq = (u128)al[i] * al[i];
            u128 t = (u128)rl[2 * i] + (uint64_t)sq + c;
            rl[2 * i] = (uint64_t)t;
            t = (u128)rl[2 * i + 1] + (uint64_t)(sq >> 64) + (uint64_t)(t >> 64);
            rl[2 * i + 1] = (uint64_t)t;
            c = (uint64_t)(t >> 64);
        }
    } else {
        for (uint64_t j = 0; j < nb; ++j) {
            uint64_t c = 0;
            const uint64_t bj = bl[j];
            for (uint64_t i = 0; i < na; ++i) {
                u128 t = (u128)al[i] * bj + rl[i + j] + c;
                rl[i + j] = (uint64_t)t;
                c = (uint64_t)(t >> 64);
            }
            rl[j + na] = c;
        }
    }
    r->used = na + nb;
    trim(r);
}

// Short division by a divisor below 2^32, on 32-bit halves from the top down.
uint32_t short_divide(mp_num* q, const mp_num* a, uint32_t d)
{
    uint64_t rem = 0;
    // rem stays below d, so below 2^32, and (rem << 32) | half fits 64 bits with a quotient half
    // below 2^32. For 2^32 + 5 divided by 10, the high half gives 0 remainder 1, and the low half
    // 4294967301 gives 429496730 remainder 1.
    for (uint64_t i = a->used; i-- > 0;) {
        uint64_t w = a->limbs[i];
        uint64_t hi = (rem << 32) | (w >> 32);
        uint64_t qh = hi / d;
        rem = hi % d;
        uint64_t lo = (rem << 32) | (w & 0xffffffffu);
        uint64_t ql = lo / d;
        rem = lo % d;
        if (q)
            q->limbs[i] = (qh << 32) | ql;
    }
    return (uint32_t)rem;
}

// Halves x modulo m, for odd m only: an odd x becomes even by adding m, which keeps its residue.
// For x = 3 and m = 7 the result is 10 / 2 = 5, and 2 * 5 is 3 modulo 7.
void halve_mod(mp_num* x, const mp_num* m)
{
    if (x->used && (x->limbs[0] & 1))
        mp_add(x, m);
    mp_shr(x);
}

} // namespace

extern "C" {

// Only resets the fields and frees nothing, so calling it on a number that owns an array leaks
// that array.
void mp_init(mp_num* x)
{
    if (!x)
        return;
    x->limbs = nullptr;
    x->allocated = 0;
    x->used = 0;
}

// The argument list must end with a null pointer, which is what stops the loop.
void mp_inits(mp_num* x, ...)
{
    va_list ap;
    va_start(ap, x);
    for (mp_num* p = x; p; p = va_arg(ap, mp_num*))
        mp_init(p);
    va_end(ap);
}

// Leaves the record as mp_init does, so it can be reused or deleted again.
void mp_delete(mp_num* x)
{
    if (!x)
        return;
    // Temporaries of the operations may hold secret-derived words: no array
    // goes back to the heap uncleared.
    if (x->limbs)
        zkr_explicit_zeromem(x->limbs, x->allocated * sizeof(uint64_t));
    zkr_free(x->limbs);
    mp_init(x);
}

void mp_deletes(mp_num* x, ...)
{
    va_list ap;
    va_start(ap, x);
    for (mp_num* p = x; p; p = va_arg(ap, mp_num*))
        mp_delete(p);
    va_end(ap);
}

// Runs zkr_rng_clear over the whole allocation before mp_delete zeroes and frees it.
void mp_wipe(mp_num* x)
{
    if (!x)
        return;
    if (x->limbs && x->allocated)
        zkr_rng_clear(x->limbs, x->allocated * sizeof(uint64_t));
    mp_delete(x);
}

// Makes room for k limbs plus one spare and keeps the value. On failure it returns 0 with x
// unchanged; grow is the wrapper that then zeroes x.
int mp_reserve(mp_num* x, uint64_t k)
{
    if (x->allocated >= k)
        return 1;
    if (k + 1 > SIZE_MAX / sizeof(uint64_t))
        return 0;
    uint64_t* n = static_cast<uint64_t*>(zkr_malloc((k + 1) * sizeof(uint64_t)));
    if (!n)
        return 0;
    if (x->used)
        std::memcpy(n, x->limbs, x->used * sizeof(uint64_t));
    std::memset(n + x->used, 0, (k + 1 - x->used) * sizeof(uint64_t));
    // The old words may hold a secret: they are cleared before release.
    if (x->limbs) {
        zkr_explicit_zeromem(x->limbs, x->allocated * sizeof(uint64_t));
        zkr_free(x->limbs);
    }
    x->limbs = n;
    x->allocated = k + 1;
    return 1;
}

// Zeroes the whole allocation, not just the used limbs, and keeps the array for reuse.
void mp_clear(mp_num* x)
{
    if (x->limbs)
        std::memset(x->limbs, 0, x->allocated * sizeof(uint64_t));
    x->used = 0;
}

void mp_copy(mp_num* dst, const mp_num* src)
{
    if (dst == src)
        return;
    if (!grow(dst, src->used))
        return;
    if (src->used)
        std::memcpy(dst->limbs, src->limbs, src->used * sizeof(uint64_t));
    // A shorter value leaves old high limbs behind; they are zeroed because later additions and
    // bit sets count on zeros there.
    if (dst->used > src->used)
        std::memset(dst->limbs + src->used, 0, (dst->used - src->used) * sizeof(uint64_t));
    dst->used = src->used;
}

// Returns 1 only when a nonzero value was stored. A return of 0 means either v was 0 or growth
// failed; x is zero in both cases.
int mp_set(mp_num* x, uint64_t v)
{
    mp_clear(x);
    if (v == 0)
        return 0;
    if (!grow(x, 1))
        return 0;
    x->limbs[0] = v;
    x->used = 1;
    return 1;
}

// Zero has no used limbs, so asking for v = 0 gives 0 even when x is zero.
int mp_value_is(const mp_num* x, uint64_t v)
{
    return x->used == 1 && x->limbs[0] == v;
}

void mp_init_set(mp_num* x, uint64_t v)
{
    mp_init(x);
    mp_set(x, v);
}

void mp_init_copy(mp_num* x, const mp_num* y)
{
    mp_init(x);
    mp_copy(x, y);
}

void mp_load_le(mp_num* x, const uint8_t* bytes, size_t len)
{
    mp_clear(x);
    if (len == 0 || !bytes)
        return;
    // Rounds up to whole limbs: 9 bytes need 2. Byte 8 then lands in the low byte of limb 1.
    const uint64_t words = (len + 7) / 8;
    if (!grow(x, words))
        return;
    // Bytes are ORed in, which relies on mp_clear and grow having left the limbs zero.
    for (size_t i = 0; i < len; ++i)
        x->limbs[i / 8] |= (uint64_t)bytes[i] << (8 * (i % 8));
    x->used = words;
    trim(x);
}

void mp_load_be(mp_num* x, const uint8_t* bytes, size_t len)
{
    mp_clear(x);
    if (len == 0 || !bytes)
        return;
    const uint64_t words = (len + 7) / 8;
    if (!grow(x, words))
        return;
    for (size_t i = 0; i < len; ++i)
        x->limbs[i / 8] |= (uint64_t)bytes[len - 1 - i] << (8 * (i % 8));
    x->used = words;
    trim(x);
}

void mp_load(mp_num* x, const uint8_t* bytes, size_t len, int flag)
{
    if (flag)
        mp_load_be(x, bytes, len);
    else
        mp_load_le(x, bytes, len);
}

void mp_init_load_le(mp_num* x, const uint8_t* bytes, size_t len)
{
    mp_init(x);
    mp_load_le(x, bytes, len);
}

void mp_init_load_be(mp_num* x, const uint8_t* bytes, size_t len)
{
    mp_init(x);
    mp_load_be(x, bytes, len);
}

void mp_init_load(mp_num* x, const uint8_t* bytes, size_t len, int flag)
{
    mp_init(x);
    mp_load(x, bytes, len, flag);
}

// Counts the bytes without leading zeros: 0x1FF has 9 bits and needs 2 bytes, while zero needs
// none.
size_t mp_storage_size(const mp_num* x)
{
    if (x->used == 0)
        return 0;
    return 8 * (x->used - 1) + (top_bits(x->limbs[x->used - 1]) + 7) / 8;
}

// Fills exactly len bytes, with zeros above the value. If len is below mp_storage_size, the high
// bytes are dropped without notice.
void mp_store_le(uint8_t* buf, size_t len, const mp_num* x)
{
    for (size_t i = 0; i < len; ++i) {
        const uint64_t w = i / 8;
        buf[i] = w < x->used ? (uint8_t)(x->limbs[w] >> (8 * (i % 8))) : 0;
    }
}

void mp_store_be(uint8_t* buf, size_t len, const mp_num* x)
{
    for (size_t i = 0; i < len; ++i) {
        const uint64_t w = i / 8;
        buf[len - 1 - i] = w < x->used ? (uint8_t)(x->limbs[w] >> (8 * (i % 8))) : 0;
    }
}

void mp_store(uint8_t* buf, size_t len, const mp_num* x, int flag)
{
    if (flag)
        mp_store_be(buf, len, x);
    else
        mp_store_le(buf, len, x);
}

int mp_equal(const mp_num* x, const mp_num* y)
{
    if (x == y)
        return 1;
    if (x->used != y->used)
        return 0;
    for (uint64_t i = 0; i < x->used; ++i)
        if (x->limbs[i] != y->limbs[i])
            return 0;
    return 1;
}

// Returns -1, 0 or 1. More used limbs means a larger number only because top limbs are not zero,
// so both operands must be trimmed.
int mp_cmp(const mp_num* x, const mp_num* y)
{
    if (x->used != y->used)
        return x->used < y->used ? -1 : 1;
    for (uint64_t i = x->used; i-- > 0;)
        if (x->limbs[i] != y->limbs[i])
            return x->limbs[i] < y->limbs[i] ? -1 : 1;
    return 0;
}

// 2^64 has two limbs with a top limb of 1, giving 64 + 1 = 65 bits.
uint64_t mp_bits(const mp_num* x)
{
    if (x->used == 0)
        return 0;
    return 64 * (x->used - 1) + top_bits(x->limbs[x->used - 1]);
}

void mp_shl(mp_num* x)
{
    if (x->used == 0)
        return;
    if (x->limbs[x->used - 1] >> 63) {
        if (!grow(x, x->used + 1))
            return;
        ++x->used;
    }
    // Goes from the top down so that each limb takes the high bit of its lower neighbour before
    // that one is shifted. mp_shr runs the other way for the same reason.
    for (uint64_t i = x->used; i-- > 1;)
        x->limbs[i] = (x->limbs[i] << 1) | (x->limbs[i - 1] >> 63);
    x->limbs[0] <<= 1;
}

void mp_shr(mp_num* x)
{
    if (x->used == 0)
        return;
    for (uint64_t i = 0; i + 1 < x->used; ++i)
        x->limbs[i] = (x->limbs[i] >> 1) | (x->limbs[i + 1] << 63);
    x->limbs[x->used - 1] >>= 1;
    trim(x);
}

void mp_shl_bits(mp_num* x, uint64_t n)
{
    if (x->used == 0 || n == 0)
        return;
    const uint64_t words = n / 64;
    const unsigned bits = n % 64;
    const uint64_t old = x->used;
    if (!grow(x, old + words + 1))
        return;
    uint64_t* l = x->limbs;
    // The first pass ORs into this limb, so it must start at zero. Later passes OR into a limb the
    // previous pass has just written.
    l[old + words] = 0;
    for (uint64_t i = old; i-- > 0;) {
        uint64_t w = l[i];
        // A shift of n = 70 moves by 1 limb and 6 bits. Whole-limb shifts need their own branch,
        // since shifting a 64-bit word by 64 is undefined.
        if (bits) {
            l[i + words + 1] |= w >> (64 - bits);
            l[i + words] = w << bits;
        } else {
            l[i + words] = w;
        }
    }
    for (uint64_t i = 0; i < words; ++i)
        l[i] = 0;
    x->used = old + words + 1;
    trim(x);
}

// Limbs between the old top and the new bit must already be zero, as they become part of the
// number.
void mp_set_bit(mp_num* x, uint64_t i)
{
    const uint64_t w = i / 64;
    if (!grow(x, w + 1))
        return;
    x->limbs[w] |= (uint64_t)1 << (i % 64);
    if (x->used < w + 1)
        x->used = w + 1;
}

int mp_test_bit(const mp_num* x, uint64_t i)
{
    const uint64_t w = i / 64;
    if (w >= x->used)
        return 0;
    return (int)((x->limbs[w] >> (i % 64)) & 1);
}

void mp_add(mp_num* x, const mp_num* y)
{
    const uint64_t n = x->used > y->used ? x->used : y->used;
    if (n == 0)
        return;
    // Both lengths are read before anything changes, because y may be x.
    const uint64_t yn = y->used;
    if (!grow(x, n + 1))
        return;
    uint64_t* xl = x->limbs;
    const uint64_t* yl = y->limbs; // re-read: y may be x itself
    uint64_t c = 0;
    for (uint64_t i = 0; i < n; ++i) {
        u128 t = (u128)xl[i] + (i < yn ? yl[i] : 0) + c;
        xl[i] = (uint64_t)t;
        c = (uint64_t)(t >> 64);
    }
    xl[n] = c;
    // No trim is needed: without a carry, the top limb is at least as large as the nonzero top
    // limb of the longer operand.
    x->used = c ? n + 1 : n;
}

// Needs x >= y. Otherwise the last borrow is lost and the result wraps around modulo 2^(64 *
// used).
void mp_usub(mp_num* x, const mp_num* y)
{
    uint64_t b = 0;
    const uint64_t yn = y->used;
    for (uint64_t i = 0; i < x->used; ++i) {
        if (i >= yn && b == 0)
            break;
        const uint64_t yi = i < yn ? y->limbs[i] : 0;
        const uint64_t xi = x->limbs[i];
        const uint64_t d = xi - yi - b;
        // A borrow arises in two ways: xi < yi, or a difference too small for the incoming borrow.
        // With xi = yi = 5 and b = 1, only the second test catches it.
        b = (xi < yi) || (xi - yi < b);
        x->limbs[i] = d;
    }
    trim(x);
}

// Stores the absolute difference in r and returns the sign of a - b: for 3 and 5, r is 2 and the
// return value is -1.
int mp_sub(mp_num* r, const mp_num* a, const mp_num* b)
{
    if (a == b) {
        mp_clear(r);
        return 0;
    }
    const int s = mp_cmp(a, b);
    const mp_num* big = s >= 0 ? a : b;
    const mp_num* small = s >= 0 ? b : a;
    // Copying the larger operand into r would destroy the smaller one before it is subtracted, so
    // this case uses a temporary.
    if (r == small) {
        mp_num t;
        mp_init_copy(&t, big);
        mp_usub(&t, small);
        swap_records(r, &t);
        mp_delete(&t);
    } else {
        mp_copy(r, big);
        mp_usub(r, small);
    }
    return s;
}

void mp_mul(mp_num* r, const mp_num* a, const mp_num* b)
{
    if (r == a || r == b) {
        mp_num t;
        mp_init(&t);
        mul_into(&t, a, b);
        swap_records(r, &t);
        mp_delete(&t);
        return;
    }
    mul_into(r, a, b);
}

// The product is built in t, so r may be a or b, but t must be neither. Afterwards t holds r's old
// array, which lets a loop reuse both arrays without allocating again.
void mp_mul_swap(mp_num* r, const mp_num* a, const mp_num* b, mp_num* t)
{
    if (a->used == 0 || b->used == 0) {
        mp_clear(r);
        return;
    }
    mul_into(t, a, b);
    swap_records(r, t);
}

// q and r may each be null. With a zero divisor nothing is written, so the outputs keep their old
// values.
void mp_divide(mp_num* q, mp_num* r, const mp_num* a, const mp_num* d)
{
    if (d->used == 0)
        return;
    if (d->used == 1 && d->limbs[0] < ((uint64_t)1 << 32)) {
        mp_num qt;
        mp_init(&qt);
        if (q && !grow(&qt, a->used)) {
            mp_delete(&qt);
            return;
        }
        if (q)
            qt.used = a->used;
        // The quotient goes to a temporary and r is set only afterwards, so either output may
        // share a's record.
        const uint32_t rem = short_divide(q ? &qt : nullptr, a, (uint32_t)d->limbs[0]);
        trim(&qt);
        if (r)
            mp_set(r, rem);
        if (q)
            swap_records(q, &qt);
        mp_delete(&qt);
        return;
    }
    mp_num rem, sd, qt;
    mp_init_copy(&rem, a);
    mp_inits(&sd, &qt, nullptr);
    if (mp_cmp(a, d) >= 0) {
        // Lines up the top bits of divisor and dividend. For a = 7 * 2^40 and d = 2 * 2^40 the
        // shift is 1: subtracting 4 * 2^40 sets bit 1, subtracting 2 * 2^40 sets bit 0, and the
        // quotient is 3 with remainder 2^40.
        const uint64_t shift = mp_bits(a) - mp_bits(d);
        mp_copy(&sd, d);
        mp_shl_bits(&sd, shift);
        for (uint64_t i = shift + 1; i-- > 0;) {
            if (mp_cmp(&rem, &sd) >= 0) {
                mp_usub(&rem, &sd);
                mp_set_bit(&qt, i);
            }
            mp_shr(&sd);
        }
    }
    if (q)
        swap_records(q, &qt);
    if (r)
        swap_records(r, &rem);
    mp_deletes(&rem, &sd, &qt, nullptr);
}

// Unlike mp_divide, a zero modulus is given a meaning here: r becomes a copy of a.
void mp_remainder(mp_num* r, const mp_num* a, const mp_num* m)
{
    if (m->used == 0) {
        mp_copy(r, a);
        return;
    }
    mp_divide(nullptr, r, a, m);
}

uint32_t mp_mod_u32(const mp_num* a, uint32_t m)
{
    // Also keeps short_divide from dividing by zero.
    if (m <= 1)
        return 0;
    return short_divide(nullptr, a, m);
}

void mp_mod(mp_num* a, const mp_num* m)
{
    if (m->used == 0)
        return;
    if (m->used == 1 && m->limbs[0] < ((uint64_t)1 << 32)) {
        mp_set(a, mp_mod_u32(a, (uint32_t)m->limbs[0]));
        return;
    }
    // Values only slightly above m, such as a sum of two reduced numbers, are finished by a few
    // subtractions; after five, the full division takes over.
    int n = 0;
    while (n < 5 && mp_cmp(a, m) >= 0) {
        mp_usub(a, m);
        ++n;
    }
    if (n == 5)
        mp_remainder(a, a, m);
}

void mp_add_mod(mp_num* a, const mp_num* b, const mp_num* m)
{
    mp_add(a, b);
    mp_mod(a, m);
}

// Adds m until a is at least b, so both should be reduced already, or the loop may run long. For a
// = 2, b = 5 and m = 7 it forms 9 - 5 = 4.
void mp_sub_mod(mp_num* a, const mp_num* b, const mp_num* m)
{
    if (a == b) {
        mp_clear(a);
        return;
    }
    while (mp_cmp(a, b) < 0) {
        const uint64_t before = a->used;
        mp_add(a, m);
        if (m->used == 0 || (a->used == 0 && before != 0))
            return; // no modulus, or growth failed
    }
    mp_usub(a, b);
}

// Subtracts a from a copy of m: a = 3 and m = 7 give 4.
void mp_negate_mod(mp_num* a, const mp_num* m)
{
    mp_num t;
    mp_init_copy(&t, m);
    mp_sub_mod(&t, a, m);
    swap_records(a, &t);
    mp_delete(&t);
}

// r is left untouched when a is zero. No error is reported when a and m share a factor, and r is
// then not an inverse, so callers must make sure they are coprime.
void mp_inv_mod(mp_num* r, const mp_num* a, const mp_num* m)
{
    if (a->used == 0)
        return;
    if (mp_value_is(a, 1)) {
        mp_set(r, 1);
        return;
    }
    if (m->used == 0)
        return;
    if (m->limbs[0] & 1) {
        mp_num u, v, x1, x2;
        mp_init_copy(&u, a);
        mp_init_copy(&v, m);
        mp_init_set(&x1, 1);
        mp_init(&x2);
        // Throughout, x1 * a equals u and x2 * a equals v modulo m, so each change to u or v is
        // mirrored in x1 or x2. For a = 3 and m = 7, v goes 7, 4, 2, 1 while x2 goes 0, 6, 3, 5;
        // the loop ends at u = 0 with x2 = 5, and 15 is 1 modulo 7.
        while (u.used != 0) {
            while (u.used && !(u.limbs[0] & 1)) {
                mp_shr(&u);
                halve_mod(&x1, m);
            }
            while (v.used && !(v.limbs[0] & 1)) {
                mp_shr(&v);
                halve_mod(&x2, m);
            }
            if (v.used == 0)
                break; // growth failure; the result is meaningless anyway
            // Both are odd at this point, so the difference is even and the next round can halve
            // it.
            if (mp_cmp(&u, &v) < 0) {
                mp_usub(&v, &u);
                mp_sub_mod(&x2, &x1, m);
            } else {
                mp_usub(&u, &v);
                mp_sub_mod(&x1, &x2, m);
            }
        }
        mp_mod(&x2, m);
        swap_records(r, &x2);
        mp_wipe(&u);
        mp_wipe(&v);
        mp_wipe(&x1);
        mp_wipe(&x2);
        return;
    }
    // Even modulus: extended Euclid with sign-magnitude coefficients.
    mp_num r0, r1, t0, t1, q, rr, prod, nt;
    mp_init_copy(&r0, m);
    mp_init_copy(&r1, a);
    mp_init(&t0);
    mp_init_set(&t1, 1);
    mp_inits(&q, &rr, &prod, &nt, nullptr);
    int s0 = 1, s1 = 1;
    // r0 and r1 stay equal to a times the signed t0 and t1 modulo m. For a = 3 and m = 8 the
    // quotients are 2, 1 and 2, the coefficients run 0, 1, -2, 3, and the result is 3, since 9 is
    // 1 modulo 8.
    while (r1.used != 0) {
        mp_divide(&q, &rr, &r0, &r1);
        swap_records(&r0, &r1);
        swap_records(&r1, &rr);
        // new t = t0 - q*t1
        mp_mul(&prod, &q, &t1);
        int ns;
        // With equal signs the magnitudes are subtracted and the sign may flip; with different
        // signs they add up and keep the sign of t0.
        if (s0 == s1) {
            const int c = mp_sub(&nt, &t0, &prod);
            ns = c >= 0 ? s0 : -s0;
        } else {
            mp_copy(&nt, &t0);
            mp_add(&nt, &prod);
            ns = s0;
        }
        swap_records(&t0, &t1);
        s0 = s1;
        swap_records(&t1, &nt);
        s1 = ns;
    }
    // Maps a negative coefficient to its positive residue. For a = 3 and m = 10 it is -3, which
    // becomes 7.
    if (s0 < 0 && t0.used) {
        mp_num pos;
        mp_init_copy(&pos, m);
        mp_mod(&t0, m);
        mp_usub(&pos, &t0);
        swap_records(&t0, &pos);
        mp_delete(&pos);
    }
    swap_records(r, &t0);
    mp_deletes(&r0, &r1, &t0, &t1, &q, &rr, &prod, &nt, nullptr);
}

// The modulus must be odd, or m0 has no inverse modulo 2^64. A zero modulus returns at once and
// leaves ctx unset.
void mp_mont_init(mp_mont* ctx, const mp_num* m)
{
    if (m->used == 0)
        return;
    mp_init_copy(&ctx->modulus, m);
    ctx->bits = mp_bits(m);
    const uint64_t m0 = m->limbs[0];
    uint64_t inv = 1;
    // Finds the inverse of m0 one bit at a time: after step i, m0 * inv is 1 modulo 2^(i+1). For
    // m0 = 7, inv grows from 1 to 3 to 7, and 49 is 1 modulo 16. The last mask is separate because
    // a shift by 64 is undefined.
    for (int i = 1; i < 64; ++i) {
        const uint64_t mask = i == 63 ? ~(uint64_t)0 : (((uint64_t)1 << (i + 1)) - 1);
        if (((m0 * inv) & mask) != 1)
            inv |= (uint64_t)1 << i;
    }
    ctx->m_inv = (uint64_t)0 - inv;
    const uint64_t k = m->used;
    mp_init(&ctx->r2);
    // With R = 2^(64k), this bit is R squared; the loop below reduces it modulo m.
    mp_set_bit(&ctx->r2, 128 * k);
    mp_num s;
    mp_init(&s);
    while (mp_cmp(&ctx->r2, m) >= 0) {
        mp_copy(&s, m);
        mp_shl_bits(&s, mp_bits(&ctx->r2) - mp_bits(m));
        // The shifted modulus has as many bits as r2, so halving it once is enough to bring it
        // below.
        if (mp_cmp(&s, &ctx->r2) > 0)
            mp_shr(&s);
        const uint64_t before = ctx->r2.used;
        mp_usub(&ctx->r2, &s);
        if (s.used == 0 && before)
            break; // growth failed
    }
    mp_delete(&s);
    mp_init_copy(&ctx->r1, &ctx->r2);
    // Reducing R^2 mod m divides it by R, so r1 becomes R mod m, the Montgomery form of 1.
    mp_mont_redc(&ctx->r1, ctx);
}

void mp_mont_delete(mp_mont* ctx)
{
    if (!ctx)
        return;
    mp_delete(&ctx->modulus);
    mp_delete(&ctx->r2);
    mp_delete(&ctx->r1);
}

// Replaces x by x / R modulo m, where R is 2^64 to the power of the modulus's limb count. Each
// round adds the multiple of m that clears the lowest remaining limb, so the final shift by k
// limbs loses nothing.
void mp_mont_redc(mp_num* x, const mp_mont* ctx)
{
    const uint64_t k = ctx->modulus.used;
    if (k == 0)
        return;
    if (!grow(x, 2 * k + 1))
        return;
    uint64_t* xl = x->limbs;
    const uint64_t* ml = ctx->modulus.limbs;
    const uint64_t top = x->allocated;
    for (uint64_t i = 0; i < k; ++i) {
        // For m = 3, m_inv is 0x5555555555555555. With x = 1, u is the same value, u * 3 + 1 is
        // 2^64, the low limb turns to zero and the carry leaves 1 as the result.
        const uint64_t u = xl[i] * ctx->m_inv;
        uint64_t c = 0;
        for (uint64_t j = 0; j < k; ++j) {
            u128 t = (u128)u * ml[j] + xl[i + j] + c;
            xl[i + j] = (uint64_t)t;
            c = (uint64_t)(t >> 64);
        }
        // The carry may run through several limbs above the current window, so it is followed
        // until it dies out.
        for (uint64_t j = i + k; c && j < top; ++j) {
            u128 t = (u128)xl[j] + c;
            xl[j] = (uint64_t)t;
            c = (uint64_t)(t >> 64);
        }
    }
    uint64_t end = x->used > 2 * k + 1 ? x->used : 2 * k + 1;
    if (end > top)
        end = top;
    for (uint64_t i = 0; i < end; ++i)
        xl[i] = i + k < end ? xl[i + k] : 0;
    x->used = end - k;
    trim(x);
    // For x below m * R the shifted value is below 2m, so at most one subtraction remains.
    mp_mod(x, &ctx->modulus);
}

// Gives a * b / R. If both operands are in Montgomery form the result is too; if only one is, the
// result is the plain product modulo m.
void mp_mont_mul(mp_num* r, const mp_num* a, const mp_num* b, const mp_mont* ctx)
{
    mp_mul(r, a, b);
    mp_mont_redc(r, ctx);
}

// Same result as mp_mont_mul, but with the caller's scratch number t, under the rules of
// mp_mul_swap.
void mp_mont_mul_swap(mp_num* r, const mp_num* a, const mp_num* b, const mp_mont* ctx, mp_num* t)
{
    mp_mul_swap(r, a, b, t);
    mp_mont_redc(r, ctx);
}

// For plain operands: the first step leaves a * b / R, and multiplying by R^2 and reducing again
// cancels that factor, giving a * b modulo m.
void mp_mont_mul_mod(mp_num* r, const mp_num* a, const mp_num* b, const mp_mont* ctx)
{
    mp_mont_mul(r, a, b, ctx);
    mp_mont_mul(r, r, &ctx->r2, ctx);
}

} // extern "C"
