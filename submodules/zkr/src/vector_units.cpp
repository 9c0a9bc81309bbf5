// Whether the AVX-512/GFNI paths may run: processor features, the
// operating system's register saving, and the environment override.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "vector_paths.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zkr_detail {

bool cpu_has_vector_units()
{
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    if (!(c & (1u << 27)))
        return false; // OSXSAVE: XGETBV is usable
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // SSE, AVX, opmask, upper halves of zmm0-15 and zmm16-31.
    if ((lo & 0xE6u) != 0xE6u)
        return false;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    const bool f = b & (1u << 16), bw = b & (1u << 30), vl = b & (1u << 31);
    const bool vbmi = c & (1u << 1), gfni = c & (1u << 8);
    return f && bw && vl && vbmi && gfni;
#else
    return false;
#endif
}

bool vector_units_allowed()
{
    static const bool allowed = [] {
        const char* force = std::getenv("ZKR_FORCE_TABLE");
        if (force && *force && std::strcmp(force, "0") != 0)
            return false;
        return cpu_has_vector_units();
    }();
    return allowed;
}

int fastest_path(void (*const* runs)(void*), int count, void* context)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 5;
    constexpr int kMax = 4;
    if (count <= 1 || count > kMax)
        return 0;
    // The warm-up also lets the wide units power up before they are timed.
    for (int i = 0; i < count; ++i)
        runs[i](context);
    Clock::duration best[kMax];
    for (int i = 0; i < count; ++i)
        best[i] = Clock::duration::max();
    for (int r = 0; r < kRounds; ++r)
        for (int i = 0; i < count; ++i) {
            const Clock::time_point t0 = Clock::now();
            runs[i](context);
            const Clock::duration d = Clock::now() - t0;
            if (d < best[i])
                best[i] = d;
        }
    int winner = 0;
    for (int i = 1; i < count; ++i)
        if (best[i] < best[winner])
            winner = i;
    return winner;
}

} // namespace zkr_detail
