#pragma once
// The settings the tests initialize drives with, built in one place so that
// every suite's sample drive has the same account policy.

#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"

namespace apptest {

// A digit required, at least six characters, five wrong passwords in one
// session and ten in all, the mass-storage interface; nothing else set.
AdminTemplate sampleTemplate();

// The user's additional information that goes with it: only the full name,
// "Ivan Ivanov".
AdditionalInitInformation sampleInitInformation();

} // namespace apptest
