#pragma once
// The checksum applet: its answer to SELECT is the device firmware's
// reference checksum.

#include "stolvex/BaseApplet.h"

class ChecksumApplet : public BaseApplet {
public:
    static const std::vector<uint8_t> AID; // A0 00 00 07 31 "CRC"

    // Builds the transport and selects the applet, keeping the checksum.
    ChecksumApplet(const std::string& name, TransmitBy by, const ApduTransportFactory& factory = {});
    explicit ChecksumApplet(std::unique_ptr<ApduTransport> transport);
    ~ChecksumApplet() override;

    void select() override;
    using BaseApplet::select;
    // The answer without its status word; a status word other than 9000
    // throws ChecksumAppletException.
    void send(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override;
    using BaseApplet::send;

    std::vector<uint8_t> getChecksum() const { return m_checksum; }

protected:
    void throwAppletException(int sw) override;

private:
    std::vector<uint8_t> m_checksum;
};
