#pragma once
// This computer's record of the initializations it began and did not see
// end. A drive cut after its cipher type and before its life cycle holds
// what a finished drive holds once its administrator opened the open
// partition for writing: the chip alone cannot tell them apart, the host
// that began the work can. Another computer, and another user or HOME on
// this one, has no such record.
//
// An entry keeps what the drive will hold, and what it held, as this
// initialization leaves it (a Trace): it counts only while the chip still
// shows one of them, so a drive that was initialized again elsewhere, or
// whose initialization ran to its end while the entry could not be removed,
// reads by the chip alone.
//
// The file: PendingInits::filePath(), the user's own, at most kMaxBytes, one
// entry a line: the serial (1 to kMaxSerialBytes printable ASCII characters,
// no space), then " T T0 L0" (decimal; L0 "-" when unknown), or the serial
// alone (no trace: it counts whatever the chip shows). A line that is none
// of these is skipped with a warning; a file that is not the user's own
// regular file, a link or too large is refused with a warning and records
// nothing. It is replaced whole (a temporary file beside it, renamed over
// it), so a crash leaves the old record or the new one. It holds no secret.
// Thread-safe, and safe between copies of the program of one user: every
// change reads, changes and writes the record under an advisory lock on
// the file "pending-initializations.lock" beside it (waited for 5 s at
// most; a change that cannot have it fails as an unwritable record does).

#include <cstddef>
#include <cstdint>
#include <string>

namespace PendingInits {

constexpr std::size_t kMaxSerialBytes = 64;
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kMaxLineBytes = kMaxSerialBytes + 32;
constexpr std::size_t kMaxBytes = kMaxEntries * (kMaxLineBytes + 1);

// What this initialization leaves on the drive, read from its descriptive
// record (the time of initialization) and its life cycle.
struct Trace {
    // The time in the record this initialization writes.
    uint32_t initializedAt = 0;
    // The time in the whole record the drive held before; 0 for none.
    uint32_t heldBefore = 0;
    // The drive's life cycle before; -1 when it was not read.
    int lifecycleBefore = -1;
};

// The life cycle an initialization sets last.
constexpr int kFinishedLifecycle = 1;

// "<generic data location>/Stolvex/pending-initializations".
std::string filePath();
// The folder that holds it.
std::string folderPath();
// The file whose advisory lock every change holds, beside the record.
std::string lockPath();

// Whether the lock is held by another process now: its id, 0 when held by
// a process that cannot be named, -1 when it is free or cannot be opened.
long lockHolder();

// Whether a drive that holds the record TRACE's initialization writes, with
// LIFECYCLE, shows that initialization ran to its end: the life cycle it
// sets last, where the drive held another before.
bool showsEnd(const Trace& trace, int lifecycle);

// Whether an initialization of SERIAL began here and did not end, for a
// drive whose chip alone holds an initialized drive with RECORDTIME in its
// record and LIFECYCLE. An entry the chip shows to be stale (another
// initialization's record, or this one's with the life cycle it sets last
// where the drive held another) is dropped, logged, and false returned.
bool unfinished(const std::string& serial, uint32_t recordTime, int lifecycle);

// Records SERIAL with TRACE before the first command of its initialization,
// in place of an entry it had; the oldest entry gives way when the file is
// full. False (logged) when the file could not be written: the
// initialization must not start.
bool begin(const std::string& serial, const Trace& trace);

// The initialization of SERIAL ended with an answer the program knows (done,
// or undone by the drive): its entry goes. False (logged) when the file could
// not be written; the entry then no longer counts in this run.
bool end(const std::string& serial);

} // namespace PendingInits
