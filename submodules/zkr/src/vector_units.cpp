// Whether the AVX-512/GFNI and AVX2 paths may run: processor features, the
// operating system's register saving, and the environment overrides.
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

bool cpu_has_avx2()
{
#if defined(__x86_64__)
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    if (!(c & (1u << 27)) || !(c & (1u << 28)))
        return false; // OSXSAVE and AVX
    unsigned lo, hi;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    if ((lo & 0x6u) != 0x6u)
        return false; // SSE and AVX state
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return b & (1u << 5);
#else
    return false;
#endif
}

namespace {

bool env_set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}

} // namespace

bool table_forced()
{
    static const bool forced = env_set("ZKR_FORCE_TABLE");
    return forced;
}

bool avx2_forced()
{
    static const bool forced = env_set("ZKR_FORCE_AVX2");
    return forced;
}

bool vector_units_allowed()
{
    static const bool allowed = !table_forced() && !avx2_forced() && cpu_has_vector_units();
    return allowed;
}

bool avx2_allowed()
{
    static const bool allowed = !table_forced() && cpu_has_avx2();
    return allowed;
}

namespace {

// Median of a few values (sorted in place).
double median(double* v, int n)
{
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && v[j] < v[j - 1]; --j) {
            const double t = v[j];
            v[j] = v[j - 1];
            v[j - 1] = t;
        }
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int fastest_path(void (*const* runs)(void*), int count, void* context, double* ratios, const PathTimer* timer)
{
    using Clock = std::chrono::steady_clock;
    if (count <= 1 || count > kMaxPaths)
        return 0;
    const auto timed = [&](int i) {
        if (timer)
            return timer->time(timer->self, i, runs[i], context);
        const Clock::time_point t0 = Clock::now();
        runs[i](context);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    // The warm-up also lets the wide units power up before they are timed.
    for (int i = 0; i < count; ++i)
        runs[i](context);
    // Each round times every candidate once, back to back, in an order that
    // turns round every round; each candidate is measured against the first
    // in the same round. A round that another process interrupts is an
    // outlier the median leaves out.
    double ratio[kMaxPaths][kPathRounds];
    for (int r = 0; r < kPathRounds; ++r) {
        double t[kMaxPaths];
        for (int k = 0; k < count; ++k) {
            const int i = r % 2 ? count - 1 - k : k;
            t[i] = timed(i);
        }
        for (int i = 0; i < count; ++i)
            ratio[i][r] = t[0] > 0 ? t[i] / t[0] : 1.0;
    }
    int winner = 0;
    double best = kClearWin;
    for (int i = 1; i < count; ++i) {
        const double m = median(ratio[i], kPathRounds);
        if (ratios)
            ratios[i] = m;
        if (m < best) {
            best = m;
            winner = i;
        }
    }
    if (ratios)
        ratios[0] = 1.0;
    return winner;
}

} // namespace zkr_detail
