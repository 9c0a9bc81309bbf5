// GET INFO, the device information storage, the journal, the secured
// partitions and the random generator.
#include "chipemu/Chip.h"

#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"
#include "ChipInternal.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace chipemu {

using namespace chipimpl;

// ---------------------------------------------------------------- GET INFO

std::uint16_t Chip::cmdVersion(Request&, Bytes& out)
{
    out = m_config.appletVersion;
    return sw::OK;
}

std::uint16_t Chip::cmdIds(Request&, Bytes& out)
{
    for (const auto& a : m_state.accounts)
        putU32(out, a.id);
    return sw::OK;
}

std::uint16_t Chip::cmdParamsById(Request& r, Bytes& out)
{
    Account* a = findAccount(getU32(r.data));
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    out = a->record();
    return sw::OK;
}

std::uint16_t Chip::cmdRandom(Request& r, Bytes& out)
{
    // One request yields 1 to 240 bytes. In fixed-random mode the answer is all zeros, which makes
    // runs repeatable.
    unsigned n = r.data[0];
    if (n == 0 || n > 240)
        return sw::INVALID_COMMAND_DATA;
    out.assign(n, 0);
    if (m_fixedRandom)
        return sw::OK;
    if (!crypto::randomize(out.data(), n))
        return sw::RNG_GENERATION_ERROR;
    return sw::OK;
}

std::uint16_t Chip::cmdDeviceState(Request&, Bytes& out)
{
    // Packs two bits per partition, partition 0 lowest. With lifecycle 1, partition 1 in state 1
    // and partition 2 in state 3 the value is 2 + 4 + 48 = 54.
    std::uint32_t v = 0;
    for (unsigned k = 0; k < m_state.partitions.size() && k < 8; ++k) {
        std::uint32_t s = m_lunStates[k];
        // Partition 0 reports the lifecycle, 2 for lifecycle 1 and otherwise 3, instead of its
        // entry in m_lunStates.
        if (k == 0)
            s = m_state.lifecycle == 1 ? 2 : 3;
        v |= (s & 3) << (2 * k);
    }
    putU32(out, v);
    return sw::OK;
}

std::uint16_t Chip::cmdJournal(Request& r, Bytes& out)
{
    // Bit 1 of the journal state bars reading for everyone, the administrator included.
    if (m_state.journalState & 2)
        return sw::INSUFFICIENT_PRIVILEGES;
    std::uint32_t offset = getU32(r.data);
    unsigned count = r.data[4];
    Bytes area = journalArea();
    // The offset is compared with the size first, so the subtraction cannot wrap. In an area of
    // 100 bytes, offset 90 allows a count of 10 but not 11.
    if (count == 0 || offset > area.size() || count > area.size() - offset || count > 252)
        return sw::INVALID_COMMAND_DATA;
    out.assign(area.begin() + offset, area.begin() + offset + count);
    return sw::OK;
}

std::uint16_t Chip::cmdSectors(Request& r, Bytes& out)
{
    unsigned lun = r.data[0];
    if (lun >= m_state.partitions.size())
        return sw::INVALID_COMMAND_DATA;
    putU32(out, m_state.partitions[lun].sectors);
    return sw::OK;
}

std::uint16_t Chip::cmdGetDeviceInfo(Request& r, Bytes& out)
{
    // The request holds a two-byte offset and a one-byte length; up to 251 bytes are returned at
    // once.
    std::size_t offset = getU16(r.data);
    std::size_t len = r.data[2];
    if (len == 0 || len > 251 || offset + len > m_state.storage.size())
        return sw::INVALID_COMMAND_DATA;
    // The master keys are for the signed-in administrator only.
    bool touchesKeys = offset < kMasterKeysEnd && offset + len > kMasterKeysBegin;
    if (touchesKeys && !m_config.permissive) {
        // Key reads need an open channel as well as a session; the permissive setting skips both
        // tests.
        if (!m_channel.isOpen() || !m_session)
            return sw::PRE_AUTHENTICATION_REQUIRED;
        if (*m_session != 0)
            return sw::INSUFFICIENT_PRIVILEGES;
    }
    out.assign(m_state.storage.begin() + static_cast<long>(offset),
               m_state.storage.begin() + static_cast<long>(offset + len));
    return sw::OK;
}

// ---------------------------------------------------------------- admin operations

std::uint16_t Chip::cmdUpdatePrng(Request& r, Bytes&)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    // The data is 36 bytes followed by their 8-byte MAC under the seed key. A seed key of the
    // wrong size gives an empty MAC, which matches nothing.
    Bytes mac = crypto::magmaOmac1(m_config.seedKey, r.data, 36);
    if (!constantTimeEqual(mac, Bytes(r.data + 36, r.data + 44)))
        return sw::INVALID_COMMAND_DATA;
    // Mixing the seed into libgcrypt's pool is all a stand-in can do with it.
    return sw::OK;
}

std::uint16_t Chip::cmdUpdateJournal(Request& r, Bytes& out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    // Sent with the header as read: clear the journal. The wrap mode is taken
    // from the request.
    m_state.journal.clear();
    // Only bit 0 is cleared; the reading bar in bit 1, tested by cmdJournal, survives.
    m_state.journalState &= static_cast<std::uint8_t>(~1u);
    m_state.journalMode = r.data[10] & 1;
    m_state.journalTail = 0;
    // Logged after the clearing, so the event itself is not wiped. The new wrap mode is already in
    // force by then.
    logEvent(EvJournalCleared, r.time);
    m_dirty = true;
    Bytes area = journalArea();
    // The answer is the first 16 bytes of the journal area as it stands after that event.
    out.assign(area.begin(), area.begin() + 16);
    return sw::OK;
}

std::uint16_t Chip::cmdClearCard(Request& r, Bytes&)
{
    // The index is checked first because lunRights is asked about it next.
    if (r.data[0] >= m_state.partitions.size())
        return sw::INVALID_COMMAND_DATA;
    // The administrator clears any partition; an account the partitions it may write.
    if (!isAdmin() && lunRights(r.data[0]) != 3)
        return sw::INSUFFICIENT_PRIVILEGES;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    // The command changes no partition data here; its effect is the journal entry, with the
    // partition number as detail.
    logEvent(EvCardCleared, r.time, r.data[0]);
    return sw::OK;
}

std::uint16_t Chip::cmdLifecycle(Request& r, Bytes& out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    // loadLocked accepts the same two values, so a saved state can be read back.
    if (r.data[0] > 1)
        return sw::INVALID_COMMAND_DATA;
    m_state.lifecycle = r.data[0];
    m_dirty = true;
    out = memoryCardInfoLocked();
    return sw::OK;
}

std::uint16_t Chip::cmdCipherType(Request& r, Bytes& out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    unsigned lun = r.data[0], type = r.data[1];
    if (lun >= m_state.partitions.size() || type > 5)
        return sw::INVALID_COMMAND_DATA;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    auto& f = m_state.partitions[lun].flags[1];
    // The type fills the low three bits and the others stay, among them the tunnelling bit 0x08.
    // Type 2 on a flag byte of 0x0B gives 0x0A.
    f = static_cast<std::uint8_t>((f & ~7u) | type);
    logEvent(EvPartitionInitialized, r.time, lun);
    m_dirty = true;
    out = memoryCardInfoLocked();
    return sw::OK;
}

std::uint16_t Chip::cmdGenerateKey(Request& r, Bytes&)
{
    auto acting = actingAccount();
    if (!acting)
        return sw::PRE_AUTHENTICATION_REQUIRED;
    // The signed-in account's password, or that of the account whose password
    // this session changed last (the host then sends that one).
    for (auto id : {std::optional<std::uint32_t>(*acting), m_lastChangedAccount}) {
        Account* a = id ? findAccount(*id) : nullptr;
        if (a && a->hasPassword && constantTimeEqual(passwordHash(a->saltBytes(), r.data, r.size), a->passwordHash))
            return sw::OK;
    }
    return sw::INVALID_PASSWORD;
}

std::uint16_t Chip::cmdSetDeviceInfo(Request& r, Bytes&)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (r.size < 2)
        return sw::INVALID_APDU_COMMAND_LENGTH;
    // Two offset bytes, then the data to store. The range must lie wholly inside the storage,
    // since the copy below does not check.
    std::size_t offset = getU16(r.data);
    std::size_t len = r.size - 2;
    if (len > 240 || offset + len > m_state.storage.size())
        return sw::INVALID_COMMAND_DATA;
    std::copy(r.data + 2, r.data + r.size, m_state.storage.begin() + static_cast<long>(offset));
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdTunnelling(Request& r, Bytes&)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    unsigned lun = r.data[0], on = r.data[1];
    if (lun >= m_state.partitions.size() || on > 1)
        return sw::INVALID_COMMAND_DATA;
    auto& f = m_state.partitions[lun].flags[1];
    // Switches bit 0x08 alone, so the cipher type in the low bits is kept.
    f = static_cast<std::uint8_t>(on ? (f | 0x08) : (f & ~0x08u));
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdReboot(Request& r, Bytes&)
{
    r.bareAnswer = true; // the host drops the channel with it
    // The channel is closed after the answer rather than at once; the sign-in and any
    // half-finished exchange end right here.
    r.closeChannelAfter = true;
    m_session.reset();
    m_sespake.reset();
    // Back to the starting connections: partition 0 in state 3, partition 1 in state 1 if there is
    // one, the rest 0. These states are not part of the state file.
    m_lunStates.fill(0);
    m_lunStates[0] = 3;
    if (m_state.partitions.size() > 1)
        m_lunStates[1] = 1;
    m_rebootRequested = true;
    return sw::OK;
}

std::uint16_t Chip::cmdDiskConnection(Request& r, Bytes&)
{
    unsigned lun = r.data[0], state = r.data[1];
    // Partition 0 cannot be switched with this command, and the states run from 1 to 3.
    if (lun == 0 || lun >= m_state.partitions.size() || state < 1 || state > 3)
        return sw::INVALID_COMMAND_DATA;
    auto acting = actingAccount();
    if (!acting || !findAccount(*acting))
        return sw::PRE_AUTHENTICATION_REQUIRED;
    // Read/write rights allow every state, read-only rights read-only and
    // disconnecting, "disconnect only" just that.
    if (!m_config.permissive && lunRights(lun) < state)
        return sw::INSUFFICIENT_PRIVILEGES;
    // Among partitions 1 and up, one at a time may be in state 2 or 3. Partition 0 is not counted,
    // and a connected partition may move between 2 and 3 directly.
    if (state >= 2) {
        for (unsigned k = 1; k < m_state.partitions.size(); ++k)
            if (k != lun && m_lunStates[k] >= 2)
                return sw::PREVIOUS_DISK_DISCONNECT_REQUIRED;
    }
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    m_lunStates[lun] = static_cast<std::uint8_t>(state);
    // The detail holds the partition in the low byte and the state above it: partition 2 in state
    // 3 gives 0x0302.
    logEvent(EvDiskState, r.time, lun | state << 8);
    return sw::OK;
}

} // namespace chipemu
