// The secure channel: INIT, FINISH and SET SECURE CHANNEL STATE.
#include "chipemu/Chip.h"

#include "chipemu/Crypto.h"
#include "chipemu/StatusWords.h"
#include "ChipInternal.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace chipemu {

using namespace chipimpl;

// ---------------------------------------------------------------- secure channel

std::uint16_t Chip::cmdInitChannel(Request& r, Bytes& out)
{
    // Failed FINISH commands are counted over all accounts. At the limit no new opening starts,
    // and a successful FINISH sets the count back to zero.
    if (m_channelFailures >= m_config.maxChannelFailures)
        return sw::EXHAUSTED_COUNTERS_FOR_SECURE_CHANNEL;
    // A new opening replaces an open channel, so a restarted host is not locked out.
    m_channel.close();
    // The sign-in ends with the old channel, even if this INIT is refused further down.
    m_session.reset();
    std::uint32_t id = getU32(r.data);
    Account* a = findAccount(id);
    if (!a)
        return sw::ACCOUNT_NOT_FOUND;
    if (!a->hasPassword)
        return sw::QB_CALCULATION_ERROR;
    if (a->attemptsLeftSession == 0 || a->attemptsLeftTotal == 0)
        return sw::ACCOUNT_BLOCKED;
    // A scalar source set in m_beta replaces the random one, which makes the exchange repeatable.
    ScalarSource beta = m_beta ? m_beta : ScalarSource(randomScalar);
    Bytes u2;
    std::uint16_t s = m_sespake.init(id, a->qpw, a->saltBytes(), r.data + 4, u2, beta);
    if (s != sw::OK)
        return s;
    // Remembered so that a failed FINISH, which carries no account id, is charged to the right
    // account.
    m_channelAccount = id;
    out = u2;
    return sw::OK;
}

std::uint16_t Chip::cmdFinishChannel(Request& r, Bytes& out)
{
    // FINISH is valid only after a successful INIT; without one no counter is touched.
    if (!m_sespake.pending())
        return sw::MAC_COMPARISON_ERROR;
    Bytes macA(r.data, r.data + 32), macB;
    SecretBytes key;
    std::uint16_t s = m_sespake.finish(macA, macB, key);
    if (s != sw::OK) {
        ++m_channelFailures;
        if (Account* a = findAccount(m_channelAccount)) {
            // Each counter is tested before it is lowered, because cmdCheckPassword may have used
            // up the last try since INIT and an unsigned counter would wrap.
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
    // Success clears the channel failures but does not refill the account's tries;
    // cmdCheckPassword does that.
    m_channelFailures = 0;
    m_channel.open(key);
    out = macB;
    return sw::OK;
}

std::uint16_t Chip::cmdChannelState(Request& r, Bytes&)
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
    // Drops a half-finished exchange as well, so the next opening has to start with INIT.
    m_sespake.reset();
    return sw::OK;
}

} // namespace chipemu
