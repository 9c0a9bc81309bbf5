#pragma once
// Secrets the program needs but does not build in: each is a setting of the
// user's configuration (QSettings, organization "Stolvex", application
// "stolvex") whose default is the drive's factory value. Values are handed
// out in SecureBuffers and never logged.
//
// Only the user's own settings file is read, and only when it is a regular
// file of that user, not a link, of at most kMaxFileBytes: anything else (a
// FIFO would block the program for ever) gives every setting its default,
// with a warning in the log. The file is opened once per read and those
// bytes are parsed by QSettings' own INI reader from a copy in memory, raw
// bytes as UTF-8; a file with bytes that are not UTF-8 or a NUL is refused.
// A setting that is not a plain text (a list, a typed value, a NUL) is
// refused the same way. The copies QSettings makes while it parses are freed
// unwiped.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "stolvex/SecureBuffer.h"

namespace AppSettings {

// The largest settings file read.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 20;
// The longest default administrator password: its factory form (the UTF-8
// bytes and a zero byte) must fit a protected CHECK PASSWORD after the time
// stamp and the account id.
constexpr std::size_t kMaxAdminPasswordBytes = 241;

// Setting keys.
extern const char* const kSeedAuthenticationKey; // 64 hexadecimal digits
extern const char* const kDefaultAdminPassword;  // the text as typed

// The 32-byte Magma-OMAC1 key that authenticates generator seeds (UPDATE
// PRNG). Throws std::runtime_error when the setting is not 64 hex digits.
SecureBuffer seedAuthenticationKey();

// The factory administrator password as the device expects it: the text's
// UTF-8 bytes followed by one zero byte. An empty setting or one longer than
// kMaxAdminPasswordBytes is refused with a warning and the default is used.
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
