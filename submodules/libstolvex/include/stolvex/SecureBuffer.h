#pragma once
// A byte buffer for passwords, keys and other secrets. Its storage is
// overwritten with random bytes whenever it is released (destruction,
// reallocation, clear), so no copy of a secret is left in freed memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace stolvex {

// Overwrites n bytes at p with random bytes. Never fails: when the system
// random source is unavailable the bytes are still overwritten.
void secureWipe(void *p, std::size_t n) noexcept;

// Overwrites every byte of a plain buffer (its length stays).
inline void secureWipe(std::vector<uint8_t> &v) noexcept { secureWipe(v.data(), v.size()); }

// Overwrites a plain buffer when the scope ends, on every path.
class WipeGuard {
public:
    explicit WipeGuard(std::vector<uint8_t> &v) noexcept : m_v(v) {}
    ~WipeGuard() { secureWipe(m_v); }
    WipeGuard(const WipeGuard &) = delete;
    WipeGuard &operator=(const WipeGuard &) = delete;

private:
    std::vector<uint8_t> &m_v;
};

// Constant-time comparison of two byte ranges of equal length.
bool constantTimeEqual(const uint8_t *a, const uint8_t *b, std::size_t n) noexcept;

template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U> &) noexcept {}
    T *allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(::operator new(n * sizeof(T)));
    }
    void deallocate(T *p, std::size_t n) noexcept
    {
        secureWipe(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U> &) const noexcept { return true; }
    template <typename U>
    bool operator!=(const WipingAllocator<U> &) const noexcept { return false; }
};

} // namespace stolvex

class SecureBuffer {
public:
    using Storage = std::vector<uint8_t, stolvex::WipingAllocator<uint8_t>>;
    using value_type = uint8_t;
    using iterator = Storage::iterator;
    using const_iterator = Storage::const_iterator;

    SecureBuffer() = default;
    explicit SecureBuffer(std::size_t n, uint8_t fill = 0) : m_data(n, fill) {}
    SecureBuffer(const uint8_t *p, std::size_t n) : m_data(p, p + n) {}
    explicit SecureBuffer(const std::vector<uint8_t> &v) : m_data(v.begin(), v.end()) {}
    SecureBuffer(std::initializer_list<uint8_t> il) : m_data(il) {}
    template <typename It>
    SecureBuffer(It first, It last) : m_data(first, last) {}
    SecureBuffer(const SecureBuffer &) = default;
    SecureBuffer(SecureBuffer &&o) noexcept : m_data(std::move(o.m_data)) { o.m_data.clear(); }
    SecureBuffer &operator=(const SecureBuffer &o)
    {
        if (this != &o) {
            wipe();
            m_data = o.m_data;
        }
        return *this;
    }
    SecureBuffer &operator=(SecureBuffer &&o) noexcept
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

    uint8_t *data() noexcept { return m_data.data(); }
    const uint8_t *data() const noexcept { return m_data.data(); }
    std::size_t size() const noexcept { return m_data.size(); }
    bool empty() const noexcept { return m_data.empty(); }
    uint8_t &operator[](std::size_t i) { return m_data[i]; }
    const uint8_t &operator[](std::size_t i) const { return m_data[i]; }
    iterator begin() noexcept { return m_data.begin(); }
    iterator end() noexcept { return m_data.end(); }
    const_iterator begin() const noexcept { return m_data.begin(); }
    const_iterator end() const noexcept { return m_data.end(); }

    void push_back(uint8_t b) { m_data.push_back(b); }
    void append(const uint8_t *p, std::size_t n) { m_data.insert(m_data.end(), p, p + n); }
    template <typename C>
    void append(const C &c) { m_data.insert(m_data.end(), c.begin(), c.end()); }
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

    bool equals(const uint8_t *p, std::size_t n) const noexcept
    {
        return n == m_data.size() && stolvex::constantTimeEqual(m_data.data(), p, n);
    }
    bool operator==(const SecureBuffer &o) const noexcept { return equals(o.data(), o.size()); }
    bool operator!=(const SecureBuffer &o) const noexcept { return !(*this == o); }

    // A plain copy, for handing to interfaces that take std::vector; the
    // caller must wipe it.
    std::vector<uint8_t> toVector() const { return std::vector<uint8_t>(m_data.begin(), m_data.end()); }

private:
    Storage m_data;
};
