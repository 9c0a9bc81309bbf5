#pragma once
// The configuration applet: the device's serial number.

#include "stolvex/BaseApplet.h"

enum ConfigTag : uint8_t {
    SERIAL_NUMBER = 1,
};

class ConfigurationApplet : public BaseApplet {
public:
    static const std::vector<uint8_t> AID; // A0 00 00 07 31 00 0F 01

    // Builds the transport and selects the applet; any failure throws.
    ConfigurationApplet(const std::string& name, TransmitBy by, const ApduTransportFactory& factory = {});
    explicit ConfigurationApplet(std::unique_ptr<ApduTransport> transport);
    ~ConfigurationApplet() override;

    void select() override;
    using BaseApplet::select;
    // The answer without its status word; a status word other than 9000
    // throws ConfigurationAppletException.
    void send(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override;
    using BaseApplet::send;

    // 80 0A 20 00 01 <tag>; the value is the answer without its first two
    // bytes and its last byte. Fewer than three bytes throw std::length_error.
    std::vector<uint8_t> getData(ConfigTag tag);

protected:
    void throwAppletException(int sw) override;
};
