#pragma once
// One 36-byte master-key slot: the key and its creation time.

#include <cstdint>

#include "stolvex/SecureBuffer.h"

#pragma pack(push, 1)
struct MasterKey {
    uint8_t key[32];
    uint32_t creationTime; // UTC Unix seconds; 0 marks a free slot

    MasterKey() : key{}, creationTime(0) {}
    MasterKey(const MasterKey&) = default;
    MasterKey& operator=(const MasterKey&) = default;
    ~MasterKey() { stolvex::secureWipe(key, sizeof(key)); }
};
#pragma pack(pop)
static_assert(sizeof(MasterKey) == 36, "master key slot is 36 bytes");
