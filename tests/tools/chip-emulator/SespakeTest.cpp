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

// kAlpha and kBeta are the secret scalars of the client and the server. Fixing them makes every
// later value of the exchange reproducible: the password point, the public points U1 and U2 and
// both MACs.
const char kAlpha[] = "1F2538097D5A031FA68BBB43C84D12B3DE47B7061C0D5E24993E0C873CDBA6B3";
const char kBeta[] = "DC497D9EF6324912FD367840EE509A2032AEDB1C0A890D133B45F596FCCBD45D";
const char kQpwX[] = "59495655D1E7C7424C622485F575CCF121F3122D274101E8AB734CC9C9A9B45E";
const char kQpwY[] = "48D1C311D33C9B701F3B03618562A4A07A044E3AF31E3999E67B487778B53C62";
// 128 hex digits, a point of 64 bytes as it goes over the wire.
const char kU1[] = "204F564383B2A76081B907F3FCA8795E806BE2C2ED228730B5B9E37074229E8D"
                   "E84F9E442C61DDE37B601A7F37E7CA11C56183FA071DFA9320EDE3E7521F9D41";
const char kU2[] = "DC137A2F1D4A35AEBC0ECBF6D3486DEF8480BFDC752A86DD4F207D7D1910E22D"
                   "7532F0CE99DCC772A4D77861DAE57C138F07AE304A727907FB0AAFDB624ED572";
const char kMacA[] = "237A03C35F4917CE86B3589445F11E1A6F108B2FDD0AA9E810664B255960B579";
const char kMacB[] = "9EE0E8733B069850804D9798731DCD1CFFE87A3B151F0AE83EA96AFB4FFC31E4";

Bytes password()
{
    return Bytes{'1', '2', '3', '4', '5', '6'};
}
Bytes salt()
{
    return hexBytes("2923BE84E16CD6AE529049F1F1BBE9EB");
}

// Stands in for a random scalar and reports success. The lambda keeps the pointer, not the text,
// so hex must outlive it; the static arrays above do.
ScalarSource fixed(const char* hex)
{
    return [hex](Bytes& s) {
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
    // For one x the curve has only y and its negative, so changing the lowest bit of y takes the
    // point off the curve.
    off.y.back() ^= 1;
    EXPECT_FALSE(c.onCurve(off));
}

TEST(Sespake, PasswordPointOfTheExample)
{
    EcPoint q;
    Bytes pw = password();
    ASSERT_TRUE(sespakePasswordPoint(pw.data(), pw.size(), salt(), q));
    EXPECT_EQ(toHex(q.x), kQpwX);
    // Six bytes pass, as the example's password shows, so the limit lies between the two lengths.
    EXPECT_EQ(toHex(q.y), kQpwY);
    // Five bytes are refused, as the host's engine does.
    EXPECT_FALSE(sespakePasswordPoint(pw.data(), 5, salt(), q));
}

TEST(Sespake, ExampleBothPartiesInProcess)
{
    EcPoint qpw;
    Bytes pw = password();
    ASSERT_TRUE(sespakePasswordPoint(pw.data(), pw.size(), salt(), qpw));
    // The steps depend on each other: start makes U1, init turns it into U2, answer turns U2 into
    // the client's MAC, finish checks that and makes the server's MAC, and verifyServer checks the
    // latter.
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
    // Matching MACs alone do not show which key each side keeps, so the keys are compared as well.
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
    // Changes the last byte of the 64, so the point is off the curve and init refuses it before
    // any MAC is involved.
    u1[63] ^= 1;
    EXPECT_EQ(server.init(0, qpw, salt(), u1.data(), u2, fixed(kBeta)), sw::INVALID_PUBLIC_KEY_TYPE_FOR_SECURE_CHANNEL);
    // U1 = -Q_PW makes Q_A the point at infinity.
    Curve c;
    EcPoint neg;
    Bytes order = c.order();
    Bytes qm1 = order;
    // Multiplying by q gives the point at infinity, so q - 1 times Q_PW is -Q_PW. As q is odd its
    // last byte is at least 1, and the subtraction needs no borrow.
    qm1.back() -= 1; // q - 1 (q is odd)
    ASSERT_TRUE(c.mul(qm1, qpw, neg));
    Bytes negWire = neg.wire();
    // This point does lie on the curve, so it passes the check that stopped the previous one and
    // fails later, with another status.
    EXPECT_EQ(server.init(0, qpw, salt(), negWire.data(), u2, fixed(kBeta)), sw::QB_CALCULATION_ERROR);

    u1 = hexBytes(kU1);
    // The same server object accepts a good U1 after two refused ones.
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
    // Without the fixed scalar the chip's U2 and its MAC would not match the published values.
    chip.setBetaSource(fixed(kBeta));

    ChipHost host(chip);
    Bytes rec;
    ASSERT_EQ(host.clear(0x00, 0x03, Bytes{0, 0, 0, 0}, rec), sw::OK);
    ASSERT_EQ(rec.size(), 112u);
    // The salt is the 16 bytes at offsets 68 to 83 of the 112-byte record.
    EXPECT_EQ(Bytes(rec.begin() + 68, rec.begin() + 84), salt());

    SespakeClient client(0, password(), salt());
    Bytes u1 = client.start(fixed(kAlpha));
    // The request is the account id in four bytes, here 0, followed by the 64 bytes of U1: 68
    // bytes in all.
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
    // Flipping a bit keeps the length, so the password is not refused as too short and the failure
    // comes from the MAC comparison.
    wrong[0] ^= 1;
    EXPECT_EQ(host.openChannel(0, wrong), sw::MAC_COMPARISON_ERROR);
    // The channel opened above is gone too: a failed opening does not leave the earlier one
    // standing.
    EXPECT_FALSE(chip.channelOpen());
    // The failed opening counts against the account's attempts.
    auto st = chip.state();
    EXPECT_EQ(st.accounts[0].attemptsLeftSession, st.accounts[0].attemptsPerSession - 1);
}
