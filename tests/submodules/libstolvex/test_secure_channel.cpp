// Secure messaging of the host's secure channel: layout of protected commands
// and answers, the length rules, key renewal, and published vectors (GOST R
// 34.13-2015 Magma CTR and MAC, R 50.1.113-2016 / RFC 7836 KDF) that tie the
// channel to the standards rather than to the emulator.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "stolvex/SecureChannel.h"
#include "zkr_hmac.h"
#include "zkr_magma.h"
#include "testsupport/Hex.h"

using Bytes = std::vector<uint8_t>;

// Sets and reads the key block and the established flag of a SecureChannel directly, so a test can
// start from known keys without running the opening exchange and can compare keys after a step.
class SecureChannelTestAccess {
public:
    // Copies exactly 32 bytes from each vector without checking sizes, so a caller must pass at
    // least that many. The counter given here is the last one used: the next accepted command
    // takes counter + 1.
    static void setKeys(SecureChannel& ch, const Bytes& master, const Bytes& sm, const Bytes& mac, uint32_t counter)
    {
        std::memcpy(ch.m_keys.master, master.data(), 32);
        std::memcpy(ch.m_keys.sm, sm.data(), 32);
        std::memcpy(ch.m_keys.mac, mac.data(), 32);
        ch.m_keys.counter = counter;
        ch.m_established = true;
    }
    // Moves the counter but leaves the keys as they are, so a test can jump to just before a
    // renewal, such as 1023 or 2047, without sending a thousand messages.
    static void setCounter(SecureChannel& ch, uint32_t counter) { ch.m_keys.counter = counter; }
    static Bytes master(const SecureChannel& ch) { return Bytes(ch.m_keys.master, ch.m_keys.master + 32); }
    static Bytes sm(const SecureChannel& ch) { return Bytes(ch.m_keys.sm, ch.m_keys.sm + 32); }
    static Bytes mac(const SecureChannel& ch) { return Bytes(ch.m_keys.mac, ch.m_keys.mac + 32); }
};
using Access = SecureChannelTestAccess;

namespace {

Bytes hex(const std::string& h)
{
    return testsupport::fromHex(h);
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Least significant byte first, whatever the byte order of the machine: 1024 becomes 00 04 00 00.
// The tests use this form both as the counter in front of MACed data and as the key derivation
// seed.
Bytes le32(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

Bytes omac4(const Bytes& key, const Bytes& data)
{
    Bytes mac(4);
    // EXPECT rather than ASSERT, because a fatal GoogleTest assertion returns without a value and
    // does not compile in a function that returns one.
    EXPECT_EQ(ZKR_SUCCESS, zkr_magma_omac1_sign_s(key.data(), data.data(), data.size(), mac.data(), 4));
    return mac;
}

// KDF_GOSTR3411_2012_256 written out from its definition over the engine's
// HMAC-Streebog-256: HMAC(key, 01 || label || 00 || seed || 01 00).
Bytes kdfByDefinition(const Bytes& key, const std::string& label, const Bytes& seed)
{
    // With the 17 characters of "sm key derivation" and a 4-byte counter as seed, the message is 1
    // + 17 + 1 + 4 + 2 = 25 bytes. The label goes in without a terminator of its own; the zero
    // byte after it is part of the definition.
    Bytes msg = cat({{0x01}, Bytes(label.begin(), label.end()), {0x00}, seed, {0x01, 0x00}});
    Bytes out(32);
    EXPECT_EQ(ZKR_SUCCESS,
              zkr_hmac_once(ZKR_HASH_STRIBOG256, key.data(), key.size(), msg.data(), msg.size(), out.data()));
    return out;
}

// GOST R 34.13-2015, appendix A.2 (Magma): key, plaintext, CTR with IV
// 12345678, and the MAC truncated to 32 bits.
const Bytes kMagmaKey = hex("ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const Bytes kMagmaPlain = hex("92def06b3c130a59db54c704f8189d204a98fb2e67a8024c8912409b17b57e41");
const Bytes kMagmaCtr = hex("4e98110c97b7b93c3e250d93d6e85d69136d868807b2dbef568eb680ab52a12d");
const Bytes kMagmaMac32 = hex("154e7210");
// The IV 12 34 56 78 is the channel's counter 0x78563412 written little-endian.
constexpr uint32_t kPublishedCounter = 0x78563412;

// CTR mode XORs the plaintext with a keystream, so XORing the published plaintext and ciphertext
// gives that keystream back without calling the engine. The first byte is 0x92 ^ 0x4e = 0xdc.
// There are 32 bytes, which limits the length of a body that can be checked against it.
Bytes keystream()
{
    Bytes ks(32);
    for (size_t i = 0; i < 32; ++i)
        ks[i] = kMagmaPlain[i] ^ kMagmaCtr[i];
    return ks;
}

// A channel whose SM and MAC keys are the published Magma key and whose next
// step uses the published IV.
void loadPublished(SecureChannel& ch)
{
    // The channel advances its counter before it protects or checks a message, hence the minus
    // one. The published counter leaves a remainder of 18 when divided by 1024, so this step
    // renews no keys and the filler master key has no influence on the result.
    Access::setKeys(ch, Bytes(32, 0x55), kMagmaKey, kMagmaKey, kPublishedCounter - 1);
}

} // namespace

// Ties the engine and the two helpers omac4 and kdfByDefinition to published values. The other
// tests use these helpers to compute what they expect, so a failure here makes their results
// meaningless too.
TEST(SecureChannelVectors, EngineReproducesPublishedMagmaAndKdf)
{
    Bytes out(32);
    ASSERT_EQ(ZKR_SUCCESS,
              zkr_magma_ctr(kMagmaKey.data(), hex("12345678").data(), 4, 8, kMagmaPlain.data(), 32, out.data()));
    EXPECT_EQ(kMagmaCtr, out);
    EXPECT_EQ(kMagmaMac32, omac4(kMagmaKey, kMagmaPlain));

    // R 50.1.113-2016, 4.4 (RFC 7836, 4.5).
    const Bytes key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes label = hex("26bdb878");
    const Bytes seed = hex("af21434145656378");
    const Bytes expected = hex("a1aa5f7de402d7b3d323f2991c8d4534013137010a83754fd0af6d7cd4922ed9");
    ASSERT_EQ(ZKR_SUCCESS, zkr_kdf_gost3411_2012_256(key.data(), 32, label.data(), label.size(), seed.data(),
                                                     seed.size(), out.data()));
    // The engine's own derivation and the one spelled out over HMAC must both give the published
    // key, which allows kdfByDefinition to stand as the reference in the renewal test.
    EXPECT_EQ(expected, out);
    EXPECT_EQ(expected, kdfByDefinition(key, std::string(label.begin(), label.end()), seed));
}

TEST(SecureChannelMessaging, ProtectedCommandUsesPublishedKeystreamAndMac)
{
    SecureChannel ch;
    loadPublished(ch);
    // GET INFO PARAMS BY ID for account 3: L = 13.
    const Bytes command = hex("80 A6 00 03 08 11 22 33 44 03 00 00 00");
    const Bytes wrapped = ch.encrypt(command);
    // The 13 input bytes become 4 header bytes, 1 length byte, 4 MAC bytes and 9 encrypted bytes,
    // the last being the old Lc and its 8 data bytes.
    ASSERT_EQ(18u, wrapped.size());
    EXPECT_EQ(kPublishedCounter, ch.counter());

    // P1 goes from 00 to 01 to mark the command as protected, and the length byte 0D counts what
    // follows it: 4 + 9 = 13.
    EXPECT_EQ(hex("80 A6 01 03 0D"), Bytes(wrapped.begin(), wrapped.begin() + 5));
    // MAC over counter (little-endian, = the published IV) and the command
    // with its own P1.
    EXPECT_EQ(omac4(kMagmaKey, cat({le32(kPublishedCounter), command})),
              Bytes(wrapped.begin() + 5, wrapped.begin() + 9));
    // Encryption starts at the Lc byte, command[4], and its result starts behind the MAC, at
    // wrapped[9]. The first byte is 0x08 ^ 0xdc = 0xd4. The keystream begins at its first byte, so
    // the MAC uses up none of it.
    const Bytes ks = keystream();
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<uint8_t>(command[4 + i] ^ ks[i]), wrapped[9 + i]) << "byte " << i;
}

TEST(SecureChannelMessaging, AnswerDecryptsPublishedCiphertext)
{
    SecureChannel ch;
    loadPublished(ch);
    const Bytes sw = hex("90 00");
    // The MAC is taken over the counter, the plaintext and the status word, not over the
    // ciphertext, so the channel has to decrypt before it can verify. The status word travels
    // unencrypted and comes back behind the plaintext.
    const Bytes mac = omac4(kMagmaKey, cat({le32(kPublishedCounter), kMagmaPlain, sw}));
    const ChannelPlaintext plain = ch.decrypt(cat({kMagmaCtr, mac, sw}));
    EXPECT_EQ(cat({kMagmaPlain, sw}), Bytes(plain.begin(), plain.end()));
    EXPECT_EQ(kPublishedCounter, ch.counter());
}

// Every byte of an answer is under its MAC: the ciphertext, each MAC byte
// and both status-word bytes, each flipped in turn.
TEST(SecureChannelMessaging, CorruptedAnswerMacIsRefusedAndNothingReadableIsLeft)
{
    const Bytes sw = hex("90 00");
    const Bytes answer = cat({kMagmaCtr, omac4(kMagmaKey, cat({le32(kPublishedCounter), kMagmaPlain, sw})), sw});
    ASSERT_EQ(38u, answer.size());
    // The 38 bytes are ciphertext at 0 to 31, MAC at 32 to 35 and status word at 36 and 37.
    for (size_t at = 0; at < answer.size(); ++at) {
        SCOPED_TRACE(::testing::Message() << (at < 32   ? "ciphertext"
                                              : at < 36 ? "MAC"
                                                        : "status word")
                                          << " byte " << at);
        Bytes corrupted = answer;
        corrupted[at] ^= 0x01;
        // A new channel for each position, loaded again before the second call below, because a
        // refused answer advances the counter and the next check would otherwise run with a
        // different one.
        SecureChannel ch;
        loadPublished(ch);
        EXPECT_TRUE(ch.decrypt(corrupted).empty());
        EXPECT_EQ(kPublishedCounter, ch.counter()) << "a verified-or-not answer still takes its step";

        // The in-place form overwrites what it decrypted: no block of the
        // plaintext is left.
        loadPublished(ch);
        EXPECT_EQ(0u, ch.decrypt_rapdu(corrupted.data(), corrupted.size()));
        // In CTR mode a flipped ciphertext bit changes just the matching plaintext bit. With one
        // byte corrupted, the other three 8-byte blocks would still decrypt correctly, so
        // comparing block by block finds plaintext that a comparison of the whole 32 bytes would
        // miss.
        for (size_t block = 0; block < 32; block += 8)
            EXPECT_NE(0, std::memcmp(corrupted.data() + block, kMagmaPlain.data() + block, 8)) << "block " << block;
    }
}

// An accepted command grows to 9 bytes plus its body, where the body is Lc and its data, or
// nothing if there is no data. A single byte after the header is read as Le, and a single byte
// after the data likewise.
TEST(SecureChannelMessaging, CommandLengthRules)
{
    struct Case {
        const char* what;
        Bytes command;
        size_t expected; // 0: refused
    };
    // The largest command that fits. Its body is 251 bytes, and with the 4 MAC bytes the new
    // length byte is 255. With Lc 251 that length would be 256, which no longer fits in one byte.
    Bytes lc250 = cat({hex("80 A6 10 00 FA"), Bytes(250, 0xA5)});
    Bytes lc251 = cat({hex("80 A6 10 00 FB"), Bytes(251, 0xA5)});
    const Case cases[] = {
        {"header only", hex("80 A6 40 02"), 9},
        {"header and Le", hex("80 A6 40 02 00"), 9},
        {"time and id", hex("80 A6 00 03 08 11 22 33 44 03 00 00 00"), 18},
        {"time and id, Le", hex("80 A6 00 03 08 11 22 33 44 03 00 00 00 00"), 18},
        {"Lc 250", lc250, 260},
        {"Lc 251", lc251, 0},
        {"Lc claims more than carried", hex("80 A6 00 03 08 11 22"), 0},
        {"Lc claims one byte more", hex("80 A6 00 03 08 11 22 33 44 03 00 00"), 0},
        {"bytes beyond Lc and Le", hex("80 A6 00 03 01 11 22 33"), 0},
        {"shorter than a header", hex("80 A6 00"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        SecureChannel ch;
        loadPublished(ch);
        const Bytes out = ch.encrypt(c.command);
        EXPECT_EQ(c.expected, out.size()) << c.what;
        // A refused command takes no step, so the counter still matches the last command that was
        // really protected and the next one can be sent normally.
        EXPECT_EQ(c.expected ? kPublishedCounter : kPublishedCounter - 1, ch.counter()) << c.what;
        if (c.expected) {
            EXPECT_EQ(static_cast<uint8_t>(c.command[2] | 1), out[2]) << c.what;
            // The output length less the 4 header bytes and the length byte itself: 18 gives 13,
            // and 260 gives 255.
            EXPECT_EQ(static_cast<uint8_t>(c.expected - 5), out[4]) << c.what;
        }
    }

    // The Le byte is dropped before the MAC: both forms protect identically.
    SecureChannel a, b;
    loadPublished(a);
    loadPublished(b);
    EXPECT_EQ(a.encrypt(hex("80 A6 00 03 08 11 22 33 44 03 00 00 00")),
              b.encrypt(hex("80 A6 00 03 08 11 22 33 44 03 00 00 00 00")));
    // A 5-byte command is MACed as its 4-byte header.
    loadPublished(a);
    const Bytes five = a.encrypt(hex("80 A6 40 02 00"));
    ASSERT_EQ(9u, five.size());
    EXPECT_EQ(omac4(kMagmaKey, cat({le32(kPublishedCounter), hex("80 A6 40 02")})),
              Bytes(five.begin() + 5, five.end()));

    SecureChannel big;
    loadPublished(big);
    EXPECT_TRUE(big.encrypt(Bytes(513, 0)).empty());
}

// A protected answer holds at least a 4-byte MAC and a 2-byte status word, so lengths 3 to 5 are
// refused. Two bytes are a bare status word and pass through. None of the lengths in the table
// moves the counter, unlike an answer of valid length whose MAC is wrong.
TEST(SecureChannelMessaging, AnswerLengthRules)
{
    struct Case {
        size_t length;
        bool steps;
        size_t expected;
    };
    const Case cases[] = {
        {2, false, 2}, {3, false, 0}, {4, false, 0}, {5, false, 0}, {259, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        SecureChannel ch;
        loadPublished(ch);
        Bytes answer(c.length, 0x90);
        Bytes buf = answer;
        EXPECT_EQ(c.expected, ch.decrypt_rapdu(buf.data(), buf.size())) << c.length;
        EXPECT_EQ(kPublishedCounter - 1, ch.counter()) << c.length;
        if (c.length == 2) {
            EXPECT_EQ(answer, buf) << "a bare status word passes unchanged";
        }
    }

    // Six bytes carry no data: only MAC and status word are checked.
    SecureChannel ch;
    loadPublished(ch);
    const Bytes sw = hex("90 00");
    const ChannelPlaintext six = ch.decrypt(cat({omac4(kMagmaKey, cat({le32(kPublishedCounter), sw})), sw}));
    EXPECT_EQ(sw, Bytes(six.begin(), six.end()));

    // 258 bytes, the largest protected answer.
    loadPublished(ch);
    // 252 data bytes, 4 MAC bytes and 2 status bytes make 258. One byte more is the 259 refused in
    // the table above.
    const Bytes data(252, 0x3C);
    Bytes enc(252);
    ASSERT_EQ(ZKR_SUCCESS, zkr_magma_ctr(kMagmaKey.data(), le32(kPublishedCounter).data(), 4, 8, data.data(),
                                         data.size(), enc.data()));
    const ChannelPlaintext full =
        ch.decrypt(cat({enc, omac4(kMagmaKey, cat({le32(kPublishedCounter), data, sw})), sw}));
    EXPECT_EQ(cat({data, sw}), Bytes(full.begin(), full.end()));
}

TEST(SecureChannelKeys, RenewalEvery1024StepsOnCommandsAndAnswers)
{
    const Bytes k = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    SecureChannel ch;
    // The working keys start as zeros, so the comparisons after updateKeys show that both were
    // really derived.
    Access::setKeys(ch, k, Bytes(32, 0), Bytes(32, 0), 0);

    // Counter 0 (opening) derives the working keys but keeps the master key.
    ASSERT_EQ(ZKR_SUCCESS, ch.updateKeys());
    const Bytes seed0 = le32(0);
    EXPECT_EQ(k, Access::master(ch));
    EXPECT_EQ(kdfByDefinition(k, "sm key derivation", seed0), Access::sm(ch));
    EXPECT_EQ(kdfByDefinition(k, "mac key derivation", seed0), Access::mac(ch));

    // Counter 1 to 1023 change nothing.
    Access::setCounter(ch, 1022);
    const Bytes sm0 = Access::sm(ch);
    ASSERT_EQ(9u, ch.encrypt(hex("80 A6 40 02")).size());
    EXPECT_EQ(1023u, ch.counter());
    EXPECT_EQ(sm0, Access::sm(ch));

    // The command that brings the counter to 1024 is protected with keys
    // derived from the renewed master key.
    const Bytes command = hex("80 A6 20 02 05 01 02 03 04 03");
    // The counter goes from 1023 to 1024 before anything is protected. The master key is renewed
    // first, and both working keys then come from the new master key with the same seed; deriving
    // them from the old one would give other keys.
    const Bytes wrapped = ch.encrypt(command);
    ASSERT_EQ(15u, wrapped.size());
    EXPECT_EQ(1024u, ch.counter());
    const Bytes seed1024 = le32(1024);
    const Bytes master1 = kdfByDefinition(k, "master key derivation", seed1024);
    const Bytes sm1 = kdfByDefinition(master1, "sm key derivation", seed1024);
    const Bytes mac1 = kdfByDefinition(master1, "mac key derivation", seed1024);
    EXPECT_EQ(master1, Access::master(ch));
    EXPECT_EQ(sm1, Access::sm(ch));
    EXPECT_EQ(mac1, Access::mac(ch));
    // The MAC covers the command with its original P1 of 20, although the wrapped header carries
    // 21.
    EXPECT_EQ(omac4(mac1, cat({seed1024, command})), Bytes(wrapped.begin() + 5, wrapped.begin() + 9));
    Bytes body(command.begin() + 4, command.end());
    Bytes enc(body.size());
    ASSERT_EQ(ZKR_SUCCESS, zkr_magma_ctr(sm1.data(), seed1024.data(), 4, 8, body.data(), body.size(), enc.data()));
    EXPECT_EQ(enc, Bytes(wrapped.begin() + 9, wrapped.end()));

    // An answer step reaching 2048 renews as well.
    Access::setCounter(ch, 2047);
    const Bytes seed2048 = le32(2048);
    // Starts from master1 because setCounter skipped 1025 to 2047 without touching the keys, and
    // no renewal falls in that range.
    const Bytes master2 = kdfByDefinition(master1, "master key derivation", seed2048);
    const Bytes mac2 = kdfByDefinition(master2, "mac key derivation", seed2048);
    const Bytes sw = hex("90 00");
    // The MAC is made with the renewed key, so the answer is accepted only if the channel renews
    // before it verifies. No SM key is needed here, since the answer carries no data.
    const ChannelPlaintext answer = ch.decrypt(cat({omac4(mac2, cat({seed2048, sw})), sw}));
    EXPECT_EQ(sw, Bytes(answer.begin(), answer.end()));
    EXPECT_EQ(master2, Access::master(ch));
}

TEST(SecureChannelState, ReleaseZeroesAndForgets)
{
    SecureChannel ch;
    EXPECT_FALSE(ch.isEstablished());
    // Gives the three keys and the counter nonzero values, so the zeros read after release come
    // from release and not from a new object.
    loadPublished(ch);
    EXPECT_TRUE(ch.isEstablished());
    ch.release();
    EXPECT_FALSE(ch.isEstablished());
    EXPECT_EQ(0u, ch.counter());
    EXPECT_EQ(Bytes(32, 0), Access::master(ch));
    EXPECT_EQ(Bytes(32, 0), Access::sm(ch));
    EXPECT_EQ(Bytes(32, 0), Access::mac(ch));
}

TEST(SespakeErrorText, NamesTheStepAndTheCode)
{
    // The step is followed by a comma and the name of the code. ZKR_SUCCESS stands for a failure
    // without an engine code, and then the text ends after the step.
    EXPECT_STREQ("[SESPAKE] Fail calculate Qpw, ZKR_WRONG_LENGTH",
                 SespakeError("Fail calculate Qpw", ZKR_WRONG_LENGTH).what());
    EXPECT_STREQ("[SESPAKE] Invalid U2 size", SespakeError("Invalid U2 size", ZKR_SUCCESS).what());
    // Binding the temporary to a const reference keeps it alive to the end of the test, so the
    // pointer from what() is still valid in the next line.
    const std::runtime_error& base = SespakeError("Fail update keys", ZKR_WRONG_KEY);
    EXPECT_STREQ("[SESPAKE] Fail update keys, ZKR_WRONG_KEY", base.what());
}
