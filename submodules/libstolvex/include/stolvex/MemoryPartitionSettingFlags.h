/*
 * Accessors mask the raw bytes on every call, so bits that have no accessor stay stored unchanged.
 */
#pragma once
// The two flag bytes of a memory-card partition entry.

#include <cstdint>
#include <string>

struct MemoryPartitionSettingFlags {
    uint8_t bytes[2] = {0, 0};

    bool removable() const { return bytes[0] & 0x01; }
    bool readOnly() const { return bytes[0] & 0x02; }
    bool supportsScsi() const { return bytes[0] & 0x04; }
    // Ranges from 0 to 7: bytes[1] = 0x1A gives 2, with bits 3 and 4 read separately below.
    unsigned encryptionType() const { return bytes[1] & 0x07; }
    bool supportsMscdTunnel() const { return bytes[1] & 0x08; }
    bool writeProtected() const { return bytes[1] & 0x10; }

    std::string str() const;
};
static_assert(sizeof(MemoryPartitionSettingFlags) == 2, "partition flags are 2 bytes");
