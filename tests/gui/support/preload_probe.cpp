// Preloaded into the whole program (LD_PRELOAD) by the tests, so that they
// watch it from inside without a hook of the program's own. It acts only in
// the executable STOLVEX_PROBE_PROGRAM names (not in a shell that starts it):
//
// STOLVEX_PROBE_START=FILE: this library's initializer, which runs before
// the program's own initializers and main, as every library's does, writes
// into FILE whether the standard descriptors were open then, whether the
// signals that run the quit were held, and whether the descriptors were
// already open when the program held them (the program's sigprocmask comes
// here first); then the process ends with 0, before the program starts.
//
// STOLVEX_PROBE_EXIT_FIFO=FIFO: a thread of its own, made by this library's
// initializer, waits for a line on the named pipe FIFO, then calls exit(3)
// on that thread, as a library's thread may.
//
// STOLVEX_PROBE_BEFORE_HANDLER=FILE: when the program first sets its SIGTERM
// handler, the call waits here: it creates FILE, then waits until SIGTERM is
// pending (for 60 s at the most) before it sets the handler. So the test
// sends its signal while the program starts, at a moment the test holds
// open: a SIGTERM that is not held then ends the process at once.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

bool standardDescriptorsOpen()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (::fcntl(fd, F_GETFD) == -1)
            return false;
    return true;
}

// -1 until the program first holds SIGTERM; then whether the standard
// descriptors were open at that moment.
std::atomic<int> g_openWhenHeld{-1};

// Whether this process is the program STOLVEX_PROBE_PROGRAM names.
std::atomic<bool> g_inProgram{false};

void reportStart(const char* path)
{
    const bool open = standardDescriptorsOpen();
    sigset_t mask;
    sigemptyset(&mask);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::dprintf(fd, "open at library start: %d\nheld at library start: %d\nopen when held: %d\n", open ? 1 : 0,
                  sigismember(&mask, SIGTERM) == 1 ? 1 : 0, g_openWhenHeld.load());
        ::close(fd);
    }
    ::_exit(0);
}

void exitOnLine(const char* fifo)
{
    std::thread([fifo] {
        const int fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
        char c = 0;
        if (fd >= 0 && ::read(fd, &c, 1) == 1)
            std::exit(3);
    }).detach();
}

__attribute__((constructor)) void startProbe()
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    const char* program = std::getenv("STOLVEX_PROBE_PROGRAM");
    if (n <= 0 || !program)
        return;
    self[n] = '\0';
    char wanted[4096];
    if (!::realpath(program, wanted) || std::strcmp(self, wanted) != 0)
        return;
    g_inProgram.store(true);
    if (const char* path = std::getenv("STOLVEX_PROBE_START"))
        reportStart(path);
    if (const char* fifo = std::getenv("STOLVEX_PROBE_EXIT_FIFO"))
        exitOnLine(fifo);
}

// The first setting of a SIGTERM handler waits until SIGTERM is pending.
void waitBeforeHandler(int number, const struct sigaction* action)
{
    static std::atomic<bool> waited{false};
    const char* path = std::getenv("STOLVEX_PROBE_BEFORE_HANDLER");
    if (number != SIGTERM || !action || !path || !g_inProgram.load() || waited.exchange(true))
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        sigset_t pending;
        sigemptyset(&pending);
        if (::sigpending(&pending) == 0 && sigismember(&pending, SIGTERM) == 1)
            return;
        ::usleep(1000);
    }
}

} // namespace

// The program's sigaction, and every other caller's, passed on to the C
// library's (after the wait above, where it applies).
extern "C" int sigaction(int number, const struct sigaction* action, struct sigaction* old)
{
    waitBeforeHandler(number, action);
    using Next = int (*)(int, const struct sigaction*, struct sigaction*);
    static const Next next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "sigaction"));
    return next(number, action, old);
}

// The program's sigprocmask, and every other caller's, passed on to the C
// library's unchanged.
extern "C" int sigprocmask(int how, const sigset_t* set, sigset_t* old)
{
    if (how == SIG_BLOCK && set && sigismember(set, SIGTERM) == 1 && g_openWhenHeld.load() < 0)
        g_openWhenHeld.store(standardDescriptorsOpen() ? 1 : 0);
    using Next = int (*)(int, const sigset_t*, sigset_t*);
    static const Next next = reinterpret_cast<Next>(::dlsym(RTLD_NEXT, "sigprocmask"));
    return next(how, set, old);
}
