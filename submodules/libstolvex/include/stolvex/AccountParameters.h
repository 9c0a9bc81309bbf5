#pragma once
// An account's 112-byte record as the main applet keeps it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "stolvex/PasswordPolicy.h"

#pragma pack(push, 1)
struct AccountRecordImage {
    uint32_t id;
    uint8_t label[64];
    uint8_t salt[16];
    uint32_t policy;
    uint32_t userPrivileges;
    uint32_t partitionPrivileges;
    uint8_t attempts[4];
    uint32_t opaqueWord1;
    uint32_t opaqueWord2;
    uint32_t passwordTime;
};
#pragma pack(pop)
static_assert(sizeof(AccountRecordImage) == 112, "account record is 112 bytes");

class AccountParameters {
public:
    static constexpr std::size_t kSize = sizeof(AccountRecordImage);
    static constexpr std::size_t kLabelSize = 64;
    static constexpr std::size_t kSaltSize = 16;

    // Indices into attempts (record bytes 96 to 99).
    enum AttemptIndex { SessionLeft = 0, SessionLimit = 1, TotalLeft = 2, TotalLimit = 3 };

    AccountParameters();
    // Parses a 112-byte record; other lengths throw std::runtime_error. An
    // all-0xFF image is an empty record.
    explicit AccountParameters(const std::vector<uint8_t>& record);

    // The 112-byte record.
    std::vector<uint8_t> data() const;

    uint32_t id = 0;
    std::string label;         // kept whole, trailing zero bytes included
    std::vector<uint8_t> salt; // 16 bytes
    PasswordPolicy policy;
    uint32_t userPrivileges = 0;
    uint32_t partitionPrivileges = 0;
    std::array<uint8_t, 4> attempts{};
    uint32_t opaqueWord1 = 0;
    uint32_t opaqueWord2 = 0;
    uint32_t passwordTime = 0;
};

// User privileges of every account this system creates.
uint32_t getUserPrivileges();

// Read/write on LUN k for account k (1 to 7); 0 for any other id.
uint32_t getMemoryPartitionPrivilegesFor(uint32_t accountId);
