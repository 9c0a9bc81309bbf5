/*
 * Carries commands to an applet and brings back the answers, through PC/SC or through the tunnel
 * file, as the transport kind chosen at construction says. The two routes fail differently: CCID
 * throws when no answer comes, while the tunnel retries and finally hands back a made-up status
 * word. Both leave the status word at the end of a received answer, and the derived applets' send
 * methods check and strip it.
 */
#include "stolvex/BaseApplet.h"

#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"
#include "stolvex/TunnelFileTransport.h"

#include <ctime>
#include <exception>
#include <stdexcept>
#include <unistd.h>

void sx_sleep(long long milliseconds)
{
    if (milliseconds > 0)
        usleep(static_cast<useconds_t>(milliseconds * 1000));
}

BaseApplet::BaseApplet(const std::string& name, TransmitBy by, const ApduTransportFactory& factory) : m_transmitBy(by)
{
    SX_LOG(SX_LOG_INFO, "Create Applet obj for device name: %s", name.c_str());
    m_transport = factory ? factory(name, by) : makeDefaultTransport(name, by);
}

BaseApplet::BaseApplet(std::unique_ptr<ApduTransport> transport)
    : m_transmitBy(transport ? transport->transmitBy() : CCID), m_transport(std::move(transport))
{
}

BaseApplet::~BaseApplet() = default;

void BaseApplet::send(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    stolvex::refuseCommandWhenQuitting();
    // A quit that waits for this work's change knows how long its drive has
    // been silent.
    const stolvex::CommandAwaited awaited;
    switch (m_transmitBy) {
    case CCID:
        sendByCCID(command, answer);
        return;
    case MSCD2CCID: {
        SX_LOG(SX_LOG_INFO, "Send by MSCD2CCID");
        // Without a transport a single attempt runs, fails in sendByFile and ends in the FF FF
        // answer below.
        const unsigned attempts = m_transport ? m_transport->attempts() : 1;
        for (unsigned attempt = 1; attempt <= attempts; ++attempt) {
            const clock_t start = clock();
            bool ok = false;
            try {
                ok = sendByFile(command, answer);
            } catch (const stolvex::ProcessQuitting&) {
                throw; // not a failed attempt: nothing more is sent
            } catch (const std::exception& e) {
                SX_LOG(SX_LOG_ERROR, "MSCD2CCID exchange failed: %s", e.what());
                // An exception ends the retries at once; only an exchange that returns false is
                // tried again.
                break;
            } catch (...) {
                break;
            }
            SX_LOG(SX_LOG_WARNING, "Time taken by MSCD2CCID is %.3f sec",
                   static_cast<double>(clock() - start) / 1000000.0);
            if (ok)
                return;
            SX_LOG(SX_LOG_WARNING, "Unsuccessful use MSCD2CCID attempt: %i", static_cast<int>(attempt));
        }
        // Reads as status word 0xFFFF, so a caller that checks the status sees a failure and not
        // an old answer.
        answer.assign({0xFF, 0xFF});
        return;
    }
    }
    SX_LOG(SX_LOG_ERROR, "Applet mode didn't install");
}

void BaseApplet::send(const std::vector<uint8_t>& command)
{
    std::vector<uint8_t> dropped;
    send(command, dropped);
}

std::vector<uint8_t> BaseApplet::selectCommand(const std::vector<uint8_t>& aid)
{
    std::vector<uint8_t> command;
    command.reserve(5 + aid.size());
    for (uint8_t b : {0x00, 0xA4, 0x04, 0x00})
        command.push_back(b);
    // The length travels in one byte, so an AID may have at most 255 bytes. An 8-byte AID gives a
    // 13-byte command: 00 A4 04 00 08 and the AID.
    command.push_back(static_cast<uint8_t>(aid.size()));
    command.insert(command.end(), aid.begin(), aid.end());
    return command;
}

void BaseApplet::select(const std::vector<uint8_t>& aid)
{
    // A missing card is passed over quietly here; the tunnel has no card to ask for, so its select
    // is sent regardless.
    if (m_transmitBy == CCID && !hasCard())
        return;
    send(selectCommand(aid));
}

void BaseApplet::sendByCCID(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    if (!hasCard()) {
        SX_LOG(SX_LOG_ERROR, "Card obj wasn't init");
        // The caller's answer stays as it was, so a caller that passes an empty vector can tell
        // that nothing came.
        return;
    }
    std::vector<uint8_t> received;
    if (!m_transport->exchange(command, received))
        throw std::runtime_error("No answer from the device");
    if (received.size() < 2)
        throw std::runtime_error("Answer without a status word");
    const int sw = BaseApplet::statusWord(received);
    // An override of throwAppletException may return, as ChecksumApplet's does; the answer is then
    // handed on with its status word for the caller to judge.
    if (sw != 0x9000)
        throwAppletException(sw);
    answer = std::move(received);
}

bool BaseApplet::sendByFile(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer)
{
    if (!m_transport)
        return false;
    // The status word isn't examined on this route; that is left to the caller of send.
    return m_transport->exchange(command, answer);
}

std::string BaseApplet::getAPDUFilePath(const std::string& mountPoint)
{
    return TunnelFileTransport::getAPDUFilePath(mountPoint);
}

Card* BaseApplet::getCard() const noexcept
{
    return m_transport ? m_transport->card() : nullptr;
}

bool BaseApplet::hasCard() const noexcept
{
    return m_transport && m_transport->isAvailable();
}

void BaseApplet::beginTransaction()
{
    if (m_transport)
        m_transport->beginTransaction();
}

void BaseApplet::endTransaction()
{
    if (m_transport)
        m_transport->endTransaction();
}
