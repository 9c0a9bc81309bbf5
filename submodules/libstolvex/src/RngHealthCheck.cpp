#include "stolvex/RngHealthCheck.h"

namespace RngHealthCheck {

namespace {
bool within(uint64_t v, uint64_t lo, uint64_t hi)
{
    return v >= lo && v <= hi;
}
} // namespace

bool smallSamplePasses(ZkrRet result, const zkr_rng_stats& s)
{
    return result == ZKR_SUCCESS && s.chi_square <= 34.0f && within(s.ones, 7856, 8272) &&
           within(s.changes, 7856, 8271) && within(s.longest_zeros, 10, 32) && within(s.longest_ones, 10, 32);
}

bool largeSamplePasses(ZkrRet result, const zkr_rng_stats& s)
{
    return result == ZKR_SUCCESS && s.chi_square <= 309.0f && within(s.ones, 408714, 410486) &&
           within(s.changes, 408714, 410486) && within(s.longest_zeros, 15, 39) && within(s.longest_ones, 15, 39);
}

} // namespace RngHealthCheck
