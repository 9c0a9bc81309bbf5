#pragma once
// Pass criteria of the periodic statistical test of the chip's generator:
// a 2016-byte sample (nibble statistics) first, a 102400-byte sample (byte
// statistics) when that fails. Bounds are inclusive; a chi-square that is
// not a number fails.

#include <cstddef>

#include "zkr_rng.h"

namespace RngHealthCheck {

constexpr std::size_t kSmallSample = 2016;
constexpr std::size_t kLargeSample = 102400;
constexpr int kSmallKind = 4;
constexpr int kLargeKind = 8;

bool smallSamplePasses(ZkrRet result, const zkr_rng_stats& s);
bool largeSamplePasses(ZkrRet result, const zkr_rng_stats& s);

} // namespace RngHealthCheck
