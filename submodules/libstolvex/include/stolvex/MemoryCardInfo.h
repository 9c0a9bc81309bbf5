#pragma once
// The 240-byte memory-card information the main applet reports.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stolvex/PartitionConfig.h"

#pragma pack(push, 1)
struct MemoryCardInfoImage {
    uint8_t changeMarker[4];
    uint8_t serial[16];
    uint32_t partitionCount;
    PartitionConfigImage partitions[8];
    uint8_t maxAccounts;
    uint8_t lifecycle;
    uint32_t reserved1;
    uint8_t reserved2;
    uint8_t reserved3;
    uint32_t reserved4;
    uint8_t reserved5[16];
    uint32_t checksum;
};
#pragma pack(pop)
static_assert(sizeof(MemoryCardInfoImage) == 240, "memory-card information is 240 bytes");

class MemoryCardInfo {
public:
    static constexpr std::size_t kSize = sizeof(MemoryCardInfoImage);
    static constexpr std::size_t kMaxPartitions = 8;

    MemoryCardInfo() = default;
    // Parses a 240-byte answer; other lengths throw std::runtime_error. A
    // partition count above 8 keeps the 8 entries the area holds. An all-0xFF
    // image is an empty record.
    explicit MemoryCardInfo(const std::vector<uint8_t>& answer);

    // The 240-byte image.
    std::vector<uint8_t> data() const;

    bool changeable() const;
    std::string str() const;

    std::array<uint8_t, 4> changeMarker{};
    std::string serial; // 16 bytes kept whole
    uint32_t partitionCount = 0;
    std::vector<PartitionConfig> partitions;
    uint8_t maxAccounts = 0;
    uint8_t lifecycle = 0;
    uint32_t reserved1 = 0;
    uint8_t reserved2 = 0;
    uint8_t reserved3 = 0;
    uint32_t reserved4 = 0;
    std::vector<uint8_t> reserved5 = std::vector<uint8_t>(16, 0);
    uint32_t checksum = 0;

private:
    // Entries beyond partitionCount, kept so the image round-trips unchanged.
    std::array<uint8_t, 8 * PartitionConfig::kSize> m_rawPartitions{};
};
