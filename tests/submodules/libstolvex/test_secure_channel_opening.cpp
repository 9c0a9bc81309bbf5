// Opening of the secure channel (SESPAKE client side): the RFC 8133 example
// exchange replayed through establish, the failure texts, and the host's
// secret scalar being independent of the chip's random answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "stolvex/SecureChannel.h"
#include "testsupport/Hex.h"

using Bytes = std::vector<uint8_t>;

using testsupport::fromHex;

namespace {

Bytes cat(const Bytes& a, const Bytes& b)
{
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// RFC 8133, appendix B, the example on id-GostR3410-2001-CryptoPro-A-ParamSet
// (the curve of the channel): password "123456", ID_A = ID_B = 00 00 00 00,
// ind = 1, Q_ind = the published Q_1.
const Bytes kPassword = {'1', '2', '3', '4', '5', '6'};
const Bytes kSalt = fromHex("2923be84e16cd6ae529049f1f1bbe9eb");
const Bytes kAlphaBE = fromHex("1f2538097d5a031fa68bbb43c84d12b3de47b7061c0d5e24993e0c873cdba6b3");
// A point is 64 bytes, X then Y, each with its most significant byte first.
const Bytes kU1 = cat(fromHex("204f564383b2a76081b907f3fca8795e806be2c2ed228730b5b9e37074229e8d"),
                      fromHex("e84f9e442c61dde37b601a7f37e7ca11c56183fa071dfa9320ede3e7521f9d41"));
const Bytes kU2 = cat(fromHex("dc137a2f1d4a35aebc0ecbf6d3486def8480bfdc752a86dd4f207d7d1910e22d"),
                      fromHex("7532f0ce99dcc772a4d77861dae57c138f07ae304a727907fb0aafdb624ed572"));
const Bytes kMacA = fromHex("237a03c35f4917ce86b3589445f11e1a6f108b2fdd0aa9e810664b255960b579");
const Bytes kMacB = fromHex("9ee0e8733b069850804d9798731dcd1cffe87a3b151f0ae83ea96afb4ffc31e4");

// The example's values as settings; the server side answers with the
// example's u2 and MAC_B and records what the client sent.
struct Exchange {
    Bytes u1Seen;
    Bytes macASeen;
    int randomCalls = 0;
    int firstCalls = 0;
    // Both answers are members that the callbacks read when they are called, so a test can still
    // change them after settings() has returned.
    Bytes u2 = kU2;
    Bytes macB = kMacB;

    // The callbacks capture this, so the Exchange must stay alive and at the same address for as
    // long as the settings are used. With exampleAlpha false, hostRandom keeps the value
    // SecureChannelSettings gives it.
    SecureChannelSettings settings(bool exampleAlpha = true)
    {
        SecureChannelSettings s;
        s.identity = {0, 0, 0, 0};
        s.salt = SecureBuffer(kSalt.data(), kSalt.size());
        // Fixed filler in place of the chip's random bytes. The replay still yields the published
        // u1, because the scalar comes from hostRandom.
        s.random = [this](size_t count) {
            ++randomCalls;
            return Bytes(count, 0x5A);
        };
        s.firstMessage = [this](const Bytes& u1) {
            ++firstCalls;
            u1Seen = u1;
            return u2;
        };
        s.confirmation = [this](const Bytes& macA) {
            macASeen = macA;
            return macB;
        };
        if (exampleAlpha)
            s.hostRandom = [](uint8_t* out, size_t count) {
                // A failure here leaves just this lambda, with the output unfilled; establish
                // carries on and the test is marked as failed.
                ASSERT_EQ(32u, count);
                // The engine reads the scalar least significant byte first.
                std::reverse_copy(kAlphaBE.begin(), kAlphaBE.end(), out);
            };
        return s;
    }
};

// Turns the result of establish into text: empty for a null pointer, which means success, the
// what() text for a standard exception, and "?" for anything else thrown.
std::string messageOf(const std::exception_ptr& p)
{
    if (!p)
        return "";
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "?";
}

} // namespace

TEST(SecureChannelOpening, Rfc8133ExampleExchange)
{
    // The fix of Q_ind: the published point, X then Y, big-endian.
    EXPECT_EQ(fromHex("a69d51caf1a309fa9e9b66187759b0174c274e080356f23cfcbfe84d396ad7bb"
                      "5d26f29ecc2e9ac0404dcf7986fa55fe94986362170f54b9616426a659786dac"),
              Bytes(Qind.begin(), Qind.end()));

    Exchange ex;
    SecureChannel ch;
    // The server side always answers with the recorded u2 and MAC_B, so the exchange can succeed
    // only if the client reaches the same shared key as the published example.
    const std::exception_ptr failure = ch.establish(ex.settings(), kPassword.data(), kPassword.size());
    ASSERT_FALSE(failure) << messageOf(failure);
    EXPECT_EQ(kU1, ex.u1Seen) << "u1 on the wire, each coordinate most significant byte first";
    EXPECT_EQ(kMacA, ex.macASeen);
    EXPECT_TRUE(ch.isEstablished());
    EXPECT_EQ(0u, ch.counter());

    // The first protected command uses counter 1.
    const Bytes wrapped = ch.encrypt(Bytes{0x80, 0xA6, 0x20, 0x02, 0x05, 1, 2, 3, 4, 3});
    // 4 header bytes, the length byte, 4 MAC bytes and a 6-byte body make 15. The opening itself
    // leaves the counter at 0.
    ASSERT_EQ(15u, wrapped.size());
    EXPECT_EQ(1u, ch.counter());
}

TEST(SecureChannelOpening, LongerSaltIsUsedForItsFirst16Bytes)
{
    Exchange ex;
    SecureChannelSettings s = ex.settings();
    // The salt is now 20 bytes long. MAC_A depends on the password point derived from the salt, so
    // the published MAC_A shows that the extra 4 bytes had no influence.
    s.salt.append(Bytes{1, 2, 3, 4});
    SecureChannel ch;
    const std::exception_ptr failure = ch.establish(s, kPassword.data(), kPassword.size());
    ASSERT_FALSE(failure) << messageOf(failure);
    EXPECT_EQ(kMacA, ex.macASeen);
}

TEST(SecureChannelOpening, FailuresNameTheirStepAndLeaveTheChannelReleased)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture and get what they
        // alter by reference. The password is a copy made for each case, which leaves kPassword
        // intact for the next one.
        void (*change)(Exchange&, SecureChannelSettings&, Bytes& password);
        std::string message;
        // How often u1 was sent: 0 means the failure came before anything of the exchange went
        // out, 1 means it came from the server's answers.
        int firstCalls;
    };
    // The off-curve case flips the lowest bit of the last byte of Y, turning 72 into 73 while the
    // size stays at 64, so it gets past the size check and fails when the point is accepted.
    const Case cases[] = {
        {"salt of 15 bytes", [](Exchange&, SecureChannelSettings& s, Bytes&) { s.salt.resize(15); },
         "[SESPAKE] Incorrect salt length", 0},
        {"password of 5 bytes", [](Exchange&, SecureChannelSettings&, Bytes& p) { p.resize(5); },
         "[SESPAKE] Fail calculate Qpw, ZKR_WRONG_LENGTH", 0},
        {"U2 of 63 bytes", [](Exchange& e, SecureChannelSettings&, Bytes&) { e.u2.resize(63); },
         "[SESPAKE] Invalid U2 size", 1},
        {"U2 off the curve", [](Exchange& e, SecureChannelSettings&, Bytes&) { e.u2[63] ^= 1; },
         "[SESPAKE] Fail accept U2, ", 1},
        {"MAC_B changed", [](Exchange& e, SecureChannelSettings&, Bytes&) { e.macB[0] ^= 0x80; },
         "[SESPAKE] Fail confirm MACb, ZKR_SESPAKE_FAIL_AUTH", 1},
        {"unknown curve", [](Exchange&, SecureChannelSettings& s, Bytes&) { s.curveId = 12; },
         "[SESPAKE] Fail init elliptic curve, ZKR_WRONG_PARAM_SET", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        Exchange ex;
        SecureChannelSettings s = ex.settings();
        Bytes password = kPassword;
        c.change(ex, s, password);
        SecureChannel ch;
        const std::string message = messageOf(ch.establish(s, password.data(), password.size()));
        // rfind with position 0 returns 0 only if the message starts with the expected text. The
        // off-curve case relies on this: its text ends after the comma and leaves the code open.
        EXPECT_EQ(0u, message.rfind(c.message, 0)) << c.what << ": " << message;
        EXPECT_FALSE(ch.isEstablished()) << c.what;
        EXPECT_EQ(c.firstCalls, ex.firstCalls) << c.what;
    }
}

TEST(SecureChannelOpening, CallbackFailureIsReturnedUnchanged)
{
    Exchange ex;
    SecureChannelSettings s = ex.settings();
    // Throws a type other than SespakeError, at a point where u1 has already been sent and u2
    // received, to show that the type is kept and not just the message.
    s.confirmation = [](const Bytes&) -> Bytes { throw std::out_of_range("device gone"); };
    SecureChannel ch;
    const std::exception_ptr failure = ch.establish(s, kPassword.data(), kPassword.size());
    // Must be an ASSERT: rethrowing a null exception_ptr is undefined, so the test has to stop
    // here if establish reported success.
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), std::out_of_range);
    EXPECT_FALSE(ch.isEstablished());
}

TEST(SecureChannelOpening, HostScalarIsIndependentOfTheChipsRandomAnswer)
{
    // The chip "answers" GET RANDOM with the example's alpha. Were that the
    // scalar, u1 would be the example's u1; it must not be, and two openings
    // with the same chip answer must differ.
    std::vector<Bytes> u1s;
    for (int i = 0; i < 2; ++i) {
        Exchange ex;
        // Without the example's scalar, hostRandom stays at its default and the host draws its
        // own.
        SecureChannelSettings s = ex.settings(false);
        s.random = [&ex](size_t count) {
            ++ex.randomCalls;
            // Reversed into the byte order in which the engine reads a scalar, so that a host
            // using the chip's answer directly would arrive at exactly kU1. resize cuts the value
            // or pads it with zeros if another length is asked for.
            Bytes le(kAlphaBE.rbegin(), kAlphaBE.rend());
            le.resize(count);
            return le;
        };
        // Keeps u1 and then ends the exchange by throwing, since the recorded MAC_B belongs to the
        // example's scalar and could not confirm this one.
        s.firstMessage = [&ex](const Bytes& u1) -> Bytes {
            ex.u1Seen = u1;
            throw std::runtime_error("stop after u1");
        };
        SecureChannel ch;
        EXPECT_EQ("stop after u1", messageOf(ch.establish(s, kPassword.data(), kPassword.size())));
        EXPECT_EQ(1, ex.randomCalls) << "the chip is still asked, as the exchange always did";
        ASSERT_EQ(64u, ex.u1Seen.size());
        EXPECT_NE(kU1, ex.u1Seen);
        u1s.push_back(ex.u1Seen);
    }
    // Both rounds had the same password, salt and chip answer, so the host's scalar is what makes
    // the two points differ.
    EXPECT_NE(u1s[0], u1s[1]);
}
