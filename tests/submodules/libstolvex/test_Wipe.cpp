#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stolvex/Wipe.h"

namespace {

const std::vector<uint8_t> kSecret(32, 0x5A);

bool holdsSecret(const uint8_t *p, std::size_t n)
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

TEST(Wipe, ConstantTimeEqual)
{
    const uint8_t a[4] = {1, 2, 3, 4};
    const struct {
        uint8_t b[4];
        std::size_t n;
        bool equal;
    } cases[] = {
        {{1, 2, 3, 4}, 4, true},
        {{1, 2, 3, 5}, 4, false},
        {{0, 2, 3, 4}, 4, false},
        {{1, 2, 9, 9}, 2, true},
        {{9, 9, 9, 9}, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " b0=" << int(c.b[0]));
        EXPECT_EQ(stolvex::constantTimeEqual(a, c.b, c.n), c.equal);
    }
}
