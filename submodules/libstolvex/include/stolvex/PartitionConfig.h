#pragma once
// One 23-byte partition entry of the memory-card information.

#include <cstdint>
#include <string>

#include "stolvex/MemoryPartitionSettingFlags.h"

#pragma pack(push, 1)
struct PartitionConfigImage {
    uint8_t name[16];
    uint32_t sectors;
    MemoryPartitionSettingFlags flags;
    uint8_t deviceType;
};
#pragma pack(pop)
static_assert(sizeof(PartitionConfigImage) == 23, "partition entry is 23 bytes");

struct PartitionConfig {
    static constexpr std::size_t kSize = sizeof(PartitionConfigImage);

    std::string name; // 16 bytes kept whole
    uint32_t sectors = 0;
    MemoryPartitionSettingFlags flags;
    uint8_t deviceType = 0;

    PartitionConfig() = default;
    // Parses exactly 23 bytes; other lengths throw std::runtime_error.
    PartitionConfig(const uint8_t* p, std::size_t n);
    PartitionConfigImage image() const;

    std::string str() const;
};
