#pragma once
// A byte buffer for passwords, keys and other secrets. Its storage is
// overwritten with random bytes whenever it is released (destruction,
// reallocation, clear), so no copy of a secret is left in freed memory.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "stolvex/Wipe.h"

class SecureBuffer {
public:
    using Storage = stolvex::WipingBytes;
    using value_type = uint8_t;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    SecureBuffer() = default;
    explicit SecureBuffer(std::size_t n, uint8_t fill = 0) : m_data(n, fill) {}
    SecureBuffer(const uint8_t* p, std::size_t n) : m_data(p, p + n) {}
    explicit SecureBuffer(const std::vector<uint8_t>& v) : m_data(v.begin(), v.end()) {}
    SecureBuffer(std::initializer_list<uint8_t> il) : m_data(il) {}
    template <typename It> SecureBuffer(It first, It last) : m_data(first, last) {}
    SecureBuffer(const SecureBuffer&) = default;
    SecureBuffer(SecureBuffer&& o) noexcept : m_data(std::move(o.m_data)) { o.m_data.clear(); }
    SecureBuffer& operator=(const SecureBuffer& o)
    {
        if (this != &o) {
            wipe();
            m_data = o.m_data;
        }
        return *this;
    }
    SecureBuffer& operator=(SecureBuffer&& o) noexcept
    {
        if (this != &o) {
            wipe();
            m_data.swap(o.m_data);
            o.wipe();
            o.m_data.clear();
        }
        return *this;
    }
    // The wiping allocator overwrites the storage when it is released.
    ~SecureBuffer() = default;

    uint8_t* data() noexcept { return m_data.data(); }
    const uint8_t* data() const noexcept { return m_data.data(); }
    std::size_t size() const noexcept { return m_data.size(); }
    bool empty() const noexcept { return m_data.empty(); }
    uint8_t& operator[](std::size_t i) { return m_data[i]; }
    const uint8_t& operator[](std::size_t i) const { return m_data[i]; }
    iterator begin() noexcept { return m_data.begin(); }
    iterator end() noexcept { return m_data.end(); }
    const_iterator begin() const noexcept { return m_data.begin(); }
    const_iterator end() const noexcept { return m_data.end(); }

    void push_back(uint8_t b) { m_data.push_back(b); }
    void append(const uint8_t* p, std::size_t n) { m_data.insert(m_data.end(), p, p + n); }
    template <typename C> void append(const C& c) { m_data.insert(m_data.end(), c.begin(), c.end()); }
    void reserve(std::size_t n) { m_data.reserve(n); }
    void resize(std::size_t n, uint8_t fill = 0)
    {
        if (n < m_data.size())
            stolvex::secureWipe(m_data.data() + n, m_data.size() - n);
        m_data.resize(n, fill);
    }

    // Overwrites the contents with random bytes; the length stays.
    void wipe() noexcept { stolvex::secureWipe(m_data.data(), m_data.size()); }
    // Wipes, then empties.
    void clear() noexcept
    {
        wipe();
        m_data.clear();
    }

    bool equals(const uint8_t* p, std::size_t n) const noexcept
    {
        return n == m_data.size() && stolvex::constantTimeEqual(m_data.data(), p, n);
    }
    bool operator==(const SecureBuffer& o) const noexcept { return equals(o.data(), o.size()); }
    bool operator!=(const SecureBuffer& o) const noexcept { return !(*this == o); }

    // A plain copy, for handing to interfaces that take std::vector; the
    // caller must wipe it.
    std::vector<uint8_t> toVector() const { return std::vector<uint8_t>(m_data.begin(), m_data.end()); }

private:
    Storage m_data;
};
