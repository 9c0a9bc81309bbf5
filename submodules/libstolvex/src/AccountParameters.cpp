/*
 * Converts an account record between the fixed-size image the device exchanges and the fields used
 * in the program, and computes partition privilege masks. The decoding constructor and data() must
 * stay mirror images: a field added to one has to be added to the other.
 */
#include "stolvex/AccountParameters.h"

#include <cstdio>
#include <cstring>

#include "stolvex/ByteOrder.h"
#include "stolvex/Logger.h"

AccountParameters::AccountParameters() : salt(kSaltSize, 0) {}

AccountParameters::AccountParameters(const std::vector<uint8_t>& record) : AccountParameters()
{
    stolvex::requireImageSize("Account record", kSize, record.size());
    // An erased image leaves the other fields at their defaults; the label still gets its full
    // kLabelSize length, like a decoded one.
    if (stolvex::isErasedImage(record.data(), record.size())) {
        label.assign(kLabelSize, '\0');
        return;
    }
    AccountRecordImage img;
    std::memcpy(&img, record.data(), kSize);
    id = img.id;
    label.assign(reinterpret_cast<const char*>(img.label), kLabelSize);
    salt.assign(img.salt, img.salt + kSaltSize);
    policy = PasswordPolicy(img.policy);
    userPrivileges = img.userPrivileges;
    partitionPrivileges = img.partitionPrivileges;
    std::memcpy(attempts.data(), img.attempts, 4);
    opaqueWord1 = img.opaqueWord1;
    opaqueWord2 = img.opaqueWord2;
    passwordTime = img.passwordTime;
}

std::vector<uint8_t> AccountParameters::data() const
{
    AccountRecordImage img;
    std::memset(&img, 0, sizeof(img));
    img.id = id;
    // A longer label is cut; a shorter one is padded by the zeros from the memset above.
    std::memcpy(img.label, label.data(), std::min(label.size(), kLabelSize));
    // A salt of another length would shift every later field; it is cut or
    // zero-padded to its 16 bytes.
    std::memcpy(img.salt, salt.data(), std::min(salt.size(), kSaltSize));
    img.policy = policy.word;
    img.userPrivileges = userPrivileges;
    img.partitionPrivileges = partitionPrivileges;
    std::memcpy(img.attempts, attempts.data(), 4);
    img.opaqueWord1 = opaqueWord1;
    img.opaqueWord2 = opaqueWord2;
    img.passwordTime = passwordTime;
    const auto* p = reinterpret_cast<const uint8_t*>(&img);
    std::vector<uint8_t> out(p, p + sizeof(img));
    SX_LOG(SX_LOG_DEBUG, "Result data size:%zu", out.size());
    return out;
}

uint32_t getUserPrivileges()
{
    return 0x80;
}

uint32_t getMemoryPartitionPrivilegesFor(uint32_t accountId)
{
    if (accountId < 1 || accountId > 7)
        return 0;
    // Two adjacent bits per account: account 1 gets 0x000C, account 7 gets 0xC000. Ids outside 1
    // to 7, account 0 included, get no bits.
    return 3u << (2 * accountId);
}
