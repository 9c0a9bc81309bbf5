/*
 * Encrypts and authenticates APDUs in both directions under keys derived from one shared secret.
 * The chip side uses unwrapCommand and wrapAnswer, the host side wrapCommand and unwrapAnswer.
 * Both ends keep a counter that must move in lockstep: open sets it to 0 and each wrapped message
 * advances it before use, so the first command runs under 1 and its answer under 2. The counter is
 * both the cipher IV and a prefix of the MAC input, and at every multiple of 1024 it also triggers
 * a change of keys.
 */
#include "chipemu/SecureMessaging.h"

#include "chipemu/Crypto.h"

#include <algorithm>

namespace chipemu {

namespace {
Bytes seedOf(std::uint32_t counter)
{
    Bytes s;
    putU32(s, counter);
    return s;
}
} // namespace

void SecureMessaging::open(const SecretBytes& sharedKey)
{
    m_master = sharedKey;
    m_counter = 0;
    Bytes seed = seedOf(0);
    m_sm = SecretBytes(crypto::kdf256(m_master.bytes(), "sm key derivation", seed));
    m_mac = SecretBytes(crypto::kdf256(m_master.bytes(), "mac key derivation", seed));
    m_open = m_sm.size() == 32 && m_mac.size() == 32;
}

void SecureMessaging::close()
{
    m_open = false;
    m_counter = 0;
    m_master = SecretBytes(32);
    m_sm = SecretBytes(32);
    m_mac = SecretBytes(32);
}

// Advances the counter and changes keys when it reaches a multiple of 1024. At 1024 the old master
// yields a new master, and both working keys then come from the new one, all with the counter as
// seed.
bool SecureMessaging::step()
{
    ++m_counter;
    if (m_counter % 1024 != 0)
        return true;
    Bytes seed = seedOf(m_counter);
    // The counter reads 0 here only after wrapping round; the working keys are then derived again
    // from the current master.
    if (m_counter != 0) {
        SecretBytes next(crypto::kdf256(m_master.bytes(), "master key derivation", seed));
        if (next.size() != 32)
            return false;
        m_master = std::move(next);
    }
    SecretBytes sm(crypto::kdf256(m_master.bytes(), "sm key derivation", seed));
    SecretBytes mac(crypto::kdf256(m_master.bytes(), "mac key derivation", seed));
    if (sm.size() != 32 || mac.size() != 32)
        return false;
    // Both keys are checked before either is stored, so the cipher and MAC keys always belong to
    // the same derivation.
    m_sm = std::move(sm);
    m_mac = std::move(mac);
    return true;
}

Bytes SecureMessaging::counterLe() const
{
    return seedOf(m_counter);
}

// Authenticates the counter followed by the payload and keeps the first four bytes, so the same
// payload gets a different MAC in each message.
Bytes SecureMessaging::mac4(const Bytes& payload) const
{
    Bytes in = counterLe();
    in.insert(in.end(), payload.begin(), payload.end());
    Bytes full = crypto::magmaOmac1(m_mac.bytes(), in.data(), in.size());
    if (full.size() < 4)
        return {};
    return Bytes(full.begin(), full.begin() + 4);
}

bool SecureMessaging::unwrapCommand(const Bytes& apdu, Bytes& original)
{
    if (!m_open || apdu.size() < 9)
        return false;
    // The length byte counts four MAC bytes plus the ciphertext, which starts at offset 9.
    std::size_t l = apdu[4];
    if (l < 4 || apdu.size() != 5 + l)
        return false;
    // Work on copies so a refused command leaves keys and counter untouched.
    SecureMessaging trial = *this;
    if (!trial.step())
        return false;
    Bytes enc(apdu.begin() + 9, apdu.end());
    Bytes iv = trial.counterLe();
    Bytes plain = crypto::magmaCtr(trial.m_sm.bytes(), iv.data(), enc.data(), enc.size());
    if (plain.size() != enc.size())
        return false;
    // The first decrypted byte is the inner Lc. With a length byte of 7 there are three encrypted
    // bytes, Lc and two data bytes, so Lc must be 7 - 5 = 2.
    if (l > 4 && plain[0] != l - 5)
        return false;
    // The sender computes the MAC over the plain command before setting the low bit of the third
    // byte, so that bit is cleared first.
    Bytes cmd{apdu[0], apdu[1], static_cast<std::uint8_t>(apdu[2] & 0xFE), apdu[3]};
    cmd.insert(cmd.end(), plain.begin(), plain.end());
    Bytes mac = trial.mac4(cmd);
    if (mac.size() != 4)
        return false;
    unsigned diff = 0;
    for (int i = 0; i < 4; ++i)
        diff |= mac[i] ^ apdu[5 + i];
    if (diff != 0)
        return false;
    *this = std::move(trial);
    original = std::move(cmd);
    return true;
}

// Produces ciphertext, four MAC bytes and the status word in clear. The MAC covers the plain data
// and the status word, so a status changed on the way is noticed.
Bytes SecureMessaging::wrapAnswer(const Bytes& data, std::uint16_t sw, bool corruptMac)
{
    if (!m_open || !step())
        return {};
    Bytes iv = counterLe();
    Bytes enc = crypto::magmaCtr(m_sm.bytes(), iv.data(), data.data(), data.size());
    Bytes payload(data);
    payload.push_back(static_cast<std::uint8_t>(sw >> 8));
    payload.push_back(static_cast<std::uint8_t>(sw));
    Bytes mac = mac4(payload);
    if (corruptMac && !mac.empty())
        mac[0] ^= 0x01;
    Bytes out(enc);
    out.insert(out.end(), mac.begin(), mac.end());
    out.push_back(static_cast<std::uint8_t>(sw >> 8));
    out.push_back(static_cast<std::uint8_t>(sw));
    return out;
}

Bytes SecureMessaging::wrapCommand(const Bytes& apdu)
{
    if (!m_open || apdu.size() < 4)
        return {};
    Bytes cmd(apdu);
    // A trailing Le is dropped: 8 bytes with Lc = 2 match 2 + 6, so the last one goes. In a
    // five-byte command the fifth byte is taken as Le.
    if (cmd.size() > 5) {
        std::size_t lc = cmd[4];
        if (lc + 6 < cmd.size())
            return {};
        if (lc + 6 == cmd.size())
            cmd.pop_back();
        // With 250 data bytes the command is 255 bytes long, the most the outer length byte can
        // hold.
        if (lc > 250)
            return {};
    } else if (cmd.size() == 5) {
        cmd.pop_back();
    }
    if (!step())
        return {};
    Bytes mac = mac4(cmd);
    Bytes iv = counterLe();
    Bytes enc = crypto::magmaCtr(m_sm.bytes(), iv.data(), cmd.data() + 4, cmd.size() - 4);
    Bytes out{cmd[0], cmd[1], static_cast<std::uint8_t>(cmd[2] | 1), cmd[3], static_cast<std::uint8_t>(cmd.size())};
    out.insert(out.end(), mac.begin(), mac.end());
    out.insert(out.end(), enc.begin(), enc.end());
    return out;
}

Bytes SecureMessaging::unwrapAnswer(const Bytes& answer)
{
    // A bare status word carries no MAC and does not advance the counter.
    if (answer.size() == 2)
        return answer;
    if (!m_open || answer.size() < 6 || answer.size() > 258 || !step())
        return {};
    std::size_t n = answer.size();
    Bytes iv = counterLe();
    Bytes data = crypto::magmaCtr(m_sm.bytes(), iv.data(), answer.data(), n - 6);
    data.push_back(answer[n - 2]);
    data.push_back(answer[n - 1]);
    Bytes mac = mac4(data);
    if (mac.size() != 4 || !std::equal(mac.begin(), mac.end(), answer.begin() + (n - 6)))
        return {};
    return data;
}

} // namespace chipemu
