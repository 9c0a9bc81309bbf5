#pragma once
// Password-policy character classes, their bilingual texts and the policy
// text shown in the password dialogs.

#include <QString>

#include <cstdint>
#include <vector>

#include "stolvex/PasswordPolicy.h"

namespace SXPasswordPolicies {

// 0-3 are the character classes; 4-7 the violation messages of class key - 4.
enum policy : uint8_t {
    LowerCase = 0,
    UpperCase = 1,
    Digits = 2,
    Special = 3,
    LowerCaseMissing = 4,
    UpperCaseMissing = 5,
    DigitsMissing = 6,
    SpecialMissing = 7,
};

// The classes a policy word requires, in the word's bit order: uppercase,
// lowercase, digits, special.
std::vector<policy> requiredClasses(PasswordPolicy word);

// The violation message for a missing character class.
policy missingMessageFor(policy characterClass);

// English and Russian texts; Russian when the system language is Russian at
// the time of the lookup, English otherwise. A missing key gives "". The
// texts exist once, built on first lookup; the wrapper holds nothing.
class Text4PolicyWrapper {
public:
    constexpr Text4PolicyWrapper() = default;
    QString operator[](policy key) const;
};

constexpr Text4PolicyWrapper Text4Policy{};

// The policy as text: an optional minimum-length line, then one line per class.
class SXPasswordPolicies4UI {
public:
    void set(const std::vector<policy>& classes);
    // Classes in the word's bit order and the minimum length of bits 8-12.
    void set(PasswordPolicy word);
    void setPwdLen(uint8_t length);

    // Every line ends with a newline; no classes and length 0 give "".
    QString getStr() const;

private:
    std::vector<policy> m_policies;
    uint8_t m_length = 0;
};

} // namespace SXPasswordPolicies
