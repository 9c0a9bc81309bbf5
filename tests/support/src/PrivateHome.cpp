// Every test program runs with a home of its own: a new folder under the
// build tree, made before main and removed when the program ends, so that
// nothing a test, or a program it starts, writes under $HOME (settings, the
// event logs under Documents) reaches the home of whoever runs the tests. A
// test program started by another one keeps the home it was handed.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr const char* kGivenHome = "STOLVEX_TEST_HOME";

bool isDirectory(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string makeHome(const std::string& parent)
{
    std::error_code ignored;
    std::filesystem::create_directories(parent, ignored);
    std::string path = parent + "/" + program_invocation_short_name + ".XXXXXX";
    return mkdtemp(path.data()) ? path : std::string();
}

class PrivateHome {
public:
    PrivateHome()
    {
        const char* given = std::getenv(kGivenHome);
        const char* home = std::getenv("HOME");
        if (given && home && std::strcmp(given, home) == 0 && isDirectory(home))
            return;
        m_path = makeHome(STOLVEX_TEST_HOMES_DIR);
        if (m_path.empty()) {
            const char* tmp = std::getenv("TMPDIR");
            m_path = makeHome(std::string(tmp && *tmp ? tmp : "/tmp") + "/stolvex-test-homes");
        }
        if (m_path.empty()) {
            std::fprintf(stderr, "%s: cannot make a private home for the tests: %s\n", program_invocation_short_name,
                         std::strerror(errno));
            std::abort();
        }
        m_owner = getpid();
        setenv("HOME", m_path.c_str(), 1);
        setenv(kGivenHome, m_path.c_str(), 1);
        // Each of these would otherwise lead out of the new home.
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
            unsetenv(name);
    }
    ~PrivateHome()
    {
        // A forked child (a death test) ends without taking its parent's home.
        if (m_path.empty() || getpid() != m_owner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::string m_path;
    pid_t m_owner = 0;
};

// Before every other static object, so that none of them sees the real home.
PrivateHome privateHome __attribute__((init_priority(101)));

} // namespace
