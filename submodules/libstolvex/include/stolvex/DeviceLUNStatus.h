#pragma once
// Result of connecting or disconnecting a LUN. The chip returns no data for
// that command, so the value carries the LUN and the state that was asked for.

#include <cstdint>

struct DeviceLUNStatus {
    uint32_t value = 0;

    DeviceLUNStatus() = default;
    DeviceLUNStatus(uint8_t lun, uint8_t state)
        : value(static_cast<uint32_t>(lun) | (static_cast<uint32_t>(state) << 8))
    {
    }
    uint8_t lun() const { return static_cast<uint8_t>(value); }
    uint8_t state() const { return static_cast<uint8_t>(value >> 8); }
    bool operator==(const DeviceLUNStatus& o) const { return value == o.value; }
};
static_assert(sizeof(DeviceLUNStatus) == 4, "DeviceLUNStatus is a 4-byte value");
