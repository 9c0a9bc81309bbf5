// Magma, CTR, OMAC1 and padding: the standards' examples, libgcrypt's
// GOST 28147-89 with the TC26-Z S-box as an independent block cipher, the
// mode edge cases and the argument checks.
#include <gtest/gtest.h>

#include <cstring>

#include "zkr.h"
#include "zkr_sym_test_util.h"

namespace {

using namespace zkrtest;

// GOST R 34.12-2015 A.2 / RFC 8891 section A.
const char* kKey = "ffeeddccbbaa99887766554433221100f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
// GOST R 34.13-2015 A.2: the four plaintext blocks used by every mode example.
const char* kPlain = "92def06b3c130a59db54c704f8189d204a98fb2e67a8024c8912409b17b57e41";

// Ties a keyed Magma engine to a scope: the constructor expands the key and the destructor wipes
// the schedule, also when a fatal assertion leaves the test early. The key buffer must hold 32
// bytes. Tests reach the function pointers through e directly.
struct Engine {
    zkr_engine e;
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    explicit Engine(const Bytes& key) { EXPECT_EQ(zkr_magma_init(&e, key.data()), ZKR_SUCCESS); }
    ~Engine() { zkr_engine_wipe(&e); }
    // Encrypts a single block into a fresh buffer, so the input stays usable for later
    // comparisons. The input must hold at least 8 bytes.
    Bytes enc(const Bytes& in)
    {
        Bytes out(8);
        e.encrypt_block(&e, in.data(), out.data());
        return out;
    }
};

// Checks one known block in both directions, then in place, and finally the fields that
// initialisation leaves in the engine.
TEST(ZkrMagma, StandardBlockExample)
{
    Engine m(unhex(kKey));
    Bytes pt = unhex("fedcba9876543210");
    Bytes ct = m.enc(pt);
    EXPECT_EQ(hex(ct), "4ee901e5c2d8ca3d");
    Bytes back(8);
    m.e.decrypt_block(&m.e, ct.data(), back.data());
    EXPECT_EQ(back, pt);
    // In place.
    m.e.encrypt_block(&m.e, pt.data(), pt.data());
    // pt now holds the ciphertext, because the call above used one buffer for input and output.
    EXPECT_EQ(pt, ct);
    Bytes key(32);
    m.e.get_key(&m.e, key.data());
    // The key read back must equal the one given to init. Comparing as text works because kKey is
    // written in lower case like the helper's output.
    EXPECT_EQ(hex(key), kKey);
    EXPECT_EQ(m.e.key_size, 32u);
    EXPECT_EQ(m.e.block_size, 8u);
    EXPECT_EQ(m.e.multi_block, 4u);
    EXPECT_EQ(m.e.sbox, cipher_sbox_tc26_z());
    // A pointer comparison: with nothing pending, the engine must hand out its own key_change
    // buffer, which the next check expects to be all zero.
    EXPECT_EQ(m.e.pending_key(&m.e), m.e.key_change);
    EXPECT_TRUE(zkr_is_zero(m.e.key_change, 32));
}

// Compares three results for every block: the four-block call, the single-block call and
// libgcrypt. A fault in the wide path alone shows up as a mismatch with the single-block result.
TEST(ZkrMagma, MatchesLibgcryptGost28147)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Bytes key = pattern(32, seed);
        Engine m(key);
        GcryMagma ref(key);
        // The offset of 1000 keeps data seeds (1001 to 1020) apart from key seeds (1 to 20), so
        // plaintext and key never come from the same seed.
        Bytes four = pattern(32, seed + 1000), four_out(32), four_back(32);
        m.e.encrypt_block_4(&m.e, four.data(), four_out.data());
        m.e.decrypt_block_4(&m.e, four_out.data(), four_back.data());
        EXPECT_EQ(four_back, four);
        for (int b = 0; b < 4; ++b) {
            // Block b covers bytes 8b to 8b+7, so b = 2 takes bytes 16 to 23 of the 32-byte input.
            Bytes blk(four.begin() + 8 * b, four.begin() + 8 * b + 8);
            Bytes ours = m.enc(blk);
            EXPECT_EQ(hex(ours), hex(ref.encrypt(blk))) << seed;
            EXPECT_EQ(ours, Bytes(four_out.begin() + 8 * b, four_out.begin() + 8 * b + 8));
        }
    }
}

// Replaces the key of a live engine, then checks that wiping changes the round keys in both
// directions.
TEST(ZkrMagma, SetKeyAndWipe)
{
    Engine m(pattern(32, 5));
    Bytes key = unhex(kKey);
    m.e.set_key(&m.e, key.data());
    // The engine was built with another key, so the standard's ciphertext appears only if set_key
    // rebuilt the encryption schedule.
    EXPECT_EQ(hex(m.enc(unhex("fedcba9876543210"))), "4ee901e5c2d8ca3d");
    uint32_t before[64];
    std::memcpy(before, m.e.enc_keys, sizeof before);
    ASSERT_EQ(zkr_engine_wipe(&m.e), ZKR_SUCCESS);
    // Counts the round-key words, out of 64, that kept their value across the wipe. The limit
    // below allows two matches, so the test does not depend on what the wipe writes and tolerates
    // a chance repeat.
    int same = 0;
    for (int i = 0; i < 32; ++i)
        same += m.e.enc_keys[i] == before[i];
    for (int i = 0; i < 32; ++i)
        same += m.e.dec_keys[i] == before[32 + i];
    EXPECT_LT(same, 3);
    EXPECT_EQ(zkr_magma_init(nullptr, key.data()), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_magma_init(&m.e, nullptr), ZKR_WRONG_KEY);
}

// GOST R 34.13-2015 A.2.2: CTR with IV = 12345678, s = 64.
TEST(ZkrCtr, StandardExample)
{
    Bytes key = unhex(kKey), iv = unhex("12345678"), pt = unhex(kPlain), ct(32);
    // The 4-byte IV fills the upper half of the 8-byte counter block. The argument 8 is s in
    // bytes, the 64 bits named above.
    ASSERT_EQ(zkr_magma_ctr(key.data(), iv.data(), iv.size(), 8, pt.data(), pt.size(), ct.data()), ZKR_SUCCESS);
    EXPECT_EQ(hex(ct), "4e98110c97b7b93c3e250d93d6e85d69136d868807b2dbef568eb680ab52a12d");
    Bytes back(32);
    // CTR only XORs a key stream, so the same call with the same IV turns the ciphertext back into
    // the plaintext.
    ASSERT_EQ(zkr_magma_ctr(key.data(), iv.data(), iv.size(), 8, ct.data(), ct.size(), back.data()), ZKR_SUCCESS);
    EXPECT_EQ(back, pt);
}

// The key stream is E(IV || 0), E(IV || 1), ... ; checked against libgcrypt's
// block function, with a counter that carries into the IV bytes and every
// split of the message between calls.
TEST(ZkrCtr, KeyStreamAgainstLibgcrypt)
{
    Bytes key = pattern(32, 77);
    GcryMagma ref(key);
    Engine m(key);
    // The second IV carries early: after fffffffd, fffffffe and ffffffff, the fourth block uses
    // a1b2c3d500000000. The third wraps to zero after one block, and the empty one starts the
    // counter at zero.
    for (const Bytes& iv : {unhex("a1b2c3d4"), unhex("a1b2c3d4fffffffd"), unhex("ffffffffffffffff"), Bytes()}) {
        // s is how many key stream bytes each counter value supplies; the rest of the encrypted
        // block is dropped. With s = 5, 301 bytes take 61 counter values and the last supplies one
        // byte.
        for (size_t s : {8u, 4u, 1u, 5u}) {
            const size_t len = 301;
            Bytes pt = pattern(len, 3), expected(len);
            Bytes ctr(8, 0);
            // The IV goes to the front and the remaining bytes stay zero as the starting count. An
            // 8-byte IV leaves no zero bytes, so it is itself the first counter value.
            std::copy(iv.begin(), iv.end(), ctr.begin());
            for (size_t pos = 0; pos < len; pos += s) {
                Bytes ks = ref.encrypt(ctr);
                for (size_t i = 0; i < s && pos + i < len; ++i)
                    expected[pos + i] = pt[pos + i] ^ ks[i];
                // The counter is incremented across all 8 bytes, which lets a carry run into the
                // IV part.
                count_array_be(ctr.data(), 8);
            }
            // Zero makes the first call empty, and 8 ends on a block for s = 8 but inside a
            // segment for s = 5 (5 + 3). 32 and 33 lie at and just past four blocks.
            for (size_t split : {0u, 1u, 3u, 7u, 8u, 13u, 32u, 33u, 200u}) {
                zkr_ctr_ctx c;
                // An empty vector may return a null data pointer, so a non-null pointer is passed
                // with length 0 in that case.
                ASSERT_EQ(zkr_ctr_init(&c, 8, iv.empty() ? pt.data() : iv.data(), iv.size(), s), ZKR_SUCCESS);
                Bytes out(len);
                ASSERT_EQ(zkr_cipher_update(&c, &m.e, pt.data(), split, out.data()), ZKR_SUCCESS);
                // The second call must first use up key stream left by the first, so the position
                // has to live in the context. The engine carries no message state and is shared by
                // all iterations.
                ASSERT_EQ(zkr_cipher_update(&c, &m.e, pt.data() + split, len - split, out.data() + split), ZKR_SUCCESS);
                EXPECT_EQ(hex(out), hex(expected)) << "iv " << hex(iv) << " s " << s << " split " << split;
            }
        }
    }
}

// Messages long enough for the many-block loops, split between calls at
// block and non-block offsets, with a counter that wraps past 2^64.
TEST(ZkrCtr, LongMessagesAgainstLibgcrypt)
{
    Bytes key = pattern(32, 78);
    GcryMagma ref(key);
    Engine m(key);
    // From ffffffffffffffe0 there are 32 values up to the maximum, so the block at byte 256 is the
    // first to use counter 0, well inside the message.
    for (const Bytes& iv : {unhex("0badf00d"), unhex("ffffffffffffffe0")}) {
        // 4109 bytes are 513 full blocks and a 5-byte tail, so the bulk loop and the partial block
        // both run.
        const size_t len = 4096 + 13;
        Bytes pt = pattern(len, 4), expected(len), ctr(8, 0);
        std::copy(iv.begin(), iv.end(), ctr.begin());
        for (size_t pos = 0; pos < len; pos += 8) {
            Bytes ks = ref.encrypt(ctr);
            for (size_t i = 0; i < 8 && pos + i < len; ++i)
                expected[pos + i] = pt[pos + i] ^ ks[i];
            count_array_be(ctr.data(), 8);
        }
        // 512 is exactly 64 blocks, while 5 and 777 (97 blocks and one byte) leave the second call
        // to start inside a block.
        for (size_t split : {0u, 5u, 512u, 777u, 4096u}) {
            zkr_ctr_ctx c;
            ASSERT_EQ(zkr_ctr_init(&c, 8, iv.data(), iv.size(), 8), ZKR_SUCCESS);
            Bytes out(len);
            ASSERT_EQ(zkr_cipher_update(&c, &m.e, pt.data(), split, out.data()), ZKR_SUCCESS);
            ASSERT_EQ(zkr_cipher_update(&c, &m.e, pt.data() + split, len - split, out.data() + split), ZKR_SUCCESS);
            EXPECT_EQ(hex(out), hex(expected)) << "iv " << hex(iv) << " split " << split;
        }
    }
}

// Encrypts over the input in two calls. The first uses 3 key stream bytes, the second the 5 left
// over and then one full block (5 + 8 = 13), and the result must match the one-shot call.
TEST(ZkrCtr, InPlaceAndThreePlusThirteen)
{
    Bytes key = pattern(32, 1), iv = unhex("01020304"), pt = pattern(16, 2);
    Bytes whole(16);
    ASSERT_EQ(zkr_magma_ctr(key.data(), iv.data(), 4, 8, pt.data(), 16, whole.data()), ZKR_SUCCESS);
    Engine m(key);
    zkr_ctr_ctx c;
    ASSERT_EQ(zkr_ctr_init(&c, 8, iv.data(), 4, 8), ZKR_SUCCESS);
    Bytes buf = pt;
    ASSERT_EQ(zkr_cipher_update(&c, &m.e, buf.data(), 3, buf.data()), ZKR_SUCCESS);
    ASSERT_EQ(zkr_cipher_update(&c, &m.e, buf.data() + 3, 13, buf.data() + 3), ZKR_SUCCESS);
    EXPECT_EQ(buf, whole);
}

// Gives each wrong argument its own error code, with the other arguments valid so that the code
// identifies the one at fault.
TEST(ZkrCtr, ArgumentChecks)
{
    zkr_ctr_ctx c;
    // Nine bytes, one more than a block, so the length-9 cases below still describe a real buffer.
    uint8_t iv[9] = {0};
    EXPECT_EQ(zkr_ctr_init(nullptr, 8, iv, 4, 8), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_ctr_init(&c, 12, iv, 4, 8), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_ctr_init(&c, 8, iv, 4, 9), ZKR_WRONG_S);
    EXPECT_EQ(zkr_ctr_init(&c, 8, iv, 4, 0), ZKR_WRONG_S);
    EXPECT_EQ(zkr_ctr_init(&c, 8, iv, 9, 8), ZKR_WRONG_IV);
    EXPECT_EQ(zkr_ctr_init(&c, 8, nullptr, 4, 8), ZKR_WRONG_IV);
    Bytes key = pattern(32, 1);
    Engine m(key);
    // The context has to be valid here, otherwise the next check could fail for a reason other
    // than the null output.
    ASSERT_EQ(zkr_ctr_init(&c, 8, iv, 4, 8), ZKR_SUCCESS);
    uint8_t data[8] = {0};
    // CTR produces output, so null is an error here, unlike the OMAC contexts below, which pass
    // null to the same update function.
    EXPECT_EQ(zkr_cipher_update(&c, &m.e, data, 8, nullptr), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_magma_ctr(nullptr, iv, 4, 8, data, 8, data), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_magma_ctr(key.data(), iv, 9, 8, data, 8, data), ZKR_WRONG_IV);
    EXPECT_EQ(zkr_magma_ctr(key.data(), iv, 4, 8, nullptr, 8, data), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_ctr_once(nullptr, iv, 4, 8, data, 8, data), ZKR_WRONG_ENGINE);
}

// OMAC1 computed from its definition over libgcrypt's block function.
Bytes reference_omac(GcryMagma& ref, const Bytes& msg)
{
    // Doubles a big-endian 64-bit value in the finite field: shift left by one bit and, if a bit
    // fell out, XOR 0x1B into the last byte. For example 80 00 00 00 00 00 00 00 becomes 00 00 00
    // 00 00 00 00 1b.
    auto dbl = [](const Bytes& in) {
        Bytes out(8);
        for (int i = 0; i < 7; ++i)
            out[i] = static_cast<uint8_t>(in[i] << 1 | in[i + 1] >> 7);
        out[7] = static_cast<uint8_t>(in[7] << 1);
        // Tests the input, not the shifted result, because the top bit is already gone from out.
        if (in[0] & 0x80)
            out[7] ^= 0x1B;
        return out;
    };
    Bytes k1 = dbl(ref.encrypt(Bytes(8, 0))), k2 = dbl(k1);
    // An empty message still counts as one block, made entirely of padding. A 9-byte message gives
    // (9 + 7) / 8 = 2.
    size_t blocks = msg.empty() ? 1 : (msg.size() + 7) / 8;
    bool complete = !msg.empty() && msg.size() % 8 == 0;
    Bytes state(8, 0);
    for (size_t b = 0; b < blocks; ++b) {
        Bytes blk(8, 0);
        // The inner minimum keeps the subtraction from going below zero. For 9 bytes, block 0
        // takes 8 and block 1 takes 9 - 8 = 1.
        size_t take = std::min<size_t>(8, msg.size() - std::min(msg.size(), 8 * b));
        std::copy(msg.begin() + 8 * b, msg.begin() + 8 * b + take, blk.begin());
        if (b + 1 == blocks) {
            if (!complete)
                blk[take] = 0x80;
            // K1 marks a full last block and K2 a padded one, so a message and its already padded
            // form get different MACs.
            const Bytes& k = complete ? k1 : k2;
            for (int i = 0; i < 8; ++i)
                blk[i] ^= k[i];
        }
        for (int i = 0; i < 8; ++i)
            state[i] ^= blk[i];
        state = ref.encrypt(state);
    }
    return state;
}

// GOST R 34.13-2015 A.2.6: MAC of the four blocks, s = 32; K1 and K2 as printed.
TEST(ZkrOmac, StandardExample)
{
    Bytes key = unhex(kKey), pt = unhex(kPlain);
    Engine m(key);
    zkr_omac1_ctx c;
    ASSERT_EQ(zkr_omac1_init(&c, &m.e), ZKR_SUCCESS);
    // K1 is checked on its own right after init, which separates a subkey error from a chaining
    // error.
    EXPECT_EQ(hex(c.k1, 8), "5f459b3342521424");
    ASSERT_EQ(zkr_cipher_update(&c, &m.e, pt.data(), pt.size(), nullptr), ZKR_SUCCESS);
    Bytes mac(4);
    ASSERT_EQ(zkr_omac1_sign_s(&c, &m.e, mac.data(), 4), ZKR_SUCCESS);
    EXPECT_EQ(hex(mac), "154e7210");
    // Verifies with the context that has just signed, so signing must leave it usable.
    EXPECT_EQ(zkr_omac1_verify_s(&c, &m.e, mac.data(), 4), ZKR_SUCCESS);
    Bytes mac8(8);
    ASSERT_EQ(zkr_magma_omac1_sign(key.data(), pt.data(), pt.size(), mac8.data()), ZKR_SUCCESS);
    // The shorter MAC is the leading part of the full one: 8 hex digits are its first 4 bytes.
    EXPECT_EQ(hex(mac8).substr(0, 8), "154e7210");
    ASSERT_EQ(zkr_magma_omac1_sign_s(key.data(), pt.data(), pt.size(), mac.data(), 4), ZKR_SUCCESS);
    EXPECT_EQ(hex(mac), "154e7210");
    EXPECT_EQ(zkr_magma_omac1_verify_s(key.data(), pt.data(), pt.size(), mac.data(), 4), ZKR_SUCCESS);
    // Flips a single bit in the third byte, which is enough for verification to fail.
    mac[2] ^= 1;
    EXPECT_EQ(zkr_magma_omac1_verify_s(key.data(), pt.data(), pt.size(), mac.data(), 4), ZKR_WRONG_SIGNATURE);
}

// Covers lengths on both sides of block boundaries, up to 1031 = 128 * 8 + 7, with the message fed
// in two parts.
TEST(ZkrOmac, LengthsAgainstDefinition)
{
    Bytes key = pattern(32, 44);
    GcryMagma ref(key);
    Engine m(key);
    for (size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 24u, 100u, 1024u, 1031u}) {
        Bytes msg = pattern(len, static_cast<uint32_t>(len));
        Bytes expected = reference_omac(ref, msg);
        // Length 8 with split 8 is the delicate case: the first call delivers a full block and the
        // second nothing. That block must be held back, since only signing shows that it is the
        // last and needs K1.
        for (size_t split : {0u, 1u, 8u, 9u}) {
            if (split > len)
                continue;
            zkr_omac1_ctx c;
            ASSERT_EQ(zkr_omac1_init(&c, &m.e), ZKR_SUCCESS);
            zkr_cipher_update(&c, &m.e, msg.data(), split, nullptr);
            zkr_cipher_update(&c, &m.e, msg.data() + split, len - split, nullptr);
            Bytes mac(8);
            ASSERT_EQ(zkr_omac1_sign_s(&c, &m.e, mac.data(), 8), ZKR_SUCCESS);
            EXPECT_EQ(hex(mac), hex(expected)) << "len " << len << " split " << split;
            // Signing does not disturb the running state.
            Bytes again(8);
            ASSERT_EQ(zkr_omac1_sign_s(&c, &m.e, again.data(), 8), ZKR_SUCCESS);
            EXPECT_EQ(again, mac);
        }
        Bytes one(8);
        // A null message is accepted as long as its length is zero.
        ASSERT_EQ(zkr_omac1_sign_once_s(&m.e, len ? msg.data() : nullptr, len, one.data(), 8), ZKR_SUCCESS);
        EXPECT_EQ(one, expected);
        EXPECT_EQ(zkr_omac1_verify_once_s(&m.e, msg.data(), len, expected.data(), 8), ZKR_SUCCESS);
    }
}

// Keys whose L = E(0) and K1 have their top bit set take the reduction
// by 0x1B when doubling: enough keys that both cases occur for K1 and K2.
TEST(ZkrOmac, SubkeyReductionAcrossKeys)
{
    int l_top = 0, k1_top = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        Bytes key = pattern(32, seed * 7 + 1);
        GcryMagma ref(key);
        Engine m(key);
        const Bytes l = ref.encrypt(Bytes(8, 0));
        l_top += l[0] >> 7;
        // Computes the top bit of K1 without the reduction, which touches only the last byte. With
        // l[0] = 0x40 the shifted byte is 0x80, so the count goes up by one.
        k1_top += ((l[0] << 1 | l[1] >> 7) & 0xFF) >> 7;
        // 8 bytes form a complete block and use K1; 13 bytes leave 5 in the last block and use K2.
        for (size_t len : {8u, 13u}) {
            Bytes msg = pattern(len, seed), mac(8);
            ASSERT_EQ(zkr_omac1_sign_once_s(&m.e, msg.data(), len, mac.data(), 8), ZKR_SUCCESS);
            EXPECT_EQ(hex(mac), hex(reference_omac(ref, msg))) << "seed " << seed << " len " << len;
        }
    }
    // Both counts must lie strictly between 0 and 24. If other seeds or another pattern stopped
    // covering one of the branches, the test would fail instead of quietly testing less.
    EXPECT_GT(l_top, 0);
    EXPECT_LT(l_top, 24);
    EXPECT_GT(k1_top, 0);
    EXPECT_LT(k1_top, 24);
}

TEST(ZkrOmac, FinalizationOperation)
{
    Bytes key = pattern(32, 4), msg = pattern(20, 5);
    Engine m(key);
    zkr_omac1_ctx c;
    ASSERT_EQ(zkr_omac1_init(&c, &m.e), ZKR_SUCCESS);
    // 99 is a value the call must replace: with a null output it only reports the MAC size.
    size_t n = 99;
    EXPECT_EQ(c.finalization(&c, &m.e, nullptr, 0, nullptr, &n), ZKR_SUCCESS);
    EXPECT_EQ(n, 8u);
    Bytes out(16);
    // On input n is the room in out, on return the bytes written, so 16 must come back as 8.
    n = 16;
    ASSERT_EQ(c.finalization(&c, &m.e, msg.data(), msg.size(), out.data(), &n), ZKR_SUCCESS);
    EXPECT_EQ(n, 8u);
    Bytes ref(8);
    zkr_omac1_sign_once_s(&m.e, msg.data(), msg.size(), ref.data(), 8);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), ref);
}

// An engine whose block size is neither 8 nor 16.
void fake_block(const zkr_engine*, const uint8_t* in, uint8_t* out)
{
    std::memmove(out, in, 12);
}

TEST(ZkrOmac, ArgumentChecks)
{
    Bytes key = pattern(32, 1);
    Engine m(key);
    zkr_omac1_ctx c;
    uint8_t mac[9] = {0};
    EXPECT_EQ(zkr_omac1_init(nullptr, &m.e), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_omac1_init(&c, nullptr), ZKR_WRONG_ENGINE);
    zkr_engine odd;
    std::memset(&odd, 0, sizeof odd);
    odd.encrypt_block = odd.decrypt_block = fake_block;
    // Block size is still 0 from the memset, which counts as an engine that is not set up. The
    // non-zero sizes in the loop give a parameter error instead.
    EXPECT_EQ(zkr_omac1_init(&c, &odd), ZKR_WRONG_ENGINE);
    for (uint64_t bs : {1u, 4u, 12u, 15u, 17u, 32u}) {
        odd.block_size = bs;
        EXPECT_EQ(zkr_omac1_init(&c, &odd), ZKR_WRONG_PARAMS) << bs;
    }
    // A copy of the working engine that lacks only decryption. OMAC never decrypts, yet both init
    // and signing refuse an engine without it.
    zkr_engine half = m.e;
    half.decrypt_block = nullptr;
    EXPECT_EQ(zkr_omac1_init(&c, &half), ZKR_WRONG_ENGINE);
    ASSERT_EQ(zkr_omac1_init(&c, &m.e), ZKR_SUCCESS);
    EXPECT_EQ(zkr_omac1_sign_s(nullptr, &m.e, mac, 4), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_omac1_sign_s(&c, &half, mac, 4), ZKR_WRONG_ENGINE);
    EXPECT_EQ(zkr_omac1_sign_s(&c, &m.e, nullptr, 4), ZKR_WRONG_OUTPUT);
    EXPECT_EQ(zkr_omac1_sign_s(&c, &m.e, mac, 0), ZKR_WRONG_S);
    EXPECT_EQ(zkr_omac1_sign_s(&c, &m.e, mac, 9), ZKR_WRONG_S);
    EXPECT_EQ(zkr_omac1_verify_s(&c, &m.e, nullptr, 4), ZKR_WRONG_OUTPUT);
    // The empty null message is acceptable, so the error can only come from s = 9, above the block
    // size.
    EXPECT_EQ(zkr_magma_omac1_sign_s(key.data(), nullptr, 0, mac, 9), ZKR_WRONG_S);
    EXPECT_EQ(zkr_magma_omac1_sign_s(nullptr, mac, 1, mac, 4), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_magma_omac1_verify_s(nullptr, mac, 1, mac, 4), ZKR_WRONG_KEY);
    EXPECT_EQ(zkr_magma_omac1_sign(key.data(), nullptr, 3, mac), ZKR_WRONG_INPUT);
}

TEST(ZkrPadding, Lengths)
{
    // Procedure 1 rounds up to a multiple and leaves 0 at 0. Procedure 2 always adds at least one
    // byte, so 8 becomes 16. Procedure 3 behaves like 1 except that empty input grows to a block.
    struct {
        int proc;
        size_t in, out;
    } cases[] = {{1, 0, 0}, {1, 5, 8}, {1, 8, 8}, {2, 0, 8},  {2, 8, 16},
                 {2, 3, 8}, {3, 0, 8}, {3, 8, 8}, {3, 9, 16}, {3, 1, 8}};
    for (auto c : cases) {
        // The length is passed by pointer and overwritten with the padded length, so each case
        // works on a copy.
        size_t l = c.in;
        ASSERT_EQ(zkr_pad_length(c.proc, 8, &l), ZKR_SUCCESS);
        EXPECT_EQ(l, c.out) << c.proc << " " << c.in;
    }
    size_t l = 17;
    ASSERT_EQ(zkr_pad_length(2, 16, &l), ZKR_SUCCESS);
    EXPECT_EQ(l, 32u);
    EXPECT_EQ(zkr_pad_length(4, 8, &l), ZKR_WRONG_PADDING);
    EXPECT_EQ(zkr_pad_length(0, 8, &l), ZKR_WRONG_PADDING);
    EXPECT_EQ(zkr_pad_length(1, 12, &l), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_pad_length(1, 8, nullptr), ZKR_WRONG_OUTPUT);
}

TEST(ZkrPadding, Blocks)
{
    uint8_t buf[16];
    // The 0xEE filler stands for message bytes and shows which bytes the call really wrote, since
    // a padding zero would not stand out in a zeroed buffer.
    std::memset(buf, 0xEE, sizeof buf);
    // Procedure 2 must extend 8 bytes to 16, but the last argument says the buffer has room for 8
    // only.
    EXPECT_EQ(zkr_pad_block(2, 8, buf, 8, 8), ZKR_WRONG_LENGTH);
    ASSERT_EQ(zkr_pad_block(3, 8, buf, 3, 8), ZKR_SUCCESS);
    EXPECT_EQ(hex(buf, 8), "eeeeee8000000000");
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(zkr_pad_block(1, 8, buf, 3, 8), ZKR_SUCCESS);
    EXPECT_EQ(hex(buf, 8), "eeeeee0000000000");
    std::memset(buf, 0xEE, sizeof buf);
    // The message fills the first block, so the 80 marker and its zeros go into a second block and
    // the first stays unchanged.
    ASSERT_EQ(zkr_pad_block(2, 8, buf, 8, 16), ZKR_SUCCESS);
    EXPECT_EQ(hex(buf, 16), "eeeeeeeeeeeeeeee8000000000000000");
    // Empty input: procedure 1 adds nothing, 2 and 3 a whole block.
    std::memset(buf, 0xEE, sizeof buf);
    EXPECT_EQ(zkr_pad_block(1, 8, nullptr, 0, 0), ZKR_SUCCESS);
    ASSERT_EQ(zkr_pad_block(2, 8, buf, 0, 8), ZKR_SUCCESS);
    EXPECT_EQ(hex(buf, 8), "8000000000000000");
    std::memset(buf, 0xEE, sizeof buf);
    ASSERT_EQ(zkr_pad_block(3, 8, buf, 0, 8), ZKR_SUCCESS);
    EXPECT_EQ(hex(buf, 8), "8000000000000000");
    EXPECT_EQ(zkr_pad_block(3, 8, buf, 8, 8), ZKR_SUCCESS); // already aligned
    // Three message bytes are claimed, so null is an error here, unlike the empty procedure 1 call
    // above.
    EXPECT_EQ(zkr_pad_block(3, 8, nullptr, 3, 8), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_pad_block(3, 0, buf, 3, 8), ZKR_WRONG_PARAMS);
    EXPECT_EQ(zkr_pad_block(5, 8, buf, 3, 8), ZKR_WRONG_PADDING);
}

} // namespace
