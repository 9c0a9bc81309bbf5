#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace chipemu {

// One-shot test effects on the next answer, shared by the front ends.
struct FrontEndControl {
    std::atomic<unsigned> delayNextMs{0};
    // Every answer late by this much, until it is set back to 0 (a drive
    // that keeps answering, slowly).
    std::atomic<unsigned> delayEachMs{0};
    std::atomic<bool> dropNext{false};
    std::atomic<unsigned> pendingFrames{0}; // tunnel only
    // What the front end does when the chip asks for a cut: leave (as a
    // pulled drive) or fall silent (no command answered, none processed)
    // until the drive is removed or inserted; or only answer the next
    // command cutDelayMs late.
    enum Cut { Leave, Silence, Delay };
    std::atomic<Cut> cut{Leave};
    std::atomic<bool> silent{false};
    std::atomic<unsigned> cutDelayMs{0};

    // The chip asked for a cut (CUTASKED): true when the front end must
    // leave or fall silent by its own means.
    bool cutsOff(bool cutAsked)
    {
        if (!cutAsked)
            return false;
        if (cut != Delay)
            return true;
        delayNextMs = cutDelayMs.load();
        return false;
    }

    // How late the answer now due goes out; takes the one-shot delay.
    unsigned takeAnswerDelayMs() { return std::max(delayNextMs.exchange(0), delayEachMs.load()); }
};

} // namespace chipemu
