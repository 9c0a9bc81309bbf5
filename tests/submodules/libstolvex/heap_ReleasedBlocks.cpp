// No secret stays readable in a heap block the library gives back: every
// block released through free or operator delete is searched for a known
// password, key or seed while the library works with it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"
#include "stolvex/TunnelFileTransport.h"
#include "stolvex/Wipe.h"
#include "testsupport/HeapScan.h"
#include "testsupport/TempVolume.h"

namespace {

using Bytes = std::vector<uint8_t>;

// 32 bytes no other code produces.
Bytes needle(uint8_t seed)
{
    Bytes b;
    b.reserve(32);
    for (int i = 0; i < 32; ++i)
        b.push_back(static_cast<uint8_t>(seed + 37 * i));
    return b;
}

// Counts released blocks holding the needle while it is in scope.
class Scan {
public:
    explicit Scan(const Bytes& b) { heapscan::setNeedle(b.data(), b.size()); }
    ~Scan() { heapscan::clearNeedle(); }
};

// A Device over a transport that answers every command with 90 00, or with
// what `reply` returns for it.
struct AnsweringDrive {
    std::function<Bytes(const Bytes&)> reply;
    std::unique_ptr<Device> open()
    {
        return std::make_unique<Device>(BaseApplet::CCID, "heap", "SN1",
                                        CallbackTransport::factory([this](const Bytes& c) {
                                            if (reply) {
                                                Bytes a = reply(c);
                                                if (!a.empty())
                                                    return a;
                                            }
                                            return Bytes{0x90, 0x00};
                                        }));
    }
};

} // namespace

// The scanner itself: an unwiped block is found, a wiped one is not.
TEST(ReleasedBlocks, ScannerFindsWhatIsLeftInAReleasedBlock)
{
    const Bytes secret = needle(1);
    Scan scan(secret);
    {
        auto* left = new Bytes(secret);
        delete left;
    }
    // Through a pointer the compiler cannot see through, so the pair stays.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    void (*volatile release)(void*) = std::free;
    void* raw = allocate(64);
    std::memcpy(raw, secret.data(), secret.size());
    release(raw);
    EXPECT_EQ(heapscan::hits(), 2u);
    {
        Bytes wiped(secret);
        stolvex::secureWipe(wiped);
    }
    EXPECT_EQ(heapscan::hits(), 2u);
}

// A factory-reset command on the tunnel route, with the drive silent: the
// host writes its frame and reads it back until it gives up.
TEST(ReleasedBlocks, TunnelSectorsOfAnUnansweredCommand)
{
    testsupport::TempVolume volume;
    ASSERT_TRUE(volume.valid() && volume.createTunnelFile());
    TunnelFileTransport::Settings fast;
    fast.pollIntervalMs = 1;
    fast.maxPolls = 3;
    TunnelFileTransport transport(volume.path(), fast);

    const Bytes password = needle(2);
    Bytes command;
    command.reserve(9 + password.size());
    for (uint8_t b : {0x80, 0xA6, 0x40, 0x03, 4 + 32, 0, 0, 0, 0})
        command.push_back(b);
    command.insert(command.end(), password.begin(), password.end());
    {
        Scan scan(password);
        Bytes answer;
        EXPECT_FALSE(transport.exchange(command, answer));
        stolvex::secureWipe(command);
        EXPECT_GT(heapscan::scanned(), 0u);
        EXPECT_EQ(heapscan::hits(), 0u);
    }
}

// UPDATE PRNG: the 36-byte generator seed and its MAC become one command.
TEST(ReleasedBlocks, GeneratorSeed)
{
    AnsweringDrive drive;
    auto device = drive.open();
    const Bytes secret = needle(3);
    Bytes seed;
    seed.reserve(36);
    seed.insert(seed.end(), secret.begin(), secret.end());
    seed.resize(36, 0x11);
    {
        Scan scan(secret);
        device->updateInternalDSPState(seed, 0x0102030405060708ull);
        stolvex::secureWipe(seed);
        EXPECT_EQ(heapscan::hits(), 0u);
    }
}

// The master-key store read back, with a chip that answers more bytes than
// asked for.
TEST(ReleasedBlocks, MasterKeysOfAnOverLongStorageAnswer)
{
    const Bytes key = needle(4);
    AnsweringDrive drive;
    drive.reply = [&key](const Bytes& c) -> Bytes {
        if (c.size() < 12 || c[0] != 0x80 || c[2] != 0x00 || c[3] != 0x0A)
            return {};
        Bytes a;
        a.reserve(256);
        a.push_back(1); // data exist
        a.resize(4, 0);
        a.insert(a.end(), key.begin(), key.end());
        for (uint8_t b : {0x10, 0x20, 0x30, 0x40})
            a.push_back(b);       // creation time
        a.resize(c[11] + 20u, 0); // longer than asked
        a.push_back(0x90);
        a.push_back(0x00);
        return a;
    };
    auto device = drive.open();
    {
        Scan scan(key);
        EXPECT_THROW(device->getMasterKeys(), std::runtime_error);
        EXPECT_EQ(heapscan::hits(), 0u);
    }
}
