#pragma once
// A transport that hands each command to a function in this process, for an
// in-process chip (the emulator's library front end in tests).

#include "stolvex/ApduTransport.h"

#include <functional>

class CallbackTransport : public ApduTransport {
public:
    // Returns the answer APDU (data, then SW1 SW2); an empty answer counts as
    // no answer.
    using Exchange = std::function<std::vector<uint8_t>(const std::vector<uint8_t>& command)>;

    // `by` picks the exchange discipline to exercise (ApduTransport::transmitBy).
    explicit CallbackTransport(Exchange exchange, TransmitBy by = CCID, unsigned attempts = 3)
        : m_exchange(std::move(exchange)), m_by(by), m_attempts(attempts)
    {
    }

    TransmitBy transmitBy() const override { return m_by; }
    bool exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override
    {
        std::vector<uint8_t> got = m_exchange(command);
        if (got.empty())
            return false;
        answer = std::move(got);
        return true;
    }
    unsigned attempts() const override { return m_attempts; }

    // A factory giving every applet a transport on the same function.
    static ApduTransportFactory factory(Exchange exchange, TransmitBy by = CCID, unsigned attempts = 3)
    {
        return [exchange, by, attempts](const std::string&, TransmitBy) {
            return std::unique_ptr<ApduTransport>(new CallbackTransport(exchange, by, attempts));
        };
    }

private:
    Exchange m_exchange;
    TransmitBy m_by;
    unsigned m_attempts;
};
