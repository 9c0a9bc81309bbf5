#include "SecureBuffer.h"

#include "zkr_random.h"

namespace stolvex {

void secureWipe(void *p, std::size_t n) noexcept
{
    // The engine's wipe: random bytes from the system source, a Lehmer
    // fallback when that source is unavailable; it never fails.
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
