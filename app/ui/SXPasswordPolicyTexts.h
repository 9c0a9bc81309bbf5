// Texts of the password policy: the character-class names (keys 0-3) shown in
// the policy frames, and the violation messages for each class (keys 4-7,
// class key + 4). Looked up by the bilingual rule of ui/TextTables.h.
#pragma once

#include "ui/TextTables.h"

namespace SXPasswordPolicies {

// Character classes of a password policy, and their violation messages.
enum policy : int {
    lowercase = 0,
    uppercase = 1,
    digits = 2,
    symbols = 3,
    lowercase_violation = 4,
    uppercase_violation = 5,
    digits_violation = 6,
    symbols_violation = 7,
};

class Text4PolicyWrapper : public BilingualTextTable<policy> {
public:
    Text4PolicyWrapper();
};

static const Text4PolicyWrapper Text4Policy;

} // namespace SXPasswordPolicies
