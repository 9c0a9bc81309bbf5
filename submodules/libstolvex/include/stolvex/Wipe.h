#pragma once
// The one set of wipe helpers: a random overwrite, a scope guard, a wiping
// allocator and a constant-time compare. Everything that holds a secret uses
// these, so a fault in wiping has one place to be fixed.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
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

// Overwrites a buffer when the scope ends, on every path (an exception
// leaving the scope included); the one scope guard for secrets. A container
// is wiped at the size it has then, so it may grow or shrink in between.
// Any contiguous container of plain elements with data() and size() will do
// (std::string, a byte vector, QString, QByteArray): asking a non-const
// container for data() detaches a shared buffer first, so only this object's
// own copy is overwritten; guard strings that nobody else shares. A record
// of several buffers takes a guard for each.
class WipeGuard {
    template <typename C> using Element = std::remove_pointer_t<decltype(std::declval<C&>().data())>;
    template <typename C, typename = void> struct IsWipeable : std::false_type {
    };
    template <typename C>
    struct IsWipeable<C, std::void_t<decltype(std::declval<C&>().data()), decltype(std::declval<C&>().size())>>
        : std::integral_constant<
              bool, std::is_class<C>::value && std::is_pointer<decltype(std::declval<C&>().data())>::value &&
                        !std::is_const<Element<C>>::value && std::is_trivially_copyable<Element<C>>::value> {
    };

public:
    explicit WipeGuard(std::vector<uint8_t>& v, bool active = true) noexcept
        : m_object(&v), m_wipeObject(active ? &wipeContainer<std::vector<uint8_t>> : nullptr)
    {
    }
    template <typename Container, typename = std::enable_if_t<IsWipeable<Container>::value>>
    explicit WipeGuard(Container& c) noexcept : m_object(&c), m_wipeObject(&wipeContainer<Container>)
    {
    }
    WipeGuard(void* p, std::size_t n) noexcept : m_block(p), m_size(n) {}
    ~WipeGuard()
    {
        if (m_wipeObject)
            m_wipeObject(m_object);
        else if (m_block)
            secureWipe(m_block, m_size);
    }
    WipeGuard(const WipeGuard&) = delete;
    WipeGuard& operator=(const WipeGuard&) = delete;

private:
    template <typename Container> static void wipeContainer(void* object) noexcept
    {
        Container& c = *static_cast<Container*>(object);
        if (c.size() == 0)
            return;
        secureWipe(static_cast<void*>(c.data()), static_cast<std::size_t>(c.size()) * sizeof(Element<Container>));
    }

    void* m_object = nullptr;
    void (*m_wipeObject)(void*) noexcept = nullptr;
    void* m_block = nullptr;
    std::size_t m_size = 0;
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
