#include "stolvex/StolvexApplet.h"

#include <cstdio>
#include <stdexcept>
#include <string>

#include "stolvex/ByteOrder.h"
#include "stolvex/CardException.h"
#include "stolvex/DeviceUtils.h"
#include "stolvex/EventChannel.h"
#include "stolvex/Logger.h"
#include "stolvex/ProcessQuit.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/SecureChannel.h"

namespace {

std::string hexBytes(const uint8_t* p, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(n * 3);
    for (std::size_t i = 0; i < n; ++i) {
        if (i)
            s.push_back(' ');
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 0x0F]);
    }
    return s;
}

uint32_t firstWordOf(const std::vector<uint8_t>& answer, const char* what)
{
    if (answer.size() < 4)
        throw std::runtime_error(std::string(what) + ": answer shorter than 4 bytes");
    return stolvex::getU32LE(answer.data());
}

} // namespace

const StolvexApplet::Bytes StolvexApplet::AID = {0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0B,
                                                 0xD0, 0xA1, 'S',  't',  'o',  'l',  'v'};

StolvexApplet::StolvexApplet(const std::string& name, TransmitBy by, SecureChannel& channel,
                             const ApduTransportFactory& factory)
    : BaseApplet(name, by, factory), m_channel(channel)
{
    if (by != CCID && by != MSCD2CCID) {
        SX_LOG(SX_LOG_ERROR, "Need tp monual set Mod for Applet obj");
        return;
    }
    select();
}

StolvexApplet::StolvexApplet(std::unique_ptr<ApduTransport> transport, SecureChannel& channel)
    : BaseApplet(std::move(transport)), m_channel(channel)
{
    select();
}

StolvexApplet::~StolvexApplet() = default;

void StolvexApplet::select()
{
    BaseApplet::select(AID);
}

void StolvexApplet::throwAppletException(int) {}

std::string StolvexApplet::apduName(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2)
{
    if (cla == 0x00 && ins == 0xA4 && p1 == 0x04 && p2 == 0x00)
        return " | SELECT";
    if (const Command* c = commandOf(cla, ins, p1, p2))
        return std::string(" | ") + c->name;
    return std::string();
}

void StolvexApplet::send(const Bytes& command, Bytes& answer)
{
    // Before the command's log line: a refused command is never shown as sent.
    stolvex::refuseCommandWhenQuitting();
    if (command.size() < 4)
        throw std::out_of_range("APDU shorter than its four header bytes");
    const uint8_t cla = command[0], ins = command[1], p1 = command[2], p2 = command[3];
    const std::string name = apduName(cla, ins, p1, p2);
    const Command* entry = commandOf(cla, ins, p1, p2);
    const bool secret = entry && entry->secretCommand;
    const bool secretAnswer = entry && entry->secretAnswer;
    const bool secure = cla == 0x80 && m_channel.isEstablished();

    if (secret)
        SX_LOG(SX_LOG_DEBUG, "capdu data: %zu bytes (secret, not shown)", command.size());
    else
        SX_LOG(SX_LOG_DEBUG, "capdu data: %s", hexBytes(command.data(), command.size()).c_str());

    Bytes wire;
    stolvex::WipeGuard wipeWire(wire, true);
    if (secure) {
        wire = m_channel.encrypt(command);
        if (wire.empty())
            throw std::runtime_error("The secure channel cannot protect this command");
        SX_LOG(SX_LOG_INFO, "capdu: %02X %02X %02X %02X[secure]%s ", cla, ins, static_cast<unsigned>(p1 | 0x01), p2,
               name.c_str());
    } else {
        SX_LOG(SX_LOG_INFO, "capdu: %02X %02X %02X %02X%s ", cla, ins, p1, p2, name.c_str());
    }
    if (name.size() > 3)
        sxlog::event("command", "%s", name.c_str() + 3); // past " | "
    else
        sxlog::event("command", "%02X %02X %02X %02X", cla, ins, p1, p2);

    Bytes raw;
    stolvex::WipeGuard wipeRaw(raw, secretAnswer);
    try {
        BaseApplet::send(secure ? wire : command, raw);
    } catch (const CardException& e) {
        if (CardException::isChipAfresh(e.code))
            channelLost("the card was reset or removed");
        else if (secure)
            channelLost("no answer to a protected command");
        throw;
    } catch (...) {
        if (secure)
            channelLost("no answer to a protected command");
        throw;
    }
    if (raw.size() < 2) {
        if (secure)
            channelLost("no answer to a protected command");
        throw std::runtime_error("The answer carries no status word");
    }
    const unsigned sw = static_cast<unsigned>(statusWord(raw));
    if (secure && sw == 0xFFFF) // the tunnel's mark for no answer at all
        channelLost("no answer to a protected command");
    else if (cla == 0x80 && (sw == 0x6721 || sw == 0x6722))
        channelLost("the chip refused the channel's state");
    else if (cla == 0x80 && sw == 0x6708)
        channelLost("the chip holds no session");

    if (raw.size() > 2 && cla == 0x80 && m_channel.isEstablished()) {
        auto plain = m_channel.decrypt(raw);
        stolvex::secureWipe(raw);
        if (plain.empty())
            throw std::runtime_error("The secure channel did not accept the answer");
        raw.assign(plain.begin(), plain.end());
    }
    raw.resize(raw.size() - 2);

    if (secretAnswer)
        SX_LOG(SX_LOG_DEBUG, "rapdu data: %zu bytes (secret, not shown), SW %04X", raw.size(), sw);
    else
        SX_LOG(SX_LOG_DEBUG, "rapdu data: %s, SW %04X", hexBytes(raw.data(), raw.size()).c_str(), sw);

    if (sw != 0x9000) {
        SX_LOG(SX_LOG_ERROR, "SW: %04x", sw);
        throw StolvexAppletException(sw);
    }
    answer.swap(raw);
}

void StolvexApplet::channelLost(const char* why)
{
    if (!m_channel.isEstablished() && !m_onChannelLost)
        return;
    SX_LOG(SX_LOG_WARNING, "Secure channel dropped: %s", why);
    m_channel.release();
    if (m_onChannelLost)
        m_onChannelLost();
}

StolvexApplet::Bytes StolvexApplet::command(uint8_t code, const Bytes& data)
{
    const Command* entry = findCommand(code);
    if (!entry)
        throw std::logic_error("Not a command of the main applet");
    const std::size_t natural = 4 + data.size();
    if (entry->lc != kVariableLc && static_cast<std::size_t>(entry->lc) != natural)
        throw std::invalid_argument("Command data does not match the operation's fixed length");
    if (natural > 0xFF)
        throw std::length_error("Command data too long for a one-byte Lc");
    Bytes apdu;
    stolvex::WipeGuard wipe(apdu, entry->secretCommand);
    apdu.reserve(5 + natural);
    apdu.push_back(0x80);
    apdu.push_back(0xA6);
    apdu.push_back(static_cast<uint8_t>(code & 0xF0));
    apdu.push_back(static_cast<uint8_t>(code & 0x0F));
    apdu.push_back(static_cast<uint8_t>(natural));
    unsigned char now[4];
    DeviceUtils::getUnixTimeBytesUTC(now);
    apdu.insert(apdu.end(), now, now + 4);
    apdu.insert(apdu.end(), data.begin(), data.end());
    Bytes answer;
    send(apdu, answer);
    return answer;
}

StolvexApplet::Bytes StolvexApplet::getAppletVersion()
{
    return command(0x00);
}
StolvexApplet::Bytes StolvexApplet::getMemoryCardInfo()
{
    return command(0x01);
}
StolvexApplet::Bytes StolvexApplet::getAccountIds()
{
    return command(0x02);
}
StolvexApplet::Bytes StolvexApplet::getAccountInfoById(const Bytes& idLE)
{
    return command(0x03, idLE);
}
StolvexApplet::Bytes StolvexApplet::generateRandomSequence(const Bytes& count)
{
    return command(0x05, count);
}
uint32_t StolvexApplet::getDeviceStatus()
{
    return firstWordOf(command(0x06), "GET DEVICE STATE");
}
StolvexApplet::Bytes StolvexApplet::readEventLog(const Bytes& offsetAndCount)
{
    return command(0x07, offsetAndCount);
}
uint32_t StolvexApplet::getDiskSectorCount(uint8_t lun)
{
    return firstWordOf(command(0x08, Bytes{lun}), "GET SECTORS");
}
StolvexApplet::Bytes StolvexApplet::getInternalDevice(uint16_t offset, uint8_t length)
{
    Bytes data;
    stolvex::appendU16LE(data, offset);
    data.push_back(length > 251 ? 251 : length);
    return command(0x0A, data);
}
StolvexApplet::Bytes StolvexApplet::createAccount(const Bytes& record)
{
    SX_LOG(SX_LOG_DEBUG, "DATA size:%zu", record.size());
    return command(0x10, record);
}
StolvexApplet::Bytes StolvexApplet::updateAccountInfo(const Bytes& record)
{
    SX_LOG(SX_LOG_DEBUG, "DATA size:%zu", record.size());
    return command(0x11, record);
}
StolvexApplet::Bytes StolvexApplet::deleteAccount(const Bytes& idLE)
{
    return command(0x12, idLE);
}
StolvexApplet::Bytes StolvexApplet::updateInternalDSPState(const Bytes& seedAndMac)
{
    // The seed is secret until the chip holds it.
    return command(0x14, seedAndMac);
}
StolvexApplet::Bytes StolvexApplet::updateEventLog(const Bytes& journalParameters)
{
    return command(0x15, journalParameters);
}
StolvexApplet::Bytes StolvexApplet::clearMemoryCard(uint8_t lun)
{
    command(0x16, Bytes{lun});
    return Bytes();
}
StolvexApplet::Bytes StolvexApplet::updateLifecycleState(const Bytes& state)
{
    return command(0x17, state);
}
StolvexApplet::Bytes StolvexApplet::setDiskEncryptionType(const Bytes& lunAndType)
{
    return command(0x18, lunAndType);
}
StolvexApplet::Bytes StolvexApplet::generateNewEncryptionDisksKey(const Bytes& password)
{
    return command(0x19, password);
}
StolvexApplet::Bytes StolvexApplet::writeInternalDevice(uint16_t offset, const Bytes& data)
{
    Bytes payload;
    stolvex::appendU16LE(payload, offset);
    payload.insert(payload.end(), data.begin(), data.end());
    stolvex::WipeGuard wipe(payload, true);
    return command(0x1A, payload);
}
StolvexApplet::Bytes StolvexApplet::setTunnelingSupport(const Bytes& lunAndFlag)
{
    return command(0x1C, lunAndFlag);
}
StolvexApplet::Bytes StolvexApplet::startSecureChannelSetup(const Bytes& idAndU1)
{
    return command(0x20, idAndU1);
}
StolvexApplet::Bytes StolvexApplet::finishSecureChannelSetup(const Bytes& macA)
{
    return command(0x21, macA);
}
StolvexApplet::Bytes StolvexApplet::setSecureChannelStatus(const Bytes& state)
{
    return command(0x22, state);
}
StolvexApplet::Bytes StolvexApplet::rebootDevice()
{
    return command(0x30);
}
StolvexApplet::Bytes StolvexApplet::updateDiskConnectionStatus(const Bytes& lunAndState)
{
    command(0x31, lunAndState);
    return Bytes();
}
StolvexApplet::Bytes StolvexApplet::checkPassword(const Bytes& idAndPassword)
{
    return command(0x40, idAndPassword);
}
StolvexApplet::Bytes StolvexApplet::changePassword(const Bytes& idAndPassword)
{
    return command(0x41, idAndPassword);
}
StolvexApplet::Bytes StolvexApplet::enterGuestMode()
{
    return command(0x42);
}
StolvexApplet::Bytes StolvexApplet::resetToFactorySettings(const Bytes& password)
{
    return command(0x43, password);
}
StolvexApplet::Bytes StolvexApplet::changeFactoryResetPassword(const Bytes& lengthsAndPasswords)
{
    return command(0x44, lengthsAndPasswords);
}
StolvexApplet::Bytes StolvexApplet::setAdministratorKey(const Bytes& idAndKey)
{
    return command(0x45, idAndKey);
}
