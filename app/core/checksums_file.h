#pragma once
// The checksum file "sxverify.txt" and its verifier.
//
// Format (lines end with LF; CR and LF are stripped from every line):
//   line 1        header, any text, required
//   path:HEX      a file to check: Streebog-256 of its bytes, 64 upper-case hex
//                 digits; a relative path is taken from the checksum file's folder
//   $:HEX         the device firmware checksum, upper-case hex of the applet's answer
//   (empty)       skipped, still counted
//   :HEX          final line: Streebog-256 of the header and every entry and "$"
//                 line, line ends removed, concatenated; reading stops here

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// Reading bounds. A checksum file holds a header and a few short lines; an
// entry names a program. Larger files are refused rather than read.
constexpr std::size_t kChecksumsFileMaxBytes = std::size_t(1) << 20;
constexpr std::uint64_t kChecksumEntryMaxBytes = std::uint64_t(256) << 20;

// One verified item. `bytes` is left empty by the verifier.
struct CSVerifyResult {
    std::string computed;
    std::string expected;
    std::vector<uint8_t> bytes;
    bool ok = false;
    // Application group only: the path of the entry the group reports (the
    // first one that failed, or the last one when all matched).
    std::string entry;
};

struct CSVerifyAnswer {
    CSVerifyResult file;        // the final line against the file's own lines
    CSVerifyResult application; // the path entries: ok only when there is one and all match
    CSVerifyResult firmware;    // the "$" line against the device value
};

// Reads and verifies the checksum file at `path`. `device` is the firmware
// checksum the device reported, empty when no device is known. Throws
// std::runtime_error when the file cannot be opened, is not a regular file,
// is larger than kChecksumsFileMaxBytes or is malformed; prints
// "Checksums in the file bytes file verified" once the final line is accepted.
// An entry naming anything but a regular file of at most
// kChecksumEntryMaxBytes is a failed entry; nothing blocks or grows unbounded.
CSVerifyAnswer verify_checksums_file(const std::string& path, const std::vector<uint8_t>& device);

// The reading itself. Relative entry paths are resolved against `baseDir`
// (empty: the working directory). Throws once more than
// kChecksumsFileMaxBytes have been read from the stream.
CSVerifyAnswer verify_checksums_file_intl(std::istream& in, const std::vector<uint8_t>& device,
                                          const std::string& baseDir = std::string());

// The whole of a regular file of at most maxBytes; throws std::runtime_error
// when it cannot be opened or read, is not a regular file or is larger. A
// FIFO or device is never waited on.
std::string read_file(const std::string& path, std::size_t maxBytes = kChecksumsFileMaxBytes);

// Streebog-256 of a regular file of at most maxBytes, read in pieces; throws
// std::runtime_error as read_file does.
std::vector<uint8_t> hash_file_stribog256(const std::string& path, std::uint64_t maxBytes = kChecksumEntryMaxBytes);

// Streebog-256 of the data, 32 bytes; throws std::runtime_error "Hashing failed".
std::vector<uint8_t> get_hash_stribog256(const uint8_t* data, std::size_t length);

// "%02X" per byte, `separator` between neighbours.
std::string to_hex(const uint8_t* bytes, std::size_t length, const std::string& separator);

// Pieces between occurrences of `delimiter`, empty pieces included; throws
// std::invalid_argument for an empty delimiter.
std::vector<std::string> split(const std::string& text, const std::string& delimiter);
