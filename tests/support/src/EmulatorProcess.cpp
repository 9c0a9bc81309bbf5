/*
 * Runs a child program with its standard input and output tied to two pipes and talks to it in
 * lines. start builds the argument list, forks and reads until "ready"; control then writes one
 * command and reads until its answer; stop asks the child to quit, reaps it and closes the pipes.
 * Replies pass through readLine, which keeps bytes beyond a line feed in m_buffer for the next
 * call. A positive m_pid marks a child that stop has not yet dealt with, so control belongs
 * between a successful start and stop.
 */
#include "testsupport/EmulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace testsupport {

std::string EmulatorProcess::programPath()
{
    // A variable that is set but empty counts as unset.
    if (const char* p = std::getenv("STOLVEX_CHIP_EMULATOR"))
        if (*p)
            return p;
    return STOLVEX_CHIP_EMULATOR_PATH;
}

EmulatorProcess::EmulatorProcess(EmulatorOptions options) : m_options(std::move(options)) {}

EmulatorProcess::~EmulatorProcess()
{
    // The child has to be gone before the folder holding its state file is removed. m_tempDir is
    // set only when start made the folder, so a state file named by the caller stays.
    stop();
    if (!m_tempDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_tempDir, ec);
    }
}

bool EmulatorProcess::running() const
{
    // Signal 0 delivers nothing and only asks whether the pid exists; a child that has ended still
    // has one until it is reaped.
    return m_pid > 0 && ::kill(m_pid, 0) == 0;
}

bool EmulatorProcess::start(std::chrono::milliseconds timeout)
{
    if (m_pid > 0)
        return false;
    // The chosen path is stored in the options, so a second start after stop names the same state
    // file again.
    if (m_options.stateFile.empty()) {
        if (m_tempDir.empty()) {
            const char* t = std::getenv("TMPDIR");
            std::string tmpl = std::string(t && *t ? t : "/tmp") + "/stolvex-emu.XXXXXX";
            // mkdtemp fills in the X characters in place and needs a writable, null-terminated
            // copy.
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            if (!::mkdtemp(buf.data()))
                return false;
            m_tempDir = buf.data();
        }
        m_options.stateFile = m_tempDir + "/chip.state";
    }

    std::vector<std::string> args{programPath(), "--state", m_options.stateFile, "--serial", m_options.serial};
    if (!m_options.tunnelDir.empty()) {
        args.push_back("--tunnel");
        args.push_back(m_options.tunnelDir);
    } else {
        args.push_back("--vpcd");
        args.push_back(std::to_string(m_options.vpcdPort));
    }
    if (m_options.permissive)
        args.push_back("--permissive");
    if (m_options.bareAnswers)
        args.push_back("--bare-answers");
    if (m_options.strict)
        args.push_back("--strict");
    args.insert(args.end(), m_options.extraArgs.begin(), m_options.extraArgs.end());

    // Close-on-exec keeps the original pipe ends out of the new program; the dup2 copies on 0 and
    // 1 do not carry the flag. If the child kept the write end of its own input, it would never
    // see end of file there.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    // These pointers borrow the strings in args, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
        return false;
    }
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execv(argv[0], argv.data());
        // Reached only when the exec failed. _exit skips the exit handlers and stream buffers
        // copied from the parent, which then sees its pipe end and gives up waiting for "ready".
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_pid = pid;
    m_toChild = in[1];
    m_fromChild = out[0];
    m_exitCode = -1;
    m_buffer.clear();

    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (readLine(line, deadline)) {
        m_lastReply = line;
        if (line == "ready")
            return true;
    }
    stop();
    return false;
}

bool EmulatorProcess::readLine(std::string& line, std::chrono::steady_clock::time_point deadline)
{
    while (true) {
        // Buffered text is looked at before the clock, so a line that has already arrived is
        // returned even past the deadline. After a read of "ready\nok\n" this call gives "ready"
        // and the next one "ok".
        auto nl = m_buffer.find('\n');
        if (nl != std::string::npos) {
            line = m_buffer.substr(0, nl);
            m_buffer.erase(0, nl + 1);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || m_fromChild < 0)
            return false;
        pollfd p{m_fromChild, POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        // The remaining time is worked out anew on each round, so an interrupted poll does not
        // lengthen the wait.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        char buf[512];
        ssize_t n = ::read(m_fromChild, buf, sizeof buf);
        if (n <= 0)
            return false;
        m_buffer.append(buf, static_cast<std::size_t>(n));
    }
}

bool EmulatorProcess::control(const std::string& command, std::chrono::milliseconds timeout)
{
    if (m_toChild < 0)
        return false;
    std::string msg = command + "\n";
    if (::write(m_toChild, msg.data(), msg.size()) != static_cast<ssize_t>(msg.size()))
        return false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string line;
    while (readLine(line, deadline)) {
        m_lastReply = line;
        if (line == "ok")
            return true;
        // Only the start of the line is compared, so the reason after "error" remains readable in
        // lastReply. Lines that are neither answer are passed over.
        if (line.rfind("error", 0) == 0)
            return false;
    }
    return false;
}

void EmulatorProcess::stop()
{
    if (m_pid <= 0)
        return;
    if (m_toChild >= 0) {
        static const char quit[] = "quit\n";
        // The child may have ended already, and writing to a pipe without a reader would otherwise
        // kill the test program.
        signal(SIGPIPE, SIG_IGN);
        (void)!::write(m_toChild, quit, sizeof quit - 1);
        ::close(m_toChild);
        m_toChild = -1;
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool reaped = false;
    while (std::chrono::steady_clock::now() < deadline) {
        pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        // ECHILD means there is no child left to wait for; its status is unknown, so m_exitCode
        // stays -1.
        if (r == m_pid || (r < 0 && errno == ECHILD)) {
            reaped = r == m_pid;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!reaped && ::kill(m_pid, 0) == 0) {
        ::kill(m_pid, SIGKILL);
        reaped = ::waitpid(m_pid, &status, 0) == m_pid;
    }
    // Follows the shell's convention: exit status 3 gives 3, death by SIGKILL (9) gives 137.
    if (reaped)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (m_fromChild >= 0) {
        ::close(m_fromChild);
        m_fromChild = -1;
    }
    m_pid = -1;
}

} // namespace testsupport
