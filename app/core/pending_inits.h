#pragma once
// This computer's record of the initializations it began and did not see
// end. A drive cut after its cipher type and before its life cycle holds
// what a finished drive holds once its administrator opened the open
// partition for writing: the chip alone cannot tell them apart, the host
// that began the work can. Another computer has no such record.
//
// The file: PendingInits::filePath(), the user's own, at most kMaxBytes,
// one serial per line, every line ending in '\n'; a serial is 1 to
// kMaxSerialBytes printable ASCII characters, no space. A file that breaks
// any of this is refused with a warning and records nothing. It is replaced
// whole (a temporary file beside it, renamed over it), so a crash leaves the
// old record or the new one. It holds no secret. Thread-safe.

#include <cstddef>
#include <string>

namespace PendingInits {

constexpr std::size_t kMaxSerialBytes = 64;
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kMaxBytes = kMaxEntries * (kMaxSerialBytes + 1);

// "<generic data location>/Stolvex/pending-initializations".
std::string filePath();

// Whether an initialization of SERIAL began here and did not end; false when
// the file is missing or refused.
bool contains(const std::string& serial);

// Records SERIAL before the first command of its initialization; the oldest
// entry gives way when the file is full. False (logged) when the file could
// not be written.
bool begin(const std::string& serial);

// The initialization of SERIAL ended with an answer the program knows (done,
// or undone by the drive): its entry goes. False (logged) when the file could
// not be written.
bool end(const std::string& serial);

} // namespace PendingInits
