/*
 * Finds a folder whose file system takes direct writes and makes a private directory there,
 * removed again by the destructor. The constructor probes its candidates in order with
 * acceptsODirect and keeps the first that works; if none does, m_path stays empty and
 * createTunnelFile refuses.
 */
#include "testsupport/TempVolume.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace testsupport {

bool TempVolume::acceptsODirect(const std::string& dir)
{
    // The process id keeps test programs running side by side from sharing a probe file.
    std::string probe = dir + "/.odirect-probe-" + std::to_string(getpid());
    int fd = ::open(probe.c_str(), O_CREAT | O_RDWR | O_DIRECT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    void* buf = nullptr;
    bool ok = false;
    // Direct I/O needs an aligned buffer as well as an aligned length and offset. The 4096-byte
    // write is tried for storage that refuses 512-byte blocks.
    if (posix_memalign(&buf, 4096, 4096) == 0) {
        std::memset(buf, 0, 4096);
        ok = ::pwrite(fd, buf, 512, 0) == 512 || ::pwrite(fd, buf, 4096, 0) == 4096;
        std::free(buf);
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return ok;
}

TempVolume::TempVolume()
{
    std::vector<std::string> candidates;
    // A folder named by the environment is tried before the built-in choices.
    if (const char* v = std::getenv("STOLVEX_TEST_VOLUME_DIR"))
        candidates.emplace_back(v);
    candidates.emplace_back("/var/tmp");
    std::error_code ec;
    candidates.push_back(std::filesystem::current_path(ec).string());
    if (const char* t = std::getenv("TMPDIR"))
        candidates.emplace_back(t);
    candidates.emplace_back("/tmp");
    for (const auto& base : candidates) {
        if (base.empty() || !acceptsODirect(base))
            continue;
        std::string tmpl = base + "/stolvex-volume.XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data())) {
            m_path = buf.data();
            return;
        }
    }
}

TempVolume::~TempVolume()
{
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

bool TempVolume::createTunnelFile(const std::string& name, std::size_t size)
{
    if (m_path.empty())
        return false;
    // Stored first because tunnelFile builds the path from it.
    m_tunnelName = name;
    std::string file = tunnelFile();
    int fd = ::open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::vector<char> zeros(size, 0);
    bool ok = ::write(fd, zeros.data(), zeros.size()) == static_cast<ssize_t>(zeros.size());
    // fsync stands before the && so that it runs even after a failed write, and success needs
    // both.
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    return ok;
}

std::string TempVolume::tunnelFile() const
{
    return m_path + "/" + m_tunnelName;
}

} // namespace testsupport
