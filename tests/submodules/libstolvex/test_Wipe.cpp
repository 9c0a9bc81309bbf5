#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "stolvex/Wipe.h"

namespace {

const std::vector<uint8_t> kSecret(32, 0x5A);

bool holdsSecret(const uint8_t* p, std::size_t n)
{
    return n >= kSecret.size() && std::memcmp(p, kSecret.data(), kSecret.size()) == 0;
}

} // namespace

TEST(Wipe, GuardWipesAVectorAtTheSizeItHasWhenTheScopeEnds)
{
    std::vector<uint8_t> v;
    v.reserve(64);
    {
        stolvex::WipeGuard guard(v);
        v = kSecret; // grows after the guard was made
    }
    ASSERT_EQ(v.size(), kSecret.size());
    EXPECT_FALSE(holdsSecret(v.data(), v.size()));
}

TEST(Wipe, GuardOverABlockAndAnInactiveGuard)
{
    uint8_t block[32];
    std::memcpy(block, kSecret.data(), sizeof(block));
    {
        stolvex::WipeGuard guard(block, sizeof(block));
    }
    EXPECT_FALSE(holdsSecret(block, sizeof(block)));

    std::vector<uint8_t> kept = kSecret;
    {
        stolvex::WipeGuard guard(kept, false);
    }
    EXPECT_EQ(kept, kSecret);
}

// Each kind of holder the guard takes, left normally and by an exception:
// its bytes are overwritten either way, at the size it has when the scope ends.
TEST(Wipe, GuardWipesEveryKindOfHolderOnEveryExit)
{
    struct Holders {
        std::string text = std::string(kSecret.begin(), kSecret.end());
        std::vector<uint8_t> bytes = kSecret;
        stolvex::WipingBytes wiping = stolvex::WipingBytes(kSecret.begin(), kSecret.end());
        std::u16string wide = std::u16string(kSecret.size(), u'\x5A5A');
        uint8_t block[32];
        Holders() { std::memcpy(block, kSecret.data(), sizeof(block)); }
    };
    const auto holds = [](const void* p, std::size_t n) { return holdsSecret(static_cast<const uint8_t*>(p), n); };
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "left by an exception" : "left normally");
        Holders h;
        try {
            stolvex::WipeGuard text(h.text);
            stolvex::WipeGuard bytes(h.bytes);
            stolvex::WipeGuard wiping(h.wiping);
            stolvex::WipeGuard wide(h.wide);
            stolvex::WipeGuard block(h.block, sizeof(h.block));
            h.text += h.text; // grows after the guard was made
            if (throws)
                throw std::runtime_error("refused");
        } catch (const std::runtime_error&) {
        }
        const struct {
            const char* kind;
            const void* data;
            std::size_t size;
        } kinds[] = {
            {"std::string", h.text.data(), h.text.size()},
            {"std::string grown", h.text.data() + kSecret.size(), h.text.size() - kSecret.size()},
            {"byte vector", h.bytes.data(), h.bytes.size()},
            {"wiping bytes", h.wiping.data(), h.wiping.size()},
            {"std::u16string", h.wide.data(), h.wide.size() * sizeof(char16_t)},
            {"block", h.block, sizeof(h.block)},
        };
        for (const auto& k : kinds) {
            SCOPED_TRACE(k.kind);
            ASSERT_GE(k.size, kSecret.size());
            EXPECT_FALSE(holds(k.data, k.size));
        }
    }
}

TEST(Wipe, ConstantTimeEqual)
{
    const uint8_t a[4] = {1, 2, 3, 4};
    const struct {
        uint8_t b[4];
        std::size_t n;
        bool equal;
    } cases[] = {
        {{1, 2, 3, 4}, 4, true}, {{1, 2, 3, 5}, 4, false}, {{0, 2, 3, 4}, 4, false},
        {{1, 2, 9, 9}, 2, true}, {{9, 9, 9, 9}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " b0=" << int(c.b[0]));
        EXPECT_EQ(stolvex::constantTimeEqual(a, c.b, c.n), c.equal);
    }
}

// Every byte of every size is overwritten, and no two wipes give the same
// bytes: sizes around the refill of the per-thread stream and one far beyond it.
TEST(Wipe, EveryByteGetsFreshRandomBytes)
{
    for (const std::size_t n : {1u, 31u, 32u, 223u, 224u, 225u, 256u, 630u, 5000u}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> everSet(n, 0);
        std::set<std::vector<uint8_t>> seen;
        for (int round = 0; round < 12; ++round) {
            std::vector<uint8_t> v(n, 0);
            stolvex::secureWipe(v);
            for (std::size_t i = 0; i < n; ++i)
                everSet[i] |= v[i];
            if (n >= 8) {
                EXPECT_TRUE(seen.insert(v).second) << "a wipe repeated earlier bytes";
            }
        }
        // A byte left zero by all 12 wipes has a chance of 2^-96.
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NE(everSet[i], 0) << "byte " << i << " never written";
    }
}

// Threads and a forked child each draw their own bytes: nothing one hands
// out is handed out again by another.
TEST(Wipe, ThreadsAndForkedChildrenDoNotRepeatBytes)
{
    constexpr std::size_t kSize = 64;
    auto draw = [] {
        std::vector<uint8_t> v(kSize, 0);
        stolvex::secureWipe(v);
        return v;
    };
    draw(); // this thread's stream exists before the fork

    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results)
        threads.emplace_back([&r, &draw] { r = draw(); });
    for (auto& t : threads)
        t.join();

    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::vector<uint8_t> v = draw();
        const ssize_t w = write(pipeFd[1], v.data(), v.size());
        _exit(w == static_cast<ssize_t>(v.size()) ? 0 : 1);
    }
    close(pipeFd[1]);
    std::vector<uint8_t> fromChild(kSize);
    std::size_t got = 0;
    while (got < kSize) {
        const ssize_t r = read(pipeFd[0], fromChild.data() + got, kSize - got);
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    close(pipeFd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, kSize);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    results.push_back(fromChild);
    results.push_back(draw()); // the parent's next bytes, after the fork

    std::set<std::vector<uint8_t>> distinct(results.begin(), results.end());
    EXPECT_EQ(distinct.size(), results.size());
}
