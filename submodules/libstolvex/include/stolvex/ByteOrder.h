#pragma once
// Little-endian field access for the chip's record images.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stolvex {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "record images are mapped onto packed little-endian structures");

inline uint16_t getU16LE(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t getU32LE(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline void putU16LE(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32LE(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
template <typename Buf> inline void appendU32LE(Buf& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
template <typename Buf> inline void appendU16LE(Buf& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
template <typename Buf> inline void appendU64LE(Buf& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// True when n > 0 and every byte is 0xFF: an area the chip never wrote.
inline bool isErasedImage(const uint8_t* p, std::size_t n)
{
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (p[i] != 0xFF)
            return false;
    return true;
}

// Throws std::runtime_error "<record> image must be <n> bytes, got <m>" unless
// size == n.
void requireImageSize(const char* record, std::size_t expected, std::size_t got);

} // namespace stolvex
