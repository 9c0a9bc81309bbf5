// Published vectors for the emulator's primitives.
#include "chipemu/Crypto.h"

#include <gtest/gtest.h>

#include <string>

using namespace chipemu;

namespace {
Bytes ascii(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}
} // namespace

// GOST R 34.11-2012, example 1 (RFC 6986 section 10.1): the 63-byte message
// "012345678901234567890123456789012345678901234567890123456789012".
TEST(CryptoVectors, Streebog)
{
    Bytes m = ascii("012345678901234567890123456789012345678901234567890123456789012");
    EXPECT_EQ(toHex(crypto::streebog512(m.data(), m.size())),
              "1B54D01A4AF5B9D5CC3D86D68D285462B19ABC2475222F35C085122BE4BA1FFA"
              "00AD30F8767B3A82384C6574F024C311E2A481332B08EF7F41797891C1646F48");
    EXPECT_EQ(toHex(crypto::streebog256(m.data(), m.size())),
              "9D151EEFD8590B89DAA6BA6CB74AF9275DD051026BB149A452FD84E5E57B5500");
}

// R 50.1.113-2016 / RFC 7836 section 7: HMAC_GOSTR3411_2012_256 and
// KDF_GOSTR3411_2012_256 examples.
TEST(CryptoVectors, HmacAndKdf)
{
    Bytes key = hexBytes("000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F");
    Bytes data = hexBytes("0126BDB87800AF214341456563780100");
    EXPECT_EQ(toHex(crypto::hmacStreebog256(key, data)),
              "A1AA5F7DE402D7B3D323F2991C8D4534013137010A83754FD0AF6D7CD4922ED9");
    // KDF(K, label 26BDB878, seed AF21434145656378) = HMAC(K, 01 label 00 seed 01 00).
    Bytes label = hexBytes("26BDB878");
    EXPECT_EQ(toHex(crypto::kdf256(key, std::string(label.begin(), label.end()), hexBytes("AF21434145656378"))),
              "A1AA5F7DE402D7B3D323F2991C8D4534013137010A83754FD0AF6D7CD4922ED9");
}

// GOST R 34.12-2015 appendix A.2 and GOST R 34.13-2015 appendix A.2 (Magma).
TEST(CryptoVectors, MagmaBlockCtrAndOmac)
{
    Bytes key = hexBytes("FFEEDDCCBBAA99887766554433221100F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF");
    crypto::Magma m(key.data());
    ASSERT_TRUE(m.ok());
    Bytes pt = hexBytes("FEDCBA9876543210"), ct(8), back(8);
    m.encryptBlock(pt.data(), ct.data());
    EXPECT_EQ(toHex(ct), "4EE901E5C2D8CA3D");
    m.decryptBlock(ct.data(), back.data());
    EXPECT_EQ(back, pt);

    Bytes msg = hexBytes("92DEF06B3C130A59DB54C704F8189D204A98FB2E67A8024C8912409B17B57E41");
    std::uint8_t iv[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(toHex(crypto::magmaCtr(key, iv, msg.data(), msg.size())),
              "4E98110C97B7B93C3E250D93D6E85D69136D868807B2DBEF568EB680AB52A12D");
    EXPECT_EQ(toHex(crypto::magmaOmac1(key, msg.data(), msg.size())), "154E72102030C5BB");
    // A partial last block takes the second subkey; CTR is its own inverse.
    Bytes part(msg.begin(), msg.begin() + 13);
    Bytes enc = crypto::magmaCtr(key, iv, part.data(), part.size());
    EXPECT_EQ(crypto::magmaCtr(key, iv, enc.data(), enc.size()), part);
    Bytes full = crypto::magmaCtr(key, iv, msg.data(), msg.size());
    EXPECT_EQ(enc, Bytes(full.begin(), full.begin() + 13));
    EXPECT_EQ(crypto::magmaOmac1(key, part.data(), part.size()).size(), 8u);
}

// PBKDF2-HMAC-Streebog-512, R 50.1.111-2016 / RFC 8018 test (P = "password",
// S = "salt", c = 1, dkLen = 64).
TEST(CryptoVectors, Pbkdf2Streebog512)
{
    Bytes p = ascii("password"), s = ascii("salt");
    EXPECT_EQ(toHex(crypto::pbkdf2Streebog512(p.data(), p.size(), s.data(), s.size(), 1, 64)),
              "64770AF7F748C3B1C9AC831DBCFD85C26111B30A8A657DDC3056B80CA73E040D"
              "2854FD36811F6D825CC4AB66EC0A68A490A9E5CF5156B3A2B7EECDDBF9A16B47");
}
