#pragma once
// The 16-byte header of the chip's event journal.

#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct JournalParameters {
    uint8_t head = 0;
    uint32_t capacity = 0;
    uint32_t length = 0;
    uint8_t state = 0; // bit 0: full; bit 1: access blocked
    uint8_t mode = 0;  // bit 0: with the full bit, the whole capacity is read
    uint32_t tail = 0;
    uint8_t last = 0;

    static constexpr std::size_t kSize = 16;

    // Parses exactly 16 bytes; other lengths throw std::runtime_error. An
    // all-0xFF image is an empty header.
    static JournalParameters fromBytes(const uint8_t* p, std::size_t n);
    static JournalParameters fromBytes(const std::vector<uint8_t>& v) { return fromBytes(v.data(), v.size()); }

    std::vector<uint8_t> data() const;

    bool isFull() const { return state & 0x01; }
    bool isAccessBlocked() const { return state & 0x02; }
};
#pragma pack(pop)
static_assert(sizeof(JournalParameters) == JournalParameters::kSize, "journal header is 16 bytes");
