#pragma once
// The engine's keystroke-entropy generator behind one object: each typed
// symbol and its keystroke time in microseconds go to the engine, which
// keeps the last 64 correct samples and estimates their min-entropy; once
// the estimate reaches the required bits it derives a generator state.
//
// The context is held by value, so it lies inside its owner for the
// owner's whole life; it holds the seed's secret and is overwritten with
// random bytes when the object is destroyed. Nothing here throws.

#include <cstdint>

#include "zkr_bio.h"

class KeystrokeEntropy {
public:
    enum class Answer {
        Correct, // the expected symbol; the sample was stored
        Wrong,   // another symbol; the newest sample was dropped
        Failed,  // the engine refused; failure() names why
    };

    KeystrokeEntropy();
    ~KeystrokeEntropy();
    KeystrokeEntropy(const KeystrokeEntropy&) = delete;
    KeystrokeEntropy& operator=(const KeystrokeEntropy&) = delete;

    // Clears the context and takes its symbol source from the system.
    // False on failure; after one that came before the source was taken,
    // no symbol can be drawn.
    bool start(uint64_t requiredBits);
    // Draws the next symbol to type; false (expected symbol unchanged) when
    // the engine cannot.
    bool drawSymbol();
    Answer accept(int symbol, uint64_t microseconds);
    // Fills size bytes from the derived state, fresh ones at every call.
    // False before collection is complete (nothing written) or when the
    // engine fails (the blocks produced so far stay in the buffer).
    bool generate(void* buffer, unsigned long size);

    bool ready() const { return m_ctx.header.ready != 0; }
    char expectedSymbol() const { return static_cast<char>(m_ctx.expected); }
    uint64_t requiredBits() const { return m_ctx.required; }
    double estimate() const { return m_ctx.estimate; }
    // The engine's name of the last result that was not a success, for
    // log lines ("ZKR_SUCCESS" while none failed).
    const char* failure() const;

private:
    bool succeeded(int result);

    zkr_bio_ctx m_ctx;
    int m_failure = 0;
};
