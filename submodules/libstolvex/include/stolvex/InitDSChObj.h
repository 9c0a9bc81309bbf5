#pragma once
// A seed for the chip's random generator with its 8-byte authentication value.

#include <cstdint>
#include <vector>

#include "stolvex/SecureBuffer.h"

struct InitDSChObj {
    std::vector<uint8_t> seed;
    uint64_t mac = 0;

    // Overwrites the seed and the value; both are secret until the chip has them.
    void wipe()
    {
        stolvex::secureWipe(seed);
        stolvex::secureWipe(&mac, sizeof(mac));
    }
};
