#pragma once
// What the parts of the chip's implementation share: the command being
// served, the journal's event codes and a few small helpers. Private to the
// emulator's sources.

#include "chipemu/Chip.h"
#include "chipemu/Crypto.h"

#include <cstdint>
#include <cstring>

namespace chipemu {

struct Chip::Request {
    Bytes apdu; // the original command (P1 bit 0 clear)
    bool protectedIn = false;
    std::uint8_t p1 = 0, p2 = 0;
    std::uint32_t time = 0;
    const std::uint8_t* data = nullptr; // after the 4 time bytes
    std::size_t size = 0;
    bool closeChannelAfter = false;
    bool bareAnswer = false;
};

namespace chipimpl {

constexpr unsigned kMaxAccounts = 8;
constexpr std::size_t kMasterKeysBegin = 621;
constexpr std::size_t kMasterKeysEnd = 805;

enum Event : std::uint16_t {
    EvConnect = 0,
    EvAccountCreated = 1,
    EvAccountDeleted = 2,
    EvAuthOk = 3,
    EvAuthFailed = 4,
    EvPasswordBlocked = 5,
    EvDiskState = 6,
    EvJournalCleared = 7,
    EvCardCleared = 8,
    EvFactoryReset = 9,
    EvPasswordChanged = 10,
    EvPartitionInitialized = 11,
};

inline Bytes swBytes(std::uint16_t sw)
{
    return Bytes{static_cast<std::uint8_t>(sw >> 8), static_cast<std::uint8_t>(sw)};
}

inline std::uint32_t crc32(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

inline bool constantTimeEqual(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return false;
    unsigned d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d |= a[i] ^ b[i];
    return d == 0;
}

inline Bytes factoryResetHash(const std::uint8_t* pw, std::size_t size)
{
    static const char tag[] = "factory reset";
    return passwordHash(Bytes(tag, tag + sizeof tag - 1), pw, size);
}

} // namespace chipimpl
} // namespace chipemu
