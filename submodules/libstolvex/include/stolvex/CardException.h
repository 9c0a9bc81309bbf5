#pragma once
#include "stolvex/Remote2Exception.h"

// A PC/SC failure; code is the PC/SC result.
class CardException : public Remote2Exception {
public:
    explicit CardException(int64_t c) : Remote2Exception(c) {}
    const ErrorTable& getErrors() const noexcept override;

    static const ErrorTable Errors;

    // SCARD_W_RESET_CARD: another client reset the card (its session is gone).
    static bool isCardReset(int64_t code) { return (static_cast<uint64_t>(code) & 0xFFFFFFFFu) == 0x80100068u; }
    // SCARD_W_REMOVED_CARD: the card left the reader.
    static bool isCardRemoved(int64_t code) { return (static_cast<uint64_t>(code) & 0xFFFFFFFFu) == 0x80100069u; }
};
