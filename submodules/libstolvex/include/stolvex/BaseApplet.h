#pragma once
// Base of every applet object: carries command APDUs to the chip through the
// transport it owns and brings the answers back, and selects applets by AID.

#include "stolvex/ApduTransport.h"

#include <memory>
#include <string>
#include <vector>

class Card;

// Sleeps the given number of milliseconds.
void sx_sleep(long long milliseconds);

class BaseApplet {
public:
    using TransmitBy = ApduTransport::TransmitBy;
    static constexpr TransmitBy CCID = ApduTransport::CCID;
    static constexpr TransmitBy MSCD2CCID = ApduTransport::MSCD2CCID;

    // name: the PC/SC reader name for CCID, the volume's mount point for
    // MSCD2CCID. The factory builds the transport; left empty it is
    // makeDefaultTransport. For CCID a connection failure throws
    // CardException and no object exists.
    BaseApplet(const std::string& name, TransmitBy by, const ApduTransportFactory& factory = {});
    // Runs over a transport given by the caller.
    explicit BaseApplet(std::unique_ptr<ApduTransport> transport);
    virtual ~BaseApplet();
    BaseApplet(const BaseApplet&) = delete;
    BaseApplet& operator=(const BaseApplet&) = delete;

    // The answer APDU including SW1 SW2. CCID: one exchange, and a status
    // word other than 9000 goes to throwAppletException first. MSCD2CCID: up
    // to attempts() exchanges; when none succeeds the answer is FF FF. Once
    // the process quits, throws stolvex::ProcessQuitting and sends nothing.
    virtual void send(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer);
    // The same with the answer dropped.
    void send(const std::vector<uint8_t>& command);

    // 00 A4 04 00 Lc AID.
    static std::vector<uint8_t> selectCommand(const std::vector<uint8_t>& aid);
    // SW1 SW2 of an answer as one number; the answer holds at least two bytes.
    static int statusWord(const std::vector<uint8_t>& answer)
    {
        return answer[answer.size() - 2] << 8 | answer[answer.size() - 1];
    }
    // SELECT by AID: 00 A4 04 00 Lc AID, answer dropped (status-word errors
    // surface through the applet's send).
    void select(const std::vector<uint8_t>& aid);
    virtual void select() = 0;

    virtual void sendByCCID(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer);
    virtual bool sendByFile(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer);

    static std::string getAPDUFilePath(const std::string& mountPoint);

    TransmitBy getTransmitBy() const { return m_transmitBy; }
    // The PC/SC connection; null unless the transport is the PC/SC reader.
    Card* getCard() const noexcept;
    // False when commands cannot be sent at all (CCID without a card).
    bool hasCard() const noexcept;
    // The transport's exclusive-access span (PC/SC transaction; nothing on
    // other transports).
    void beginTransaction();
    void endTransaction();
    ApduTransport* transport() const noexcept { return m_transport.get(); }

protected:
    // What the applet does with a status word other than 9000 on the CCID path.
    virtual void throwAppletException(int sw) = 0;

private:
    TransmitBy m_transmitBy;
    std::unique_ptr<ApduTransport> m_transport;
};
