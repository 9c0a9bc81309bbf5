// Accounts and passwords: create, modify, delete, password checks and
// changes, guest mode, factory reset and the administrator key.
#include "chipemu/Chip.h"

#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"
#include "ChipInternal.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace chipemu {

using namespace chipimpl;

// ---------------------------------------------------------------- accounts

std::uint16_t Chip::cmdCreateAccount(Request& r, Bytes& out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    // The request carries a whole account record, but the chip sets part of it itself below: a new
    // salt, full attempt counters, the password time and no password.
    Account a;
    Account::fromRecord(Bytes(r.data, r.data + r.size), a);
    // With kMaxAccounts at 8, ids 1 to 7 can be created. Id 0 is the administrator and is refused
    // here.
    if (a.id == 0 || a.id >= kMaxAccounts)
        return sw::INVALID_COMMAND_DATA;
    if (findAccount(a.id))
        return sw::ACCOUNT_ID_ALREADY_EXISTS;
    // Labels are unique too. Both uniqueness checks run before anything is stored, so a refused
    // request changes nothing.
    for (const auto& o : m_state.accounts)
        if (o.labelText() == a.labelText())
            return sw::ACCOUNT_LABEL_ALREADY_EXISTS;
    // The salt goes into passwordHash, so two accounts with the same password still hold different
    // hashes.
    crypto::randomize(a.salt.data(), a.salt.size());
    a.attemptsLeftSession = a.attemptsPerSession;
    a.attemptsLeftTotal = a.attemptsTotal;
    a.passwordTime = r.time;
    // Until a password is set, cmdCheckPassword counts every try as a failure and cmdInitChannel
    // refuses the account.
    a.hasPassword = false;
    m_state.accounts.push_back(a);
    logEvent(EvAccountCreated, r.time, a.id);
    m_dirty = true;
    out = a.record();
    return sw::OK;
}

// Looks the account up by the id in the sent record and copies over the fields the administrator
// may edit. The id therefore cannot be changed this way; it selects the target.
std::uint16_t Chip::cmdModifyAccount(Request& r, Bytes& out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    Account req;
    Account::fromRecord(Bytes(r.data, r.data + r.size), req);
    Account* a = findAccount(req.id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    // The account itself is left out of the comparison, so a request that keeps the old label is
    // accepted.
    for (const auto& o : m_state.accounts)
        if (o.id != a->id && o.labelText() == req.labelText())
            return sw::ACCOUNT_LABEL_ALREADY_EXISTS;
    // id, salt and the password state stay the chip's.
    a->label = req.label;
    // All policy bits come from the request except kMustChange, which keeps its stored value, so
    // an edit can neither raise nor clear a pending password change.
    a->policy = (req.policy & ~policy::kMustChange) | (a->policy & policy::kMustChange);
    a->userPrivileges = req.userPrivileges;
    a->partitionPrivileges = req.partitionPrivileges;
    a->attemptsPerSession = req.attemptsPerSession;
    a->attemptsTotal = req.attemptsTotal;
    // Remaining tries are cut to a lowered limit but not refilled by a raised one: 5 left with a
    // new limit of 3 becomes 3, while 2 left with a new limit of 10 stays 2.
    a->attemptsLeftSession = std::min(a->attemptsLeftSession, a->attemptsPerSession);
    a->attemptsLeftTotal = std::min(a->attemptsLeftTotal, a->attemptsTotal);
    a->opaqueWord1 = req.opaqueWord1;
    a->opaqueWord2 = req.opaqueWord2;
    m_dirty = true;
    out = a->record();
    return sw::OK;
}

std::uint16_t Chip::cmdDeleteAccount(Request& r, Bytes&)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    std::uint32_t id = getU32(r.data);
    // The administrator account must exist: loadLocked rejects a state whose first account is not
    // id 0.
    if (id == 0)
        return sw::INSUFFICIENT_PRIVILEGES;
    auto it =
        std::find_if(m_state.accounts.begin(), m_state.accounts.end(), [id](const Account& a) { return a.id == id; });
    if (it == m_state.accounts.end())
        return sw::ACCOUNT_NOT_FOUND;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    m_state.accounts.erase(it);
    // A session must not outlive its account, or it would name an id that findAccount no longer
    // finds.
    if (m_session && *m_session == id) {
        m_session.reset();
    }
    logEvent(EvAccountDeleted, r.time, id);
    m_dirty = true;
    return sw::OK;
}

// ---------------------------------------------------------------- passwords

std::uint16_t Chip::cmdCheckPassword(Request& r, Bytes&)
{
    if (r.size < 4)
        return sw::INVALID_APDU_COMMAND_LENGTH;
    // The data is the 4-byte account id followed by the password bytes, which take up the rest.
    std::uint32_t id = getU32(r.data);
    Account* a = findAccount(id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    // Checked before the password, so a blocked account refuses even the right one. It also keeps
    // the decrements below from wrapping past zero.
    if (a->attemptsLeftSession == 0 || a->attemptsLeftTotal == 0)
        return sw::ACCOUNT_BLOCKED;
    // The administrator may still sign in to read and clear a full journal;
    // that sign-in is not logged (there is no room).
    if (journalFullBlocking() && id != 0)
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    Bytes h = passwordHash(a->saltBytes(), r.data + 4, r.size - 4);
    if (!a->hasPassword || !constantTimeEqual(h, a->passwordHash)) {
        --a->attemptsLeftSession;
        --a->attemptsLeftTotal;
        logEvent(EvAuthFailed, r.time, id);
        // With 1 session try and 7 total tries left, a wrong password leaves 0 and 6: the failure
        // is logged first, then the block.
        if (a->attemptsLeftSession == 0 || a->attemptsLeftTotal == 0)
            logEvent(EvPasswordBlocked, r.time, id);
        m_dirty = true;
        return sw::INVALID_PASSWORD;
    }
    // A correct password refills both counters, the total one included.
    a->attemptsLeftSession = a->attemptsPerSession;
    a->attemptsLeftTotal = a->attemptsTotal;
    m_session = id;
    // The note of the last changed password belongs to the previous sign-in; cmdGenerateKey must
    // not accept it for the new one.
    m_lastChangedAccount.reset();
    logEvent(EvAuthOk, r.time, id);
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdModifyPassword(Request& r, Bytes& out)
{
    if (r.size < 4)
        return sw::INVALID_APDU_COMMAND_LENGTH;
    auto acting = actingAccount();
    if (!acting)
        return sw::PRE_AUTHENTICATION_REQUIRED;
    std::uint32_t id = getU32(r.data);
    Account* a = findAccount(id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    // Two cases are allowed: an account changing its own password, and the administrator changing
    // that of accounts 1 to 7.
    bool self = *acting == id;
    bool adminOnUser = *acting == 0 && id >= 1 && id < kMaxAccounts;
    if (!self && !adminOnUser)
        return sw::INSUFFICIENT_PRIVILEGES;
    // The kMayChange policy binds users changing their own password. The administrator is exempt,
    // both for id 0 and when acting on a user.
    if (self && id != 0 && !(a->policy & policy::kMayChange))
        return sw::INSUFFICIENT_PRIVILEGES;
    if (journalFullBlocking())
        return sw::EVENT_LOG_UPDATE_REQUIRED;
    std::uint16_t s = setPassword(*a, r.data + 4, r.size - 4, r.time, true);
    if (s != sw::OK)
        return s;
    // Choosing one's own password fulfils the duty to change it. When the administrator sets a
    // user's password, the flag is not cleared here.
    if (self || id == 0)
        a->policy &= ~policy::kMustChange;
    // Lets cmdGenerateKey accept this account's new password in the same session, even when the
    // signed-in account is another one.
    m_lastChangedAccount = id;
    logEvent(EvPasswordChanged, r.time, id);
    out.clear();
    return sw::OK;
}

std::uint16_t Chip::cmdGuestMode(Request&, Bytes&)
{
    // Signs out but leaves the secure channel as it is.
    m_lastChangedAccount.reset();
    m_session.reset();
    return sw::OK;
}

std::uint16_t Chip::cmdFactoryReset(Request& r, Bytes&)
{
    // No session is needed; the whole data field is the factory reset password, and its hash is
    // the check.
    Bytes h = factoryResetHash(r.data, r.size);
    if (!constantTimeEqual(h, m_state.factoryResetHash))
        return sw::INVALID_PASSWORD;
    // Logged after the state is rebuilt, so the event goes into the journal that follows the
    // reset.
    factoryState();
    logEvent(EvFactoryReset, r.time);
    return sw::OK;
}

std::uint16_t Chip::cmdChangeFactoryReset(Request& r, Bytes&)
{
    if (r.size < 1)
        return sw::INVALID_COMMAND_DATA;
    // Layout: old length, old password, new length, new password. For lengths 3 and 4 the new
    // length sits at index 4, the new password starts at index 5 and the size must be 9.
    std::size_t lenOld = r.data[0];
    // Makes sure the new length byte lies inside the data before it is read.
    if (1 + lenOld + 1 > r.size)
        return sw::INVALID_COMMAND_DATA;
    std::size_t lenNew = r.data[1 + lenOld];
    if (2 + lenOld + lenNew != r.size)
        return sw::INVALID_COMMAND_DATA;
    Bytes h = factoryResetHash(r.data + 1, lenOld);
    if (!constantTimeEqual(h, m_state.factoryResetHash))
        return sw::INVALID_PASSWORD;
    // Tested after the old password, so a caller without it gets INVALID_PASSWORD whatever the new
    // length is.
    if (lenNew < kSespakeMinPasswordLength)
        return sw::PASSWORD_POLICY_VIOLATION;
    m_state.factoryResetHash = factoryResetHash(r.data + 2 + lenOld, lenNew);
    m_dirty = true;
    return sw::OK;
}

std::uint16_t Chip::cmdSetAdminKey(Request& r, Bytes& out)
{
    if (!isAdmin())
        return sw::INSUFFICIENT_PRIVILEGES;
    // The 4 leading id bytes must name account 0; the key follows them.
    if (r.size < 4 || getU32(r.data) != 0)
        return sw::INVALID_COMMAND_DATA;
    Account* a = findAccount(0);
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
