// The keystroke-entropy object against the real engine.
#include "core/keystroke_entropy.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Each capital Latin letter and each digit once, 36 symbols; a symbol drawn outside this set fails
// the collection loop.
const QString kSymbols = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");

// Keystroke times a second and a bit apart, so that their low bytes differ.
struct SteppingClock {
    uint64_t now = 1700000000000000ull;
    // Steps before it returns. The step is 67 modulo 256, an odd number, so the low byte takes all
    // 256 values before one repeats.
    uint64_t operator()() { return now += 1000003; }
};

// Types the expected symbols until the engine is ready; the keys it took.
int collect(KeystrokeEntropy& e, SteppingClock& clock, int limit = 400)
{
    int keys = 0;
    // A symbol has to be drawn before each answer. The limit ends the loop if the engine never
    // gets ready, so callers check ready() themselves. EXPECT is used because ASSERT needs a
    // function returning void.
    while (!e.ready() && keys < limit) {
        EXPECT_TRUE(e.drawSymbol()) << e.failure();
        EXPECT_TRUE(kSymbols.contains(QLatin1Char(e.expectedSymbol()))) << int(e.expectedSymbol());
        EXPECT_EQ(e.accept(e.expectedSymbol(), clock()), KeystrokeEntropy::Answer::Correct) << e.failure();
        ++keys;
    }
    return keys;
}

} // namespace

TEST(KeystrokeEntropy, CollectsUntilTheRequiredBitsThenGivesFreshBytes)
{
    KeystrokeEntropy e;
    ASSERT_TRUE(e.start(259)) << e.failure();
    EXPECT_EQ(e.requiredBits(), 259u);
    EXPECT_FALSE(e.ready());

    // Filled with a pattern so that even a partial write by the refused call would show.
    std::vector<uint8_t> early(36, 0xAA);
    EXPECT_FALSE(e.generate(early.data(), early.size()));
    EXPECT_STREQ(e.failure(), "ZKR_WRONG_ENGINE");
    EXPECT_EQ(early, std::vector<uint8_t>(36, 0xAA)); // refused before writing

    SteppingClock clock;
    const int keys = collect(e, clock);
    ASSERT_TRUE(e.ready()) << keys << " keys, " << e.estimate() << " bits";
    EXPECT_GE(e.estimate(), 259.0);
    // At most 8 bits a sample: no fewer than 33 keys.
    EXPECT_GE(keys, 33);

    // No key is entered between the two calls, yet the second must give other bytes than the
    // first.
    std::vector<uint8_t> a(36, 0), b(36, 0);
    ASSERT_TRUE(e.generate(a.data(), a.size())) << e.failure();
    ASSERT_TRUE(e.generate(b.data(), b.size())) << e.failure();
    EXPECT_NE(a, std::vector<uint8_t>(36, 0));
    EXPECT_NE(a, b);
}

TEST(KeystrokeEntropy, AWrongSymbolDropsTheNewestSampleAndIsNoFailure)
{
    KeystrokeEntropy e;
    ASSERT_TRUE(e.start(259));
    SteppingClock clock;
    // Twelve samples are at most 96 bits, far below 259, so the engine cannot be ready yet.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(e.drawSymbol());
        ASSERT_EQ(e.accept(e.expectedSymbol(), clock()), KeystrokeEntropy::Answer::Correct);
    }
    const double before = e.estimate();
    ASSERT_GT(before, 0.0);
    ASSERT_TRUE(e.drawSymbol());
    // Differs from the expected symbol in each case and still belongs to the symbol set, so it is
    // a plain typing mistake.
    const char wrong = e.expectedSymbol() == 'A' ? 'B' : 'A';
    EXPECT_EQ(e.accept(wrong, clock()), KeystrokeEntropy::Answer::Wrong);
    EXPECT_LT(e.estimate(), before);
    // A wrong key is an answer, not an error: the engine's status stays at success.
    EXPECT_STREQ(e.failure(), "ZKR_SUCCESS");
    EXPECT_FALSE(e.ready());
}

TEST(KeystrokeEntropy, EngineRefusalsAreFailuresWithTheirNames)
{
    {
        // Never started: no symbol source.
        KeystrokeEntropy e;
        EXPECT_FALSE(e.drawSymbol());
        EXPECT_STREQ(e.failure(), "ZKR_WRONG_ENGINE");
    }
    {
        KeystrokeEntropy e;
        EXPECT_FALSE(e.start(0));
        EXPECT_STREQ(e.failure(), "ZKR_WRONG_PARAMS");
    }
    {
        KeystrokeEntropy e;
        ASSERT_TRUE(e.start(259));
        ASSERT_TRUE(e.drawSymbol());
        // The symbol is right here; the zero time alone makes the engine refuse.
        EXPECT_EQ(e.accept(e.expectedSymbol(), 0), KeystrokeEntropy::Answer::Failed);
        EXPECT_STREQ(e.failure(), "ZKR_WRONG_PARAMS");
    }
}

TEST(KeystrokeEntropy, DestructionOverwritesTheCollectedState)
{
    // Placing the object in a local buffer keeps its bytes readable after the destructor has run,
    // which memory given back by delete would not.
    alignas(KeystrokeEntropy) unsigned char storage[sizeof(KeystrokeEntropy)];
    auto* e = new (storage) KeystrokeEntropy;
    ASSERT_TRUE(e->start(259));
    SteppingClock clock;
    collect(*e, clock);
    ASSERT_TRUE(e->ready());
    std::vector<unsigned char> before(storage, storage + sizeof(storage));
    e->~KeystrokeEntropy();
    std::vector<unsigned char> after(storage, storage + sizeof(storage));
    // Random bytes over the samples and the derived state: hardly a byte in
    // eight keeps its value.
    std::size_t same = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        same += before[i] == after[i];
    // A random byte equals the old one about once in 256, so one in eight leaves ample room for
    // bytes that are not overwritten.
    EXPECT_LT(same, before.size() / 8) << same << " of " << before.size() << " bytes unchanged";
}
