#pragma once
// The driver layer under the applets: one command APDU out, one answer APDU
// (data, then SW1 SW2) back. The PC/SC reader and the tunnel file on the
// drive's volume are the two drivers of the product; tests plug in others.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Card;

class ApduTransport {
public:
    // How the drive is reached (the values travel in Device and in events).
    enum TransmitBy : uint16_t {
        CCID = 0,      // PC/SC reader
        MSCD2CCID = 1, // tunnel file on the drive's volume
    };

    virtual ~ApduTransport() = default;

    // Which of the two exchange disciplines the applet applies: CCID hands a
    // status word other than 9000 to the applet at once; MSCD2CCID retries a
    // failed exchange attempts() times and answers FF FF when all fail.
    virtual TransmitBy transmitBy() const = 0;

    // One exchange. True when an answer came; PC/SC failures throw
    // CardException instead of returning false.
    virtual bool exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) = 0;

    // Attempts per command for the MSCD2CCID discipline.
    virtual unsigned attempts() const { return 1; }

    // False when nothing can be sent (for CCID: no card object).
    virtual bool isAvailable() const { return true; }

    // Exclusive access to the chip for the span of one Device operation.
    // Only PC/SC has such a thing; elsewhere these do nothing.
    virtual void beginTransaction() {}
    virtual void endTransaction() {}

    // The PC/SC connection, for the PC/SC driver only.
    virtual Card* card() noexcept { return nullptr; }
};

// Builds the transport for a drive's name (reader name or mount point).
using ApduTransportFactory =
    std::function<std::unique_ptr<ApduTransport>(const std::string& name, ApduTransport::TransmitBy by)>;

// The product's drivers: PcscTransport for CCID, TunnelFileTransport with the
// default timings for MSCD2CCID; any other value gives no transport.
std::unique_ptr<ApduTransport> makeDefaultTransport(const std::string& name, ApduTransport::TransmitBy by);
