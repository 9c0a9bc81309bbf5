/*
 * Makes and removes temporary folders, reads and writes whole files, and makes a file appear as
 * another user's. AnotherUsersFile writes the text first and then tries chown; only when that
 * fails does it go on to the bind mount. m_error keeps the reason of a failed step, and m_bound
 * tells release whether there is a mount to undo.
 */
#include "testsupport/Files.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

TempDir::TempDir(const std::string& base, const std::string& prefix)
{
    std::string tmpl = base + "/" + prefix + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    // On failure m_path stays empty, which valid() reports and the destructor checks.
    if (::mkdtemp(buf.data()))
        m_path = buf.data();
}

TempDir::~TempDir()
{
    if (m_path.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

AnotherUsersFile::AnotherUsersFile(const std::string& path, const std::string& text) : m_path(path)
{
    if (!writeFile(path, text)) {
        m_error = "the file cannot be written";
        return;
    }
    // Root's files are its own: nobody's then.
    const uid_t other = ::geteuid() == 0 ? 65534 : 0;
    if (::chown(path.c_str(), other, static_cast<gid_t>(-1)) == 0)
        return;
    // Saved at once because the later calls overwrite errno, and the last message gives both
    // reasons.
    const int chownError = errno;
    // In the machine's own user namespace the host name is the machine's.
    if (readFile("/proc/self/uid_map").find("4294967295") != std::string::npos) {
        m_error = std::string("the file cannot be given away: ") + std::strerror(chownError);
        return;
    }
    // The kernel adds the line feed when the file is read, so "box\n" is set as "box".
    const std::string name = text.substr(0, text.empty() ? 0 : text.size() - 1);
    if (text.empty() || text.back() != '\n' || name.size() > 64) {
        m_error = "the text is no host name and its newline";
        return;
    }
    if (::sethostname(name.data(), name.size()) != 0 ||
        ::mount("/proc/sys/kernel/hostname", path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = std::string("the file cannot be given away (") + std::strerror(chownError) +
                  ") nor shown as the real root's (" + std::strerror(errno) + "): run under tests/support/own-user-ns";
        return;
    }
    m_bound = true;
    struct stat st {};
    // Proves the effect of the mount by asking who owns the file now seen at the path.
    if (::stat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid())
        m_error = "the bound host-name file is this user's own";
}

AnotherUsersFile::~AnotherUsersFile()
{
    release();
}

void AnotherUsersFile::release()
{
    // A detached unmount works even while the file is still open somewhere. Clearing m_bound makes
    // the destructor's later call do nothing.
    if (m_bound)
        ::umount2(m_path.c_str(), MNT_DETACH);
    m_bound = false;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields an end iterator at once, hence the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& text)
{
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare file name has no parent to create. An error here is not looked at, since the open
    // below then fails too.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

} // namespace testsupport
