// Hash functions: published vectors, libgcrypt as an independent oracle,
// piecewise and unaligned feeding, and the argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hash_internal.h"
#include "zkr.h"
#include "zkr_sym_test_util.h"

namespace {

using namespace zkrtest;

// Digest size in bytes, indexed by algorithm id: 0 is GOST 94, 1 and 2 are Streebog-256 and
// Streebog-512, 3 to 7 are SHA-1, SHA-224, SHA-256, SHA-384 and SHA-512. zkr_hash_once and
// zkr_hash_final take no output length, so the buffers sized from this table must be exactly right
// for the id in use.
const size_t kDigest[8] = {32, 32, 64, 20, 28, 32, 48, 64};

// One known answer. The digest is held in the order the engine writes it, which is why published()
// turns some printed values round before storing them. source is used only to label a failure.
struct Vector {
    const char* source;
    int id;
    Bytes message;
    Bytes digest;
};

std::vector<Vector> published()
{
    const std::string abc = "abc";
    // 56 bytes. In a 64-byte block at most 55 message bytes leave room for the 0x80 marker and the
    // 8-byte length, so this message forces the SHA-1, SHA-224 and SHA-256 padding into a second
    // block.
    const std::string s448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // 112 bytes, the same edge for SHA-384 and SHA-512: their 128-byte block holds at most 111
    // message bytes beside the marker and the 16-byte length, so padding again needs an extra
    // block.
    const std::string s896 =
        "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
        "opqrsmnopqrstnopqrstu";
    return {
        // RFC 6986 10.1.1 / 10.2.1 (M1) and 10.1.2 / 10.2.2 (M2); digests reversed
        // into the engine's least-significant-first order.
        {"RFC 6986 M1 512", 2, unhex_reversed(kM1),
         unhex_reversed("486f64c1917879417fef082b3381a4e211c324f074654c38823a7b76f830ad00"
                        "fa1fbae42b1285c0352f227524bc9ab16254288dd6863dccd5b9f54a1ad0541b")},
        {"RFC 6986 M1 256", 1, unhex_reversed(kM1),
         unhex_reversed("00557be5e584fd52a449b16b0251d05d27f94ab76cbaa6da890b59d8ef1e159d")},
        {"RFC 6986 M2 512", 2, unhex_reversed(kM2),
         unhex_reversed("28fbc9bada033b1460642bdcddb90c3fb3e56c497ccd0f62b8a2ad4935e85f03"
                        "7613966de4ee00531ae60f3b5a47f8dae06915d5f2f194996fcabf2622e6881e")},
        {"RFC 6986 M2 256", 1, unhex_reversed(kM2),
         unhex_reversed("508f7e553c06501d749a66fc28c6cac0b005746d97537fa85d9e40904efed29d")},
        // GOST R 34.11-94 with the CryptoPro parameter set (the published
        // CryptoPro-S-box examples, digest bytes in output order).
        {"GOST 94 CP empty", 0, Bytes(), unhex("981e5f3ca30c841487830f84fb433e13ac1101569b9c13584ac483234cd656c0")},
        {"GOST 94 CP a", 0, text("a"), unhex("e74c52dd282183bf37af0079c9f78055715a103f17e3133ceff1aacf2f403011")},
        {"GOST 94 CP abc", 0, text(abc), unhex("b285056dbf18d7392d7677369524dd14747459ed8143997e163b2986f92fd42c")},
        {"GOST 94 CP message digest", 0, text("message digest"),
         unhex("bc6041dd2aa401ebfa6e9886734174febdb4729aa972d60f549ac39b29721ba0")},
        {"GOST 94 CP fox", 0, text("The quick brown fox jumps over the lazy dog"),
         unhex("9004294a361a508c586fe53d1f1b02746765e71b765472786e4770d565830a76")},
        {"GOST 94 CP 128 x U", 0, Bytes(128, 'U'),
         unhex("1c4ac7614691bbf427fa2316216be8f10d92edfd37cd1027514c1008f649c4e8")},
        // FIPS 180-4 examples (also RFC 6234 section 8.5 TEST1, TEST2).
        {"SHA-1 abc", 3, text(abc), unhex("a9993e364706816aba3e25717850c26c9cd0d89d")},
        {"SHA-1 448", 3, text(s448), unhex("84983e441c3bd26ebaae4aa1f95129e5e54670f1")},
        {"SHA-1 empty", 3, Bytes(), unhex("da39a3ee5e6b4b0d3255bfef95601890afd80709")},
        {"SHA-224 abc", 4, text(abc), unhex("23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7")},
        {"SHA-224 448", 4, text(s448), unhex("75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525")},
        {"SHA-224 empty", 4, Bytes(), unhex("d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f")},
        {"SHA-256 abc", 5, text(abc), unhex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad")},
        {"SHA-256 448", 5, text(s448), unhex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1")},
        {"SHA-256 empty", 5, Bytes(), unhex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")},
        {"SHA-384 abc", 6, text(abc),
         unhex("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baec"
               "a134c825a7")},
        {"SHA-384 896", 6, text(s896),
         unhex("09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9"
               "fa91746039")},
        {"SHA-384 empty", 6, Bytes(),
         unhex("38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2"
               "f14898b95b")},
        {"SHA-512 abc", 7, text(abc),
         unhex("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c"
               "23a3feebbd454d4423643ce80e2a9ac94fa54ca49f")},
        {"SHA-512 896", 7, text(s896),
         unhex("8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99"
               "dec4b5433ac7d329eeb6dd26545e96e55b874be909")},
        {"SHA-512 empty", 7, Bytes(),
         unhex("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318"
               "d2877eec2f63b931bd47417a81a538327af927da3e")},
    };
}

TEST(ZkrHash, PublishedVectors)
{
    for (const auto& v : published()) {
        Bytes out(kDigest[v.id]);
        // A failed status ends the test, because the digest would mean nothing. A wrong digest
        // below is only recorded, so one run lists all the vectors that differ.
        ASSERT_EQ(zkr_hash_once(v.id, v.message.data(), v.message.size(), out.data()), ZKR_SUCCESS) << v.source;
        EXPECT_EQ(hex(out), hex(v.digest)) << v.source;
    }
}

// The first GOST R 34.11-2012 example message is the ASCII text "012...012"
// in the engine's byte order.
TEST(ZkrHash, StreebogM1IsTheDigitText)
{
    std::string digits;
    // The last index, 62, gives '2'. The 63 bytes are one short of Streebog's 64-byte block, so
    // the M1 vectors exercise a block that is filled up by padding.
    for (int i = 0; i < 63; ++i)
        digits += static_cast<char>('0' + i % 10);
    EXPECT_EQ(hex(unhex_reversed(kM1)), hex(text(digits)));
}

TEST(ZkrHash, MillionA)
{
    // GOST R 34.11-94 CryptoPro and FIPS 180-4 / RFC 6234 TEST3 (10^6 x 'a').
    struct {
        int id;
        const char* digest;
    } cases[] = {
        {0, "8693287aa62f9478f7cb312ec0866b6c4e4a0f11160441e8f4ffcd2715dd554f"},
        {3, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {5, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // 1000 calls of 1000 bytes make the 10^6 message without holding it in memory. 1000 is 15 * 64
    // + 40, so the first update leaves 40 bytes of a 64-byte block pending and later calls must
    // join onto such remainders.
    Bytes chunk(1000, 'a');
    for (const auto& c : cases) {
        zkr_hash_ctx ctx;
        ASSERT_EQ(zkr_hash_init(c.id, &ctx), ZKR_SUCCESS);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(zkr_hash_update(&ctx, chunk.data(), chunk.size()), ZKR_SUCCESS);
        Bytes out(kDigest[c.id]);
        ASSERT_EQ(zkr_hash_final(&ctx, out.data()), ZKR_SUCCESS);
        EXPECT_EQ(hex(out), c.digest) << c.id;
    }
}

// Lengths on both sides of the padding and block edges: 31 to 33 for the 32-byte GOST 94 block, 55
// and 56 for the SHA length field in a 64-byte block, 111 and 112 for the one in a 128-byte block,
// and 119 and 120 for the 55/56 edge one block later.
const size_t kLengths[] = {0,   1,   2,   3,   7,   8,   9,   15,  16,  17,   31,   32,   33,   47,
                           55,  56,  57,  63,  64,  65,  95,  96,  111, 112,  113,  119,  120,  127,
                           128, 129, 191, 192, 255, 256, 257, 511, 512, 1000, 1023, 1024, 2049, 4097};

TEST(ZkrHash, MatchesLibgcryptOverLengths)
{
    for (int id = 0; id < 8; ++id) {
        for (size_t len : kLengths) {
            // The seed mixes length and id, so the algorithms get different data at the same
            // length: for length 64, id 0 uses seed 64 and id 2 uses 264.
            Bytes msg = pattern(len, static_cast<uint32_t>(len + 100 * id));
            Bytes ours(kDigest[id]);
            ASSERT_EQ(zkr_hash_once(id, msg.data(), msg.size(), ours.data()), ZKR_SUCCESS);
            EXPECT_EQ(hex(ours), hex(gcry_digest(id, msg))) << "id " << id << " length " << len;
        }
    }
}

// All-0xFF blocks make every 64-bit word of Streebog's 512-bit sum carry
// (and GOST 94's 256-bit sum).
TEST(ZkrHash, ChecksumCarries)
{
    // Only these three algorithms add the message blocks into a running sum, so the SHA ids are
    // left out. With two full blocks the lowest word computes FF..FF + FF..FF, which leaves FF..FE
    // and carries 1 into the next word.
    for (int id : {0, 1, 2}) {
        // 200 is 3 * 64 + 8, so a padded partial block is also added to the sum after the full
        // ones.
        for (size_t len : {64u, 128u, 192u, 200u, 640u}) {
            Bytes msg(len, 0xFF);
            Bytes ours(kDigest[id]);
            ASSERT_EQ(zkr_hash_once(id, msg.data(), msg.size(), ours.data()), ZKR_SUCCESS);
            EXPECT_EQ(hex(ours), hex(gcry_digest(id, msg))) << "id " << id << " length " << len;
        }
    }
}

TEST(ZkrHash, PiecewiseAndUnalignedFeeding)
{
    // 777 leaves a 9-byte tail for each block size in use: 24 * 32 + 9, 12 * 64 + 9 and 6 * 128 +
    // 9. The final call therefore has buffered data to pad for every id.
    const size_t len = 777;
    // The spare 16 bytes leave room for the largest offset below, 7, so the shifted copy stays
    // inside the buffer.
    Bytes storage(len + 16);
    Bytes msg = pattern(len, 9);
    for (int id = 0; id < 8; ++id) {
        Bytes whole(kDigest[id]);
        ASSERT_EQ(zkr_hash_once(id, msg.data(), len, whole.data()), ZKR_SUCCESS);
        // Pieces of 1, 7 and 63 bytes fill a 64-byte block gradually, 64 feeds it whole, and 100
        // crosses its edge on the first call.
        for (size_t piece : {1u, 7u, 63u, 64u, 100u}) {
            for (size_t offset : {0u, 1u, 3u, 7u}) {
                uint8_t* p = storage.data() + offset;
                std::memcpy(p, msg.data(), len);
                zkr_hash_ctx ctx;
                ASSERT_EQ(zkr_hash_init(id, &ctx), ZKR_SUCCESS);
                // The last piece is cut to what is left: with pieces of 100 the eighth call starts
                // at 700 and passes 77 bytes.
                for (size_t pos = 0; pos < len; pos += piece)
                    ASSERT_EQ(zkr_hash_update(&ctx, p + pos, std::min(piece, len - pos)), ZKR_SUCCESS);
                Bytes out(kDigest[id]);
                ASSERT_EQ(zkr_hash_final(&ctx, out.data()), ZKR_SUCCESS);
                EXPECT_EQ(out, whole) << "id " << id << " piece " << piece << " offset " << offset;
            }
        }
    }
}

TEST(ZkrHash, ResetRestartsTheAlgorithm)
{
    // The two messages differ in length as well as content, so a byte count, partial block or
    // checksum left over from the first would change the second digest.
    Bytes a = pattern(300, 1), b = pattern(70, 2);
    for (int id = 0; id < 8; ++id) {
        zkr_hash_ctx ctx;
        ASSERT_EQ(zkr_hash_init(id, &ctx), ZKR_SUCCESS);
        Bytes out(kDigest[id]);
        zkr_hash_update(&ctx, a.data(), a.size());
        zkr_hash_final(&ctx, out.data());
        // Reset takes no id, so the context has to remember its algorithm through final. The
        // digest of b alone, taken from libgcrypt, shows that nothing of a remains.
        ASSERT_EQ(zkr_hash_reset(&ctx), ZKR_SUCCESS);
        zkr_hash_update(&ctx, b.data(), b.size());
        ASSERT_EQ(zkr_hash_final(&ctx, out.data()), ZKR_SUCCESS);
        EXPECT_EQ(hex(out), hex(gcry_digest(id, b))) << id;
    }
}

TEST(ZkrHash, PortableSha256MatchesTheDefault)
{
    for (size_t len : kLengths) {
        Bytes msg = pattern(len, 77);
        zkr_hash_ctx ctx;
        // Only the initialiser differs from the usual path. The generic update and final then work
        // on this context, so the choice of implementation has to travel inside it.
        ASSERT_EQ(zkr_hash_sha256_init_portable(&ctx), ZKR_SUCCESS);
        zkr_hash_update(&ctx, msg.data(), msg.size());
        Bytes out(32), ref(32);
        zkr_hash_final(&ctx, out.data());
        zkr_hash_once(ZKR_HASH_SHA256, msg.data(), msg.size(), ref.data());
        EXPECT_EQ(out, ref) << len;
    }
}

TEST(ZkrHash, TruncatedFinal)
{
    Bytes msg = text("abc");
    // The 0xEE filling is a sentinel: byte 16 must still hold it after a 16-byte result, which
    // shows that the call stopped at the requested length.
    Bytes full(32), part(32, 0xEE);
    zkr_hash_once(ZKR_HASH_SHA256, msg.data(), msg.size(), full.data());
    ASSERT_EQ(zkr_hash_once_s(ZKR_HASH_SHA256, msg.data(), msg.size(), part.data(), 16), ZKR_SUCCESS);
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 16), Bytes(full.begin(), full.begin() + 16));
    EXPECT_EQ(part[16], 0xEE);

    // The same check for Streebog. The kept prefix is counted in engine order, so these 16 bytes
    // are the last 16 of the digest as RFC 6986 prints it, in reverse.
    zkr_hash_once(ZKR_HASH_STRIBOG256, msg.data(), msg.size(), full.data());
    std::fill(part.begin(), part.end(), 0xEE);
    ASSERT_EQ(zkr_hash_once_s(ZKR_HASH_STRIBOG256, msg.data(), msg.size(), part.data(), 16), ZKR_SUCCESS);
    EXPECT_EQ(Bytes(part.begin(), part.begin() + 16), Bytes(full.begin(), full.begin() + 16));
    EXPECT_EQ(part[16], 0xEE);
}

TEST(ZkrHash, ArgumentChecks)
{
    zkr_hash_ctx ctx;
    uint8_t out[64];
    // Valid ids run from 0 to 7, so 8 and -1 are the nearest values outside the range.
    EXPECT_EQ(zkr_hash_init(8, &ctx), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_hash_init(-1, &ctx), ZKR_WRONG_PARAMS);
    for (int id = 0; id < 8; ++id)
        EXPECT_EQ(zkr_hash_init(id, nullptr), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hash_update(nullptr, out, 1), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hash_final(nullptr, out), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hash_final_s(nullptr, out, 1), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hash_reset(nullptr), ZKR_WRONG_CONTEXT);

    ASSERT_EQ(zkr_hash_init(ZKR_HASH_STRIBOG256, &ctx), ZKR_SUCCESS);
    // A null input is accepted when the length is zero and refused otherwise.
    EXPECT_EQ(zkr_hash_update(&ctx, nullptr, 0), ZKR_SUCCESS);
    EXPECT_EQ(zkr_hash_update(&ctx, nullptr, 1), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_hash_final_s(&ctx, nullptr, 32), ZKR_WRONG_OUTPUT);
    // 33 is one more than the Streebog-256 digest. The refused calls here do not end the hash: the
    // same context still finalises successfully below.
    EXPECT_EQ(zkr_hash_final_s(&ctx, out, 33), ZKR_WRONG_LENGTH);
    std::memset(out, 0xEE, sizeof out);
    // Asking for zero bytes counts as success and writes nothing, as the sentinel confirms.
    EXPECT_EQ(zkr_hash_final_s(&ctx, out, 0), ZKR_SUCCESS);
    EXPECT_EQ(out[0], 0xEE);

    // A zeroed context was never given an algorithm. Update, final and reset must detect that and
    // return an error.
    zkr_hash_ctx empty;
    std::memset(&empty, 0, sizeof empty);
    EXPECT_EQ(zkr_hash_update(&empty, out, 1), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hash_final(&empty, out), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_hash_reset(&empty), ZKR_WRONG_CONTEXT);

    // An unknown id leaves the output untouched.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(zkr_hash_once(9, out, 4, out), ZKR_WRONG_PARAMS);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(zkr_hash_once(ZKR_HASH_SHA1, nullptr, 3, out), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_hash_once(ZKR_HASH_SHA1, nullptr, 0, out), ZKR_SUCCESS);
    EXPECT_EQ(zkr_hash_digest_length(ZKR_HASH_SHA384), 48u);
    EXPECT_EQ(zkr_hash_block_length(ZKR_HASH_GOST3411_94), 32u);
    // An unknown id yields length 0 rather than an error code, so callers that size a buffer from
    // it have to check for zero.
    EXPECT_EQ(zkr_hash_digest_length(8), 0u);
}

} // namespace
