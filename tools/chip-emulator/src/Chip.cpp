#include "chipemu/Chip.h"

#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace chipemu {

const Bytes Chip::kMainAid{0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0B,
                           0xD0, 0xA1, 0x53, 0x74, 0x6F, 0x6C, 0x76};
const Bytes Chip::kConfigurationAid{0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};
const Bytes Chip::kChecksumAid{0xA0, 0x00, 0x00, 0x07, 0x31, 0x43, 0x52, 0x43};

namespace {

constexpr unsigned kMaxAccounts = 8;
constexpr std::size_t kMasterKeysBegin = 621;
constexpr std::size_t kMasterKeysEnd = 805;

enum Event : std::uint16_t {
    EvConnect = 0,
    EvAccountCreated = 1,
    EvAccountDeleted = 2,
    EvAuthOk = 3,
    EvAuthFailed = 4,
    EvPasswordBlocked = 5,
    EvDiskState = 6,
    EvJournalCleared = 7,
    EvCardCleared = 8,
    EvFactoryReset = 9,
    EvPasswordChanged = 10,
    EvPartitionInitialized = 11,
};

Bytes swBytes(std::uint16_t sw)
{
    return Bytes{static_cast<std::uint8_t>(sw >> 8), static_cast<std::uint8_t>(sw)};
}

std::uint32_t crc32(const std::uint8_t *data, std::size_t size)
{
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

bool constantTimeEqual(const Bytes &a, const Bytes &b)
{
    if (a.size() != b.size())
        return false;
    unsigned d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        d |= a[i] ^ b[i];
    return d == 0;
}

Bytes factoryResetHash(const std::uint8_t *pw, std::size_t size)
{
    static const char tag[] = "factory reset";
    return passwordHash(Bytes(tag, tag + sizeof tag - 1), pw, size);
}

} // namespace

Bytes passwordHash(const Bytes &salt, const std::uint8_t *password, std::size_t size)
{
    return crypto::hmacStreebog256(salt.data(), salt.size(), password, size);
}

// ---------------------------------------------------------------- Account

Bytes Account::record() const
{
    Bytes r;
    r.reserve(kRecordSize);
    putU32(r, id);
    r.insert(r.end(), label.begin(), label.end());
    r.insert(r.end(), salt.begin(), salt.end());
    putU32(r, policy);
    putU32(r, userPrivileges);
    putU32(r, partitionPrivileges);
    r.push_back(attemptsLeftSession);
    r.push_back(attemptsPerSession);
    r.push_back(attemptsLeftTotal);
    r.push_back(attemptsTotal);
    putU32(r, opaqueWord1);
    putU32(r, opaqueWord2);
    putU32(r, passwordTime);
    return r;
}

bool Account::fromRecord(const Bytes &image, Account &out)
{
    if (image.size() != kRecordSize)
        return false;
    const std::uint8_t *p = image.data();
    out.id = getU32(p);
    std::copy(p + 4, p + 68, out.label.begin());
    std::copy(p + 68, p + 84, out.salt.begin());
    out.policy = getU32(p + 84);
    out.userPrivileges = getU32(p + 88);
    out.partitionPrivileges = getU32(p + 92);
    out.attemptsLeftSession = p[96];
    out.attemptsPerSession = p[97];
    out.attemptsLeftTotal = p[98];
    out.attemptsTotal = p[99];
    out.opaqueWord1 = getU32(p + 100);
    out.opaqueWord2 = getU32(p + 104);
    out.passwordTime = getU32(p + 108);
    return true;
}

std::string Account::labelText() const
{
    auto end = std::find(label.begin(), label.end(), 0);
    return std::string(label.begin(), end);
}

// ---------------------------------------------------------------- Request

struct Chip::Request {
    Bytes apdu;          // the original command (P1 bit 0 clear)
    bool protectedIn = false;
    std::uint8_t p1 = 0, p2 = 0;
    std::uint32_t time = 0;
    const std::uint8_t *data = nullptr; // after the 4 time bytes
    std::size_t size = 0;
    bool closeChannelAfter = false;
    bool bareAnswer = false;
};

// ---------------------------------------------------------------- Chip

Chip::Chip(ChipConfig config) : m_config(std::move(config))
{
    crypto::init();
    factoryState();
    m_dirty = false;
}

void Chip::factoryState()
{
    ChipState s;
    Account admin;
    admin.id = 0;
    static const char label[] = "Administrator";
    std::memcpy(admin.label.data(), label, sizeof label - 1);
    crypto::randomize(admin.salt.data(), admin.salt.size());
    // Minimum length 6, may change, must change while the factory password is in place.
    admin.policy = policy::kMustChange | policy::kMayChange | (6u << 8);
    admin.userPrivileges = 0x80;
    admin.partitionPrivileges = 0;
    admin.passwordTime = static_cast<std::uint32_t>(std::time(nullptr));
    s.accounts.push_back(admin);

    Partition open, secure;
    std::memcpy(open.name.data(), "OPEN", 4);
    open.sectors = 0x10000;
    open.flags = {0x01, 0x08}; // removable; tunnelling on
    open.deviceType = 0;
    std::memcpy(secure.name.data(), "SECURE", 6);
    secure.sectors = 0x20000;
    secure.flags = {0x01, 0x08 | 0x01};
    secure.deviceType = 0;
    s.partitions = {open, secure};
    s.storage.assign(ChipState::kStorageSize, 0xFF);
    s.lifecycle = 0;
    s.factoryResetHash = factoryResetHash(m_config.factoryResetPassword.data(),
                                          m_config.factoryResetPassword.size());
    if (!m_state.factoryResetHash.empty())
        s.factoryResetHash = m_state.factoryResetHash; // a changed one survives a reset
    m_state = std::move(s);
    Account &a0 = m_state.accounts[0];
    setPassword(a0, m_config.adminPassword.data(), m_config.adminPassword.size(),
                a0.passwordTime, false);
    a0.policy |= policy::kMustChange;
    resetVolatile();
    m_dirty = true;
}

void Chip::resetVolatile()
{
    m_applet = Applet::Main;
    m_lastChangedAccount.reset();
    m_session.reset();
    m_sespake.reset();
    m_channel.close();
    m_channelFailures = 0;
    m_lunStates.fill(0);
    m_lunStates[0] = 3;
    if (m_state.partitions.size() > 1)
        m_lunStates[1] = 1;
}

void Chip::powerOff()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resetVolatile();
}

void Chip::powerOn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resetVolatile();
}

void Chip::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    resetVolatile();
}

Bytes Chip::atr()
{
    // vpicc's default ATR; TD1 = 81 offers T=1.
    return Bytes{0x3B, 0x95, 0x13, 0x81, 0x01, 0x80, 0x73, 0xFF, 0x01, 0x00, 0x0B};
}

void Chip::setStateFile(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stateFile = path;
}

void Chip::setPermissive(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.permissive = on;
}

void Chip::setBareAnswers(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.bareAnswers = on;
}

void Chip::setStrict(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.strict = on;
}

void Chip::setNextStatusWord(std::uint16_t sw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextSw = sw;
}

void Chip::corruptNextMac()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corruptNextMac = true;
}

void Chip::fillJournal()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = static_cast<std::uint32_t>(std::time(nullptr));
    while (m_state.journal.size() < ChipState::kJournalMaxRecords) {
        std::array<std::uint8_t, 16> rec{};
        rec[0] = EvConnect;
        setU32(rec.data() + 2, now);
        m_state.journal.push_back(rec);
    }
    m_state.journalState |= 1;
    m_state.journalTail = static_cast<std::uint32_t>(m_state.journal.size());
    m_dirty = true;
    saveIfDirty();
}

void Chip::setBetaSource(ScalarSource source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_beta = std::move(source);
}

bool Chip::provisionAccount(const Account &account, const Bytes &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Account a = account;
    a.hasPassword = false;
    a.history.clear();
    if (setPassword(a, password.data(), password.size(), a.passwordTime, false) != sw::OK)
        return false;
    if (Account *old = findAccount(a.id))
        *old = a;
    else
        m_state.accounts.push_back(a);
    m_dirty = true;
    saveIfDirty();
    return true;
}

bool Chip::takeRebootRequest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    bool r = m_rebootRequested;
    m_rebootRequested = false;
    return r;
}

ChipState Chip::state() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

bool Chip::channelOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channel.isOpen();
}

std::uint32_t Chip::channelCounter() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channel.counter();
}

std::optional<std::uint32_t> Chip::sessionAccount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session;
}

std::uint8_t Chip::lunState(unsigned lun) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (lun >= m_lunStates.size() || lun >= m_state.partitions.size())
        return 0;
    if (lun == 0 && m_state.lifecycle == 1)
        return 2;
    return m_lunStates[lun];
}

bool Chip::tunnellingEnabled(unsigned lun) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return lun < m_state.partitions.size() && (m_state.partitions[lun].flags[1] & 0x08);
}

Chip::Applet Chip::selectedApplet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_applet;
}

Bytes Chip::memoryCardInfo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return memoryCardInfoLocked();
}

Bytes Chip::memoryCardInfoLocked() const
{
    Bytes m(240, 0);
    std::memset(m.data(), 0x5A, 4);
    std::memcpy(m.data() + 4, m_config.serial.data(), std::min<std::size_t>(16, m_config.serial.size()));
    setU32(m.data() + 20, static_cast<std::uint32_t>(m_state.partitions.size()));
    for (std::size_t i = 0; i < m_state.partitions.size() && i < 8; ++i) {
        std::uint8_t *p = m.data() + 24 + 23 * i;
        const Partition &part = m_state.partitions[i];
        std::memcpy(p, part.name.data(), 16);
        setU32(p + 16, part.sectors);
        p[20] = part.flags[0];
        p[21] = part.flags[1];
        p[22] = part.deviceType;
    }
    m[208] = kMaxAccounts;
    m[209] = m_state.lifecycle;
    setU32(m.data() + 236, crc32(m.data(), 236));
    return m;
}

Account *Chip::findAccount(std::uint32_t id)
{
    for (auto &a : m_state.accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

std::optional<std::uint32_t> Chip::actingAccount() const
{
    if (m_session)
        return m_session;
    if (m_config.permissive)
        return 0u;
    return std::nullopt;
}

bool Chip::isAdmin() const
{
    auto a = actingAccount();
    return a && *a == 0;
}

bool Chip::journalFullBlocking() const
{
    return (m_state.journalState & 1) && !(m_state.journalMode & 1);
}

void Chip::logEvent(std::uint16_t code, std::uint32_t time, std::uint32_t arg)
{
    std::array<std::uint8_t, 16> rec{};
    rec[0] = static_cast<std::uint8_t>(code);
    rec[1] = static_cast<std::uint8_t>(code >> 8);
    setU32(rec.data() + 2, time);
    setU32(rec.data() + 6, arg);
    if (m_state.journal.size() >= ChipState::kJournalMaxRecords) {
        if (!(m_state.journalMode & 1)) {
            m_state.journalState |= 1;
            return;
        }
        m_state.journal.erase(m_state.journal.begin());
    }
    m_state.journal.push_back(rec);
    if (m_state.journal.size() >= ChipState::kJournalMaxRecords)
        m_state.journalState |= 1;
    m_state.journalTail = static_cast<std::uint32_t>(m_state.journal.size());
    m_state.journalLast = static_cast<std::uint8_t>(code);
    m_dirty = true;
}

Bytes Chip::journalArea() const
{
    Bytes area(16 + 16 * ChipState::kJournalMaxRecords, 0);
    std::uint32_t length = static_cast<std::uint32_t>(16 + 16 * m_state.journal.size());
    area[0] = 0; // head
    setU32(area.data() + 1, static_cast<std::uint32_t>(area.size()));
    setU32(area.data() + 5, length);
    area[9] = m_state.journalState;
    area[10] = m_state.journalMode;
    setU32(area.data() + 11, m_state.journalTail);
    area[15] = m_state.journalLast;
    for (std::size_t i = 0; i < m_state.journal.size(); ++i)
        std::memcpy(area.data() + 16 + 16 * i, m_state.journal[i].data(), 16);
    return area;
}

std::uint16_t Chip::setPassword(Account &a, const std::uint8_t *pw, std::size_t size,
                                std::uint32_t now, bool checkPolicy)
{
    if (size < kSespakeMinPasswordLength)
        return sw::PASSWORD_POLICY_VIOLATION;
    Bytes salt = a.saltBytes();
    Bytes hash = passwordHash(salt, pw, size);
    if (checkPolicy) {
        if (size < policy::minLength(a.policy))
            return sw::PASSWORD_POLICY_VIOLATION;
        bool upper = false, lower = false, digit = false, special = false;
        for (std::size_t i = 0; i < size; ++i) {
            std::uint8_t c = pw[i];
            if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF))
                upper = true;
            else if ((c >= 'a' && c <= 'z') || c >= 0xE0 || c == 0xB8)
                lower = true;
            else if (c >= '0' && c <= '9')
                digit = true;
            else if (c != 0)
                special = true;
        }
        if (((a.policy & policy::kUpper) && !upper) || ((a.policy & policy::kLower) && !lower) ||
            ((a.policy & policy::kDigits) && !digit) ||
            ((a.policy & policy::kSpecial) && !special))
            return sw::PASSWORD_POLICY_VIOLATION;
        unsigned keep = policy::historyCount(a.policy);
        if (keep > 0 && a.hasPassword && constantTimeEqual(hash, a.passwordHash))
            return sw::PASSWORD_POLICY_VIOLATION;
        for (unsigned i = 0; i + 1 < keep && i < a.history.size(); ++i)
            if (constantTimeEqual(hash, a.history[i]))
                return sw::PASSWORD_POLICY_VIOLATION;
    }
    EcPoint qpw;
    if (!sespakePasswordPoint(pw, size, salt, qpw))
        return sw::PASSWORD_POLICY_VIOLATION;
    if (a.hasPassword) {
        a.history.insert(a.history.begin(), a.passwordHash);
        if (a.history.size() > 15)
            a.history.resize(15);
    }
    a.hasPassword = true;
    a.qpw = qpw;
    a.passwordHash = hash;
    a.passwordTime = now;
    a.attemptsLeftSession = a.attemptsPerSession;
    a.attemptsLeftTotal = a.attemptsTotal;
    m_dirty = true;
    return sw::OK;
}

void Chip::saveIfDirty()
{
    if (m_dirty && !m_stateFile.empty() && saveLocked(m_stateFile, nullptr))
        m_dirty = false;
}

// ---------------------------------------------------------------- transmit

Bytes Chip::transmit(const Bytes &command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Bytes answer;
    if (m_nextSw) {
        answer = swBytes(*m_nextSw);
        m_nextSw.reset();
    } else {
        answer = process(command);
    }
    saveIfDirty();
    return answer;
}

Bytes Chip::process(const Bytes &c)
{
    if (c.size() < 4)
        return swBytes(sw::INVALID_APDU_COMMAND_LENGTH);
    if (c[0] == 0x00 && c[1] == 0xA4)
        return select(c);
    if (c[0] == 0x00)
        return swBytes(sw::INS_NOT_SUPPORTED);
    if (c[0] != 0x80)
        return swBytes(sw::CLA_NOT_SUPPORTED);
    switch (m_applet) {
    case Applet::Main:
        if (c[1] != 0xA6)
            return swBytes(sw::INS_NOT_SUPPORTED);
        return mainCommand(c);
    case Applet::Configuration:
        return configurationCommand(c);
    default:
        return swBytes(sw::INS_NOT_SUPPORTED);
    }
}

Bytes Chip::select(const Bytes &c)
{
    if (c[2] != 0x04 || c[3] != 0x00)
        return swBytes(sw::INVALID_PARAM);
    if (c.size() < 5)
        return swBytes(sw::INVALID_APDU_COMMAND_LENGTH);
    std::size_t lc = c[4];
    // An optional trailing Le byte is accepted.
    if (c.size() != 5 + lc && c.size() != 6 + lc)
        return swBytes(sw::INVALID_APDU_COMMAND_LENGTH);
    Bytes aid(c.begin() + 5, c.begin() + 5 + static_cast<long>(lc));
    if (aid == kMainAid) {
        m_applet = Applet::Main;
        return swBytes(sw::OK);
    }
    if (aid == kConfigurationAid) {
        m_applet = Applet::Configuration;
        return swBytes(sw::OK);
    }
    if (aid == kChecksumAid) {
        m_applet = Applet::Checksum;
        if (m_config.checksum.empty())
            return swBytes(sw::CS_MISSING);
        Bytes out = m_config.checksum;
        out.push_back(0x90);
        out.push_back(0x00);
        return out;
    }
    return swBytes(sw::FILE_APP_NOT_EXIST);
}

Bytes Chip::configurationCommand(const Bytes &c)
{
    if (c[1] != 0x0A)
        return swBytes(sw::INS_NOT_SUPPORTED);
    if (c[2] != 0x20 || c[3] != 0x00)
        return swBytes(sw::INVALID_PARAM);
    if (c.size() != 6 || c[4] != 1)
        return swBytes(sw::INVALID_APDU_COMMAND_LENGTH);
    if (c[5] != 1)
        return swBytes(sw::INVALID_PARAM);
    Bytes out{0x01, static_cast<std::uint8_t>(m_config.serial.size())};
    out.insert(out.end(), m_config.serial.begin(), m_config.serial.end());
    out.push_back(0x00);
    out.push_back(0x90);
    out.push_back(0x00);
    return out;
}

Bytes Chip::finishAnswer(const Request &r, std::uint16_t status, const Bytes &data)
{
    Bytes out;
    bool underChannel = r.protectedIn && m_channel.isOpen() && status == sw::OK;
    bool wrap = underChannel && !m_config.bareAnswers && !r.bareAnswer;
    if (underChannel && !wrap) {
        out = swBytes(status); // bare: no data, no counter step
    } else if (wrap) {
        out = m_channel.wrapAnswer(data, status, m_corruptNextMac);
        m_corruptNextMac = false;
    } else if (status == sw::OK) {
        out = data;
        out.push_back(0x90);
        out.push_back(0x00);
    } else {
        out = swBytes(status);
    }
    if (r.closeChannelAfter)
        m_channel.close();
    return out;
}

Bytes Chip::mainCommand(const Bytes &c)
{
    Request r;
    if (c[2] & 1) {
        // Protected: unwrap first; failure is a bare 6721 without a counter step.
        if (!m_channel.isOpen() || !m_channel.unwrapCommand(c, r.apdu))
            return swBytes(sw::INVALID_SECURE_CHANNEL_COMMAND);
        r.protectedIn = true;
    } else {
        r.apdu = c;
    }
    const Bytes &a = r.apdu;
    if (a.size() < 5)
        return finishAnswer(r, sw::MISSING_UNIXTIME_IN_APDU, {});
    std::size_t lc = a[4];
    if (a.size() != 5 + lc)
        return finishAnswer(r, sw::INVALID_APDU_COMMAND_LENGTH, {});
    if (lc < 4)
        return finishAnswer(r, sw::MISSING_UNIXTIME_IN_APDU, {});
    r.p1 = a[2];
    r.p2 = a[3];
    r.time = getU32(a.data() + 5);
    r.data = a.data() + 9;
    r.size = lc - 4;
    Bytes out;
    std::uint16_t status = dispatch(r, out);
    if (status != sw::OK)
        out.clear();
    return finishAnswer(r, status, out);
}

std::uint16_t Chip::dispatch(Request &r, Bytes &out)
{
    const std::uint16_t op = static_cast<std::uint16_t>(r.p1 << 8 | r.p2);
    // Fixed data sizes (after the time bytes); SIZE_MAX = variable.
    struct Entry {
        std::uint16_t op;
        std::size_t size;
        enum Access { Clear, Channel, Session } access;
        std::uint16_t (Chip::*fn)(Request &, Bytes &);
    };
    static const Entry table[] = {
        {0x0000, 0, Entry::Clear, &Chip::cmdVersion},
        {0x0001, 0, Entry::Clear, nullptr},
        {0x0002, 0, Entry::Clear, &Chip::cmdIds},
        {0x0003, 4, Entry::Clear, &Chip::cmdParamsById},
        {0x0005, 1, Entry::Clear, &Chip::cmdRandom},
        {0x0006, 0, Entry::Clear, &Chip::cmdDeviceState},
        {0x0007, 5, Entry::Session, &Chip::cmdJournal},
        {0x0008, 1, Entry::Clear, &Chip::cmdSectors},
        {0x000A, 3, Entry::Clear, &Chip::cmdGetDeviceInfo},
        {0x1000, 112, Entry::Session, &Chip::cmdCreateAccount},
        {0x1001, 112, Entry::Session, &Chip::cmdModifyAccount},
        {0x1002, 4, Entry::Session, &Chip::cmdDeleteAccount},
        {0x1004, 44, Entry::Session, &Chip::cmdUpdatePrng},
        {0x1005, 16, Entry::Session, &Chip::cmdUpdateJournal},
        {0x1006, 1, Entry::Session, &Chip::cmdClearCard},
        {0x1007, 1, Entry::Session, &Chip::cmdLifecycle},
        {0x1008, 2, Entry::Session, &Chip::cmdCipherType},
        {0x1009, SIZE_MAX, Entry::Session, &Chip::cmdGenerateKey},
        {0x100A, SIZE_MAX, Entry::Session, &Chip::cmdSetDeviceInfo},
        {0x100C, 2, Entry::Session, &Chip::cmdTunnelling},
        {0x2000, 68, Entry::Clear, &Chip::cmdInitChannel},
        {0x2001, 32, Entry::Clear, &Chip::cmdFinishChannel},
        {0x2002, 1, Entry::Clear, &Chip::cmdChannelState},
        {0x3000, 0, Entry::Session, &Chip::cmdReboot},
        {0x3001, 2, Entry::Session, &Chip::cmdDiskConnection},
        {0x4000, SIZE_MAX, Entry::Channel, &Chip::cmdCheckPassword},
        {0x4001, SIZE_MAX, Entry::Session, &Chip::cmdModifyPassword},
        {0x4002, 0, Entry::Clear, &Chip::cmdGuestMode},
        {0x4003, SIZE_MAX, Entry::Clear, &Chip::cmdFactoryReset},
        {0x4004, SIZE_MAX, Entry::Clear, &Chip::cmdChangeFactoryReset},
        {0x4005, SIZE_MAX, Entry::Session, &Chip::cmdSetAdminKey},
    };
    const Entry *e = nullptr;
    for (const auto &t : table)
        if (t.op == op)
            e = &t;
    if (!e)
        return (r.p1 & 0xF0) <= 0x40 ? sw::WRONG_P1P2_FUNCTION : sw::INS_NOT_SUPPORTED;
    if (e->size != SIZE_MAX && r.size != e->size)
        return sw::INVALID_APDU_COMMAND_LENGTH;

    auto access = e->access;
    // SET SECURE CHANNEL STATE 3 opens; only state 0 works in clear.
    if (op == 0x2002 && r.size == 1 && r.data[0] != 0)
        access = Entry::Channel;
    if (!m_config.permissive && access != Entry::Clear) {
        if (!m_channel.isOpen())
            return sw::PRE_AUTHENTICATION_REQUIRED;
        if (!r.protectedIn && m_config.strict)
            return sw::EXPECTED_SECURE_CHANNEL_COMMAND;
        if (access == Entry::Session && !m_session)
            return sw::PRE_AUTHENTICATION_REQUIRED;
    }
    if (op == 0x0001) {
        out = memoryCardInfoLocked();
        return sw::OK;
    }
    return (this->*(e->fn))(r, out);
}

// ---------------------------------------------------------------- GET INFO

std::uint16_t Chip::cmdVersion(Request &, Bytes &out)
{
    out = m_config.appletVersion;
    return sw::OK;
}

std::uint16_t Chip::cmdIds(Request &, Bytes &out)
{
    for (const auto &a : m_state.accounts)
        putU32(out, a.id);
    return sw::OK;
}

std::uint16_t Chip::cmdParamsById(Request &r, Bytes &out)
{
    Account *a = findAccount(getU32(r.data));
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    out = a->record();
    return sw::OK;
}

std::uint16_t Chip::cmdRandom(Request &r, Bytes &out)
{
    unsigned n = r.data[0];
    if (n == 0 || n > 240)
        return sw::INVALID_COMMAND_DATA;
    out.assign(n, 0);
    if (!crypto::randomize(out.data(), n))
        return sw::RNG_GENERATION_ERROR;
    return sw::OK;
}

std::uint16_t Chip::cmdDeviceState(Request &, Bytes &out)
{
    std::uint32_t v = 0;
    for (unsigned k = 0; k < m_state.partitions.size() && k < 8; ++k) {
        std::uint32_t s = m_lunStates[k];
        if (k == 0)
            s = m_state.lifecycle == 1 ? 2 : 3;
        v |= (s & 3) << (2 * k);
    }
    putU32(out, v);
    return sw::OK;
}

std::uint16_t Chip::cmdJournal(Request &r, Bytes &out)
{
    if (m_state.journalState & 2)
        return sw::INSUFFICIENT_PRIVILEGES;
    std::uint32_t offset = getU32(r.data);
    unsigned count = r.data[4];
    Bytes area = journalArea();
    if (count == 0 || offset > area.size() || count > area.size() - offset || count > 252)
        return sw::INVALID_COMMAND_DATA;
    out.assign(area.begin() + offset, area.begin() + offset + count);
    return sw::OK;
}

std::uint16_t Chip::cmdSectors(Request &r, Bytes &out)
{
    unsigned lun = r.data[0];
    if (lun >= m_state.partitions.size())
        return sw::INVALID_COMMAND_DATA;
    putU32(out, m_state.partitions[lun].sectors);
    return sw::OK;
}

std::uint16_t Chip::cmdGetDeviceInfo(Request &r, Bytes &out)
{
    std::size_t offset = getU16(r.data);
    std::size_t len = r.data[2];
    if (len == 0 || len > 251 || offset + len > m_state.storage.size())
        return sw::INVALID_COMMAND_DATA;
    // The master keys are for the signed-in administrator only.
    bool touchesKeys = offset < kMasterKeysEnd && offset + len > kMasterKeysBegin;
    if (touchesKeys && !m_config.permissive) {
        if (!m_channel.isOpen() || !m_session)
            return sw::PRE_AUTHENTICATION_REQUIRED;
        if (*m_session != 0)
            return sw::INSUFFICIENT_PRIVILEGES;
    }
    out.assign(m_state.storage.begin() + static_cast<long>(offset),
               m_state.storage.begin() + static_cast<long>(offset + len));
    return sw::OK;
}

// ---------------------------------------------------------------- accounts

std::uint16_t Chip::cmdCreateAccount(Request &r, Bytes &out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    Account a;
    Account::fromRecord(Bytes(r.data, r.data + r.size), a);
    if (a.id == 0 || a.id >= kMaxAccounts)
        return sw::INVALID_COMMAND_DATA;
    if (findAccount(a.id))
        return sw::ACCOUNT_ID_ALREADY_EXISTS;
    for (const auto &o : m_state.accounts)
        if (o.labelText() == a.labelText())
            return sw::ACCOUNT_LABEL_ALREADY_EXISTS;
    crypto::randomize(a.salt.data(), a.salt.size());
    a.attemptsLeftSession = a.attemptsPerSession;
    a.attemptsLeftTotal = a.attemptsTotal;
    a.passwordTime = r.time;
    a.hasPassword = false;
    m_state.accounts.push_back(a);
    logEvent(EvAccountCreated, r.time, a.id);
    m_dirty = true;
    out = a.record();
    return sw::OK;
}

std::uint16_t Chip::cmdModifyAccount(Request &r, Bytes &out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    Account req;
    Account::fromRecord(Bytes(r.data, r.data + r.size), req);
    Account *a = findAccount(req.id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    for (const auto &o : m_state.accounts)
        if (o.id != a->id && o.labelText() == req.labelText())
            return sw::ACCOUNT_LABEL_ALREADY_EXISTS;
    // id, salt and the password state stay the chip's.
    a->label = req.label;
    a->policy = (req.policy & ~policy::kMustChange) | (a->policy & policy::kMustChange);
    a->userPrivileges = req.userPrivileges;
    a->partitionPrivileges = req.partitionPrivileges;
    a->attemptsPerSession = req.attemptsPerSession;
    a->attemptsTotal = req.attemptsTotal;
    a->attemptsLeftSession = std::min(a->attemptsLeftSession, a->attemptsPerSession);
    a->attemptsLeftTotal = std::min(a->attemptsLeftTotal, a->attemptsTotal);
    a->opaqueWord1 = req.opaqueWord1;
    a->opaqueWord2 = req.opaqueWord2;
    m_dirty = true;
    out = a->record();
    return sw::OK;
}

std::uint16_t Chip::cmdDeleteAccount(Request &r, Bytes &)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    std::uint32_t id = getU32(r.data);
    if (id == 0)
        return sw::INSUFFICIENT_PRIVILEGES;
    auto it = std::find_if(m_state.accounts.begin(), m_state.accounts.end(),
                           [id](const Account &a) { return a.id == id; });
    if (it == m_state.accounts.end())
        return sw::ACCOUNT_NOT_FOUND;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    m_state.accounts.erase(it);
    if (m_session && *m_session == id) {
        m_session.reset();
    }
    logEvent(EvAccountDeleted, r.time, id);
    m_dirty = true;
    return sw::OK;
}

// ---------------------------------------------------------------- admin operations

std::uint16_t Chip::cmdUpdatePrng(Request &r, Bytes &)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    Bytes mac = crypto::magmaOmac1(m_config.seedKey, r.data, 36);
    if (!constantTimeEqual(mac, Bytes(r.data + 36, r.data + 44)))
        return sw::INVALID_COMMAND_DATA;
    // Mixing the seed into libgcrypt's pool is all a stand-in can do with it.
    return sw::OK;
}

std::uint16_t Chip::cmdUpdateJournal(Request &r, Bytes &out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    // Sent with the header as read: clear the journal. The wrap mode is taken
    // from the request.
    m_state.journal.clear();
    m_state.journalState &= static_cast<std::uint8_t>(~1u);
    m_state.journalMode = r.data[10] & 1;
    m_state.journalTail = 0;
    logEvent(EvJournalCleared, r.time);
    m_dirty = true;
    Bytes area = journalArea();
    out.assign(area.begin(), area.begin() + 16);
    return sw::OK;
}

std::uint16_t Chip::cmdClearCard(Request &r, Bytes &)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (r.data[0] >= m_state.partitions.size())
        return sw::INVALID_COMMAND_DATA;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    logEvent(EvCardCleared, r.time, r.data[0]);
    return sw::OK;
}

std::uint16_t Chip::cmdLifecycle(Request &r, Bytes &out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (r.data[0] > 1)
        return sw::INVALID_COMMAND_DATA;
    m_state.lifecycle = r.data[0];
    m_dirty = true;
    out = memoryCardInfoLocked();
    return sw::OK;
}

std::uint16_t Chip::cmdCipherType(Request &r, Bytes &out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    unsigned lun = r.data[0], type = r.data[1];
    if (lun >= m_state.partitions.size() || type > 5)
        return sw::INVALID_COMMAND_DATA;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    auto &f = m_state.partitions[lun].flags[1];
    f = static_cast<std::uint8_t>((f & ~7u) | type);
    logEvent(EvPartitionInitialized, r.time, lun);
    m_dirty = true;
    out = memoryCardInfoLocked();
    return sw::OK;
}

std::uint16_t Chip::cmdGenerateKey(Request &r, Bytes &)
{
    auto acting = actingAccount();
    if (!acting)
        return sw::PRE_AUTHENTICATION_REQUIRED;
    // The signed-in account's password, or that of the account whose password
    // this session changed last (the host then sends that one).
    for (auto id : {std::optional<std::uint32_t>(*acting), m_lastChangedAccount}) {
        Account *a = id ? findAccount(*id) : nullptr;
        if (a && a->hasPassword &&
            constantTimeEqual(passwordHash(a->saltBytes(), r.data, r.size), a->passwordHash))
            return sw::OK;
    }
    return sw::INVALID_PASSWORD;
}

std::uint16_t Chip::cmdSetDeviceInfo(Request &r, Bytes &)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (r.size < 2)
        return sw::INVALID_APDU_COMMAND_LENGTH;
    std::size_t offset = getU16(r.data);
    std::size_t len = r.size - 2;
    if (len > 240 || offset + len > m_state.storage.size())
        return sw::INVALID_COMMAND_DATA;
    std::copy(r.data + 2, r.data + r.size, m_state.storage.begin() + static_cast<long>(offset));
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdTunnelling(Request &r, Bytes &)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    unsigned lun = r.data[0], on = r.data[1];
    if (lun >= m_state.partitions.size() || on > 1)
        return sw::INVALID_COMMAND_DATA;
    auto &f = m_state.partitions[lun].flags[1];
    f = static_cast<std::uint8_t>(on ? (f | 0x08) : (f & ~0x08u));
    m_dirty = true;
    return sw::OK;
}

// ---------------------------------------------------------------- secure channel

std::uint16_t Chip::cmdInitChannel(Request &r, Bytes &out)
{
    if (m_channelFailures >= m_config.maxChannelFailures)
        return sw::EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL;
    // A new opening replaces an open channel, so a restarted host is not locked out.
    m_channel.close();
    m_session.reset();
    std::uint32_t id = getU32(r.data);
    Account *a = findAccount(id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    if (!a->hasPassword)
        return sw::QB_CALCULATION_ERROR;
    if (a->attemptsLeftSession == 0 || a->attemptsLeftTotal == 0)
        return sw::ACCOUNT_BLOCKED;
    ScalarSource beta = m_beta ? m_beta : ScalarSource(randomScalar);
    Bytes u2;
    std::uint16_t s = m_sespake.init(id, a->qpw, a->saltBytes(), r.data + 4, u2, beta);
    if (s != sw::OK)
        return s;
    m_channelAccount = id;
    out = u2;
    return sw::OK;
}

std::uint16_t Chip::cmdFinishChannel(Request &r, Bytes &out)
{
    if (!m_sespake.pending())
        return sw::MAC_COMPARISON_ERROR;
    Bytes macA(r.data, r.data + 32), macB;
    SecretBytes key;
    std::uint16_t s = m_sespake.finish(macA, macB, key);
    if (s != sw::OK) {
        ++m_channelFailures;
        if (Account *a = findAccount(m_channelAccount)) {
            if (a->attemptsLeftSession)
                --a->attemptsLeftSession;
            if (a->attemptsLeftTotal)
                --a->attemptsLeftTotal;
            logEvent(EvAuthFailed, r.time, a->id);
            if (!a->attemptsLeftSession || !a->attemptsLeftTotal)
                logEvent(EvPasswordBlocked, r.time, a->id);
            m_dirty = true;
        }
        return s;
    }
    m_channelFailures = 0;
    m_channel.open(key);
    out = macB;
    return sw::OK;
}

std::uint16_t Chip::cmdChannelState(Request &r, Bytes &)
{
    unsigned state = r.data[0];
    if (state == 3)
        return sw::OK; // the channel is open since FINISH; this confirms it
    if (state != 0)
        return sw::INVALID_COMMAND_DATA;
    if (r.protectedIn)
        r.closeChannelAfter = true; // answer under the channel, then close
    else
        m_channel.close();
    m_sespake.reset();
    return sw::OK;
}

std::uint16_t Chip::cmdReboot(Request &r, Bytes &)
{
    r.bareAnswer = true; // the host drops the channel with it
    r.closeChannelAfter = true;
    m_session.reset();
    m_sespake.reset();
    m_lunStates.fill(0);
    m_lunStates[0] = 3;
    if (m_state.partitions.size() > 1)
        m_lunStates[1] = 1;
    m_rebootRequested = true;
    return sw::OK;
}

std::uint16_t Chip::cmdDiskConnection(Request &r, Bytes &)
{
    unsigned lun = r.data[0], state = r.data[1];
    if (lun == 0 || lun >= m_state.partitions.size() || state < 1 || state > 3)
        return sw::INVALID_COMMAND_DATA;
    auto acting = actingAccount();
    Account *a = acting ? findAccount(*acting) : nullptr;
    if (!a)
        return sw::PRE_AUTHENTICATION_REQUIRED;
    if (!m_config.permissive && ((a->partitionPrivileges >> (2 * lun)) & 3) == 0)
        return sw::INSUFFICIENT_PRIVILEGES;
    if (state >= 2) {
        for (unsigned k = 1; k < m_state.partitions.size(); ++k)
            if (k != lun && m_lunStates[k] >= 2)
                return sw::PREVIOUS_DISK_DISCONNECT_REQUIRED;
    }
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    m_lunStates[lun] = static_cast<std::uint8_t>(state);
    logEvent(EvDiskState, r.time, lun | state << 8);
    return sw::OK;
}

// ---------------------------------------------------------------- passwords

std::uint16_t Chip::cmdCheckPassword(Request &r, Bytes &)
{
    if (r.size < 4)
        return sw::INVALID_APDU_COMMAND_LENGTH;
    std::uint32_t id = getU32(r.data);
    Account *a = findAccount(id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    if (a->attemptsLeftSession == 0 || a->attemptsLeftTotal == 0)
        return sw::ACCOUNT_BLOCKED;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    Bytes h = passwordHash(a->saltBytes(), r.data + 4, r.size - 4);
    if (!a->hasPassword || !constantTimeEqual(h, a->passwordHash)) {
        --a->attemptsLeftSession;
        --a->attemptsLeftTotal;
        logEvent(EvAuthFailed, r.time, id);
        if (a->attemptsLeftSession == 0 || a->attemptsLeftTotal == 0)
            logEvent(EvPasswordBlocked, r.time, id);
        m_dirty = true;
        return sw::INVALID_PASSWORD;
    }
    a->attemptsLeftSession = a->attemptsPerSession;
    a->attemptsLeftTotal = a->attemptsTotal;
    m_session = id;
    m_lastChangedAccount.reset();
    logEvent(EvAuthOk, r.time, id);
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdModifyPassword(Request &r, Bytes &out)
{
    if (r.size < 4)
        return sw::INVALID_APDU_COMMAND_LENGTH;
    auto acting = actingAccount();
    if (!acting)
        return sw::PRE_AUTHENTICATION_REQUIRED;
    std::uint32_t id = getU32(r.data);
    Account *a = findAccount(id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    bool self = *acting == id;
    bool adminOnUser = *acting == 0 && id >= 1 && id < kMaxAccounts;
    if (!self && !adminOnUser)
        return sw::INSUFFICIENT_PRIVILEGES;
    if (self && id != 0 && !(a->policy & policy::kMayChange))
        return sw::INSUFFICIENT_PRIVILEGES;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    std::uint16_t s = setPassword(*a, r.data + 4, r.size - 4, r.time, true);
    if (s != sw::OK)
        return s;
    if (self || id == 0)
        a->policy &= ~policy::kMustChange;
    m_lastChangedAccount = id;
    logEvent(EvPasswordChanged, r.time, id);
    out.clear();
    return sw::OK;
}

std::uint16_t Chip::cmdGuestMode(Request &, Bytes &)
{
    m_lastChangedAccount.reset();
    m_session.reset();
    return sw::OK;
}

std::uint16_t Chip::cmdFactoryReset(Request &r, Bytes &)
{
    Bytes h = factoryResetHash(r.data, r.size);
    if (!constantTimeEqual(h, m_state.factoryResetHash))
        return sw::INVALID_PASSWORD;
    factoryState();
    logEvent(EvFactoryReset, r.time);
    return sw::OK;
}

std::uint16_t Chip::cmdChangeFactoryReset(Request &r, Bytes &)
{
    if (r.size < 1)
        return sw::INVALID_COMMAND_DATA;
    std::size_t lenOld = r.data[0];
    if (1 + lenOld + 1 > r.size)
        return sw::INVALID_COMMAND_DATA;
    std::size_t lenNew = r.data[1 + lenOld];
    if (2 + lenOld + lenNew != r.size)
        return sw::INVALID_COMMAND_DATA;
    Bytes h = factoryResetHash(r.data + 1, lenOld);
    if (!constantTimeEqual(h, m_state.factoryResetHash))
        return sw::INVALID_PASSWORD;
    if (lenNew < kSespakeMinPasswordLength)
        return sw::PASSWORD_POLICY_VIOLATION;
    m_state.factoryResetHash = factoryResetHash(r.data + 2 + lenOld, lenNew);
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdSetAdminKey(Request &r, Bytes &out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (r.size < 4 || getU32(r.data) != 0)
        return sw::INVALID_COMMAND_DATA;
    Account *a = findAccount(0);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    std::uint16_t s = setPassword(*a, r.data + 4, r.size - 4, r.time, false);
    if (s != sw::OK)
        return s;
    a->policy &= ~policy::kMustChange;
    m_lastChangedAccount = 0u;
    out = Bytes{1};
    return sw::OK;
}

} // namespace chipemu
