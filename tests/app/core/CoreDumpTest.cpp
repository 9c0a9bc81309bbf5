// The program's memory holds passwords: it leaves no core and no other
// process of the same user reads it. The real program runs here (offscreen,
// where it waits at its box about the missing tray), started with its core
// limit raised, beside a process the system lets dump and be read: each
// check is judged against that one, so a system that makes no core at all
// is told apart from a program that makes none.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the watching process saw, written to the test in one piece.
struct Seen {
    bool started = false;
    int controlReadErrno = -1; // 0 when the read was let through
    int programReadErrno = -1;
    int controlStatus = 0;
    int programStatus = 0;
    char limits[4096] = {};
};

// A process of the same user as any other program the user runs: root's
// CAP_SYS_PTRACE (and that of the namespace the tests may run in as root)
// taken out of what it uses, so that the program's own setting decides.
bool dropPtraceCapability()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[CAP_SYS_PTRACE / 32].effective &= ~(1u << (CAP_SYS_PTRACE % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Forks PATH with ARGV in FOLDER, its core limit as high as it may go and
// its output on OUT (when >= 0); returns once it has been executed.
pid_t startWithCores(const char* folder, const char* path, char* const argv[], int out)
{
    int execd[2];
    if (::pipe2(execd, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit core {};
        ::getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        ::setrlimit(RLIMIT_CORE, &core);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        if (::chdir(folder) == 0)
            ::execv(path, argv);
        ::_exit(127);
    }
    ::close(execd[1]);
    char byte;
    while (::read(execd[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(execd[0]);
    return pid;
}

int readErrno(pid_t pid)
{
    char local = 0;
    struct iovec here {
        &local, 1
    };
    struct iovec there {
        nullptr, 1
    }; // no page there: EFAULT once the read is let through
    return ::process_vm_readv(pid, &here, 1, &there, 1, 0) < 0 ? errno : 0;
}

bool waitForLine(int fd, const char* line)
{
    std::string seen;
    char buf[4096];
    while (seen.find(line) == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1)
            return false;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

int abortAndReap(pid_t pid)
{
    ::kill(pid, SIGABRT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// In a child of the test that starts both processes itself (a parent may
// read its children under any ptrace policy).
[[noreturn]] void watch(int report, const char* controlFolder, const char* programFolder)
{
    Seen seen;
    if (!dropPtraceCapability())
        ::_exit(2);
    char sleepPath[] = "/bin/sleep";
    char sleepFor[] = "120";
    char* const sleepArgv[] = {sleepPath, sleepFor, nullptr};
    const pid_t control = startWithCores(controlFolder, sleepPath, sleepArgv, -1);
    int out[2];
    if (control < 0 || ::pipe(out) != 0)
        ::_exit(3);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char programPath[] = STOLVEX_PROGRAM_PATH;
    char* const programArgv[] = {programPath, nullptr};
    const pid_t program = startWithCores(programFolder, programPath, programArgv, out[1]);
    ::close(out[1]);
    seen.started = program > 0 && waitForLine(out[0], "Application Stolvex is running...");
    if (seen.started) {
        seen.controlReadErrno = readErrno(control);
        seen.programReadErrno = readErrno(program);
        const std::string limits = "/proc/" + std::to_string(program) + "/limits";
        const int fd = ::open(limits.c_str(), O_RDONLY);
        if (fd >= 0) {
            const ssize_t n = ::read(fd, seen.limits, sizeof seen.limits - 1);
            (void)n;
            ::close(fd);
        }
    }
    seen.controlStatus = abortAndReap(control);
    if (program > 0)
        seen.programStatus = abortAndReap(program);
    const ssize_t n = ::write(report, &seen, sizeof seen);
    ::_exit(n == static_cast<ssize_t>(sizeof seen) ? 0 : 4);
}

// The limits file's line for the core size: its soft and hard values and
// unit, one space apart.
std::string coreLimitOf(const char* limits)
{
    const char* const name = "Max core file size";
    const char* line = std::strstr(limits, name);
    if (!line)
        return std::string();
    line += std::strlen(name);
    return QString::fromLatin1(line, static_cast<int>(std::strcspn(line, "\n"))).simplified().toStdString();
}

TEST(CoreDumpTest, TheProgramLeavesNoCoreAndIsNotReadByAnotherProcessOfItsUser)
{
#ifdef STOLVEX_CORE_DUMPS
    GTEST_SKIP() << "Built with STOLVEX_CORE_DUMPS: the program leaves cores by request";
#endif
    QTemporaryDir controlFolder;
    QTemporaryDir programFolder;
    ASSERT_TRUE(controlFolder.isValid() && programFolder.isValid());
    const std::string controlPath = controlFolder.path().toStdString();
    const std::string programPath = programFolder.path().toStdString();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t watcher = ::fork();
    ASSERT_GE(watcher, 0);
    if (watcher == 0) {
        ::close(report[0]);
        watch(report[1], controlPath.c_str(), programPath.c_str());
    }
    ::close(report[1]);
    Seen seen;
    std::size_t got = 0;
    while (got < sizeof seen) {
        const ssize_t n = ::read(report[0], reinterpret_cast<char*>(&seen) + got, sizeof seen - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(watcher, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(got, sizeof seen);
    ASSERT_TRUE(seen.started);

    // Its core limit is 0, the hard one too, though it was started with more.
    EXPECT_EQ(coreLimitOf(seen.limits), "0 0 bytes") << seen.limits;

    // Its memory is refused to a process of the same user, which reads the
    // other process's.
    EXPECT_EQ(seen.controlReadErrno, EFAULT) << std::strerror(seen.controlReadErrno);
    EXPECT_EQ(seen.programReadErrno, EPERM) << std::strerror(seen.programReadErrno);

    // A crash leaves no core, where the other process's left one.
    ASSERT_TRUE(WIFSIGNALED(seen.controlStatus) && WIFSIGNALED(seen.programStatus));
    EXPECT_EQ(WTERMSIG(seen.programStatus), SIGABRT);
    if (!WCOREDUMP(seen.controlStatus))
        GTEST_SKIP() << "This system makes no core of any process (core pattern, core limit): the crash is not judged";
    EXPECT_FALSE(WCOREDUMP(seen.programStatus)) << "the program left a core";
}

} // namespace
