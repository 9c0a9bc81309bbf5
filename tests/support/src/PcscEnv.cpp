/*
 * Reads the test environment's reader names and ports from environment variables, and controls the
 * daemon by running a script named in another one. The variables are read afresh on every call,
 * and an unset one gives an empty or zero result. The stop, start and restart functions differ
 * only in the arguments they pass to runWithPcscd.
 */
#include "testsupport/PcscEnv.h"

#include <cstdlib>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {
std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}
} // namespace

bool insidePcscd()
{
    return !env("STOLVEX_PCSCD_PID").empty();
}

std::vector<std::string> readerNames()
{
    std::vector<std::string> out;
    std::string all = env("STOLVEX_READERS");
    if (all.empty())
        return out;
    // "A;B" gives A and B; a trailing semicolon adds an empty last name.
    std::size_t start = 0;
    while (true) {
        std::size_t end = all.find(';', start);
        out.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

std::string readerName(std::size_t index)
{
    auto names = readerNames();
    return index < names.size() ? names[index] : std::string();
}

std::vector<int> vpcdPorts()
{
    std::vector<int> out;
    std::istringstream in(env("STOLVEX_VPCD_PORTS"));
    int port = 0;
    // Ports are separated by white space, and reading ends at the first text that is no number.
    while (in >> port)
        out.push_back(port);
    return out;
}

int vpcdPort(std::size_t index)
{
    auto ports = vpcdPorts();
    return index < ports.size() ? ports[index] : 0;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout, std::chrono::milliseconds step)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it is checked at least once even with a zero
    // timeout.
    while (true) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

namespace {
bool runWithPcscd(const std::string& arguments)
{
    const std::string script = env("STOLVEX_WITH_PCSCD");
    if (script.empty())
        return false;
    // The new pid goes to the pid file; standard output stays quiet.
    const std::string command = "'" + script + "' " + arguments + " >/dev/null";
    // Zero means the shell ran and the script exited with 0; other results count as failure.
    return std::system(command.c_str()) == 0;
}
} // namespace

bool stopPcscd(bool kill)
{
    return runWithPcscd(kill ? "--stop --kill" : "--stop");
}

bool startPcscd()
{
    return runWithPcscd("--start");
}

bool restartPcscd(bool kill, std::chrono::milliseconds down)
{
    std::ostringstream arguments;
    // The script is given seconds: 1500 ms becomes 1.5.
    arguments << "--restart --down " << static_cast<double>(down.count()) / 1000.0 << (kill ? " --kill" : "");
    return runWithPcscd(arguments.str());
}

std::string supportDir()
{
    return STOLVEX_TEST_SUPPORT_DIR;
}

} // namespace testsupport
