#pragma once
// Integrity control: whether the program and the connected device may be
// trusted, decided against the checksum file "sxverify.txt" beside the
// program. Three results: the checksum file itself, the application entries
// and the device firmware. A failed check never ends the process; the
// windows lock their device operations while isOk() is false.
//
// The program's own file is hashed once per process, on a thread of its own
// started by the constructor; a getter that needs that verdict waits for
// it. A firmware re-check reuses it while the checksum file and every
// listed file keep their identity (device, inode, size, modification and
// change times) and then only compares the firmware entry. The owner can set
// a file's modification time back; its change time only the kernel sets.
//
// The getters and the re-check are called from the GUI thread only.

#include <future>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/checksums_file.h"

// One result: approved, and the checksum text shown for it.
class BaseCSResultObject {
public:
    bool get_isApproved() const { return approved; }
    const std::string& get_checksum_str() const { return checksum; }

    bool approved = false;
    std::string checksum;
};

// A checksum text and the bytes it stands for.
struct BaseCSObject {
    std::string text;
    std::vector<uint8_t> bytes;
};

// The bytes of a hexadecimal text without separator. Throws
// std::runtime_error for an odd length or a character that is not a
// hexadecimal digit.
std::vector<uint8_t> from_hex(const std::string& text);

// Where the checksum file is: beside the running executable.
class CSFilePath {
public:
    static CSFilePath& instance();
    // The full path of the checksum file, empty when it could not be opened.
    const std::string& path() const { return m_path; }

    // The checksum file in the directory of PROGRAMPATH ("." when the path
    // holds no directory), or empty when it cannot be opened; reports which
    // in the log.
    static std::string locate(const std::string& programPath);

private:
    CSFilePath();
    std::string m_path;
};

// The strict syntax check run before the verifier.
class CSFileRamParser {
public:
    // Throws std::runtime_error with the file's first fault.
    void parse(const std::string& bytes);

    BaseCSObject finalChecksum;
    BaseCSObject application;
    BaseCSObject firmware;
    // The paths of every entry line, in file order.
    std::vector<std::string> entries;
};

// What tells a file apart from a changed or replaced one.
struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    long long ctimeNs = 0;

    // The identity of the file at PATH now; unknown when it cannot be read.
    static FileIdentity of(const std::string& path);
    bool operator==(const FileIdentity& other) const
    {
        return known && other.known && device == other.device && inode == other.inode && size == other.size &&
               mtimeNs == other.mtimeNs && ctimeNs == other.ctimeNs;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

class integrity_control {
public:
    // Built on the first call, from the checksum file beside the executable.
    static integrity_control& instance();

    // Reads, checks and verifies the checksum file at PATH (empty: no file).
    // Never throws: failures are logged as errors and leave the
    // results not approved.
    explicit integrity_control(const std::string& path);

    // Movable: the hash thread holds nothing of the object.
    integrity_control(integrity_control&&) = default;
    integrity_control& operator=(integrity_control&&) = default;
    ~integrity_control();

    // All three results approved. Does not wait for the program's hash when
    // the firmware result already decides it.
    bool isOk() const;
    bool fileChecksumIsOk() const { return settled().m_file.get_isApproved(); }
    bool applicationIsOk() const { return settled().m_application.get_isApproved(); }
    bool InternalSoftIsOk() const { return settled().m_internalSoft.get_isApproved(); }
    std::string getFileCS() const { return settled().m_file.get_checksum_str(); }
    std::string getApplicationCS() const { return settled().m_application.get_checksum_str(); }
    std::string getInternalSoftCS() const { return settled().m_internalSoft.get_checksum_str(); }

    // Checks the device's firmware checksum (empty: no device, the firmware
    // result is then not approved and keeps its text).
    void reCheckWithNewFirmwareCS(const std::vector<uint8_t>& firmware);

private:
    struct Identities {
        FileIdentity checksumFile;
        std::vector<FileIdentity> entries;
    };

    void load();
    Identities identities() const;
    // The results with the start-up verification taken in (waits for it).
    const integrity_control& settled() const;
    void settle();

    std::string m_path;
    std::string CSFileRam;
    std::vector<std::string> m_entries;
    std::future<CSVerifyAnswer> m_pending;
    // Before the start-up hash began; still equal after it, or cleared.
    Identities m_verifiedIdentities;
    bool m_verified = false;
    // The "$" reference as the verifier read it at start-up.
    std::string m_firmwareExpected;
    // Known without the hash: with no device value a non-empty "$"
    // reference can never be approved.
    bool m_firmwareMayPass = false;
    BaseCSResultObject m_file;
    BaseCSResultObject m_application;
    BaseCSResultObject m_internalSoft;
};
