/*
 * Selects the checksum applet on construction and keeps the checksum it returns. No separate read
 * command is needed, because the answer to the select is the checksum itself. A refused or missing
 * answer makes the constructor throw.
 */
#include "stolvex/ChecksumApplet.h"

#include "stolvex/ChecksumAppletException.h"
#include "stolvex/Logger.h"

const std::vector<uint8_t> ChecksumApplet::AID = {0xA0, 0x00, 0x00, 0x07, 0x31, 0x43, 0x52, 0x43};

ChecksumApplet::ChecksumApplet(const std::string& name, TransmitBy by, const ApduTransportFactory& factory)
    : BaseApplet(name, by, factory)
{
    select();
}

ChecksumApplet::ChecksumApplet(std::unique_ptr<ApduTransport> transport) : BaseApplet(std::move(transport))
{
    select();
}

ChecksumApplet::~ChecksumApplet() = default;

void ChecksumApplet::select()
{
    std::vector<uint8_t> answer;
    send(selectCommand(AID), answer);
    m_checksum = answer;
}

void ChecksumApplet::send(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    BaseApplet::send(command, answer);
    // Without a card the base class leaves the answer empty; that is reported with the same code
    // as a failed tunnel exchange.
    if (answer.size() < 2)
        throw ChecksumAppletException(0xFFFF);
    const int sw = BaseApplet::statusWord(answer);
    // Ten bytes become eight; a bare status word keeps its two bytes.
    if (answer.size() > 2)
        answer.resize(answer.size() - 2);
    if (sw == 0x9000)
        return;
    SX_LOG(SX_LOG_WARNING, "ChecksumApplet::send() SW: %d", sw);
    throw ChecksumAppletException(sw);
}

void ChecksumApplet::throwAppletException(int /*sw*/)
{
    // The status word is examined in send.
}
