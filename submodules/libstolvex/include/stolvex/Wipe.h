#pragma once
// The one set of wipe helpers: a random overwrite, a scope guard, a wiping
// allocator and a constant-time compare. Everything that holds a secret uses
// these, so a fault in wiping has one place to be fixed.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace stolvex {

// Overwrites n bytes at p with random bytes from a per-thread stream keyed
// from the kernel's generator (no output is handed out twice; reseeded
// regularly and after fork). Never fails: without a kernel key the kernel's
// generator, then the engine's own clear, overwrite them.
void secureWipe(void* p, std::size_t n) noexcept;

// Overwrites every byte of a plain buffer (its length stays).
inline void secureWipe(std::vector<uint8_t>& v) noexcept
{
    secureWipe(v.data(), v.size());
}

// Overwrites a buffer when the scope ends, on every path. A vector is wiped
// at the size it has then, so it may grow or shrink in between.
class WipeGuard {
public:
    explicit WipeGuard(std::vector<uint8_t>& v, bool active = true) noexcept : m_vector(&v), m_active(active) {}
    WipeGuard(void* p, std::size_t n) noexcept : m_block(p), m_size(n) {}
    ~WipeGuard()
    {
        if (!m_active)
            return;
        if (m_vector)
            secureWipe(*m_vector);
        else
            secureWipe(m_block, m_size);
    }
    WipeGuard(const WipeGuard&) = delete;
    WipeGuard& operator=(const WipeGuard&) = delete;

private:
    std::vector<uint8_t>* m_vector = nullptr;
    void* m_block = nullptr;
    std::size_t m_size = 0;
    bool m_active = true;
};

// Constant-time comparison of two byte ranges of equal length.
bool constantTimeEqual(const uint8_t* a, const uint8_t* b, std::size_t n) noexcept;

// Storage that is wiped with secureWipe whenever it is released.
template <typename T> struct WipingAllocator {
    using value_type = T;
    WipingAllocator() noexcept = default;
    template <typename U> WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        secureWipe(p, n * sizeof(T));
        ::operator delete(p);
    }
    template <typename U> bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const WipingAllocator<U>&) const noexcept { return false; }
};

// A plain byte vector whose storage is wiped on release.
using WipingBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

} // namespace stolvex
