// Helpers shared by the engine's symmetric-side tests.
#ifndef ZKR_SYM_TEST_UTIL_H
#define ZKR_SYM_TEST_UTIL_H

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace zkrtest {

using Bytes = std::vector<uint8_t>;

// Pairs up hex digits of either case and skips every other character, so digits may be split
// anywhere: "1d 80" and "1d80" give the same two bytes. An empty string gives an empty vector.
inline Bytes unhex(const std::string& s)
{
    Bytes out;
    // First digit of the current pair, or -1 while none is waiting.
    int hi = -1;
    for (char ch : s) {
        int v;
        if (ch >= '0' && ch <= '9')
            v = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            v = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            v = ch - 'A' + 10;
        else
            continue; // spaces and line breaks in pasted vectors
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<uint8_t>(hi << 4 | v));
            hi = -1;
        }
    }
    // A digit still waiting here means an odd count, so a truncated vector throws and cannot pass
    // as shorter data.
    if (hi >= 0)
        throw std::invalid_argument("odd hex string");
    return out;
}

// The standards print GOST values most significant byte first; the engine
// keeps them least significant first.
inline Bytes unhex_reversed(const std::string& s)
{
    // Reverses the whole string as one number: "0102" becomes 02 01. Two values in one string
    // would also swap places, so convert them separately.
    Bytes b = unhex(s);
    return Bytes(b.rbegin(), b.rend());
}

inline std::string hex(const uint8_t* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // High half first, so 0x1d gives "1d", which unhex turns back into the same byte.
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}
inline std::string hex(const Bytes& b)
{
    return hex(b.data(), b.size());
}

inline Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Deterministic filler for differential tests.
inline Bytes pattern(size_t n, uint32_t seed = 1)
{
    Bytes b(n);
    // The added constant keeps seed 0 from starting at state 0, which the shifts and XORs below
    // would never leave. For one seed, a shorter pattern is a prefix of a longer one.
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<uint8_t>(x >> 8);
    }
    return b;
}

inline void gcrypt_ready()
{
    // The static initialiser runs once per process, however many helpers call in. If it throws,
    // the next call tries again.
    static bool done = [] {
        // libgcrypt wants the version check before its other calls, and the finished mark last,
        // after the settings.
        if (!gcry_check_version(GCRYPT_VERSION))
            throw std::runtime_error("libgcrypt version");
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)done;
}

// libgcrypt algorithm for each engine hash id.
inline int gcry_md_for(int id)
{
    switch (id) {
    case 0:
        return GCRY_MD_GOSTR3411_CP;
    case 1:
        return GCRY_MD_STRIBOG256;
    case 2:
        return GCRY_MD_STRIBOG512;
    case 3:
        return GCRY_MD_SHA1;
    case 4:
        return GCRY_MD_SHA224;
    case 5:
        return GCRY_MD_SHA256;
    case 6:
        return GCRY_MD_SHA384;
    case 7:
        return GCRY_MD_SHA512;
    }
    // 0 is no libgcrypt algorithm; an id outside 0 to 7 ends up here.
    return 0;
}

inline Bytes gcry_digest(int id, const Bytes& msg)
{
    gcrypt_ready();
    int algo = gcry_md_for(id);
    Bytes out(gcry_md_get_algo_dlen(algo));
    gcry_md_hash_buffer(algo, out.data(), msg.data(), msg.size());
    return out;
}

inline Bytes gcry_pbkdf2(int id, const Bytes& pw, const Bytes& salt, unsigned long iter, size_t n)
{
    gcrypt_ready();
    Bytes out(n);
    // A failure is recorded in the running test, but the caller still gets n bytes back.
    EXPECT_EQ(gcry_kdf_derive(pw.data(), pw.size(), GCRY_KDF_PBKDF2, gcry_md_for(id), salt.data(), salt.size(), iter, n,
                              out.data()),
              0u);
    return out;
}

// GOST R 34.11-2012 / RFC 6986 section 10 example messages, printed there
// most significant byte first.
inline const char* const kM1 =
    "323130393837363534333231303938373635343332313039383736353433323130393837363534333231303938"
    "373635343332313039383736353433323130";
inline const char* const kM2 =
    "fbe2e5f0eee3c820fbeafaebef20fffbf0e1e0f0f520e0ed20e8ece0ebe5f0f2f120fff0eeec20f120faf2fee5"
    "e2202ce8f6f3ede220e8e6eee1e8f0f2d1202ce8f0f2e5e220e5d1";

// libgcrypt's GOST 28147-89 reads key words and block halves little-endian
// and outputs the halves swapped: Magma's big-endian block is that block
// reversed, and each key word is byte-swapped.
struct GcryMagma {
    // Owned by this object and closed in the destructor; a copy would close the same handle twice.
    gcry_cipher_hd_t h = nullptr;
    explicit GcryMagma(const Bytes& key)
    {
        gcrypt_ready();
        EXPECT_EQ(gcry_cipher_open(&h, GCRY_CIPHER_GOST28147, GCRY_CIPHER_MODE_ECB, 0), 0u);
        char oid[] = "1.2.643.7.1.2.5.1.1";
        // Chooses the S-box by its OID, which has to happen before the first encryption because
        // the result depends on it.
        gcry_error_t sbox_err = gcry_cipher_ctl(h, GCRYCTL_SET_SBOX, oid, 0);
        EXPECT_EQ(sbox_err, 0u);
        // Swaps bytes within each 4-byte word and keeps the word order: k[0] is key[3], k[4] is
        // key[7]. The loops read key[0] to key[31], so the key must have 32 bytes.
        Bytes k(32);
        for (int w = 0; w < 8; ++w)
            for (int b = 0; b < 4; ++b)
                k[4 * w + b] = key[4 * w + 3 - b];
        EXPECT_EQ(gcry_cipher_setkey(h, k.data(), k.size()), 0u);
    }
    ~GcryMagma() { gcry_cipher_close(h); }
    Bytes encrypt(const Bytes& block)
    {
        // The length passed on is fixed at 8, so block must hold exactly one 8-byte block. ECB
        // carries nothing over, so calls are independent of each other.
        Bytes in(block.rbegin(), block.rend()), out(8);
        EXPECT_EQ(gcry_cipher_encrypt(h, out.data(), 8, in.data(), 8), 0u);
        return Bytes(out.rbegin(), out.rend());
    }
};

} // namespace zkrtest

#endif
