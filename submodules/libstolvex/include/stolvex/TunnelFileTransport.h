#pragma once
// The MSCD2CCID driver: each command is written as a framed request into one
// sector of a file on the drive's volume, and the framed answer is polled
// from the same sector. No descriptor stays open between exchanges.

#include "stolvex/ApduTransport.h"

#include <string>

// Candidate tunnel files, relative to the mount point, tried in this order.
extern const char* const SX_LIB_FILE_NAME1; // "readme.pdf"
extern const char* const SX_LIB_FILE_NAME2; // "stolvex.exe"
extern const char* const SX_LIB_FILE_NAME3; // "Windows/stolvex.exe"
extern const char* const SX_LIB_FILE_NAME4; // "Windows_x64/stolvex.exe"
extern const char* const SX_LIB_FILE_NAME5; // "Windows_x86/stolvex.exe"

class TunnelFileTransport : public ApduTransport {
public:
    static constexpr long kSectorOffset = 0x9400;
    static constexpr long kSectorSize = 512;

    struct Settings {
        long long pollIntervalMs = 10; // also the pause after writing the request
        unsigned maxPolls = 10000;     // reads per attempt
        unsigned attempts = 3;         // attempts per command
    };

    // For the probe of a newly seen volume: a silent drive costs seconds,
    // not the minutes of the drive's own timings.
    static Settings probeSettings();

    // Looks up the tunnel file under the mount point; logs "Can't create
    // applet object" when there is none (every exchange then fails).
    explicit TunnelFileTransport(const std::string& mountPoint);
    TunnelFileTransport(const std::string& mountPoint, const Settings& settings);

    TransmitBy transmitBy() const override { return MSCD2CCID; }
    // Throws stolvex::ProcessQuitting once the process quits, also while it
    // polls for an answer.
    bool exchange(const std::vector<uint8_t>& command, std::vector<uint8_t>& answer) override;
    unsigned attempts() const override { return m_settings.attempts; }

    // The first of the five candidate files that exists, or empty.
    static std::string getAPDUFilePath(const std::string& mountPoint);

    const std::string& filePath() const { return m_filePath; }
    const Settings& settings() const { return m_settings; }

    // A factory that builds tunnel transports with these settings and PC/SC
    // transports as usual.
    static ApduTransportFactory factory(const Settings& settings);

private:
    std::string m_mountPoint;
    std::string m_filePath;
    Settings m_settings;
};
