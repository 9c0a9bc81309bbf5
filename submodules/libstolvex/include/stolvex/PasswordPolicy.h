#pragma once
// The packed 32-bit password-policy word of an account record.

#include <cstdint>

struct PasswordPolicy {
    uint32_t word = 0;

    constexpr PasswordPolicy() = default;
    constexpr PasswordPolicy(uint32_t w) : word(w) {}
    constexpr operator uint32_t() const { return word; }

    constexpr bool upperCase() const { return word & (1u << 0); }
    constexpr bool lowerCase() const { return word & (1u << 1); }
    constexpr bool digits() const { return word & (1u << 2); }
    constexpr bool specialChars() const { return word & (1u << 3); }
    constexpr bool mustChange() const { return word & (1u << 6); }
    constexpr bool userMayChange() const { return word & (1u << 7); }
    constexpr unsigned minLength() const { return (word >> 8) & 0x1Fu; }
    constexpr unsigned lifetimeDays() const { return (word >> 13) & 0x1FFu; }
    constexpr unsigned historyCount() const { return (word >> 22) & 0x0Fu; }

    // Packs the fields. The minimum length and the history count saturate at
    // 31 and 15 (a wrapped 32 would mean "no minimum"); the lifetime keeps
    // only the bits of its field.
    static constexpr PasswordPolicy make(bool upper, bool lower, bool digit, bool special, bool mustChangePwd,
                                         unsigned minLen, unsigned lifetime, unsigned history)
    {
        return PasswordPolicy((upper ? 1u : 0u) | (lower ? 2u : 0u) | (digit ? 4u : 0u) | (special ? 8u : 0u) |
                              (mustChangePwd ? 0x40u : 0u) | 0x80u | ((minLen > 0x1Fu ? 0x1Fu : minLen) << 8) |
                              ((lifetime & 0x1FFu) << 13) | ((history > 0x0Fu ? 0x0Fu : history) << 22));
    }
};
static_assert(sizeof(PasswordPolicy) == 4, "the policy word is 4 bytes on the wire");
