#include "stolvex/Wipe.h"

#include "zkr_random.h"

#include <cerrno>
#include <sys/random.h>

namespace stolvex {

namespace {

// Kernel random bytes without opening the random device on every wipe:
// commands wipe several buffers each.
ZkrRet kernelRandom(uint8_t *buffer, std::size_t length, void *)
{
    std::size_t done = 0;
    while (done < length) {
        const ssize_t r = getrandom(buffer + done, length - done, 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return ZKR_UNKNOWN_ERROR;
        }
        done += static_cast<std::size_t>(r);
    }
    return ZKR_SUCCESS;
}

} // namespace

void secureWipe(void *p, std::size_t n) noexcept
{
    if (!p || n == 0)
        return;
    if (kernelRandom(static_cast<uint8_t *>(p), n, nullptr) == ZKR_SUCCESS)
        return;
    // The engine's wipe: the system source, or its Lehmer fallback; it never fails.
    zkr_rng_clear(p, n);
}

bool constantTimeEqual(const uint8_t *a, const uint8_t *b, std::size_t n) noexcept
{
    uint8_t acc = 0;
    for (std::size_t i = 0; i < n; ++i)
        acc |= static_cast<uint8_t>(a[i] ^ b[i]);
    return acc == 0;
}

} // namespace stolvex
