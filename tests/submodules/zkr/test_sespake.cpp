// SESPAKE client: the worked examples of RFC 8133 (Appendix B) and the
// context's checks and counters.
#include <gtest/gtest.h>

#include <cstring>

#include "ecc_test_util.h"
#include "zkr_hmac.h"
#include "zkr_random.h"
#include "zkr_sespake.h"
#include "zkr_vko.h"

using namespace ecctest;

namespace {

// RFC 8133, Appendix B: common inputs of every example.
const char* kPassword = "123456";
// Sixteen bytes, the longest salt the context takes: ArgumentChecks sees 17 refused. hex() turns
// the spaced text into bytes, and Server::mac feeds the same bytes into the MAC, so both sides
// must keep using this constant.
const char* kSalt = "29 23 BE 84 E1 6C D6 AE 52 90 49 F1 F1 BB E9 EB";
// Exchange hands these four bytes to zkr_sespake_init by default and Server::mac writes the same
// four after the tag. An Exchange built with another identity would no longer match the MACs
// computed there.
const uint8_t kIdA[4] = {0, 0, 0, 0};

// RFC 8133, Appendix B, one example per parameter set: Q_ind (X then Y,
// big-endian as published), Q_PW, alpha, u1, u2 (big-endian x, y), K,
// MAC_A and MAC_B (byte strings).
struct Example {
    const char* name;
    // Every identifier listed here runs the same vectors, each in an Exchange of its own, so
    // counters and keys do not carry over from one to the next.
    std::vector<uint32_t> ids;
    // Q_ind goes to the context as published, while the Q_PW, u1, u2 and alpha values are
    // byte-reversed first because the engine works in little-endian order. K and the two MACs are
    // compared unreversed.
    const char *qind_x, *qind_y, *qpw_x, *qpw_y, *alpha, *u1_x, *u1_y, *u2_x, *u2_y, *k, *mac_a, *mac_b;
};

// Position matters: kA is entry 0 and is used with curve identifier 7, and the small-order test
// takes entry 3 for its cofactor-4 curve. A new example belongs at the end, or those two indexes
// must move with it.
const Example kExamples[] = {
    {"CryptoPro-A",
     {ZKR_CURVE_TC26_256_B, ZKR_CURVE_CRYPTOPRO_A, ZKR_CURVE_CRYPTOPRO_A_ALT},
     "a69d51caf1a309fa9e9b66187759b0174c274e080356f23cfcbfe84d396ad7bb",
     "5d26f29ecc2e9ac0404dcf7986fa55fe94986362170f54b9616426a659786dac",
     "59495655d1e7c7424c622485f575ccf121f3122d274101e8ab734cc9c9a9b45e",
     "48d1c311d33c9b701f3b03618562a4a07a044e3af31e3999e67b487778b53c62",
     "1f2538097d5a031fa68bbb43c84d12b3de47b7061c0d5e24993e0c873cdba6b3",
     "204f564383b2a76081b907f3fca8795e806be2c2ed228730b5b9e37074229e8d",
     "e84f9e442c61dde37b601a7f37e7ca11c56183fa071dfa9320ede3e7521f9d41",
     "dc137a2f1d4a35aebc0ecbf6d3486def8480bfdc752a86dd4f207d7d1910e22d",
     "7532f0ce99dcc772a4d77861dae57c138f07ae304a727907fb0aafdb624ed572",
     "1a626554921dc2e92b4dd8d67dbe5a5662e56299373f06799535ad26094ecaa3",
     "237a03c35f4917ce86b3589445f11e1a6f108b2fdd0aa9e810664b255960b579",
     "9ee0e8733b069850804d9798731dcd1cffe87a3b151f0ae83ea96afb4ffc31e4"},
    {"CryptoPro-B",
     {ZKR_CURVE_CRYPTOPRO_B, ZKR_CURVE_TC26_256_C},
     "3d715a874a4b17cb3b517893a9794a2b36c89d2ffc693f01ee4cc27e7f49e399",
     "1c5a641fcf7ce7e87cdf8cea38f3db3096eace2fad158384b53953365f4fe7fe",
     "6dc2ae26bc691fca5a73d9c452790d15e34ba5404d92955b914c8d2662abb985",
     "3b02aaa9dd65ae30c335ced12f3154bbac059f66b088306747453edf6e5db077",
     "499d72b90299cab0da1f8be19d9122f622a13b32b730c46bd0664044f2144fad",
     "21f5437af33d2a1171a070226b4ae82d3765cd0eebff1ecefe158ebc50c63ab1",
     "5c9553b5d11aaaece738ad9a9f8cb4c100ad4fa5e089d3cbccea8c0172eb7ecc",
     "089ddee718ee8a224a7f37e22cffd731c25fcbf58860364ee322412cdcef99ac",
     "0ece03d4e395a6354c571871bef425a532d5d463b0f8fd427f91a43e20cda55c",
     "a626de01b1680ff7513009122bcee1896883394f96030172455c9ae060cce44a",
     "b91f43902afa90d3e5c691cbdc438a1ebf547f4c2cb41443cc38797be247a7d0",
     "79d55483fd99b12bcca5edc6bbe1d7b915ce0451b0891e775d4a61cb16e33fcc"},
    // The set whose base x is zero.
    {"CryptoPro-C",
     {ZKR_CURVE_CRYPTOPRO_C, ZKR_CURVE_TC26_256_D},
     "1e36383e43bb6cfa2917167d71b7b5dd3d6d462b43d7c64282ae67dfbec2559d",
     "137478a9f721c73932ea06b45cf72e37eb78a63f29a542e563c614650c8b6399",
     "945821daf91e158b839939630655a3b21ff3e146d27041e86c05650eb3b46b59",
     "3a0c2816ac97421fa0e879605f17f0c9c3eb734cff196937f6284438d70bdc48",
     "3a54ac3f19ad9d0b1eac8acdcea70e581f1dac33d13feafd81e762378639c1a8",
     "81bbd6fca464d2e2404a66d786ce4a777e739a89aeb68c2dac99d53273b75387",
     "6b6dbd922ea7e060998f8b230ab6ef07ad2ec86b2bf66391d82a30612eadd411",
     "2ed9b903254003a672e89ebebc9e31503726ad124bb5fc0a726ee0e6fcce323e",
     "4cf5e1042190120391ec8db62fe25e9e26ec60fb0b78b242199839c295fcd022",
     "be7e7e47b41116f2c77e3b8fce403072ca82450d65defc71a95649e4deeaecee",
     "d3b41ae2c9431136063e6d08a61be963bd5ed6a1fff937fa8b090a98e162bfed",
     "d6b39a4499bed3e04facf955502d16b2cb674a205fac3cd83d54ec2fd5fce258"},
    {"tc26-256-A",
     {ZKR_CURVE_TC26_256_A},
     "b51adf93a40ab15792164fad3352f95b66369eb2a4ef5efae32829320363350e",
     "74a358cc08593612f5955d249c96afb7e8b0bb6d8bd2bbe491046650d822be18",
     "dbf99827078956812fa48c6e695df589def1d18a2d4d35a96d75bf6854237629",
     "9fddd48bfbc57bee1da0cff282884f284d471b388893c48f5ecb02fc18d67589",
     "147b72f6684fb8fd1b418a899f7dbecaf5fce60b13685baa95328654a7f0707f",
     "e569ab544e3a13c41077de97d659a1b7a13f61ddd808b633a5621fe2583a2c43",
     "a21a743a08f4d715661297ecd6f86553a808925bf34802bf7ec34c548a40b2c0",
     "190d2f283f7e861065db53227d7fbdf429cebf93791262cb29569bdf63c86ca4",
     "b3f1715721e9221897ccde046c9b843a8386dbf7818a112f15a02bc820ac8f6d",
     "7df71ac327ed517d0de403e817c6204bc19165b9d1002b9f1088a6cda6eacf27",
     "f929b61a3c833985b829f268557fa811009f820ab1a730b5aa334c3e6ba3177f",
     "a2928a5cf620bbc4900de403f7fc59a5e980b68be046d0b5d9b4ae6abfa80bd6"},
    {"tc26-512-A",
     {ZKR_CURVE_TC26_512_A},
     "2a17f8833a32795327478871b5c5e88aefb91126c64b4b8327289bea62559425d18198f133f400874328b220c74497cd240586cb249e15853"
     "2cb8090776cd61c",
     "728f0c4a73b48da41ce928358fad26b47a6e094e9362bae82559f83cddc4ec3a4676bd3707edeaf4cd85e99695c64c241edc622be87dc0cf8"
     "7f51f4367f723c5",
     "0c0ab53d0e0a9c607cad758f558915a0a7dc5dc87b45e9a58fddf30ec3385960283e030cd322d9e46b070637785fd49d2cd711f46807a24c4"
     "0af9a42c8e2d740",
     "df93a8012b86d3a3d4f8a4d487da15fc739eb31b20b3b0e8c8c032aaf8072c6337cf7d5b404719e5b4407c41d9a3216a08ca69c271484e9ed"
     "72b8aaa52e28b8b",
     "3ce54325db52fe798824aead11bb16fa766857d04a4af7d468672f16d90e7396046a46f815693e85b1ce5464da9270181f82333b0715057bb"
     "e8d61d400505f0e",
     "e7510a9edd37b869566c81052e2515e1563fdfe79f1d782d6200f33c3cc2764d40d0070b73ad5a47bae9a8f2289c1b07dac26a1a2ff9d3ecb"
     "0a8a94a4f179f13",
     "ba333b912570777b626a5337bc7f727952460eeba2775707fe4537372e902df5636080b25399751bf48fb154f3c2319a91857c23f39f89ef5"
     "4a8f043853f82de",
     "c33844126216e81b372001e77c1fe9c7547f9223cf7bb865c4472ec18be0c79a678cc5ae4028e3f3620cce355514f1e589f8a0c433ceafcbd"
     "2ee87884d953411",
     "8b520d083aaf257e8a54ec90cbadbaf4feed2c2d868c82ff04fcbb9ef6f38e56f6baf9472d477414da7e36f538ed223d2e2ee02fae1a20a98"
     "c5a9fcf03b6f30d",
     "5324def848b663cc26422f5e45eec34c51d24361b16560ca58a3d3284586cb7a",
     "e8ef9ea8f1e6b12668e58cd22dd8eec64a16710039faa6b603992220fafe5614",
     "61143460836b235cecd0b49b587ea45d513c3a38783f1c9d3b05970a956a55ba"},
};

// Reverses each coordinate by itself and keeps X in front. With x = 0102 and y = 0304 the result
// is 02 01 04 03; reversing the joined string instead would give 04 03 02 01 and swap the
// coordinates.
Bytes le_point(const char* x_be, const char* y_be)
{
    Bytes x = reversed(hex(x_be)), y = reversed(hex(y_be));
    x.insert(x.end(), y.begin(), y.end());
    return x;
}

// Joins the coordinates without reversing them, the form zkr_sespake_set_qind expects: x = 0102
// and y = 0304 give 01 02 03 04.
Bytes be_point(const char* x_be, const char* y_be)
{
    Bytes x = hex(x_be), y = hex(y_be);
    x.insert(x.end(), y.begin(), y.end());
    return x;
}

// A client context made ready for a password: curve, identity, Q_ind under index 1 and salt are
// all in place once the constructor returns. The curve lives beside the context, so it lasts as
// long as the context does.
struct Exchange {
    zkr_ecc_curve curve;
    zkr_sespake_ctx ctx;
    Bytes qind;
    // Initialisation comes first because the two setters fill in the context it prepares. Both
    // Q_ind and the salt have to be set before qpw() can work; ArgumentChecks shows the error
    // codes for each one missing. The checks are EXPECT, since ASSERT cannot be used in a
    // constructor, so a failed step is reported but the test goes on.
    explicit Exchange(uint32_t id, const Bytes& q_ind, const uint8_t* idA = kIdA, size_t idlen = 4) : qind(q_ind)
    {
        EXPECT_EQ(zkr_ecc_curve_create(id, &curve), ZKR_SUCCESS);
        EXPECT_EQ(zkr_sespake_init(&ctx, &curve, idA, idlen), ZKR_SUCCESS);
        EXPECT_EQ(zkr_sespake_set_qind(&ctx, 1, qind.data(), qind.size()), ZKR_SUCCESS);
        Bytes salt = hex(kSalt);
        EXPECT_EQ(zkr_sespake_set_salt(&ctx, salt.data(), salt.size()), ZKR_SUCCESS);
    }
    ~Exchange()
    {
        // The context holds the session key K, so its whole memory is overwritten before the curve
        // is released.
        zkr_rng_clear(&ctx, sizeof(ctx));
        zkr_ecc_curve_release(&curve);
    }
    // Length of one coordinate in bytes. Points take twice that: 64 bytes on the 256-bit sets, 128
    // on tc26-512-A.
    size_t n() const { return curve.n; }
    // Derives Q_PW from the password with the salt and Q_ind already in the context, and returns
    // it as little-endian X then Y. The default password has six characters, the shortest length
    // shown to be accepted.
    Bytes qpw(const char* pw = kPassword)
    {
        Bytes out(2 * n());
        EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)pw, strlen(pw), out.data(), out.size()), ZKR_SUCCESS);
        return out;
    }
};

class SespakeTest : public ::testing::Test {
protected:
    // Runs before each test, so libgcrypt is set up before the small-order test calls its
    // big-number functions.
    void SetUp() override { gcrypt_ready(); }
};

// Replays the client's side in protocol order: Q_PW, u1, acceptance of u2, MAC_A, then the check
// of MAC_B. Passing the published alpha as the random bytes makes every later value reproducible.
// Each step leaves state in the context for the next, which is why those calls use ASSERT.
TEST_F(SespakeTest, Rfc8133Examples)
{
    for (const Example& e : kExamples) {
        for (uint32_t id : e.ids) {
            // Several identifiers share one example, so the trace names both, or a failure would
            // not show which curve it came from.
            SCOPED_TRACE(std::string(e.name) + " id " + std::to_string(id));
            Exchange x(id, be_point(e.qind_x, e.qind_y));
            const size_t n = x.n();
            Bytes qpw = x.qpw();
            EXPECT_EQ(qpw, le_point(e.qpw_x, e.qpw_y));
            Bytes alpha = reversed(hex(e.alpha)); // the random bytes, in the curve's order
            Bytes u1(2 * n);
            ASSERT_EQ(
                zkr_sespake_client_u1(&x.ctx, qpw.data(), qpw.size(), alpha.data(), alpha.size(), u1.data(), u1.size()),
                ZKR_SUCCESS);
            EXPECT_EQ(u1, le_point(e.u1_x, e.u1_y));
            Bytes u2 = le_point(e.u2_x, e.u2_y);
            ASSERT_EQ(zkr_sespake_client_accept(&x.ctx, u2.data(), u2.size(), qpw.data(), qpw.size()), ZKR_SUCCESS);
            // K is a hash output, a plain byte string, so it is compared in the published order
            // without reversal.
            EXPECT_EQ(Bytes(x.ctx.K, x.ctx.K + 32), hex(e.k));
            Bytes mac(32);
            ASSERT_EQ(zkr_sespake_client_auth(&x.ctx, mac.data(), mac.size()), ZKR_SUCCESS);
            EXPECT_EQ(mac, hex(e.mac_a));
            Bytes mac_b = hex(e.mac_b);
            // The published MAC_B is accepted only if u1, u2 and K all came out right, so this
            // closes the loop over the steps above.
            EXPECT_EQ(zkr_sespake_client_confirm(&x.ctx, nullptr, 0, mac_b.data(), mac_b.size()), ZKR_SUCCESS);
        }
    }
}

// Inputs for the tests that run on curve 7 with fixed vectors.
const Example& kA = kExamples[0];

// One context runs through the whole test and its state builds up: refusals that depend on a
// missing Q_ind or salt must come before the calls that set them. Moving a setter up would change
// the codes expected below it.
TEST_F(SespakeTest, ArgumentChecks)
{
    zkr_ecc_curve c;
    ASSERT_EQ(zkr_ecc_curve_create(7, &c), ZKR_SUCCESS);
    zkr_sespake_ctx ctx;
    uint8_t id17[17] = {};
    EXPECT_EQ(zkr_sespake_init(nullptr, &c, kIdA, 4), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_sespake_init(&ctx, nullptr, kIdA, 4), ZKR_WRONG_PARAM_SET);
    EXPECT_EQ(zkr_sespake_init(&ctx, &c, nullptr, 4), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_sespake_init(&ctx, &c, id17, 17), ZKR_WRONG_LENGTH); // the field holds 16
    EXPECT_EQ(zkr_sespake_init(&ctx, &c, id17, 16), ZKR_SUCCESS);
    {
        // Coordinates of 128 bytes do not fit the context's fields.
        Bytes big(128, 0xff), one = {1};
        // Only the sizes matter here, so the values need not describe a usable curve. The modulus
        // and order are 128 bytes, which is the 1024 bits given below, and creating such a curve
        // succeeds; it is the SESPAKE context that has to turn it down.
        zkr_ecc_params pr = {};
        pr.p = pr.q = big.data();
        pr.p_length = pr.q_length = big.size();
        pr.a = pr.b = pr.x = pr.y = one.data();
        pr.a_length = pr.b_length = pr.x_length = pr.y_length = 1;
        pr.cofactor = 1;
        pr.bits = 1024;
        pr.window = 4;
        zkr_ecc_curve wide;
        ASSERT_EQ(zkr_ecc_curve_init_canonical(&pr, &wide), ZKR_SUCCESS);
        EXPECT_EQ(zkr_sespake_init(&ctx, &wide, kIdA, 4), ZKR_WRONG_PARAM_SET);
        // The curve was created successfully even though the context refused it, so it still has
        // to be released, and before the buffers in this block go out of scope.
        zkr_ecc_curve_release(&wide);
    }
    // Starts over with the four-byte identity, since the last call on this context was a refused
    // one.
    ASSERT_EQ(zkr_sespake_init(&ctx, &c, kIdA, 4), ZKR_SUCCESS);

    uint8_t salt[17] = {1};
    EXPECT_EQ(zkr_sespake_set_salt(&ctx, salt, 17), ZKR_WRONG_SALT);
    EXPECT_EQ(zkr_sespake_set_salt(&ctx, salt, 0), ZKR_WRONG_SALT);
    EXPECT_EQ(zkr_sespake_set_salt(&ctx, nullptr, 4), ZKR_WRONG_SALT);
    EXPECT_EQ(zkr_sespake_set_salt(nullptr, salt, 4), ZKR_WRONG_CONTEXT);

    Bytes q = be_point(kA.qind_x, kA.qind_y);
    // Index 0 is refused; the tests number their point from 1.
    EXPECT_EQ(zkr_sespake_set_qind(&ctx, 0, q.data(), q.size()), ZKR_WRONG_PARAMS);
    // One byte short of the 64 that two 32-byte coordinates need.
    EXPECT_EQ(zkr_sespake_set_qind(&ctx, 1, q.data(), 63), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_sespake_set_qind(&ctx, 1, nullptr, 64), ZKR_WRONG_INPUT);
    Bytes off = q;
    // The last byte of the big-endian form is the lowest of Y, so Y goes from ...ac to ...ad. For
    // a given X only Y and its negative lie on the curve, so the changed point does not, and the
    // next call reports it as a bad key rather than a bad length.
    off[63] ^= 1;
    EXPECT_EQ(zkr_sespake_set_qind(&ctx, 1, off.data(), off.size()), ZKR_WRONG_KEY);
    // Q_ind in the engine's own little-endian order is not the published point.
    Bytes le = le_point(kA.qind_x, kA.qind_y);
    EXPECT_EQ(zkr_sespake_set_qind(&ctx, 1, le.data(), le.size()), ZKR_WRONG_KEY);

    Bytes qpw(64), mac(32);
    // calc_qpw before Q_ind is set
    EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)"123456", 6, qpw.data(), 64), ZKR_WRONG_CONTEXT);
    // With Q_ind now in place, the next refusal can only be due to the salt.
    ASSERT_EQ(zkr_sespake_set_qind(&ctx, 1, q.data(), q.size()), ZKR_SUCCESS);
    // the salt is not set yet: PBKDF2 refuses
    EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)"123456", 6, qpw.data(), 64), ZKR_WRONG_SALT);
    // Neither u1 nor u2 exists yet, but the missing salt is what gets reported.
    EXPECT_EQ(zkr_sespake_client_auth(&ctx, mac.data(), 32), ZKR_WRONG_SALT);
    // Sixteen bytes is the upper limit, one below the length refused earlier.
    ASSERT_EQ(zkr_sespake_set_salt(&ctx, salt, 16), ZKR_SUCCESS);
    // Five characters are one too few, while the same call with six succeeds below.
    EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)"12345", 5, qpw.data(), 64), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)"123456", 6, qpw.data(), 63), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)"123456", 6, nullptr, 64), ZKR_WRONG_OUTPUT);
    // All arguments are right this time, which shows that each refusal above came from the single
    // argument that was changed.
    EXPECT_EQ(zkr_sespake_calc_qpw(&ctx, (const uint8_t*)"123456", 6, qpw.data(), 64), ZKR_SUCCESS);

    Bytes rnd(32, 7), u1(64);
    // Each of these calls spoils one argument, and the code tells which: the length of Q_PW, the
    // length of the output, or the random bytes.
    EXPECT_EQ(zkr_sespake_client_u1(&ctx, qpw.data(), 63, rnd.data(), 32, u1.data(), 64), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_client_u1(&ctx, qpw.data(), 64, rnd.data(), 32, u1.data(), 63), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_sespake_client_u1(&ctx, qpw.data(), 64, rnd.data(), 31, u1.data(), 64), ZKR_FUNCTION_FAILED);
    Bytes zero(32, 0);
    // A zero alpha has the right length but is no usable scalar: alpha P would be the point at
    // infinity, and u1 would depend on Q_PW alone.
    EXPECT_EQ(zkr_sespake_client_u1(&ctx, qpw.data(), 64, zero.data(), 32, u1.data(), 64), ZKR_FUNCTION_FAILED);
    // The MAC is 32 bytes, and both calls refuse 31 on length, before it matters that no exchange
    // has taken place.
    EXPECT_EQ(zkr_sespake_client_auth(&ctx, mac.data(), 31), ZKR_WRONG_LENGTH);
    EXPECT_EQ(zkr_sespake_client_confirm(&ctx, nullptr, 0, mac.data(), 31), ZKR_WRONG_LENGTH);

    // Each of the six refused calls puts one limit just outside its range: 3 to 5 for the first, 7
    // to 20 for the second, 1000 to 100000 for the third. The two accepted calls then sit on the
    // upper and lower ends.
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 2, 7, 1000), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 6, 7, 1000), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 3, 6, 1000), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 3, 21, 1000), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 3, 7, 999), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 3, 7, 100001), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 5, 20, 100000), ZKR_SUCCESS);
    EXPECT_EQ(zkr_sespake_set_counter_limits(&ctx, 3, 7, 1000), ZKR_SUCCESS);
    zkr_ecc_curve_release(&c);
}

// The server side composed here from the same engine steps (beta P + Q_PW,
// K = VKO(beta, u1 + Q_PW)), to run full exchanges with chosen faults.
struct Server {
    // A reference, so a Server must not outlive the Exchange whose curve it computes on.
    Exchange& x;
    // The server's point and its 32-byte key, both ready once the constructor returns.
    Bytes u2, k;
    // The client sends u1 = alpha P - Q_PW, so adding Q_PW gives alpha P, and the client in turn
    // takes Q_PW off u2 to get beta P. Both sides then derive the key from the same product of
    // alpha and beta, but only if they used the same Q_PW. Repeating one seed byte makes beta
    // fixed and different from round to round.
    Server(Exchange& ex, const Bytes& qpw, const Bytes& u1, uint8_t seed) : x(ex)
    {
        const size_t n = x.n();
        Bytes beta(n, seed), bp(2 * n), b(n);
        // The derivation below uses the private key returned in b, not the raw beta bytes, so it
        // is sure to match the public point bp.
        EXPECT_EQ(zkr_ecc_generate_key_pair_shared(&x.curve, beta.data(), n, b.data(), n, bp.data(), 2 * n),
                  ZKR_SUCCESS);
        u2 = add(bp, qpw);
        Bytes qa = add(u1, qpw);
        k.resize(32);
        EXPECT_EQ(zkr_gost3410_derive_key_default_ukm_shared(&x.curve, ZKR_HASH_STRIBOG256, b.data(), n, qa.data(),
                                                             2 * n, k.data()),
                  ZKR_SUCCESS);
    }
    // Adds two affine little-endian points of equal length. The sum is built in p, in projective
    // form, and converted back to X then Y; both temporaries are deleted before returning.
    Bytes add(const Bytes& a, const Bytes& b)
    {
        zkr_point3 p, q;
        zkr_point3_init(&p);
        zkr_point3_init(&q);
        zkr_ecc_point_affine_to_projective(&x.curve, a.data(), a.size(), &p);
        zkr_ecc_point_affine_to_projective(&x.curve, b.data(), b.size(), &q);
        zkr_ecc_point_add(&x.curve, &p, &q);
        Bytes out(a.size());
        zkr_ecc_point_projective_to_affine(&x.curve, &p, out.data(), out.size());
        zkr_point3_delete(&p);
        zkr_point3_delete(&q);
        return out;
    }
    // Builds tag, identity, index, salt, u1 and u2 in that order and keys the HMAC with k. With
    // 32-byte coordinates that is 1 + 4 + 1 + 16 + 64 + 64 = 150 bytes. Tag 1 gives the client's
    // MAC and tag 2 the server's, so one can never be sent back as the other.
    Bytes mac(uint8_t tag, const Bytes& u1)
    {
        Bytes msg = {tag};
        msg.insert(msg.end(), kIdA, kIdA + 4);
        // The index under which Exchange registered Q_ind; the two must agree or no MAC would
        // match.
        msg.push_back(1);
        Bytes salt = hex(kSalt);
        msg.insert(msg.end(), salt.begin(), salt.end());
        msg.insert(msg.end(), u1.begin(), u1.end());
        msg.insert(msg.end(), u2.begin(), u2.end());
        Bytes out(32);
        EXPECT_EQ(zkr_hmac_once(ZKR_HASH_STRIBOG256, k.data(), 32, msg.data(), msg.size(), out.data()), ZKR_SUCCESS);
        return out;
    }
};

// Each round is a complete exchange against Server, so the MACs are real and a failure comes only
// from the flipped bit or from a used-up counter.
TEST_F(SespakeTest, FullExchangeCountersAndTamperedMac)
{
    Exchange x(7, be_point(kA.qind_x, kA.qind_y));
    Bytes qpw = x.qpw();
    // With these limits the counters start at 4, 14 and 5000, which the numbers checked below rely
    // on.
    ASSERT_EQ(zkr_sespake_set_counter_limits(&x.ctx, 3, 7, 1000), ZKR_SUCCESS);
    // Captures by reference, so it works on whatever context x holds at the time of the call; the
    // swap further down depends on that.
    auto round = [&](uint8_t seed, bool tamper) {
        // Using seed + 1 for alpha keeps it different from the server's beta, which repeats seed
        // itself.
        Bytes rnd(32, (uint8_t)(seed + 1)), u1(64), mac_a(32);
        ZkrRet r = zkr_sespake_client_u1(&x.ctx, qpw.data(), 64, rnd.data(), 32, u1.data(), 64);
        // A used-up counter is reported here, before any server step, and becomes the result of
        // the round.
        if (r != ZKR_SUCCESS)
            return r;
        Server s(x, qpw, u1, seed);
        EXPECT_EQ(zkr_sespake_client_accept(&x.ctx, s.u2.data(), 64, qpw.data(), 64), ZKR_SUCCESS);
        EXPECT_EQ(Bytes(x.ctx.K, x.ctx.K + 32), s.k);
        EXPECT_EQ(zkr_sespake_client_auth(&x.ctx, mac_a.data(), 32), ZKR_SUCCESS);
        EXPECT_EQ(mac_a, s.mac(1, u1));
        Bytes mac_b = s.mac(2, u1);
        // Made with the right key and tag; when tampering is asked for, one bit of byte 17 is
        // flipped, which is enough to be refused.
        if (tamper)
            mac_b[17] ^= 0x04;
        return zkr_sespake_client_confirm(&x.ctx, nullptr, 0, mac_b.data(), 32);
    };
    // counter 1 starts at 4: four failed rounds, then the fifth is refused
    for (int i = 0; i < 4; ++i) {
        // Read before the round, because client_u1 takes one from each counter as soon as it runs.
        const uint64_t c1 = x.ctx.counter1, c2 = x.ctx.counter2, c3 = x.ctx.counter3;
        EXPECT_EQ(round((uint8_t)(10 + i), true), ZKR_SESPAKE_FAIL_AUTH);
        EXPECT_EQ(x.ctx.counter1, c1 - 1); // left as client_u1 left them
        EXPECT_EQ(x.ctx.counter2, c2 - 1);
        EXPECT_EQ(x.ctx.counter3, c3 - 1);
    }
    // Four failures brought counter 1 from 4 to 0. This round asks for an untampered MAC and is
    // refused all the same, since it never gets as far as the MAC.
    EXPECT_EQ(round(20, false), ZKR_SESPAKE_C1_EXPIRED);

    // A fresh context: a success in between resets counter 1 to C1.
    Exchange y(7, be_point(kA.qind_x, kA.qind_y));
    ASSERT_EQ(zkr_sespake_set_counter_limits(&y.ctx, 3, 7, 1000), ZKR_SUCCESS);
    // Puts the fresh context where the lambda looks. The old qpw still fits it, because password,
    // salt, Q_ind and curve are the same.
    std::swap(x.ctx, y.ctx);
    EXPECT_EQ(round(30, true), ZKR_SESPAKE_FAIL_AUTH);
    EXPECT_EQ(round(31, false), ZKR_SUCCESS);
    // The failed round leaves 3, 13 and 4999. The good one first takes them to 2, 12 and 4998,
    // then its confirmation sets counter 1 to 3 and gives counter 2 one back, while counter 3
    // never recovers.
    EXPECT_EQ(x.ctx.counter1, 3u);
    EXPECT_EQ(x.ctx.counter2, 13u); // 14 - 2 + 1
    EXPECT_EQ(x.ctx.counter3, 4998u);
    // Returns each context to the Exchange it was built in before the destructors run.
    std::swap(x.ctx, y.ctx);
}

// Two separate contexts get the same password, random bytes and u2, so any hidden randomness or
// uninitialised state in u1, K or MAC_A would make the results differ.
TEST_F(SespakeTest, DeterministicForEqualInputs)
{
    Bytes results[2];
    for (auto& res : results) {
        Exchange x(7, be_point(kA.qind_x, kA.qind_y));
        Bytes qpw = x.qpw("a longer password");
        Bytes rnd(32, 0x42), u1(64), mac(32);
        ASSERT_EQ(zkr_sespake_client_u1(&x.ctx, qpw.data(), 64, rnd.data(), 32, u1.data(), 64), ZKR_SUCCESS);
        // This u2 was published for another password, so no server would share the resulting key.
        // That does not matter here: it is a valid point, and the test stops before confirmation.
        Bytes u2 = le_point(kA.u2_x, kA.u2_y);
        ASSERT_EQ(zkr_sespake_client_accept(&x.ctx, u2.data(), 64, qpw.data(), 64), ZKR_SUCCESS);
        ASSERT_EQ(zkr_sespake_client_auth(&x.ctx, mac.data(), 32), ZKR_SUCCESS);
        // Collects u1, K and MAC_A, 64 + 32 + 32 = 128 bytes, so that one comparison covers all
        // three.
        res = u1;
        res.insert(res.end(), x.ctx.K, x.ctx.K + 32);
        res.insert(res.end(), mac.begin(), mac.end());
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(SespakeTest, BadServerPoints)
{
    Exchange x(7, be_point(kA.qind_x, kA.qind_y));
    Bytes qpw = x.qpw();
    Bytes rnd = reversed(hex(kA.alpha)), u1(64);
    // One client step serves all the calls below, since none of them is accepted.
    ASSERT_EQ(zkr_sespake_client_u1(&x.ctx, qpw.data(), 64, rnd.data(), 32, u1.data(), 64), ZKR_SUCCESS);
    Bytes u2 = le_point(kA.u2_x, kA.u2_y);
    Bytes off = u2;
    // Changes one bit of X in the little-endian form while Y stays, which takes the point off the
    // curve.
    off[5] ^= 1;
    EXPECT_EQ(zkr_sespake_client_accept(&x.ctx, off.data(), 64, qpw.data(), 64), ZKR_WRONG_KEY);
    // A short u2 and a short Q_PW have different codes, so each length is tested with the other
    // one correct.
    EXPECT_EQ(zkr_sespake_client_accept(&x.ctx, u2.data(), 63, qpw.data(), 64), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_sespake_client_accept(&x.ctx, u2.data(), 64, qpw.data(), 63), ZKR_WRONG_PARAMS);
    // u2 = Q_PW: Q_B is the point at infinity, which no key derivation accepts
    EXPECT_EQ(zkr_sespake_client_accept(&x.ctx, qpw.data(), 64, qpw.data(), 64), ZKR_WRONG_KEY);
}

// On a cofactor-4 curve a server point whose difference with Q_PW has small
// order is replaced by the client's own point; the confirmation then fails
// even with the MAC that matches the key.
TEST_F(SespakeTest, SmallOrderServerPointFailsAtConfirmation)
{
    // Fixed position in the table, and it has to stay the example of the cofactor-4 curve.
    const Example& e = kExamples[3]; // tc26-256-A
    Exchange x(ZKR_CURVE_TC26_256_A, be_point(e.qind_x, e.qind_y));
    Bytes qpw = x.qpw();
    Bytes rnd = reversed(hex(e.alpha)), u1(64);
    ASSERT_EQ(zkr_sespake_client_u1(&x.ctx, qpw.data(), 64, rnd.data(), 32, u1.data(), 64), ZKR_SUCCESS);
    // T of order 2: (x, 0) with x a root of x^3 + a x + b, found as q R.
    GCurve g(gcrypt_name(0), 32);
    gcry_mpi_t p = g.get("p"), a = g.get("a"), b = g.get("b");
    gcry_mpi_t ex = gcry_mpi_new(0), xm = gcry_mpi_new(0), r = gcry_mpi_new(0), y = gcry_mpi_new(0),
               t = gcry_mpi_new(0);
    // The exponent (p + 1) / 4 gives a square root modulo p when p leaves 3 on division by 4, as
    // it does for this curve.
    gcry_mpi_add_ui(ex, p, 1);
    gcry_mpi_rshift(ex, ex, 2);
    Bytes small;
    // Tries small x values and stops at the first that leads to a small-order point.
    for (unsigned xi = 2; small.empty() && xi < 400; ++xi) {
        gcry_mpi_set_ui(xm, xi);
        // These steps compute r = (x^2 + a) x + b, the right-hand side of the curve equation,
        // modulo p.
        gcry_mpi_mulm(r, xm, xm, p);
        gcry_mpi_addm(r, r, a, p);
        gcry_mpi_mulm(r, r, xm, p);
        gcry_mpi_addm(r, r, b, p);
        gcry_mpi_powm(y, r, ex, p);
        gcry_mpi_mulm(t, y, y, p);
        // The power gives a true root only if r is a square. Otherwise y^2 differs from r, no
        // point has this x, and the next value is tried.
        if (gcry_mpi_cmp(t, r) == 0) {
            // Multiplying by the prime order n removes the large-order part and leaves a point
            // whose order divides the cofactor 4. An all-zero result stands for the point at
            // infinity and is passed over.
            Bytes s = g.mul_le(g.get_be("n"), mpi_be(xm, 32), mpi_be(y, 32));
            if (s != Bytes(64, 0))
                small = s;
        }
    }
    // Released ahead of the assertion, which leaves the function when it fails and would otherwise
    // leak all eight numbers.
    for (gcry_mpi_t m : {p, a, b, ex, xm, r, y, t})
        gcry_mpi_release(m);
    ASSERT_FALSE(small.empty());
    // u2 = T + Q_PW
    Server helper(x, qpw, u1, 9);
    // Only the helper's point addition is wanted; its own u2 and key play no part. Taking Q_PW off
    // this sum leaves the client with exactly the small-order point.
    Bytes u2 = helper.add(small, qpw);
    // Acceptance still reports success. The bad point is recorded only in the failure flag, and
    // the exchange carries on to the end.
    ASSERT_EQ(zkr_sespake_client_accept(&x.ctx, u2.data(), 64, qpw.data(), 64), ZKR_SUCCESS);
    EXPECT_EQ(x.ctx.failure, 1);
    Bytes mac_a(32);
    EXPECT_EQ(zkr_sespake_client_auth(&x.ctx, mac_a.data(), 32), ZKR_SUCCESS);
    // the MAC_B an attacker holding K would send
    Bytes msg = {2};
    // Identity, salt and points are read back from the context, so the message is built from
    // exactly what the client holds.
    msg.insert(msg.end(), x.ctx.identity, x.ctx.identity + 4);
    msg.push_back(1);
    msg.insert(msg.end(), x.ctx.salt, x.ctx.salt + 16);
    // Holds u1 and then u2, 64 bytes each on this curve.
    msg.insert(msg.end(), x.ctx.u, x.ctx.u + 128);
    Bytes mac_b(32);
    ASSERT_EQ(zkr_hmac_once(ZKR_HASH_STRIBOG256, x.ctx.K, 32, msg.data(), msg.size(), mac_b.data()), ZKR_SUCCESS);
    // The MAC matches K and the whole message, so the recorded failure alone is what makes the
    // confirmation fail.
    EXPECT_EQ(zkr_sespake_client_confirm(&x.ctx, nullptr, 0, mac_b.data(), 32), ZKR_SESPAKE_FAIL_AUTH);
}

} // namespace
