// The chip: its state, power and reset, the applets and the dispatch of
// main-applet commands. The commands themselves: ChipStorage.cpp, ChipAccounts.cpp
// and ChipChannel.cpp.
#include "chipemu/Chip.h"

#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"
#include "ChipInternal.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace chipemu {

using namespace chipimpl;

const Bytes Chip::kMainAid{0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0B, 0xD0, 0xA1, 0x53, 0x74, 0x6F, 0x6C, 0x76};
const Bytes Chip::kConfigurationAid{0xA0, 0x00, 0x00, 0x07, 0x31, 0x00, 0x0F, 0x01};
const Bytes Chip::kChecksumAid{0xA0, 0x00, 0x00, 0x07, 0x31, 0x43, 0x52, 0x43};

Bytes passwordHash(const Bytes& salt, const std::uint8_t* password, std::size_t size)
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

bool Account::fromRecord(const Bytes& image, Account& out)
{
    if (image.size() != kRecordSize)
        return false;
    const std::uint8_t* p = image.data();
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
    s.factoryResetHash = factoryResetHash(m_config.factoryResetPassword.data(), m_config.factoryResetPassword.size());
    if (!m_state.factoryResetHash.empty())
        s.factoryResetHash = m_state.factoryResetHash; // a changed one survives a reset
    m_state = std::move(s);
    Account& a0 = m_state.accounts[0];
    setPassword(a0, m_config.adminPassword.data(), m_config.adminPassword.size(), a0.passwordTime, false);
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

void Chip::setStateFile(const std::string& path)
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

void Chip::setFixedRandom(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fixedRandom = on;
}

void Chip::setNextStatusWord(std::uint16_t sw)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextSw = sw;
}

void Chip::setStatusWordFor(Target target, std::uint16_t sw, unsigned nth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failure = ArmedFailure{target, sw, std::max(nth, 1u)};
}

void Chip::clearStatusWords()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextSw.reset();
    m_failure.reset();
}

std::optional<std::uint16_t> Chip::failureHits(Target::Kind kind, std::uint16_t code)
{
    if (!m_failure || m_failure->target.kind != kind || m_failure->target.code != code)
        return std::nullopt;
    if (--m_failure->left > 0)
        return std::nullopt;
    const std::uint16_t sw = m_failure->sw;
    m_failure.reset();
    return sw;
}

void Chip::setCutAfter(std::uint16_t operation, unsigned nth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cut = ArmedCut{operation, std::max(nth, 1u)};
    m_cutRequested = false;
}

bool Chip::takeCutRequest()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool r = m_cutRequested;
    m_cutRequested = false;
    return r;
}

void Chip::corruptNextMac()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corruptNextMac = true;
}

void Chip::fillJournal(unsigned free)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto now = static_cast<std::uint32_t>(std::time(nullptr));
    const std::size_t target =
        ChipState::kJournalMaxRecords - std::min<std::size_t>(free, ChipState::kJournalMaxRecords);
    while (m_state.journal.size() < target) {
        std::array<std::uint8_t, 16> rec{};
        rec[0] = EvConnect;
        setU32(rec.data() + 2, now);
        m_state.journal.push_back(rec);
    }
    if (m_state.journal.size() >= ChipState::kJournalMaxRecords)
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

bool Chip::provisionAccount(const Account& account, const Bytes& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Account a = account;
    a.hasPassword = false;
    a.history.clear();
    if (setPassword(a, password.data(), password.size(), a.passwordTime, false) != sw::OK)
        return false;
    if (Account* old = findAccount(a.id))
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
        std::uint8_t* p = m.data() + 24 + 23 * i;
        const Partition& part = m_state.partitions[i];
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

Account* Chip::findAccount(std::uint32_t id)
{
    for (auto& a : m_state.accounts)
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

unsigned Chip::lunRights(unsigned lun) const
{
    auto acting = actingAccount();
    if (!acting || lun >= 8)
        return 0;
    auto modeOf = [lun](const Account& a) { return (a.partitionPrivileges >> (2 * lun)) & 3u; };
    unsigned rights = 0;
    for (const auto& a : m_state.accounts)
        if (a.id == *acting || (*acting == 0 && a.id != 0))
            rights = std::max(rights, modeOf(a));
    return rights;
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

std::uint16_t Chip::setPassword(Account& a, const std::uint8_t* pw, std::size_t size, std::uint32_t now,
                                bool checkPolicy)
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
            ((a.policy & policy::kDigits) && !digit) || ((a.policy & policy::kSpecial) && !special))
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

Bytes Chip::transmit(const Bytes& command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (command.size() >= 4 && command[0] == 0x80 && command[1] == 0xA6)
        ++m_served[((command[2] & 0xFE) << 8) | command[3]];
    Bytes answer;
    if (m_nextSw) {
        answer = swBytes(*m_nextSw);
        m_nextSw.reset();
    } else if (auto sw = command.size() >= 2 ? failureHits(Target::Instruction, command[1]) : std::nullopt) {
        answer = swBytes(*sw);
    } else {
        answer = process(command);
    }
    saveIfDirty();
    return answer;
}

unsigned Chip::served(int p1p2) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_served.find(p1p2 & 0xFEFF);
    return found == m_served.end() ? 0 : found->second;
}

void Chip::forgetServed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_served.clear();
}

Bytes Chip::process(const Bytes& c)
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

Bytes Chip::select(const Bytes& c)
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

Bytes Chip::configurationCommand(const Bytes& c)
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

Bytes Chip::finishAnswer(const Request& r, std::uint16_t status, const Bytes& data)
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

Bytes Chip::mainCommand(const Bytes& c)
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
    const Bytes& a = r.apdu;
    if (a.size() < 5)
        return finishAnswer(r, sw::MISSING_UNIXTIME_IN_APDU, {});
    std::size_t lc = a[4];
    if (a.size() != 5 + lc)
        return finishAnswer(r, sw::INVALID_APDU_COMMAND_LENGTH, {});
    if (lc < 4)
        return finishAnswer(r, sw::MISSING_UNIXTIME_IN_APDU, {});
    r.p1 = a[2];
    r.p2 = a[3];
    const auto operation = static_cast<std::uint16_t>((r.p1 & 0xFE) << 8 | r.p2);
    if (m_cut && m_cut->operation == operation && --m_cut->left == 0) {
        m_cut.reset();
        m_cutRequested = true;
    }
    if (auto sw = failureHits(Target::Operation, operation))
        return finishAnswer(r, *sw, {});
    r.time = getU32(a.data() + 5);
    r.data = a.data() + 9;
    r.size = lc - 4;
    Bytes out;
    std::uint16_t status = dispatch(r, out);
    if (status != sw::OK)
        out.clear();
    return finishAnswer(r, status, out);
}

std::uint16_t Chip::dispatch(Request& r, Bytes& out)
{
    const std::uint16_t op = static_cast<std::uint16_t>(r.p1 << 8 | r.p2);
    // Fixed data sizes (after the time bytes); SIZE_MAX = variable.
    struct Entry {
        std::uint16_t op;
        std::size_t size;
        enum Access { Clear, Channel, Session } access;
        std::uint16_t (Chip::*fn)(Request&, Bytes&);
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
    const Entry* e = nullptr;
    for (const auto& t : table)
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

} // namespace chipemu
