#include "stolvex/SecureChannel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zkr_hmac.h"
#include "zkr_magma.h"
#include "zkr_random.h"

namespace {

constexpr size_t kMagmaBlock = 8;
constexpr size_t kCtrSegment = 8;
constexpr size_t kCounterBytes = 4;

void putCounter(uint8_t* out, uint32_t counter)
{
    for (size_t i = 0; i < kCounterBytes; ++i)
        out[i] = static_cast<uint8_t>(counter >> (8 * i));
}

} // namespace

// Everything one protection or unprotection keys or derives, kept together
// so that it is overwritten with one random wipe when the call ends.
struct SecureChannel::Scratch {
    zkr_engine engine; // the MAC key's, then the SM key's (re-keying overwrites it)
    zkr_omac1_ctx omac;
    zkr_ctr_ctx ctr;
    uint8_t seed[kCounterBytes];
    uint8_t mac[kMagmaBlock];
};

SecureChannel::SecureChannel()
{
    zkr_explicit_zeromem(&m_keys, sizeof(m_keys));
}

SecureChannel::~SecureChannel()
{
    m_established = false;
    stolvex::secureWipe(&m_keys, sizeof(m_keys));
}

void SecureChannel::release()
{
    m_established = false;
    zkr_explicit_zeromem(&m_keys, sizeof(m_keys));
}

ZkrRet SecureChannel::updateKeys()
{
    if (m_keys.counter % kKeyRenewalPeriod != 0)
        return ZKR_SUCCESS;

    uint8_t seed[kCounterBytes];
    putCounter(seed, m_keys.counter);

    // Each key is derived into a scratch block first, so a failing step
    // leaves the keys it did not reach as they were.
    uint8_t derived[kKeySize];
    ZkrRet rc = ZKR_SUCCESS;
    if (m_keys.counter != 0) {
        rc = zkr_kdf_gost3411_2012_256_cstr(m_keys.master, kKeySize, "master key derivation", seed, sizeof(seed),
                                            derived);
        if (rc == ZKR_SUCCESS)
            std::memcpy(m_keys.master, derived, kKeySize);
    }
    if (rc == ZKR_SUCCESS) {
        rc = zkr_kdf_gost3411_2012_256_cstr(m_keys.master, kKeySize, "sm key derivation", seed, sizeof(seed), derived);
        if (rc == ZKR_SUCCESS)
            std::memcpy(m_keys.sm, derived, kKeySize);
    }
    if (rc == ZKR_SUCCESS) {
        rc = zkr_kdf_gost3411_2012_256_cstr(m_keys.master, kKeySize, "mac key derivation", seed, sizeof(seed), derived);
        if (rc == ZKR_SUCCESS)
            std::memcpy(m_keys.mac, derived, kKeySize);
    }
    stolvex::secureWipe(derived, sizeof(derived));
    return rc;
}

void SecureChannel::advanceCounter()
{
    ++m_keys.counter;
    ZkrRet rc = updateKeys();
    if (rc != ZKR_SUCCESS)
        throw SespakeError("Fail update keys", rc);
}

size_t SecureChannel::encrypt_capdu(uint8_t* buf, size_t length)
{
    Scratch scratch;
    stolvex::WipeGuard wiper(&scratch, sizeof(scratch));
    return protect(buf, length, scratch);
}

size_t SecureChannel::decrypt_rapdu(uint8_t* buf, size_t length)
{
    Scratch scratch;
    stolvex::WipeGuard wiper(&scratch, sizeof(scratch));
    return unprotect(buf, length, scratch);
}

size_t SecureChannel::protect(uint8_t* buf, size_t length, Scratch& s)
{
    if (buf == nullptr || length < 4)
        return 0;
    size_t L = length;
    if (L > 5) {
        const size_t lc = buf[4];
        if (lc + 6 < L)
            return 0;
        // The length byte must not claim data the command does not carry:
        // the chip would read the claim, the MAC would cover the bytes.
        if (lc + 5 > L)
            return 0;
        if (lc + 6 == L)
            --L; // trailing Le
        if (lc > kMaxProtectedLc)
            return 0;
    } else if (L == 5) {
        L = 4; // header and Le
    }
    // A wrapped counter would reuse the key stream of counter 0's keys.
    if (m_keys.counter == std::numeric_limits<uint32_t>::max())
        return 0;

    advanceCounter();
    putCounter(s.seed, m_keys.counter);

    // Move Lc and data to their protected place first; the MAC covers
    // counter, header and that body, fed to OMAC in three pieces.
    const size_t body = L - 4;
    if (body > 0)
        std::memmove(buf + 9, buf + 4, body);

    ZkrRet rc = zkr_magma_init(&s.engine, m_keys.mac);
    if (rc == ZKR_SUCCESS)
        rc = zkr_omac1_init(&s.omac, &s.engine);
    if (rc == ZKR_SUCCESS)
        rc = zkr_cipher_update(&s.omac, &s.engine, s.seed, sizeof(s.seed), nullptr);
    if (rc == ZKR_SUCCESS)
        rc = zkr_cipher_update(&s.omac, &s.engine, buf, 4, nullptr);
    if (rc == ZKR_SUCCESS && body > 0)
        rc = zkr_cipher_update(&s.omac, &s.engine, buf + 9, body, nullptr);
    if (rc == ZKR_SUCCESS)
        rc = zkr_omac1_sign_s(&s.omac, &s.engine, s.mac, kMacSize);

    if (rc == ZKR_SUCCESS && body > 0) {
        rc = zkr_magma_init(&s.engine, m_keys.sm);
        if (rc == ZKR_SUCCESS)
            rc = zkr_ctr_init(&s.ctr, kMagmaBlock, s.seed, sizeof(s.seed), kCtrSegment);
        if (rc == ZKR_SUCCESS)
            rc = zkr_cipher_update(&s.ctr, &s.engine, buf + 9, body, buf + 9);
    }
    if (rc != ZKR_SUCCESS) {
        // Never leave a half-protected command (it may hold a password).
        stolvex::secureWipe(buf, L + 5);
        return 0;
    }

    buf[2] = static_cast<uint8_t>(buf[2] | 0x01);
    buf[4] = static_cast<uint8_t>(L);
    std::memcpy(buf + 5, s.mac, kMacSize);
    return L + 5;
}

size_t SecureChannel::unprotect(uint8_t* buf, size_t n, Scratch& s)
{
    if (buf == nullptr)
        return 0;
    if (n == 2)
        return 2; // a bare status word is neither decrypted nor counted
    if (n < kMinProtectedAnswer || n > kMaxProtectedAnswer)
        return 0;
    if (m_keys.counter == std::numeric_limits<uint32_t>::max())
        return 0;

    advanceCounter();
    putCounter(s.seed, m_keys.counter);

    const size_t dataLength = n - 6;
    uint8_t received[kMacSize];
    std::memcpy(received, buf + dataLength, kMacSize);
    const uint8_t sw1 = buf[n - 2];
    const uint8_t sw2 = buf[n - 1];

    ZkrRet rc = ZKR_SUCCESS;
    if (dataLength > 0) {
        rc = zkr_magma_init(&s.engine, m_keys.sm);
        if (rc == ZKR_SUCCESS)
            rc = zkr_ctr_init(&s.ctr, kMagmaBlock, s.seed, sizeof(s.seed), kCtrSegment);
        if (rc == ZKR_SUCCESS)
            rc = zkr_cipher_update(&s.ctr, &s.engine, buf, dataLength, buf);
    }
    buf[dataLength] = sw1;
    buf[dataLength + 1] = sw2;

    if (rc == ZKR_SUCCESS)
        rc = zkr_magma_init(&s.engine, m_keys.mac);
    if (rc == ZKR_SUCCESS)
        rc = zkr_omac1_init(&s.omac, &s.engine);
    if (rc == ZKR_SUCCESS)
        rc = zkr_cipher_update(&s.omac, &s.engine, s.seed, sizeof(s.seed), nullptr);
    if (rc == ZKR_SUCCESS)
        rc = zkr_cipher_update(&s.omac, &s.engine, buf, dataLength + 2, nullptr);
    if (rc == ZKR_SUCCESS)
        rc = zkr_omac1_sign_s(&s.omac, &s.engine, s.mac, kMacSize);

    if (rc != ZKR_SUCCESS || !stolvex::constantTimeEqual(s.mac, received, kMacSize)) {
        // What failed to verify is not data: leave nothing readable behind.
        stolvex::secureWipe(buf, n);
        return 0;
    }
    return dataLength + 2;
}

// The work area of the copying forms. The scratch comes first so that one
// wipe covers it and the part of the buffer a call can have touched.
struct SecureChannel::Work {
    Scratch scratch;
    uint8_t bytes[kWorkBufferSize];

    explicit Work(const uint8_t* input, size_t length) : m_touched(std::min(length + 5, sizeof(bytes)))
    {
        std::memset(bytes, 0, sizeof(bytes));
        if (length > 0)
            std::memcpy(bytes, input, length);
    }
    ~Work() { stolvex::secureWipe(this, static_cast<size_t>(bytes + m_touched - reinterpret_cast<uint8_t*>(this))); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    size_t m_touched; // protection grows a command by 5 bytes at most
};

std::vector<uint8_t> SecureChannel::encrypt(const uint8_t* command, size_t length)
{
    if (length > kWorkBufferSize || (command == nullptr && length != 0))
        return {};
    Work work(command, length);
    const size_t n = protect(work.bytes, length, work.scratch);
    return std::vector<uint8_t>(work.bytes, work.bytes + n);
}

ChannelPlaintext SecureChannel::decrypt(const uint8_t* answer, size_t length)
{
    if (length > kWorkBufferSize || (answer == nullptr && length != 0))
        return {};
    Work work(answer, length);
    const size_t n = unprotect(work.bytes, length, work.scratch);
    return ChannelPlaintext(work.bytes, work.bytes + n);
}
