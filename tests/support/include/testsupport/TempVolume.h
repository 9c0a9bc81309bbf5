#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

// A temporary directory standing in for the drive's mounted volume, on a
// filesystem that accepts O_DIRECT (the host's tunnel transport needs it).
class TempVolume {
public:
    TempVolume();
    ~TempVolume();
    TempVolume(const TempVolume&) = delete;
    TempVolume& operator=(const TempVolume&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }

    // Creates NAME (default "readme.pdf") of SIZE zero bytes; false on failure.
    bool createTunnelFile(const std::string& name = "readme.pdf", std::size_t size = 65536);
    // Full path of the file made by createTunnelFile (or readme.pdf).
    std::string tunnelFile() const;

    // True when a file in DIR accepts an aligned O_DIRECT write.
    static bool acceptsODirect(const std::string& dir);

private:
    std::string m_path;
    std::string m_tunnelName = "readme.pdf";
};

} // namespace testsupport
