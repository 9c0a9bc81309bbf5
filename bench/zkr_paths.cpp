// Prints the path the engine keeps for each function on this processor, the
// timing ratios behind each choice and what the choice cost at first use:
// one line, for looking at the choice across many process starts.
#include <chrono>
#include <cstdio>

#include "hash_internal.h"
#include "magma_internal.h"

namespace {

const char* name(zkr_detail::Path p)
{
    switch (p) {
    case zkr_detail::Path::vector:
        return "vector";
    case zkr_detail::Path::chain:
        return "chain";
    default:
        return "table";
    }
}

} // namespace

int main()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    const bool streebog = zkr_detail::stribog_vector_selected();
    const zkr_detail::MagmaPaths& p = zkr_detail::magma_paths();
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    std::printf("streebog=%s(v%.2f) ctr=%s(v%.2f) block=%s(v%.2f,c%.2f) omac1=%s(v%.2f,c%.2f) choice_us=%.0f\n",
                streebog ? "vector" : "table", zkr_detail::stribog_vector_ratio(), name(p.ctr), p.ctr_ratio[1],
                name(p.block), p.block_ratio[1], p.block_ratio[2], name(p.mac), p.mac_ratio[1], p.mac_ratio[2], us);
    return 0;
}
