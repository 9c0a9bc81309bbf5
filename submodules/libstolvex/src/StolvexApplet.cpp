#include "stolvex/StolvexApplet.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "stolvex/ByteOrder.h"
#include "stolvex/DeviceUtils.h"
#include "stolvex/Logger.h"
#include "stolvex/SecureBuffer.h"
#include "stolvex/SecureChannel.h"

namespace {

const std::map<unsigned, const char *> &commandNames()
{
    static const std::map<unsigned, const char *> names = {
        {0x00, "GET INFO APPLET VERSION"},
        {0x01, "GET INFO SD CARD"},
        {0x02, "GET INFO IDs"},
        {0x03, "GET INFO PARAMS BY ID"},
        {0x04, "GET INFO PARAMS BY LABEL"},
        {0x05, "GET RANDOM"},
        {0x06, "GET DEVICE STATE"},
        {0x07, "GET EVENT JOURNAL"},
        {0x08, "GET SECTORS"},
        {0x09, "GET CIPHER SPEED"},
        {0x0A, "GET ADDITIONAL DEVICE INFO DATA"},
        {0x0B, "GET PASSWORDS COUNT"},
        {0x10, "CREATE ACCOUNT"},
        {0x11, "MODIFY ACCOUNT"},
        {0x12, "DELETE ACCOUNT"},
        {0x13, "UPDATE INFO SD CARD"},
        {0x14, "UPDATE PRNG"},
        {0x15, "UPDATE JOURNAL"},
        {0x16, "CLEAR SD CARD"},
        {0x17, "UPDATE LIFECYCLE"},
        {0x18, "SET DISK CIPHER TYPE"},
        {0x19, "GENERATE DISK CIPHER KEY"},
        {0x1A, "SET DEVICE INFO DATA"},
        {0x1B, "DELETE DEVICE INFO STORAGE"},
        {0x1C, "ON/OFF TUNNELLING"},
        {0x1D, "UPDATE POLICY SD CARD CLEAR"},
        {0x20, "INIT SECURE CHANNEL"},
        {0x21, "FINISH SECURE CHANNEL"},
        {0x22, "SET SECURE CHANNEL STATE"},
        {0x30, "REBOOT DEVICE"},
        {0x31, "UPDATE DISK CONNECTION STATE"},
        {0x40, "CHECK PASSWORD"},
        {0x41, "MODIFY PASSWORD"},
        {0x42, "ENTER GUEST MODE"},
        {0x43, "FACTORY RESET"},
        {0x44, "CHANGE FACTORY RESET PASSWORD"},
        {0x45, "SET ADMIN KEY"},
    };
    return names;
}

std::string hexBytes(const uint8_t *p, std::size_t n)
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

uint32_t firstWordOf(const std::vector<uint8_t> &answer, const char *what)
{
    if (answer.size() < 4)
        throw std::runtime_error(std::string(what) + ": answer shorter than 4 bytes");
    return stolvex::getU32LE(answer.data());
}

} // namespace

const StolvexApplet::Bytes StolvexApplet::AID = {0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0B,
                                                 0xD0, 0xA1, 'S',  't',  'o',  'l',  'v'};

StolvexApplet::StolvexApplet(const std::string &name, TransmitBy by, SecureChannel &channel,
                             const ApduTransportFactory &factory)
    : BaseApplet(name, by, factory), m_channel(channel)
{
    if (by != CCID && by != MSCD2CCID) {
        std::fputs("Need tp monual set Mod for Applet obj", stderr);
        return;
    }
    select();
}

StolvexApplet::StolvexApplet(std::unique_ptr<ApduTransport> transport, SecureChannel &channel)
    : BaseApplet(std::move(transport)), m_channel(channel)
{
    select();
}

StolvexApplet::~StolvexApplet() = default;

void StolvexApplet::select() { BaseApplet::select(AID); }

void StolvexApplet::throwAppletException(int) {}

std::string StolvexApplet::apduName(uint8_t cla, uint8_t ins, uint8_t p1, uint8_t p2)
{
    if (cla == 0x00 && ins == 0xA4 && p1 == 0x04 && p2 == 0x00)
        return " | SELECT";
    if (cla == 0x80 && ins == 0xA6) {
        const auto &names = commandNames();
        auto it = names.find(static_cast<unsigned>(p1 | p2));
        if (it != names.end())
            return std::string(" | ") + it->second;
    }
    return std::string();
}

bool StolvexApplet::isSecretAnswerCode(uint8_t code)
{
    // Random bytes may become key material; the storage holds the master keys.
    return code == 0x05 || code == 0x0A || isSecretCode(code);
}

bool StolvexApplet::isSecretCode(uint8_t code)
{
    switch (code) {
    case 0x14: // UPDATE PRNG: the generator seed
    case 0x19: // GENERATE DISK CIPHER KEY
    case 0x1A: // SET DEVICE INFO DATA: may carry the master keys
    case 0x40: // CHECK PASSWORD
    case 0x41: // MODIFY PASSWORD
    case 0x43: // FACTORY RESET
    case 0x44: // CHANGE FACTORY RESET PASSWORD
    case 0x45: // SET ADMIN KEY
        return true;
    default:
        return false;
    }
}

void StolvexApplet::send(const Bytes &command, Bytes &answer)
{
    if (command.size() < 4)
        throw std::out_of_range("APDU shorter than its four header bytes");
    const uint8_t cla = command[0], ins = command[1], p1 = command[2], p2 = command[3];
    const std::string name = apduName(cla, ins, p1, p2);
    const bool secret = cla == 0x80 && ins == 0xA6 && isSecretCode(static_cast<uint8_t>(p1 | p2));
    const bool secretAnswer = cla == 0x80 && ins == 0xA6 && isSecretAnswerCode(static_cast<uint8_t>(p1 | p2));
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

    Bytes raw;
    stolvex::WipeGuard wipeRaw(raw, secretAnswer);
    BaseApplet::send(secure ? wire : command, raw);
    if (raw.size() < 2)
        throw std::runtime_error("The answer carries no status word");
    const unsigned sw = (static_cast<unsigned>(raw[raw.size() - 2]) << 8) | raw[raw.size() - 1];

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

StolvexApplet::Bytes StolvexApplet::command(uint8_t p1, uint8_t p2, const Bytes &data, int lc, Data kind)
{
    const std::size_t natural = 4 + data.size();
    if (lc >= 0 && static_cast<std::size_t>(lc) != natural)
        throw std::invalid_argument("Command data does not match the operation's fixed length");
    if (natural > 0xFF)
        throw std::length_error("Command data too long for a one-byte Lc");
    Bytes apdu;
    stolvex::WipeGuard wipe(apdu, kind == Data::Secret);
    apdu.reserve(5 + natural);
    apdu.push_back(0x80);
    apdu.push_back(0xA6);
    apdu.push_back(p1);
    apdu.push_back(p2);
    apdu.push_back(static_cast<uint8_t>(natural));
    unsigned char now[4];
    DeviceUtils::getUnixTimeBytesUTC(now);
    apdu.insert(apdu.end(), now, now + 4);
    apdu.insert(apdu.end(), data.begin(), data.end());
    Bytes answer;
    send(apdu, answer);
    return answer;
}

StolvexApplet::Bytes StolvexApplet::getAppletVersion() { return command(0x00, 0x00, {}, 0x04); }
StolvexApplet::Bytes StolvexApplet::getMemoryCardInfo() { return command(0x00, 0x01, {}, 0x04); }
StolvexApplet::Bytes StolvexApplet::getAccountIds() { return command(0x00, 0x02, {}, 0x04); }
StolvexApplet::Bytes StolvexApplet::getAccountInfoById(const Bytes &idLE) { return command(0x00, 0x03, idLE, 0x08); }
StolvexApplet::Bytes StolvexApplet::generateRandomSequence(const Bytes &count)
{
    return command(0x00, 0x05, count, 0x05);
}
uint32_t StolvexApplet::getDeviceStatus() { return firstWordOf(command(0x00, 0x06, {}, 0x04), "GET DEVICE STATE"); }
StolvexApplet::Bytes StolvexApplet::readEventLog(const Bytes &offsetAndCount)
{
    return command(0x00, 0x07, offsetAndCount, 0x09);
}
uint32_t StolvexApplet::getDiskSectorCount(uint8_t lun)
{
    return firstWordOf(command(0x00, 0x08, Bytes{lun}, 0x05), "GET SECTORS");
}
StolvexApplet::Bytes StolvexApplet::getInternalDevice(uint16_t offset, uint8_t length)
{
    Bytes data;
    stolvex::appendU16LE(data, offset);
    data.push_back(length > 251 ? 251 : length);
    return command(0x00, 0x0A, data, 0x07);
}
StolvexApplet::Bytes StolvexApplet::createAccount(const Bytes &record)
{
    std::printf("DATA size:%zu\n", record.size());
    std::fflush(stdout);
    return command(0x10, 0x00, record);
}
StolvexApplet::Bytes StolvexApplet::updateAccountInfo(const Bytes &record)
{
    std::printf("DATA size:%zu\n", record.size());
    std::fflush(stdout);
    return command(0x10, 0x01, record);
}
StolvexApplet::Bytes StolvexApplet::deleteAccount(const Bytes &idLE) { return command(0x10, 0x02, idLE, 0x08); }
StolvexApplet::Bytes StolvexApplet::updateInternalDSPState(const Bytes &seedAndMac)
{
    // The seed is secret until the chip holds it.
    return command(0x10, 0x04, seedAndMac, 0x30, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::updateEventLog(const Bytes &journalParameters)
{
    return command(0x10, 0x05, journalParameters, 0x14);
}
StolvexApplet::Bytes StolvexApplet::clearMemoryCard(uint8_t lun)
{
    command(0x10, 0x06, Bytes{lun}, 0x05);
    return Bytes();
}
StolvexApplet::Bytes StolvexApplet::updateLifecycleState(const Bytes &state) { return command(0x10, 0x07, state, 0x05); }
StolvexApplet::Bytes StolvexApplet::setDiskEncryptionType(const Bytes &lunAndType)
{
    return command(0x10, 0x08, lunAndType, 0x06);
}
StolvexApplet::Bytes StolvexApplet::generateNewEncryptionDisksKey(const Bytes &password)
{
    return command(0x10, 0x09, password, -1, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::writeInternalDevice(uint16_t offset, const Bytes &data)
{
    Bytes payload;
    stolvex::appendU16LE(payload, offset);
    payload.insert(payload.end(), data.begin(), data.end());
    stolvex::WipeGuard wipe(payload, true);
    return command(0x10, 0x0A, payload, -1, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::setTunnelingSupport(const Bytes &lunAndFlag)
{
    return command(0x10, 0x0C, lunAndFlag);
}
StolvexApplet::Bytes StolvexApplet::startSecureChannelSetup(const Bytes &idAndU1)
{
    return command(0x20, 0x00, idAndU1, 0x48);
}
StolvexApplet::Bytes StolvexApplet::finishSecureChannelSetup(const Bytes &macA)
{
    return command(0x20, 0x01, macA, 0x24);
}
StolvexApplet::Bytes StolvexApplet::setSecureChannelStatus(const Bytes &state)
{
    return command(0x20, 0x02, state, 0x05);
}
StolvexApplet::Bytes StolvexApplet::rebootDevice() { return command(0x30, 0x00, {}, 0x04); }
StolvexApplet::Bytes StolvexApplet::updateDiskConnectionStatus(const Bytes &lunAndState)
{
    command(0x30, 0x01, lunAndState, 0x06);
    return Bytes();
}
StolvexApplet::Bytes StolvexApplet::checkPassword(const Bytes &idAndPassword)
{
    return command(0x40, 0x00, idAndPassword, -1, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::changePassword(const Bytes &idAndPassword)
{
    return command(0x40, 0x01, idAndPassword, -1, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::enterGuestMode() { return command(0x40, 0x02, {}, 0x04); }
StolvexApplet::Bytes StolvexApplet::resetToFactorySettings(const Bytes &password)
{
    return command(0x40, 0x03, password, -1, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::changeFactoryResetPassword(const Bytes &lengthsAndPasswords)
{
    return command(0x40, 0x04, lengthsAndPasswords, -1, Data::Secret);
}
StolvexApplet::Bytes StolvexApplet::setAdministratorKey(const Bytes &idAndKey)
{
    return command(0x40, 0x05, idAndKey, -1, Data::Secret);
}
