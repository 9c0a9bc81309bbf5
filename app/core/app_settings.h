#pragma once
// Secrets the program needs but does not build in: each is a setting of the
// user's configuration (QSettings, organization "Stolvex", application
// "stolvex") whose default is the drive's factory value. Values are handed
// out in SecureBuffers and never logged.

#include <QString>

#include "stolvex/SecureBuffer.h"

namespace AppSettings {

// Setting keys.
extern const char* const kSeedAuthenticationKey; // 64 hexadecimal digits
extern const char* const kDefaultAdminPassword;  // the text as typed

// The 32-byte Magma-OMAC1 key that authenticates generator seeds (UPDATE
// PRNG). Throws std::runtime_error when the setting is not 64 hex digits.
SecureBuffer seedAuthenticationKey();

// The factory administrator password as the device expects it: the text's
// UTF-8 bytes followed by one zero byte.
SecureBuffer defaultAdminPassword();

} // namespace AppSettings
