#pragma once
// Secrets the program needs but does not build in: each is a setting of the
// user's configuration (QSettings, organization "Stolvex", application
// "stolvex") whose default is the drive's factory value. Values are handed
// out in SecureBuffers and never logged.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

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

// True when the UTF-8 bytes of a typed administrator password are the
// default administrator password (compared in constant time).
bool isDefaultAdminPassword(const uint8_t* utf8, std::size_t size);

// Turns the UTF-8 bytes of a typed administrator password into the bytes
// the device is sent: the factory form (one zero byte appended) when they
// are the default administrator password, else unchanged. No copy of the
// password is left behind.
void toAdminPasswordForm(SecureBuffer& typed);
void toAdminPasswordForm(std::vector<uint8_t>& typed);

} // namespace AppSettings
