#pragma once
#include "stolvex/Remote2Exception.h"

// A PC/SC failure; code is the PC/SC result.
class CardException : public Remote2Exception {
public:
    explicit CardException(int64_t c) : Remote2Exception(c) {}
    const ErrorTable& getErrors() const noexcept override;

    static const ErrorTable Errors;

    // SCARD_W_RESET_CARD: another client reset the card (its session is gone).
    static bool isCardReset(int64_t code) { return result(code) == 0x80100068u; }
    // SCARD_W_REMOVED_CARD: the card left the reader.
    static bool isCardRemoved(int64_t code) { return result(code) == 0x80100069u; }
    // Reset or removed: the chip starts afresh, with no session.
    static bool isChipAfresh(int64_t code) { return isCardReset(code) || isCardRemoved(code); }
    // The reader service is not reached: it stopped (SCARD_E_NO_SERVICE,
    // SCARD_E_SERVICE_STOPPED, SCARD_F_COMM_ERROR), or was restarted and
    // does not know the handle (SCARD_E_INVALID_HANDLE).
    static bool isServiceGone(int64_t code)
    {
        switch (result(code)) {
        case 0x8010001Du:
        case 0x8010001Eu:
        case 0x80100013u:
        case 0x80100003u:
            return true;
        default:
            return false;
        }
    }
    // SCARD_E_READER_UNAVAILABLE: the reader went (unplugged, or with the
    // service as it ends).
    static bool isReaderGone(int64_t code) { return result(code) == 0x80100017u; }

private:
    // The PC/SC result in the code's low 32 bits.
    static uint32_t result(int64_t code) { return static_cast<uint32_t>(static_cast<uint64_t>(code) & 0xFFFFFFFFu); }
};
