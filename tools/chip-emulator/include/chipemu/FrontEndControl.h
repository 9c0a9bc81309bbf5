#pragma once

#include <atomic>
#include <cstdint>

namespace chipemu {

// One-shot test effects on the next answer, shared by the front ends.
struct FrontEndControl {
    std::atomic<unsigned> delayNextMs{0};
    std::atomic<bool> dropNext{false};
    std::atomic<unsigned> pendingFrames{0}; // tunnel only
};

} // namespace chipemu
