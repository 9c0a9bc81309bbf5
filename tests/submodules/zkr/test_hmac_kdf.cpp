// HMAC, PBKDF2 and the GOST KDFs: published vectors, libgcrypt as oracle,
// keyed-state reuse, wiping and the argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zkr.h"
#include "zkr_sym_test_util.h"

namespace {

using namespace zkrtest;

// Computes the reference HMAC with libgcrypt for the same algorithm id, so results can be compared
// over key and data lengths that have no published vectors. It uses EXPECT because a fatal gtest
// assertion returns without a value, which a function returning Bytes cannot do.
Bytes gcry_hmac(int id, const Bytes& key, const Bytes& data)
{
    // libgcrypt has to be initialised before a handle is opened, so this comes first.
    gcrypt_ready();
    gcry_md_hd_t h;
    EXPECT_EQ(gcry_md_open(&h, gcry_md_for(id), GCRY_MD_FLAG_HMAC), 0u);
    // The key must be set after opening with the HMAC flag and before the first write, since the
    // keyed inner block precedes the data.
    EXPECT_EQ(gcry_md_setkey(h, key.data(), key.size()), 0u);
    gcry_md_write(h, data.data(), data.size());
    const unsigned n = gcry_md_get_algo_dlen(gcry_md_for(id));
    // gcry_md_read finalises the digest on its first call and returns a pointer into memory owned
    // by the handle. A second call returns the same buffer, so the two can bound a range, and the
    // bytes must be copied before the handle is closed.
    Bytes out(gcry_md_read(h, 0), gcry_md_read(h, 0) + n);
    gcry_md_close(h);
    return out;
}

// One-shot HMAC through the library, used as the short form for vector checks and as the reference
// for the streaming and KDF tests. The output is sized from the library's own digest length, so id
// must be a valid one. A failed status is recorded, but the buffer is still returned.
Bytes hmac(int id, const Bytes& key, const Bytes& data)
{
    Bytes out(zkr_hash_digest_length(id));
    EXPECT_EQ(zkr_hmac_once(id, key.data(), key.size(), data.data(), data.size(), out.data()), ZKR_SUCCESS);
    return out;
}

TEST(ZkrHmac, Rfc4231AndRfc2202)
{
    // The 131-byte key is longer than the largest block, 128 bytes, so it is hashed first under
    // every SHA-2 variant. For SHA-1 with its 64-byte block, 80 bytes are enough to reach the same
    // path.
    const Bytes k20(20, 0x0b), kaa20(20, 0xaa), kaa131(131, 0xaa), kaa80(80, 0xaa);
    const Bytes hi = text("Hi There"), jefe = text("Jefe"), what = text("what do ya want for nothing?");
    const Bytes dd50(50, 0xdd);
    // Despite its name this is message data. The oversized key that goes with it is kaa131 or
    // kaa80.
    const Bytes big_key = text("Test Using Larger Than Block-Size Key - Hash Key First");
    const Bytes big_both =
        text("This is a test using a larger than block-size key and a larger than block-size data. The "
             "key needs to be hashed before being used by the HMAC algorithm.");
    // The expected MAC is lower-case hex and is compared as text with the output of hex(). One
    // source label covers several algorithms, for example "4231 #1" for ids 4 to 7, so the failure
    // message adds the id.
    struct {
        const char* source;
        int id;
        Bytes key, data;
        const char* mac;
    } cases[] = {
        // RFC 4231 test cases 1, 2, 3, 6, 7.
        {"4231 #1", 4, k20, hi, "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22"},
        {"4231 #1", 5, k20, hi, "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"4231 #1", 6, k20, hi,
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2"
         "fa9cb6"},
        {"4231 #1", 7, k20, hi,
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eae"
         "a3f4e4be9d914eeb61f1702e696c203a126854"},
        {"4231 #2", 5, jefe, what, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"4231 #2", 7, jefe, what,
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8"
         "f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {"4231 #3", 5, kaa20, dd50, "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"4231 #6", 4, kaa131, big_key, "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e"},
        {"4231 #6", 5, kaa131, big_key, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"4231 #6", 6, kaa131, big_key,
         "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163"
         "f44952"},
        {"4231 #6", 7, kaa131, big_key,
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d"
         "6a1e5295e64f73f63f0aec8b915a985d786598"},
        {"4231 #7", 5, kaa131, big_both, "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {"4231 #7", 7, kaa131, big_both,
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3"
         "e4de15134676fb6de0446065c97440fa8c6a58"},
        // RFC 2202 (HMAC-SHA-1) test cases 1, 2, 3, 6, 7.
        {"2202 #1", 3, k20, hi, "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"2202 #2", 3, jefe, what, "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"2202 #3", 3, kaa20, dd50, "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {"2202 #6", 3, kaa80, big_key, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"2202 #7", 3, kaa80, text("Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data"),
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(hmac(c.id, c.key, c.data)), c.mac) << c.source << " id " << c.id;
}

// R 50.1.113-2016 section 4.1.1 / RFC 7836 section 4.1: K = 00 01 .. 1f,
// T = 01 26 bd b8 78 00 af 21 43 41 45 65 63 78 01 00.
TEST(ZkrHmac, StreebogExamples)
{
    Bytes k(32);
    for (int i = 0; i < 32; ++i)
        k[i] = static_cast<uint8_t>(i);
    const Bytes t = unhex("0126bdb87800af214341456563780100");
    // This value is also the expected output of the single-step KDF in GostExamples. t is exactly
    // the KDF's message: 01, the label 26bdb878, 00, the seed af21434145656378 and the bit length
    // 01 00.
    EXPECT_EQ(hex(hmac(ZKR_HASH_STRIBOG256, k, t)), "a1aa5f7de402d7b3d323f2991c8d4534013137010a83754fd0af6d7cd4922ed9");
    EXPECT_EQ(hex(hmac(ZKR_HASH_STRIBOG512, k, t)),
              "a59bab22ecae19c65fbde6e5f4e9f5d8549d31f037f9df9b905500e171923a773d5f1530f2ed7e964cb2ee"
              "dc29e9ad2f3afe93b2814f79f5000ffc0366c251e6");
}

TEST(ZkrHmac, MatchesLibgcrypt)
{
    // Key lengths around the 32, 64 and 128-byte blocks. A key of exactly one block is used as it
    // is, while one byte more makes HMAC replace it by its digest, so 64 and 65, or 128 and 129,
    // take different paths.
    const size_t key_lengths[] = {1, 16, 20, 31, 32, 33, 63, 64, 65, 127, 128, 129, 300};
    // Zero covers a MAC over the key block alone. The others end just before, on and just after
    // block edges, and 1000 and 3001 run over many blocks.
    const size_t data_lengths[] = {0, 1, 31, 32, 55, 64, 65, 127, 128, 129, 1000, 3001};
    for (int id = 0; id < 8; ++id)
        for (size_t kl : key_lengths)
            for (size_t dl : data_lengths) {
                Bytes key = pattern(kl, static_cast<uint32_t>(kl * 7 + id));
                Bytes data = pattern(dl, static_cast<uint32_t>(dl * 3 + id + 1));
                // Stops at the first mismatch, since the loops cover 8 * 13 * 12 = 1248
                // combinations and one fault could otherwise flood the output.
                ASSERT_EQ(hex(hmac(id, key, data)), hex(gcry_hmac(id, key, data)))
                    << "id " << id << " key " << kl << " data " << dl;
            }
}

TEST(ZkrHmac, ResetReusesTheKey)
{
    const Bytes key = text("a key of some length"), m1 = pattern(100, 1), m2 = pattern(7, 2);
    for (int id = 0; id < 8; ++id) {
        zkr_hmac_ctx c;
        ASSERT_EQ(zkr_hmac_init(&c, id, key.data(), key.size()), ZKR_SUCCESS);
        Bytes a(zkr_hash_digest_length(id)), b(a.size());
        // The message is fed in two halves of 50 bytes. 50 is no multiple of any block size here,
        // so the second half has to continue a partly filled block.
        zkr_hmac_update(&c, m1.data(), 50);
        zkr_hmac_update(&c, m1.data() + 50, 50);
        ASSERT_EQ(zkr_hmac_final(&c, a.data()), ZKR_SUCCESS);
        // Reset is given no key, so the context must keep the keyed state through final. The MAC
        // of m2 is then checked against a fresh computation with the same key.
        ASSERT_EQ(zkr_hmac_reset(&c), ZKR_SUCCESS);
        zkr_hmac_update(&c, m2.data(), m2.size());
        ASSERT_EQ(zkr_hmac_final(&c, b.data()), ZKR_SUCCESS);
        // Both streaming results are compared with the one-shot function, so the split feeding and
        // the reset are each held against a run that uses neither.
        EXPECT_EQ(a, hmac(id, key, m1)) << id;
        EXPECT_EQ(b, hmac(id, key, m2)) << id;
        // Truncated output is the prefix of the whole value.
        zkr_hmac_reset(&c);
        zkr_hmac_update(&c, m2.data(), m2.size());
        Bytes part(5);
        ASSERT_EQ(zkr_hmac_final_s(&c, part.data(), 5), ZKR_SUCCESS);
        EXPECT_EQ(part, Bytes(b.begin(), b.begin() + 5));
        zkr_hmac_wipe(&c);
    }
}

// The wipe covers the whole context, keyed states included, and a wiped
// context refuses further use instead of calling through random bytes.
TEST(ZkrHmac, WipeCoversTheWholeContext)
{
    const Bytes key(32, 0x42);
    zkr_hmac_ctx c;
    ASSERT_EQ(zkr_hmac_init(&c, ZKR_HASH_STRIBOG256, key.data(), key.size()), ZKR_SUCCESS);
    // A plain struct copy taken before the wipe gives the bytes to compare with afterwards.
    zkr_hmac_ctx before = c;
    ASSERT_EQ(zkr_hmac_wipe(&c), ZKR_SUCCESS);
    // The key-bearing parts no longer match.
    EXPECT_NE(std::memcmp(before.outer_key, c.outer_key, sizeof c.outer_key), 0);
    // Each comparison asks only that the region changed somewhere, not that every byte did. The
    // keyed inner and outer states are checked along with the running hash because they are
    // derived from the key and would allow MACs to be computed without it.
    EXPECT_NE(std::memcmp(before.inner_keyed.work.b, c.inner_keyed.work.b, 128), 0);
    EXPECT_NE(std::memcmp(before.outer_keyed.work.b, c.outer_keyed.work.b, 128), 0);
    EXPECT_NE(std::memcmp(before.hash.work.b, c.hash.work.b, 128), 0);
    uint8_t out[32];
    // The wiped context must be recognised as unusable, so a new zkr_hmac_init is needed before it
    // can be used again.
    EXPECT_EQ(zkr_hmac_reset(&c), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hmac_update(&c, out, 1), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hmac_wipe(nullptr), ZKR_WRONG_CONTEXT);
}

TEST(ZkrHmac, ArgumentChecks)
{
    zkr_hmac_ctx c;
    const uint8_t key[4] = {1, 2, 3, 4};
    uint8_t out[64];
    EXPECT_EQ(zkr_hmac_init(&c, 9, key, 4), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_hmac_init(&c, -1, key, 4), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_hmac_init(nullptr, 5, key, 4), ZKR_WRONG_CONTEXT);
    // A zero-length key is refused even when the pointer is valid, with the same code as a null
    // key.
    EXPECT_EQ(zkr_hmac_init(&c, 5, key, 0), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_hmac_init(&c, 5, nullptr, 4), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_hmac_sha256_init(&c, nullptr, 4), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_hmac_update(nullptr, key, 4), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hmac_final(nullptr, out), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hmac_final_s(nullptr, out, 4), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hmac_reset(nullptr), ZKR_WRONG_CONTEXT);
    // The checks below need a live context, otherwise ZKR_WRONG_CONTEXT could hide the argument
    // being tested.
    ASSERT_EQ(zkr_hmac_init(&c, 5, key, 4), ZKR_SUCCESS);
    EXPECT_EQ(zkr_hmac_update(&c, nullptr, 1), ZKR_WRONG_INPUT);
    // The tag length for SHA-256 must lie between 1 and 32. Zero is an error here, whereas
    // zkr_hash_final_s accepts it and writes nothing.
    EXPECT_EQ(zkr_hmac_final_s(&c, out, 0), ZKR_WRONG_S);
    EXPECT_EQ(zkr_hmac_final_s(&c, out, 33), ZKR_WRONG_S);
    EXPECT_EQ(zkr_hmac_final_s(&c, nullptr, 32), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_hmac_once(5, key, 0, key, 4, out), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_hmac_once(5, key, 4, nullptr, 4, out), ZKR_WRONG_INPUT);
    // Null data with zero length is a valid empty message, and the line below confirms that the
    // result is the real MAC of an empty input.
    EXPECT_EQ(zkr_hmac_once(5, key, 4, nullptr, 0, out), ZKR_SUCCESS);
    EXPECT_EQ(hex(out, 32), hex(gcry_hmac(5, Bytes(key, key + 4), Bytes())));
}

TEST(ZkrPbkdf2, Rfc6070)
{
    // c is the iteration count and dk the expected key in hex. The length of dk also decides how
    // many bytes are requested.
    struct {
        // std::string carries its own length, which the last row needs: "pass\0word" is built with
        // an explicit 9, since as a C string it would end after "pass".
        std::string pw, salt;
        uint64_t c;
        const char* dk;
    } cases[] = {
        {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
        {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
        {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const auto& c : cases) {
        // Two hex digits make one byte. The 50-digit row asks for 25 bytes, one full 20-byte SHA-1
        // block and 5 bytes of a second, and the 32-digit row for 16, a cut first block.
        Bytes out(std::strlen(c.dk) / 2);
        ASSERT_EQ(zkr_pbkdf2_hmac(ZKR_HASH_SHA1, reinterpret_cast<const uint8_t*>(c.pw.data()), c.pw.size(),
                                  reinterpret_cast<const uint8_t*>(c.salt.data()), c.salt.size(), c.c, out.data(),
                                  out.size()),
                  ZKR_SUCCESS);
        EXPECT_EQ(hex(out), c.dk) << c.pw << " " << c.c;
    }
}

// R 50.1.111-2016 (also RFC 9337 section 8) PBKDF2-HMAC-Streebog-512.
TEST(ZkrPbkdf2, Streebog512Examples)
{
    // Same passwords, salts and counts as the SHA-1 table, with 64-byte blocks. The fourth row has
    // 200 hex digits, so it asks for 100 bytes: block 1 in full and 36 bytes of block 2.
    struct {
        std::string pw, salt;
        uint64_t c;
        const char* dk;
    } cases[] = {
        {"password", "salt", 1,
         "64770af7f748c3b1c9ac831dbcfd85c26111b30a8a657ddc3056b80ca73e040d2854fd36811f6d825cc4ab66"
         "ec0a68a490a9e5cf5156b3a2b7eecddbf9a16b47"},
        {"password", "salt", 2,
         "5a585bafdfbb6e8830d6d68aa3b43ac00d2e4aebce01c9b31c2caed56f0236d4d34b2b8fbd2c4e89d54d46f5"
         "0e47d45bbac301571743119e8d3c42ba66d348de"},
        {"password", "salt", 4096,
         "e52deb9a2d2aaff4e2ac9d47a41f34c20376591c67807f0477e32549dc341bc7867c09841b6d58e29d0347c9"
         "96301d55df0d34e47cf68f4e3c2cdaf1d9ab86c3"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "b2d8f1245fc4d29274802057e4b54e0a0753aa22fc53760b301cf008679e58fe4bee9addcae99ba2b0b20f43"
         "1a9c5e50f395c89387d0945aedeca6eb4015dfc2bd2421ee9bb71183ba882ceebfef259f33f9e27dc6178cb8"
         "9dc37428cf9cc52a2baa2d3a"},
        {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
         "50df062885b69801a3c10248eb0a27ab6e522ffeb20c991c660f001475d73a4e167f782c18e97e92976d9c1d"
         "970831ea78ccb879f67068cdac1910740844e830"},
    };
    for (const auto& c : cases) {
        Bytes out(std::strlen(c.dk) / 2);
        // This entry point fixes the hash and takes no id. The other Streebog tests reach the same
        // derivation through zkr_pbkdf2_hmac.
        ASSERT_EQ(zkr_pbkdf2_hmac_stribog512(reinterpret_cast<const uint8_t*>(c.pw.data()), c.pw.size(),
                                             reinterpret_cast<const uint8_t*>(c.salt.data()), c.salt.size(), c.c,
                                             out.data(), out.size()),
                  ZKR_SUCCESS);
        EXPECT_EQ(hex(out), c.dk) << c.pw << " " << c.c;
    }
}

// RFC 8133 Appendix B: F(PW, salt, 2000) = PBKDF2-HMAC-Streebog-512 of the
// password "123456", the examples' salt and 2000 iterations.
TEST(ZkrPbkdf2, Rfc8133PasswordFunction)
{
    const Bytes pw = text("123456"), salt = unhex("2923be84e16cd6ae529049f1f1bbe9eb");
    // 64 bytes is one Streebog-512 digest, so a single PBKDF2 block is computed.
    Bytes out(64);
    ASSERT_EQ(zkr_pbkdf2_hmac(ZKR_HASH_STRIBOG512, pw.data(), pw.size(), salt.data(), salt.size(), 2000, out.data(),
                              out.size()),
              ZKR_SUCCESS);
    EXPECT_EQ(hex(out), "bd04673f7149b18e98155bd1e2724e71d0099aa25174f792d3326c6f181270671c6213e3930efdda26451792"
                        "c6208122ee60d200520d695dfd9f5f0fd5aba702");
}

TEST(ZkrPbkdf2, MatchesLibgcrypt)
{
    // Output lengths around multiples of the digest sizes: 19 to 21 for SHA-1 and 63 to 65 for the
    // 64-byte digests. 129 needs three 64-byte blocks, with one byte taken from the last.
    const size_t out_lengths[] = {1, 19, 20, 21, 32, 63, 64, 65, 100, 129, 200};
    // Starts at 2 because PBKDF2 refuses ids 0 and 1, as ArgumentChecks below shows.
    for (int id = 2; id < 8; ++id)
        for (size_t n : out_lengths)
            for (uint64_t iter : {1u, 3u, 100u}) {
                // The password length varies with n so that it also passes the block sizes: n = 65
                // gives 74 bytes, over a 64-byte block, and n = 129 gives 138, over a 128-byte
                // one, so the password is hashed before use as the HMAC key.
                Bytes pw = pattern(9 + n % 150, static_cast<uint32_t>(n)), salt = pattern(16, 3);
                Bytes out(n);
                ASSERT_EQ(zkr_pbkdf2_hmac(id, pw.data(), pw.size(), salt.data(), salt.size(), iter, out.data(), n),
                          ZKR_SUCCESS);
                EXPECT_EQ(hex(out), hex(gcry_pbkdf2(id, pw, salt, iter, n)))
                    << "id " << id << " n " << n << " iter " << iter;
            }
    // The SESPAKE password-point derivation: Streebog-512, 2000 iterations.
    Bytes pw = text("123456"), salt = pattern(16, 8), out(64);
    ASSERT_EQ(zkr_pbkdf2_hmac(ZKR_HASH_STRIBOG512, pw.data(), pw.size(), salt.data(), salt.size(), 2000, out.data(),
                              out.size()),
              ZKR_SUCCESS);
    EXPECT_EQ(hex(out), hex(gcry_pbkdf2(ZKR_HASH_STRIBOG512, pw, salt, 2000, 64)));
}

TEST(ZkrPbkdf2, ArgumentChecks)
{
    const uint8_t pw[3] = {1, 2, 3}, salt[4] = {4, 5, 6, 7};
    uint8_t out[8];
    // Ids 0 and 1 are valid for hashing and HMAC but not here, while 8 is outside the id range
    // altogether.
    EXPECT_EQ(zkr_pbkdf2_hmac(0, pw, 3, salt, 4, 1, out, 8), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_pbkdf2_hmac(1, pw, 3, salt, 4, 1, out, 8), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_pbkdf2_hmac(8, pw, 3, salt, 4, 1, out, 8), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_pbkdf2_hmac(5, nullptr, 3, salt, 4, 1, out, 8), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_pbkdf2_hmac(5, pw, 0, salt, 4, 1, out, 8), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_pbkdf2_hmac(5, pw, 3, nullptr, 4, 1, out, 8), ZKR_WRONG_SALT);
    EXPECT_EQ(zkr_pbkdf2_hmac(5, pw, 3, salt, 0, 1, out, 8), ZKR_WRONG_SALT);
    // At least one iteration is required, because the first HMAC output is what the later rounds
    // are folded into.
    EXPECT_EQ(zkr_pbkdf2_hmac(5, pw, 3, salt, 4, 0, out, 8), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_pbkdf2_hmac(5, pw, 3, salt, 4, 1, nullptr, 8), ZKR_WRONG_OUTPUT);
    // A null output is accepted when no bytes are requested.
    EXPECT_EQ(zkr_pbkdf2_hmac(5, pw, 3, salt, 4, 1, nullptr, 0), ZKR_SUCCESS);
    // PBKDF2 numbers its blocks with 32 bits, so SHA-1 can give at most (2^32 - 1) * 20 =
    // 85899345900 bytes. One more must be refused before anything is written, since out holds only
    // 8 bytes. The product needs a 64-bit size_t.
    EXPECT_EQ(zkr_pbkdf2_hmac_sha1(pw, 3, salt, 4, 1, out, static_cast<size_t>(0xFFFFFFFFull) * 20 + 1),
              ZKR_WRONG_LENGTH);
}

// R 50.1.113-2016 sections 4.2.1 and 4.2.2 (also RFC 7836 section 4.3).
TEST(ZkrKdf, GostExamples)
{
    Bytes k(32);
    for (int i = 0; i < 32; ++i)
        k[i] = static_cast<uint8_t>(i);
    const Bytes label = unhex("26bdb878"), seed = unhex("af21434145656378");
    Bytes out(32);
    // The single-step KDF is one HMAC with a fixed counter of 01 and a fixed length of 256 bits.
    ASSERT_EQ(
        zkr_kdf_gost3411_2012_256(k.data(), k.size(), label.data(), label.size(), seed.data(), seed.size(), out.data()),
        ZKR_SUCCESS);
    EXPECT_EQ(hex(out), "a1aa5f7de402d7b3d323f2991c8d4534013137010a83754fd0af6d7cd4922ed9");

    Bytes tree(64);
    // The 1 is the counter width in bytes and 512 the output length in bits, so two HMAC blocks
    // with counters 01 and 02 are joined.
    ASSERT_EQ(zkr_kdf_tree_gost3411_2012_256(k.data(), k.size(), label.data(), label.size(), seed.data(), seed.size(),
                                             1, 512, tree.data()),
              ZKR_SUCCESS);
    // The first half differs from the single-step result although key, label, seed and counter are
    // the same: the requested length is part of each HMAC input, here 02 00 instead of 01 00. A
    // longer output therefore does not extend a shorter one.
    EXPECT_EQ(hex(tree), "22b6837845c6bef65ea71672b265831086d3c76aebe6dae91cad51d83f79d16b"
                         "074c9330599d7f8d712fca54392f4ddde93751206b3584c8f43f9e6dc51531f9");

    // L = 288: K(1) and the first 4 bytes of K(2), K(i) over [L] = 01 20.
    Bytes t288(36 + 1, 0xEE);
    ASSERT_EQ(zkr_kdf_tree_gost3411_2012_256(k.data(), k.size(), label.data(), label.size(), seed.data(), seed.size(),
                                             1, 288, t288.data()),
              ZKR_SUCCESS);
    // 288 bits are 36 bytes, so the extra byte at index 36 must keep its sentinel.
    EXPECT_EQ(t288[36], 0xEE);
    // Rebuilds each block by hand as counter, label, 00, seed, length, and computes it with plain
    // HMAC, which ties the tree KDF to a function checked on its own.
    for (uint8_t i : {1, 2}) {
        Bytes msg = {i};
        msg.insert(msg.end(), label.begin(), label.end());
        msg.push_back(0);
        msg.insert(msg.end(), seed.begin(), seed.end());
        msg.push_back(0x01);
        msg.push_back(0x20);
        Bytes ki = hmac(ZKR_HASH_STRIBOG256, k, msg);
        // The first block is used whole and the second gives only its leading 4 bytes, at offset
        // 32.
        size_t take = i == 1 ? 32 : 4;
        EXPECT_EQ(Bytes(t288.begin() + 32 * (i - 1), t288.begin() + 32 * (i - 1) + take),
                  Bytes(ki.begin(), ki.begin() + take));
    }

    // R = 2: the counter is two bytes and [L] for 65280 is ff 00.
    Bytes t2(32);
    ASSERT_EQ(zkr_kdf_tree_gost3411_2012_256(k.data(), k.size(), label.data(), label.size(), seed.data(), seed.size(),
                                             2, 256, t2.data()),
              ZKR_SUCCESS);
    // With a two-byte counter the first block starts with 00 01, high byte first. The length field
    // at the end is 01 00 for 256 bits, the same as with a one-byte counter.
    Bytes msg2 = {0x00, 0x01};
    msg2.insert(msg2.end(), label.begin(), label.end());
    msg2.push_back(0);
    msg2.insert(msg2.end(), seed.begin(), seed.end());
    msg2.push_back(0x01);
    msg2.push_back(0x00);
    EXPECT_EQ(t2, hmac(ZKR_HASH_STRIBOG256, k, msg2));
}

TEST(ZkrKdf, TextLabelAndLimits)
{
    const Bytes key(32, 0x11), seed = {0, 0, 0, 7};
    // 17 characters. The _cstr functions measure the label themselves, so the terminating zero
    // must not enter the HMAC input.
    const char* label = "sm key derivation";
    Bytes a(32), b(32);
    ASSERT_EQ(zkr_kdf_gost3411_2012_256_cstr(key.data(), key.size(), label, seed.data(), seed.size(), a.data()),
              ZKR_SUCCESS);
    // 0x01 || 17 label bytes (no terminating zero) || 0x00 || seed || 0x01 0x00
    Bytes msg = {0x01};
    for (const char* p = label; *p; ++p)
        msg.push_back(static_cast<uint8_t>(*p));
    // One counter byte plus the 17 label bytes. This guards the hand-built message before the
    // separator and seed are added.
    ASSERT_EQ(msg.size(), 18u);
    msg.push_back(0);
    msg.insert(msg.end(), seed.begin(), seed.end());
    msg.push_back(0x01);
    msg.push_back(0x00);
    EXPECT_EQ(a, hmac(ZKR_HASH_STRIBOG256, key, msg));
    // With a one-byte counter and 256 bits the tree has a single block whose input matches that of
    // the single-step KDF, so both must agree.
    ASSERT_EQ(
        zkr_kdf_tree_gost3411_2012_256_cstr(key.data(), key.size(), label, seed.data(), seed.size(), 1, 256, b.data()),
        ZKR_SUCCESS);
    EXPECT_EQ(a, b);

    const uint8_t* k = key.data();
    const uint8_t* l = reinterpret_cast<const uint8_t*>(label);
    const uint8_t* s = seed.data();
    // A one-byte counter that starts at 1 allows 255 blocks of 32 bytes: 8160 bytes, or 65280
    // bits, the largest request accepted below.
    Bytes big(255 * 32);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 1, 65280, big.data()), ZKR_SUCCESS);
    // 65288 bits would be 8161 bytes and need block 256, which a one-byte counter cannot express.
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 1, 65288, big.data()), ZKR_WRONG_PARAMS);
    // The length is given in bits but must be a whole number of bytes, so 12 is refused, as is 0
    // on the next line.
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 1, 12, big.data()), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 1, 0, big.data()), ZKR_WRONG_PARAMS);
    // Counter widths of 5 and 0 bytes are both outside the accepted range. The other arguments are
    // valid, so the width alone causes the error.
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 5, 256, big.data()), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 0, 256, big.data()), ZKR_WRONG_PARAMS);
    // From here each call spoils one argument, by a zero length or a null pointer, and expects the
    // code that names it: label, seed, key or output.
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 0, s, 4, 1, 256, big.data()), ZKR_WRONG_LABEL);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, nullptr, 3, s, 4, 1, 256, big.data()), ZKR_WRONG_LABEL);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 0, 1, 256, big.data()), ZKR_WRONG_SEED);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, nullptr, 4, 1, 256, big.data()), ZKR_WRONG_SEED);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(nullptr, 32, l, 3, s, 4, 1, 256, big.data()), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 0, l, 3, s, 4, 1, 256, big.data()), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_kdf_tree_gost3411_2012_256(k, 32, l, 3, s, 4, 1, 256, nullptr), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_kdf_gost3411_2012_256_cstr(k, 32, nullptr, s, 4, big.data()), ZKR_WRONG_LABEL);
    // An empty C string measures as length zero, so it is refused like an explicit zero-length
    // label.
    EXPECT_EQ(zkr_kdf_gost3411_2012_256_cstr(k, 32, "", s, 4, big.data()), ZKR_WRONG_LABEL);
}

} // namespace
