// Prints the path the engine keeps for each function on this processor, the
// timing ratios behind each choice and what the choice cost at first use:
// one line, for looking at the choice across many process starts.
// ZKR_FORCE_AVX2=1 or ZKR_FORCE_TABLE=1 show the choice a processor without
// the AVX-512/GFNI units, or without any vector units, makes.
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
    case zkr_detail::Path::avx2:
        return "avx2";
    case zkr_detail::Path::avx2_chain:
        return "avx2_chain";
    default:
        return "table";
    }
}

const char* name(zkr_detail::Form f)
{
    switch (f) {
    case zkr_detail::Form::avx512:
        return "avx512";
    case zkr_detail::Form::avx2:
        return "avx2";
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
    const Clock::time_point t1 = Clock::now();
    const zkr_detail::MagmaPaths& p = zkr_detail::magma_paths();
    const Clock::time_point t2 = Clock::now();
    const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    const int chain = static_cast<int>(zkr_detail::Path::chain);
    // The chain's ratios are to the wide AVX-512 form.
    std::printf(
        "streebog=%s magma=%s ctr=%s block=%s(c%.2f) omac1=%s(c%.2f) choice_us=%.0f (streebog %.0f, magma %.0f)\n",
        streebog ? "vector" : "table", name(p.form), name(p.ctr), name(p.block), p.block_ratio[chain], name(p.mac),
        p.mac_ratio[chain], us(t2 - t0), us(t1 - t0), us(t2 - t1));
    return 0;
}
