/*
 * Holds raw bytes, converts them to hex and packs integers low byte first. The buffer for secrets
 * runs its destructor and both assignments through one clearing routine, so old contents are
 * overwritten before their storage is freed or reused. Helpers taking a bare pointer check no
 * bounds.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chipemu {

using Bytes = std::vector<std::uint8_t>;

// Overwrites memory in a way the optimizer keeps.
void wipe(void* data, std::size_t size);

// A byte buffer for secrets: wiped when destroyed or cleared.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size) : m_data(size, 0) {}
    SecretBytes(const std::uint8_t* data, std::size_t size) : m_data(data, data + size) {}
    explicit SecretBytes(const Bytes& b) : m_data(b) {}
    SecretBytes(const SecretBytes& o) = default;
    SecretBytes(SecretBytes&& o) noexcept : m_data(std::move(o.m_data)) { o.m_data.clear(); }
    SecretBytes& operator=(const SecretBytes& o)
    {
        // Without this test, self-assignment would wipe the data about to be copied.
        if (this != &o) {
            // Vector assignment may free the old block or leave old bytes past a shorter new size,
            // so the wipe comes first.
            clear();
            m_data = o.m_data;
        }
        return *this;
    }
    SecretBytes& operator=(SecretBytes&& o) noexcept
    {
        if (this != &o) {
            clear();
            m_data = std::move(o.m_data);
            o.m_data.clear();
        }
        return *this;
    }
    ~SecretBytes() { clear(); }

    void clear()
    {
        if (!m_data.empty())
            wipe(m_data.data(), m_data.size());
        // Must follow the wipe, which needs the size that this sets to 0.
        m_data.clear();
    }
    std::uint8_t* data() { return m_data.data(); }
    const std::uint8_t* data() const { return m_data.data(); }
    std::size_t size() const { return m_data.size(); }
    bool empty() const { return m_data.empty(); }
    std::uint8_t& operator[](std::size_t i) { return m_data[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return m_data[i]; }
    // A copy made from this reference is a plain vector and is not wiped.
    const Bytes& bytes() const { return m_data; }

private:
    Bytes m_data;
};

std::string toHex(const std::uint8_t* data, std::size_t size);
inline std::string toHex(const Bytes& b)
{
    return toHex(b.data(), b.size());
}
// Accepts upper- or lower-case digits and ignores spaces; false on bad input.
bool fromHex(const std::string& text, Bytes& out);
Bytes hexBytes(const std::string& text); // empty on bad input

inline void putU16(Bytes& b, std::uint16_t v)
{
    // 0x1234 is appended as 34 12.
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void putU32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline std::uint32_t getU32(const std::uint8_t* p)
{
    // Widened before shifting, because p[3] would promote to int and 0x80 shifted by 24 would
    // reach the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t getU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline void setU32(std::uint8_t* p, std::uint32_t v)
{
    // Overwrites four bytes that must already exist, where putU32 appends.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace chipemu
