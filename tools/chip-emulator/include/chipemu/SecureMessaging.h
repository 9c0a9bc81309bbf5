#pragma once

#include "chipemu/Bytes.h"

#include <cstdint>

namespace chipemu {

// Secure messaging of an open channel: Magma-CTR under the SM key, 4-byte
// Magma-OMAC1 under the MAC key, one counter stepped per protected command
// and per protected answer, keys derived again every 1024 steps. Both sides
// are here: the chip's (unwrapCommand, wrapAnswer) and the host's (for tests).
class SecureMessaging {
public:
    SecureMessaging() = default;
    explicit SecureMessaging(const SecretBytes& sharedKey) { open(sharedKey); }

    void open(const SecretBytes& sharedKey);
    void close();
    bool isOpen() const { return m_open; }
    std::uint32_t counter() const { return m_counter; }

    // Chip: a protected command (P1 bit 0 set) back to the original command
    // (P1 bit 0 clear). False when the form or the MAC is wrong; then the
    // counter is left as it was.
    bool unwrapCommand(const Bytes& apdu, Bytes& original);
    // Chip: data and SW to ENC || MAC || SW (counter steps once). With
    // corruptMac a bit of the MAC is flipped.
    Bytes wrapAnswer(const Bytes& data, std::uint16_t sw, bool corruptMac = false);

    // Host: the original command (header, Lc, data) to its protected form;
    // empty when it cannot be protected.
    Bytes wrapCommand(const Bytes& apdu);
    // Host: a 2-byte SW passes unchanged; a longer answer is checked and
    // decrypted to data || SW; empty when refused.
    Bytes unwrapAnswer(const Bytes& answer);

private:
    bool step();
    Bytes counterLe() const;
    Bytes mac4(const Bytes& payload) const;

    bool m_open = false;
    std::uint32_t m_counter = 0;
    SecretBytes m_master{32};
    SecretBytes m_sm{32};
    SecretBytes m_mac{32};
};

} // namespace chipemu
