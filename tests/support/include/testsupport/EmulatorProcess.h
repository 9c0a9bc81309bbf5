#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct EmulatorOptions {
    std::string serial = "STX10001";
    // Exactly one of the two front ends: a vpcd port or a tunnel directory.
    int vpcdPort = 0;
    std::string tunnelDir;
    // Empty: a fresh state file in a private temporary directory.
    std::string stateFile;
    bool permissive = false;
    bool bareAnswers = false;
    bool strict = false;
    std::vector<std::string> extraArgs;
};

// The chip emulator program as a child process, driven through its control
// lines on standard input.
class EmulatorProcess {
public:
    explicit EmulatorProcess(EmulatorOptions options = {});
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts the program and waits for its "ready" line.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Sends one control line and waits for "ok" (false on "error ..." or timeout).
    bool control(const std::string& line, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Sends "quit", waits, kills after a grace period. Idempotent.
    void stop();

    bool running() const;
    pid_t pid() const { return m_pid; }
    int exitCode() const { return m_exitCode; }
    const std::string& stateFile() const { return m_options.stateFile; }
    const std::string& serial() const { return m_options.serial; }
    const std::string& lastReply() const { return m_lastReply; }

    // $STOLVEX_CHIP_EMULATOR, else the program built with this tree.
    static std::string programPath();

private:
    bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline);

    EmulatorOptions m_options;
    std::string m_tempDir;
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    int m_exitCode = -1;
    std::string m_buffer;
    std::string m_lastReply;
};

} // namespace testsupport
