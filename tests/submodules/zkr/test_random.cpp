// System random source, random wipe and the Lehmer generator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zkr.h"
#include "zkr_random_internal.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ZkrRandom, LehmerSequence)
{
    // 279470273 = 0x10A860C1, written least significant byte first.
    uint8_t out[8];
    uint32_t state = 1;
    ASSERT_EQ(zkr_rng_parkmiller_lcg(out, 4, &state), ZKR_SUCCESS);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes{0xC1, 0x60, 0xA8, 0x10}));
    EXPECT_EQ(state, 279470273u);

    // State 0 behaves as 1, a state above 0xFFFFFFFA as 0xFFFFFFFA.
    struct {
        uint32_t seed, same_as;
    } clamp[] = {{0, 1}, {0xFFFFFFFFu, 0xFFFFFFFAu}, {0xFFFFFFFBu, 0xFFFFFFFAu}};
    for (auto c : clamp) {
        uint8_t a[12], b[12];
        uint32_t sa = c.seed, sb = c.same_as;
        zkr_rng_parkmiller_lcg(a, 12, &sa);
        zkr_rng_parkmiller_lcg(b, 12, &sb);
        EXPECT_EQ(Bytes(a, a + 12), Bytes(b, b + 12)) << c.seed;
        EXPECT_EQ(sa, sb);
    }

    // A length of 6: one whole state, then the low two bytes of the next.
    uint32_t s6 = 1, s8 = 1;
    uint8_t six[6], eight[8];
    zkr_rng_parkmiller_lcg(six, 6, &s6);
    zkr_rng_parkmiller_lcg(eight, 8, &s8);
    EXPECT_EQ(Bytes(six, six + 6), Bytes(eight, eight + 6));
    EXPECT_EQ(s6, s8);
    uint64_t x2 = (279470273ull * 279470273ull) % 4294967291ull;
    EXPECT_EQ(s6, static_cast<uint32_t>(x2));

    EXPECT_EQ(zkr_rng_parkmiller_lcg(nullptr, 4, &state), ZKR_WRONG_CONTEXT);
    EXPECT_EQ(zkr_rng_parkmiller_lcg(out, 0, nullptr), ZKR_SUCCESS);
    EXPECT_EQ(zkr_rng_parkmiller_lcg(out, 4, nullptr), ZKR_WRONG_SEED);
}

TEST(ZkrRandom, SystemSource)
{
    uint8_t buf[64] = {0};
    EXPECT_EQ(zkr_rng_gen_system_random(nullptr, 0, nullptr), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_rng_gen_system_random(nullptr, 8, nullptr), ZKR_WRONG_INPUT);
    EXPECT_EQ(zkr_rng_gen_system_random(buf, 0, nullptr), ZKR_SUCCESS);
    EXPECT_TRUE(zkr_is_zero(buf, sizeof buf));
    ASSERT_EQ(zkr_rng_gen_system_random(buf, sizeof buf, nullptr), ZKR_SUCCESS);
    EXPECT_FALSE(zkr_is_zero(buf, sizeof buf));
    uint8_t big[100000];
    ASSERT_EQ(generate_system_random(big, sizeof big, nullptr), ZKR_SUCCESS);
}

// A regular file and a missing path are skipped; /dev/null is a character
// device but yields end of file, which fails the whole call at once.
TEST(ZkrRandom, DeviceList)
{
    char tmpl[] = "/tmp/zkr_rand_XXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    std::string filler(4096, 'x');
    ASSERT_EQ(write(fd, filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    close(fd);
    uint8_t buf[16];
    const char* regular[] = {tmpl};
    EXPECT_EQ(zkr_system_random_from(regular, 1, buf, sizeof buf), ZKR_UNKNOWN_ERROR);
    const char* missing_then_good[] = {"/nonexistent/zkr", tmpl, "/dev/urandom"};
    EXPECT_EQ(zkr_system_random_from(missing_then_good, 3, buf, sizeof buf), ZKR_SUCCESS);
    const char* eof_first[] = {"/dev/null", "/dev/urandom"};
    EXPECT_EQ(zkr_system_random_from(eof_first, 2, buf, sizeof buf), ZKR_UNKNOWN_ERROR);
    std::remove(tmpl);
}

TEST(ZkrRandom, ClearOverwrites)
{
    Bytes secret(1500, 0x5A);
    zkr_rng_clear(secret.data(), secret.size());
    size_t same = 0;
    for (uint8_t b : secret)
        same += (b == 0x5A);
    EXPECT_LT(same, 40u);
    zkr_rng_clear(nullptr, 10);
    uint8_t one = 0x5A;
    zkr_rng_clear(&one, 0);
    EXPECT_EQ(one, 0x5A);
}

// Without a usable device the wipe falls back on the Lehmer generator. Its
// seed must not come from the secret: wiping two different secrets in the
// same buffer must not give outputs that reveal them (two equal secrets
// wiped at once are the easy check that the contents played no part).
TEST(ZkrRandom, ClearFallbackIgnoresTheSecret)
{
    const char* none[] = {"/nonexistent/zkr"};
    Bytes a(256, 0x11);
    zkr_rng_clear_from(none, 1, a.data(), a.size());
    size_t same = 0;
    for (uint8_t b : a)
        same += (b == 0x11);
    EXPECT_LT(same, 16u);
    EXPECT_FALSE(zkr_is_zero(a.data(), a.size()));

    // Reconstruct what a seed derived from address, length and contents
    // would give and check the wipe did not produce it.
    Bytes secret(64);
    for (size_t i = 0; i < secret.size(); ++i)
        secret[i] = static_cast<uint8_t>(i * 31 + 7);
    uint64_t addr = reinterpret_cast<uintptr_t>(secret.data());
    uint32_t leaky = static_cast<uint32_t>(addr ^ (addr >> 32)) ^ 64u;
    for (size_t i = 0; i < 16; ++i) {
        uint32_t w;
        std::memcpy(&w, secret.data() + 4 * i, 4);
        leaky ^= w;
    }
    Bytes leaky_out(64);
    zkr_rng_parkmiller_lcg(leaky_out.data(), leaky_out.size(), &leaky);
    zkr_rng_clear_from(none, 1, secret.data(), secret.size());
    EXPECT_NE(secret, leaky_out);
}

TEST(ZkrRandom, ClearExUsesTheGivenSource)
{
    auto fill_c3 = [](uint8_t* b, size_t n, void* user) -> ZkrRet {
        ++*static_cast<int*>(user);
        std::memset(b, 0xC3, n);
        return ZKR_SUCCESS;
    };
    auto failing = [](uint8_t*, size_t, void*) -> ZkrRet { return ZKR_UNKNOWN_ERROR; };
    int calls = 0;
    Bytes buf(10, 0x77);
    zkr_rng_clear_ex(buf.data(), buf.size(), fill_c3, &calls);
    EXPECT_EQ(buf, Bytes(10, 0xC3));
    EXPECT_EQ(calls, 1);
    // A failing source still leaves the buffer zeroed.
    zkr_rng_clear_ex(buf.data(), buf.size(), failing, nullptr);
    EXPECT_EQ(buf, Bytes(10, 0));
    zkr_rng_clear_ex(nullptr, 10, fill_c3, &calls);
    EXPECT_EQ(calls, 1);
    Bytes sys(64, 0);
    zkr_rng_clear_ex(sys.data(), sys.size(), nullptr, nullptr);
    EXPECT_FALSE(zkr_is_zero(sys.data(), sys.size()));
}

} // namespace
