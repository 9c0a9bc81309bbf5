// SESPAKE against the published example of RFC 8133 (appendix B, curve
// id-GostR3410-2001-CryptoPro-A-ParamSet = id-tc26-gost-3410-2012-256-paramSetB,
// PW "123456", salt 29 23 BE 84 ..., ID_A = ID_B = 00000000, ind 1).
#include "ChipHost.h"

#include "chipemu/Chip.h"
#include "chipemu/Sespake.h"
#include "chipemu/StatusWords.h"

#include <gtest/gtest.h>

using namespace chipemu;

namespace {

const char kAlpha[] = "FCCBD45D1F2538097D5A031FA68BBB43C84D12B3DE47B7061C0D5E24993E0C87";
const char kBeta[] = "F2144FADDC497D9EF6324912FD367840EE509A2032AEDB1C0A890D133B45F596";
const char kQpwX[] = "9D339B3396AE4A816388A14C79AB3A8DD495FA4C53F0D4076579022EF2AAEB68";
const char kQpwY[] = "DAD91482E208590FD316BF959480F5EC2C17463EC8FC8F63030649B452CDDDA8";
const char kU1[] = "CF73B30DD577369FB98E2A93D6D98D7450F9CEEF2BADA1E3DCB8BB1016DFF1E1"
                   "1CF05014CAEDBDB1635120B30E0A445060B8F1CCA52965CF83C4838D554CA4E2";
const char kU2[] = "6E1BFB24B6131A3AD0B60E477A38715C6F96F21BB0B2F9EBD67680E804A77199"
                   "873EE3C546C41E8F707298F11B955FE64F7577D52D7DADC1BECCB9925178CA80";
const char kMacA[] = "BD35C50E9060E64F042E7BE6CC0299840C8E2782B8E59C3DD44750111673C5EA";
const char kMacB[] = "C8C82C0FED8E4D1E4142D7A9F055B45FF6712D2F41BF26EF2FBC37C5564B86D3";

Bytes password() { return Bytes{'1', '2', '3', '4', '5', '6'}; }
Bytes salt() { return hexBytes("2923BE84E16CD6AE529049F1F1BBE9EB"); }

ScalarSource fixed(const char *hex)
{
    return [hex](Bytes &s) {
        s = hexBytes(hex);
        return true;
    };
}

} // namespace

TEST(Sespake, QindIsOnTheCurve)
{
    Curve c;
    ASSERT_TRUE(c.ok());
    EXPECT_TRUE(c.onCurve(sespakeQind()));
    EcPoint off = sespakeQind();
    off.y.back() ^= 1;
    EXPECT_FALSE(c.onCurve(off));
}

TEST(Sespake, PasswordPointOfTheExample)
{
    EcPoint q;
    Bytes pw = password();
    ASSERT_TRUE(sespakePasswordPoint(pw.data(), pw.size(), salt(), q));
    EXPECT_EQ(toHex(q.x), kQpwX);
    EXPECT_EQ(toHex(q.y), kQpwY);
    // Five bytes are refused, as the host's engine does.
    EXPECT_FALSE(sespakePasswordPoint(pw.data(), 5, salt(), q));
}

TEST(Sespake, ExampleBothPartiesInProcess)
{
    EcPoint qpw;
    Bytes pw = password();
    ASSERT_TRUE(sespakePasswordPoint(pw.data(), pw.size(), salt(), qpw));
    SespakeClient client(0, pw, salt());
    Bytes u1 = client.start(fixed(kAlpha));
    EXPECT_EQ(toHex(u1), kU1);

    SespakeServer server;
    Bytes u2;
    ASSERT_EQ(server.init(0, qpw, salt(), u1.data(), u2, fixed(kBeta)), sw::OK);
    EXPECT_EQ(toHex(u2), kU2);

    Bytes macA, macB;
    ASSERT_TRUE(client.answer(u2, macA));
    EXPECT_EQ(macA, hexBytes(kMacA));
    SecretBytes k;
    ASSERT_EQ(server.finish(macA, macB, k), sw::OK);
    EXPECT_EQ(macB, hexBytes(kMacB));
    EXPECT_TRUE(client.verifyServer(macB));
    EXPECT_EQ(k.bytes(), client.sharedKey().bytes());
    EXPECT_EQ(k.size(), 32u);
}

TEST(Sespake, ServerRejectsBadPointsAndMacs)
{
    EcPoint qpw;
    Bytes pw = password();
    ASSERT_TRUE(sespakePasswordPoint(pw.data(), pw.size(), salt(), qpw));
    SespakeServer server;
    Bytes u1 = hexBytes(kU1), u2;
    u1[63] ^= 1;
    EXPECT_EQ(server.init(0, qpw, salt(), u1.data(), u2, fixed(kBeta)),
              sw::INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL);
    // U1 = -Q_PW makes Q_A the point at infinity.
    Curve c;
    EcPoint neg;
    Bytes order = c.order();
    Bytes qm1 = order;
    qm1.back() -= 1; // q - 1 (q is odd)
    ASSERT_TRUE(c.mul(qm1, qpw, neg));
    Bytes negWire = neg.wire();
    EXPECT_EQ(server.init(0, qpw, salt(), negWire.data(), u2, fixed(kBeta)),
              sw::QB_CALCULATION_ERROR);

    u1 = hexBytes(kU1);
    ASSERT_EQ(server.init(0, qpw, salt(), u1.data(), u2, fixed(kBeta)), sw::OK);
    Bytes macA = hexBytes(kMacA), macB;
    macA[0] ^= 0x80;
    SecretBytes k;
    EXPECT_EQ(server.finish(macA, macB, k), sw::MAC_COMPARISON_ERROR);
    // The key is discarded: even the right MAC now fails.
    EXPECT_EQ(server.finish(hexBytes(kMacA), macB, k), sw::MAC_COMPARISON_ERROR);
}

TEST(Sespake, ExampleEndToEndAgainstTheChip)
{
    Chip chip;
    Account a;
    a.id = 0;
    Bytes s = salt();
    std::copy(s.begin(), s.end(), a.salt.begin());
    a.policy = 6u << 8;
    ASSERT_TRUE(chip.provisionAccount(a, password()));
    chip.setBetaSource(fixed(kBeta));

    ChipHost host(chip);
    Bytes rec;
    ASSERT_EQ(host.clear(0x00, 0x03, Bytes{0, 0, 0, 0}, rec), sw::OK);
    ASSERT_EQ(rec.size(), 112u);
    EXPECT_EQ(Bytes(rec.begin() + 68, rec.begin() + 84), salt());

    SespakeClient client(0, password(), salt());
    Bytes u1 = client.start(fixed(kAlpha));
    Bytes data{0, 0, 0, 0};
    data.insert(data.end(), u1.begin(), u1.end());
    Bytes u2;
    ASSERT_EQ(host.clear(0x20, 0x00, data, u2), sw::OK);
    EXPECT_EQ(toHex(u2), kU2);
    Bytes macA, macB;
    ASSERT_TRUE(client.answer(u2, macA));
    EXPECT_EQ(macA, hexBytes(kMacA));
    ASSERT_EQ(host.clear(0x20, 0x01, macA, macB), sw::OK);
    EXPECT_EQ(toHex(macB), kMacB);
    EXPECT_TRUE(chip.channelOpen());
}

TEST(Sespake, SignInWithTheFactoryPasswordAndAWrongOne)
{
    Chip chip;
    ChipHost host(chip);
    EXPECT_EQ(host.openChannel(0, ChipConfig::defaultAdminPassword()), sw::OK);
    EXPECT_TRUE(chip.channelOpen());
    Bytes wrong = ChipConfig::defaultAdminPassword();
    wrong[0] ^= 1;
    EXPECT_EQ(host.openChannel(0, wrong), sw::MAC_COMPARISON_ERROR);
    EXPECT_FALSE(chip.channelOpen());
    // The failed opening counts against the account's attempts.
    auto st = chip.state();
    EXPECT_EQ(st.accounts[0].attemptsLeftSession, st.accounts[0].attemptsPerSession - 1);
}
