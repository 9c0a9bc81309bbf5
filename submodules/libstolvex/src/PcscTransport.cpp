#include "stolvex/PcscTransport.h"

#include "stolvex/CardException.h"
#include "stolvex/ProcessQuit.h"
#include "stolvex/SecureBuffer.h"

#include <cstring>
#include <stdexcept>

PcscTransport::PcscTransport(const std::string& readerName)
{
    std::unique_ptr<Card> card(new Card(readerName));
    card->connect(); // a throw here releases the card, and with it the context
    m_card = std::move(card);
}

PcscTransport::~PcscTransport()
{
    if (m_card) {
        try {
            m_card->disconnect(false);
        } catch (...) {
            // The card may already be gone; the context is released all the same.
        }
    }
}

bool PcscTransport::exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    stolvex::refuseCommandWhenQuitting();
    if (command.size() > kCommandBufferSize)
        throw std::length_error("APDU longer than the 261-byte command buffer");
    // Commands and answers may carry passwords in the clear (factory reset
    // without a channel): leave no copy in the scratch buffers on any path.
    stolvex::WipeGuard wipeCommand(m_command, sizeof(m_command));
    stolvex::WipeGuard wipeAnswer(m_answer, sizeof(m_answer));
    memcpy(m_command, command.data(), command.size());
    DWORD received = kAnswerBufferSize;
    try {
        Card::transmit(m_card->handle(), m_command, static_cast<DWORD>(command.size()), m_answer, &received);
    } catch (const CardException& e) {
        reconnectAfterReset(e);
        throw;
    }
    if (received < 2) {
        // A card pulled during the exchange can leave an empty answer behind
        // a successful transmit; report it as the removal it is.
        throwIfCardGone();
        throw std::runtime_error("PC/SC answer without a status word");
    }
    answer.assign(m_answer, m_answer + received);
    return true;
}

void PcscTransport::throwIfCardGone()
{
    DWORD readerLength = 0;
    DWORD state = 0;
    DWORD protocol = 0;
    DWORD atrLength = 0;
    const LONG rv = SCardStatus(m_card->handle(), nullptr, &readerLength, &state, &protocol, nullptr, &atrLength);
    if (rv == SCARD_W_REMOVED_CARD || rv == SCARD_E_NO_SMARTCARD || (rv == SCARD_S_SUCCESS && (state & SCARD_ABSENT)))
        throw CardException(SCARD_W_REMOVED_CARD);
    if (rv != SCARD_S_SUCCESS)
        throw CardException(rv);
}

void PcscTransport::beginTransaction()
{
    try {
        m_card->beginTransaction();
    } catch (const CardException& e) {
        reconnectAfterReset(e);
        throw;
    }
}

void PcscTransport::reconnectAfterReset(const CardException& e)
{
    // Without a reconnect the handle answers SCARD_W_RESET_CARD for ever. The
    // error still reaches the caller: the chip's session went with the reset.
    if (!CardException::isCardReset(e.code))
        return;
    try {
        m_card->reconnect();
    } catch (const std::exception&) {
        // The next command reports what is wrong with the card.
    }
}

void PcscTransport::endTransaction()
{
    m_card->endTransaction();
}
