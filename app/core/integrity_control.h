#pragma once
// Integrity control: whether the program and the connected device may be
// trusted, decided against the checksum file "sxverify.txt" beside the
// program. Three results: the checksum file itself, the application entries
// and the device firmware. A failed check never ends the process; the
// windows lock their device operations while isOk() is false.
//
// GUI thread only; no lock.

#include <string>
#include <vector>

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
    // on standard output.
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
};

class integrity_control {
public:
    // Built on the first call, from the checksum file beside the executable.
    static integrity_control& instance();

    // Reads, checks and verifies the checksum file at PATH (empty: no file).
    // Never throws: failures are written to standard error and leave the
    // results not approved.
    explicit integrity_control(const std::string& path);

    // All three results approved.
    bool isOk() const;
    bool fileChecksumIsOk() const { return m_file.get_isApproved(); }
    bool applicationIsOk() const { return m_application.get_isApproved(); }
    bool InternalSoftIsOk() const { return m_internalSoft.get_isApproved(); }
    std::string getFileCS() const { return m_file.get_checksum_str(); }
    std::string getApplicationCS() const { return m_application.get_checksum_str(); }
    std::string getInternalSoftCS() const { return m_internalSoft.get_checksum_str(); }

    // Checks the device's firmware checksum (empty: no device, the firmware
    // result is then not approved and keeps its text).
    void reCheckWithNewFirmwareCS(const std::vector<uint8_t>& firmware);

private:
    void load();

    std::string m_path;
    std::string CSFileRam;
    BaseCSResultObject m_file;
    BaseCSResultObject m_application;
    BaseCSResultObject m_internalSoft;
};
