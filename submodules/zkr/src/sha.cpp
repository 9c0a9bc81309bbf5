// SHA-1, SHA-224/256 and SHA-384/512 (FIPS 180-4). SHA-256 uses the x86
// SHA extensions when the processor has them.
#include <cstring>

#include "hash_internal.h"
#include "zkr_hash.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Implements the SHA family as sets of three functions, compress, last and reset, which an init
// call plugs into a shared hash context. Compression folds one block into the chaining words and
// advances the bit counter; the last step pads the buffered bytes, compresses them and writes the
// digest big-endian. SHA-224 and SHA-384 reuse the code of their larger relatives and differ in
// start values and digest length. On x86, a processor check picks one of two interchangeable
// SHA-256 compressions, which must leave the same chaining words and counter.
#define ZKR_HAVE_SHANI_PATH 1
#endif

using namespace zkr_detail;

namespace {

// ---------------------------------------------------------------- SHA-1

void sha1_compress(zkr_hash_ctx* c, const uint8_t* p)
{
    uint32_t* h = c->work.d;
    // Only the last 16 schedule words are needed at a time, so the 80-word schedule lives in a
    // ring of 16.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be32(p + 4 * i);
    uint32_t a = h[0], b = h[1], cc = h[2], d = h[3], e = h[4];
// Modulo 16, i + 13, i + 8 and i + 2 are the words 3, 8 and 14 places back, and slot i still holds
// the one 16 back. For i = 16 the slots are 13, 8, 2 and 0. The macro overwrites its slot, so it
// has to be evaluated once per step and in rising order of i.
#define SHA1_W(i) (w[(i)&15] = rol32(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// t is computed from the old values before the shift moves them down. wi appears once in the body
// because SHA1_W changes the ring.
#define SHA1_STEP(f, k, wi)                                                                                            \
    do {                                                                                                               \
        uint32_t t = rol32(a, 5) + (f) + e + (k) + (wi);                                                               \
        e = d;                                                                                                         \
        d = cc;                                                                                                        \
        cc = rol32(b, 30);                                                                                             \
        b = a;                                                                                                         \
        a = t;                                                                                                         \
    } while (0)
    // The first 16 steps take the message words directly; from step 16 on the words come from the
    // ring.
    for (int i = 0; i < 16; ++i)
        SHA1_STEP((b & cc) | (~b & d), 0x5A827999u, w[i]);
    for (int i = 16; i < 20; ++i)
        SHA1_STEP((b & cc) | (~b & d), 0x5A827999u, SHA1_W(i));
    for (int i = 20; i < 40; ++i)
        SHA1_STEP(b ^ cc ^ d, 0x6ED9EBA1u, SHA1_W(i));
    // This is the bitwise majority of b, cc and d; the groups before and after use their XOR.
    for (int i = 40; i < 60; ++i)
        SHA1_STEP((b & cc) | (b & d) | (cc & d), 0x8F1BBCDCu, SHA1_W(i));
    for (int i = 60; i < 80; ++i)
        SHA1_STEP(b ^ cc ^ d, 0xCA62C1D6u, SHA1_W(i));
#undef SHA1_STEP
#undef SHA1_W
    // Adding the old chaining values makes the result depend on all earlier blocks and keeps the
    // step function from being simply run backwards.
    h[0] += a;
    h[1] += b;
    h[2] += cc;
    h[3] += d;
    h[4] += e;
    // The counter advances here, in compression, so it covers whole blocks and leaves out bytes
    // still in the buffer.
    c->bit_counter[0] += 512;
}

// Pads with 0x80, zeros and the 64-bit big-endian bit length.
void md_pad_64(zkr_hash_ctx* c)
{
    uint8_t* buf = hash_buffer(c);
    // The buffered bytes are added to the counter now, since compressing a padding block below
    // advances it by another 512. A message of 3 bytes gives 24.
    uint64_t bits = c->bit_counter[0] + 8 * c->fill;
    size_t f = c->fill;
    buf[f++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 buffered bytes f becomes 56 and
    // everything fits; with 56 it becomes 57, so this block is filled with zeros and compressed,
    // and the length goes into a second one.
    if (f > 56) {
        std::memset(buf + f, 0, 64 - f);
        c->compress(c, buf);
        f = 0;
    }
    std::memset(buf + f, 0, 56 - f);
    store_be64(buf + 56, bits);
    // Going through the context's pointer lets SHA-1 and both SHA-256 compressions share this
    // padding.
    c->compress(c, buf);
}

void sha1_last(zkr_hash_ctx* c, uint8_t* out, size_t n)
{
    md_pad_64(c);
    uint8_t digest[20];
    for (int i = 0; i < 5; ++i)
        store_be32(digest + 4 * i, c->work.d[i]);
    // The digest is built in full and then cut to n, which must not exceed 20.
    std::memcpy(out, digest, n);
}

void sha1_reset(zkr_hash_ctx* c)
{
    // Besides the start values, the counters and the fill level have to return to zero, or the
    // next message would be padded with a wrong length.
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
    static const uint32_t iv[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::memcpy(c->work.d, iv, sizeof iv);
}

// -------------------------------------------------------------- SHA-256

alignas(16) const uint32_t K256[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void sha256_compress(zkr_hash_ctx* c, const uint8_t* p)
{
    uint32_t* h = c->work.d;
    // A ring of 16 words replaces the full schedule of 64.
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be32(p + 4 * i);
    uint32_t a = h[0], b = h[1], cc = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
        uint32_t wi;
        if (i < 16) {
            wi = w[i];
        } else {
            // i + 1 and i + 14 are the words 15 and 2 places back; below, i + 9 is the one 7 back
            // and slot i the one 16 back. For i = 16 these are slots 1, 14, 9 and 0.
            uint32_t w15 = w[(i + 1) & 15], w2 = w[(i + 14) & 15];
            uint32_t s0 = ror32(w15, 7) ^ ror32(w15, 18) ^ (w15 >> 3);
            uint32_t s1 = ror32(w2, 17) ^ ror32(w2, 19) ^ (w2 >> 10);
            wi = w[i & 15] = w[i & 15] + s0 + w[(i + 9) & 15] + s1;
        }
        // t1 mixes hh, e, f and g with the round constant and the schedule word, and t2 mixes a, b
        // and cc. Both are taken before the shift, which replaces those values.
        uint32_t t1 = hh + (ror32(e, 6) ^ ror32(e, 11) ^ ror32(e, 25)) + ((e & f) ^ (~e & g)) + K256[i] + wi;
        uint32_t t2 = (ror32(a, 2) ^ ror32(a, 13) ^ ror32(a, 22)) + ((a & b) ^ (a & cc) ^ (b & cc));
        // The shift runs from hh upwards so that each variable is copied before it is overwritten;
        // e and a take in the new sums.
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = cc;
        cc = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += cc;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
    c->bit_counter[0] += 512;
}

#ifdef ZKR_HAVE_SHANI_PATH
// The target attribute permits these instructions in this one function, so it may run only after
// cpu_has_sha_ni has returned true.
__attribute__((target("sha,sse4.1,ssse3"))) void sha256_compress_shani(zkr_hash_ctx* c, const uint8_t* p)
{
    uint32_t* h = c->work.d;
    // Reverses the bytes within each 32-bit lane, because message words are big-endian and the
    // processor is little-endian.
    const __m128i MASK = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The round instruction wants the state split as ABEF and CDGH, not in the a..h order of the
    // context, so the words are regrouped here and put back at the end.
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);               // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);         // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);      // CDGH
    const __m128i abef_save = state0, cdgh_save = state1;

    // Four vectors of four words form the same 16-word ring that the portable version uses.
    __m128i m[4];
    for (int i = 0; i < 4; ++i)
        m[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), MASK);

#pragma GCC unroll 16
    // Each pass does four rounds, so 16 passes make 64. Unrolled, the indices modulo 4 become
    // constants.
    for (int g = 0; g < 16; ++g) {
        // The aligned load relies on the 16-byte alignment of K256; 4 * g words is a whole number
        // of 16-byte steps.
        __m128i msg = _mm_add_epi32(m[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(K256 + 4 * g)));
        // The instruction performs two rounds with the lower two words of msg. The two state
        // halves then swap roles for the next two rounds.
        state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
        // Completes the words for the next pass: it adds the words 7 places back and then the
        // sigma terms of the words 2 back. At g = 3, m[0] turns from words 0..3 into 16..19. Pass
        // 15 has no successor, so the work stops at 14.
        if (g >= 3 && g < 15) {
            __m128i t = _mm_alignr_epi8(m[g & 3], m[(g + 3) & 3], 4);
            m[(g + 1) & 3] = _mm_add_epi32(m[(g + 1) & 3], t);
            m[(g + 1) & 3] = _mm_sha256msg2_epu32(m[(g + 1) & 3], m[g & 3]);
        }
        // Moves the upper two words down for the second pair of rounds.
        msg = _mm_shuffle_epi32(msg, 0x0E);
        state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
        // Starts the words due three passes later by adding their first sigma terms to the vector
        // used one pass ago. This must follow the block above, which still reads that vector
        // unchanged. Pass 12 prepares words 60..63, the last ones.
        if (g >= 1 && g <= 12)
            m[(g + 3) & 3] = _mm_sha256msg1_epu32(m[(g + 3) & 3], m[g & 3]);
    }
    // The saved state has the same regrouped layout, so the addition comes before the words are
    // put back in order.
    state0 = _mm_add_epi32(state0, abef_save);
    state1 = _mm_add_epi32(state1, cdgh_save);

    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // ABEF
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
    c->bit_counter[0] += 512;
}

bool cpu_has_sha_ni()
{
    unsigned a, b, cc, d;
    // A zero return means the processor lacks this CPUID leaf, and the portable version is chosen.
    if (!__get_cpuid(1, &a, &b, &cc, &d))
        return false;
    const bool ssse3 = cc & (1u << 9), sse41 = cc & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &cc, &d))
        return false;
    // The SHA bit alone is not enough: the byte shuffle and alignment need SSSE3 and the blend
    // needs SSE4.1.
    return ssse3 && sse41 && (b & (1u << 29));
}
#endif

void (*select_sha256_compress())(zkr_hash_ctx*, const uint8_t*)
{
#ifdef ZKR_HAVE_SHANI_PATH
    // Decided once; the choice is constant for the life of the process.
    static const bool sha_ni = cpu_has_sha_ni();
    if (sha_ni)
        return sha256_compress_shani;
#endif
    // Reached on other processors, and on x86 when a required extension is absent.
    return sha256_compress;
}

void sha256_last(zkr_hash_ctx* c, uint8_t* out, size_t n)
{
    md_pad_64(c);
    // The eight words are written out in full and n bytes are copied. SHA-224 asks for 28, which
    // drops the last word.
    uint8_t digest[32];
    for (int i = 0; i < 8; ++i)
        store_be32(digest + 4 * i, c->work.d[i]);
    std::memcpy(out, digest, n);
}

void sha256_reset(zkr_hash_ctx* c)
{
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
    static const uint32_t iv[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(c->work.d, iv, sizeof iv);
}

void sha224_reset(zkr_hash_ctx* c)
{
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
    // These start values differ from those of SHA-256, so a SHA-224 digest is not just a shortened
    // SHA-256 digest.
    static const uint32_t iv[8] = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                   0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};
    std::memcpy(c->work.d, iv, sizeof iv);
}

// -------------------------------------------------------------- SHA-512

const uint64_t K512[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL, 0x3956c25bf348b538ULL,
    0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL, 0xd807aa98a3030242ULL, 0x12835b0145706fbeULL,
    0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL, 0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL,
    0xc19bf174cf692694ULL, 0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL, 0x983e5152ee66dfabULL,
    0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL, 0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL,
    0x06ca6351e003826fULL, 0x142929670a0e6e70ULL, 0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL,
    0x53380d139d95b3dfULL, 0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL, 0xd192e819d6ef5218ULL,
    0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL, 0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL,
    0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL, 0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL,
    0x682e6ff3d6b2b8a3ULL, 0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL, 0xca273eceea26619cULL,
    0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL, 0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL,
    0x113f9804bef90daeULL, 0x1b710b35131c471bULL, 0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL,
    0x431d67c49c100d4cULL, 0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL,
};

void sha512_compress(zkr_hash_ctx* c, const uint8_t* p)
{
    // The 64-bit variants keep their chaining values in the q words of the work area, not in d.
    uint64_t* h = c->work.q;
    uint64_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = load_be64(p + 8 * i);
    uint64_t a = h[0], b = h[1], cc = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 80; ++i) {
        uint64_t wi;
        if (i < 16) {
            wi = w[i];
        } else {
            // The ring distances match SHA-256, 15, 2, 7 and 16 words back; the rotations, the
            // word size and the 80 rounds differ.
            uint64_t w15 = w[(i + 1) & 15], w2 = w[(i + 14) & 15];
            uint64_t s0 = ror64(w15, 1) ^ ror64(w15, 8) ^ (w15 >> 7);
            uint64_t s1 = ror64(w2, 19) ^ ror64(w2, 61) ^ (w2 >> 6);
            wi = w[i & 15] = w[i & 15] + s0 + w[(i + 9) & 15] + s1;
        }
        uint64_t t1 = hh + (ror64(e, 14) ^ ror64(e, 18) ^ ror64(e, 41)) + ((e & f) ^ (~e & g)) + K512[i] + wi;
        uint64_t t2 = (ror64(a, 28) ^ ror64(a, 34) ^ ror64(a, 39)) + ((a & b) ^ (a & cc) ^ (b & cc));
        hh = g;
        g = f;
        f = e;
        // e takes the old d, so this has to come before d is replaced on the next line.
        e = d + t1;
        d = cc;
        cc = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += cc;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
    c->bit_counter[0] += 1024;
    // After adding 1024 the low half can be below 1024 only if it wrapped, and the carry then goes
    // to the high half.
    if (c->bit_counter[0] < 1024)
        c->bit_counter[1]++;
}

void sha512_last(zkr_hash_ctx* c, uint8_t* out, size_t n)
{
    uint8_t* buf = hash_buffer(c);
    // The 128-bit length is fixed before a padding block can advance the counter. If adding the
    // buffered bits wraps the low half, the sum is smaller than the counter was, and hi takes the
    // carry.
    uint64_t lo = c->bit_counter[0] + 8 * c->fill;
    uint64_t hi = c->bit_counter[1] + (lo < c->bit_counter[0] ? 1 : 0);
    size_t f = c->fill;
    buf[f++] = 0x80;
    // The length takes 16 bytes here, so the limit is 112. With 111 buffered bytes one block is
    // enough; with 112, f is 113 and a second block is needed.
    if (f > 112) {
        std::memset(buf + f, 0, 128 - f);
        c->compress(c, buf);
        f = 0;
    }
    std::memset(buf + f, 0, 112 - f);
    // The high half goes first, as the 128-bit length is big-endian.
    store_be64(buf + 112, hi);
    store_be64(buf + 120, lo);
    c->compress(c, buf);
    uint8_t digest[64];
    for (int i = 0; i < 8; ++i)
        store_be64(digest + 8 * i, c->work.q[i]);
    // SHA-384 takes 48 of the 64 bytes, the first six words.
    std::memcpy(out, digest, n);
}

void sha512_reset(zkr_hash_ctx* c)
{
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
    static const uint64_t iv[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                   0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                   0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};
    std::memcpy(c->work.q, iv, sizeof iv);
}

void sha384_reset(zkr_hash_ctx* c)
{
    std::memset(c->work.b, 0, sizeof c->work.b);
    c->bit_counter[0] = c->bit_counter[1] = 0;
    c->fill = 0;
    // SHA-384 has start values of its own and otherwise runs entirely on the SHA-512 code.
    static const uint64_t iv[8] = {0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL,
                                   0x152fecd8f70e5939ULL, 0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL,
                                   0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};
    std::memcpy(c->work.q, iv, sizeof iv);
}

ZkrRet sha_init(zkr_hash_ctx* c, int32_t id, size_t digest, size_t block,
                void (*compress)(zkr_hash_ctx*, const uint8_t*), void (*last)(zkr_hash_ctx*, uint8_t*, size_t),
                void (*reset)(zkr_hash_ctx*))
{
    if (!c)
        return ZKR_WRONG_CONTEXT;
    // The context is first given its functions and sizes, in bytes, and then reset to the start of
    // a message. Compress, last and reset must belong together: a reset that fills d does not suit
    // a compression that reads q.
    hash_setup(c, id, digest, block, compress, last, reset);
    reset(c);
    return ZKR_SUCCESS;
}

} // namespace

extern "C" {

ZkrRet zkr_hash_sha1_init(zkr_hash_ctx* c)
{
    return sha_init(c, ZKR_HASH_SHA1, 20, 64, sha1_compress, sha1_last, sha1_reset);
}
ZkrRet zkr_hash_sha224_init(zkr_hash_ctx* c)
{
    // The SHA-224 rounds are those of SHA-256, so the fast version serves here too.
    return sha_init(c, ZKR_HASH_SHA224, 28, 64, select_sha256_compress(), sha256_last, sha224_reset);
}
ZkrRet zkr_hash_sha256_init(zkr_hash_ctx* c)
{
    return sha_init(c, ZKR_HASH_SHA256, 32, 64, select_sha256_compress(), sha256_last, sha256_reset);
}
ZkrRet zkr_hash_sha384_init(zkr_hash_ctx* c)
{
    return sha_init(c, ZKR_HASH_SHA384, 48, 128, sha512_compress, sha512_last, sha384_reset);
}
ZkrRet zkr_hash_sha512_init(zkr_hash_ctx* c)
{
    return sha_init(c, ZKR_HASH_SHA512, 64, 128, sha512_compress, sha512_last, sha512_reset);
}

} // extern "C"

// The portable SHA-256 compression, so that tests cover it on machines
// that would otherwise always take the SHA-extension path.
extern "C" ZkrRet zkr_hash_sha256_init_portable(zkr_hash_ctx* c)
{
    // Passing the portable function directly bypasses the processor check; the other arguments
    // equal those of zkr_hash_sha256_init, so both must yield the same digest.
    return sha_init(c, ZKR_HASH_SHA256, 32, 64, sha256_compress, sha256_last, sha256_reset);
}
