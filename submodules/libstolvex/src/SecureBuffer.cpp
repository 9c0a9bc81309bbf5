#include "SecureBuffer.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace stolvex {

namespace {
// Keeps the compiler from dropping stores to a buffer that is never read again.
inline void compilerBarrier(void *p) noexcept { __asm__ __volatile__("" : : "r"(p) : "memory"); }

// Park-Miller style fallback so the bytes are overwritten even without a
// system random source.
void lehmerFill(uint8_t *p, std::size_t n) noexcept
{
    uint64_t x = (reinterpret_cast<uintptr_t>(p) ^ n) & 0xFFFFFFFFu;
    if (x == 0)
        x = 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = (x * 279470273u) % 4294967291u;
        p[i] = static_cast<uint8_t>(x);
    }
}
} // namespace

void secureWipe(void *vp, std::size_t n) noexcept
{
    if (vp == nullptr || n == 0)
        return;
    auto *p = static_cast<uint8_t *>(vp);
    volatile uint8_t *vz = p;
    for (std::size_t i = 0; i < n; ++i)
        vz[i] = 0;
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = getrandom(p + done, n - done, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<std::size_t>(r);
    }
    if (done < n)
        lehmerFill(p + done, n - done);
    compilerBarrier(p);
}

bool constantTimeEqual(const uint8_t *a, const uint8_t *b, std::size_t n) noexcept
{
    uint8_t acc = 0;
    for (std::size_t i = 0; i < n; ++i)
        acc |= static_cast<uint8_t>(a[i] ^ b[i]);
    return acc == 0;
}

} // namespace stolvex
