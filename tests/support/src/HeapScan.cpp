/*
 * Searches heap blocks for a set byte sequence just before they are given back. Wrapped calls to
 * free and the replaced operator delete forms meet in release, which inspects the block and then
 * hands it to the real free. g_length doubles as the switch: zero means no scanning.
 */
#include "testsupport/HeapScan.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

// The linker's wrap option binds this name to the original free; calling free itself here would
// come back to __wrap_free.
extern "C" void __real_free(void* p);

namespace heapscan {

namespace {

// Plain statics: the scanner must not allocate.
uint8_t g_needle[64];
std::atomic<std::size_t> g_length{0};
std::atomic<std::size_t> g_hits{0};
std::atomic<std::size_t> g_scanned{0};

void inspect(void* p) noexcept
{
    const std::size_t length = g_length.load(std::memory_order_acquire);
    if (!p || length == 0)
        return;
    g_scanned.fetch_add(1, std::memory_order_relaxed);
    // The usable size can exceed what was asked for, so the spare bytes at the end are searched as
    // well. A block holding the needle twice still counts as one hit.
    const std::size_t size = malloc_usable_size(p);
    if (size >= length && memmem(p, size, g_needle, length))
        g_hits.fetch_add(1, std::memory_order_relaxed);
}

void release(void* p) noexcept
{
    inspect(p);
    __real_free(p);
}

void* allocate(std::size_t n)
{
    // Retries after each call of the new-handler, which may free memory or throw. A request for
    // zero bytes becomes one, so success never yields null.
    for (;;) {
        if (void* p = std::malloc(n ? n : 1))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void setNeedle(const uint8_t* bytes, std::size_t length)
{
    if (length > sizeof(g_needle))
        length = sizeof(g_needle);
    // Scanning is off while the bytes change, and the new length is stored last. A thread that
    // loads that length in inspect therefore also sees the new needle; a length of zero leaves
    // scanning off.
    g_length.store(0, std::memory_order_release);
    std::memcpy(g_needle, bytes, length);
    g_hits = 0;
    g_scanned = 0;
    g_length.store(length, std::memory_order_release);
}

void clearNeedle()
{
    g_length.store(0, std::memory_order_release);
}
std::size_t hits()
{
    return g_hits.load();
}
std::size_t scanned()
{
    return g_scanned.load();
}

} // namespace heapscan

extern "C" void __wrap_free(void* p)
{
    heapscan::release(p);
}

// operator new is replaced too, so that every block operator delete sees came
// from malloc (the sanitizers' own new/delete pairing would differ).
void* operator new(std::size_t n)
{
    return heapscan::allocate(n);
}
void* operator new[](std::size_t n)
{
    return heapscan::allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept
{
    heapscan::release(p);
}
void operator delete[](void* p) noexcept
{
    heapscan::release(p);
}
// The size is not needed, as inspect asks the allocator for it.
void operator delete(void* p, std::size_t) noexcept
{
    heapscan::release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    heapscan::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    heapscan::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    heapscan::release(p);
}
