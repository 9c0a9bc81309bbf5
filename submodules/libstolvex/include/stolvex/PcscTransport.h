#pragma once
// The CCID driver: a connected Card on a PC/SC reader, held from construction
// to destruction.

#include "stolvex/ApduTransport.h"
#include "stolvex/Card.h"

#include <memory>

class PcscTransport : public ApduTransport {
public:
    static constexpr size_t kCommandBufferSize = 261; // header, Lc, 255 data bytes, Le
    static constexpr size_t kAnswerBufferSize = 258;  // 256 data bytes, SW1 SW2

    // Makes the Card and connects it; throws CardException and leaves nothing behind.
    explicit PcscTransport(const std::string& readerName);
    ~PcscTransport() override; // disconnects leaving the card powered; errors ignored

    TransmitBy transmitBy() const override { return CCID; }
    // Throws std::length_error for a command over the command buffer and
    // std::runtime_error for an answer without a status word.
    bool exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override;
    bool isAvailable() const override { return m_card != nullptr; }
    void beginTransaction() override;
    void endTransaction() override;
    Card* card() noexcept override { return m_card.get(); }

private:
    // On SCARD_W_RESET_CARD: reconnects, so that the next command can work.
    void reconnectAfterReset(const class CardException& e);
    // Throws CardException when the card has left the reader.
    void throwIfCardGone();

    std::unique_ptr<Card> m_card;
    unsigned char m_command[kCommandBufferSize];
    unsigned char m_answer[kAnswerBufferSize];
};
