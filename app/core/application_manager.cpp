#include "core/application_manager.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QSocketNotifier>
#include <QSystemSemaphore>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "stolvex/Logger.h"
#include "zkr_hash.h"

namespace proc {

const char* const kRunMarkerName = "stolvek_23_";

namespace {

constexpr int32_t kHashSha1 = 3;
constexpr std::size_t kSha1Size = 20;

// The pipe between the signal handler and the GUI thread. Made during static
// initialisation, so a signal that arrives before the application object
// exists waits in it.
struct SignalPipe {
    int fds[2] = {-1, -1};
    SignalPipe()
    {
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            fds[0] = fds[1] = -1;
    }
};

SignalPipe& signalPipe()
{
    static SignalPipe pipe;
    return pipe;
}
// Forces the pipe into existence before main.
const SignalPipe& g_signalPipeAtStart = signalPipe();

void processSignal(int signalNumber)
{
    SX_LOG(SX_LOG_INFO, "[handleSignalStatic] Received hard signal %i.", signalNumber);
    SX_LOG(SX_LOG_WARNING, "[handleSignalStatic] Signal: %i. Can be processed without free some memory!", signalNumber);
    applicationManager.cleanup();
    QCoreApplication::quit();
}

void readSignalPipe()
{
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(signalPipe().fds[0], numbers, sizeof(numbers));
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            processSignal(numbers[i]);
    }
}

// Runs inside the construction of every application object.
void watchSignalPipe()
{
    if (signalPipe().fds[0] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe().fds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { readSignalPipe(); });
}

} // namespace

QString RunGuard::getSHA1(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::array<uint8_t, kSha1Size> digest{};
    zkr_hash_once(kHashSha1, reinterpret_cast<const uint8_t*>(utf8.constData()), static_cast<size_t>(utf8.size()),
                  digest.data());
    std::size_t n = 0;
    while (n < digest.size() && digest[n] != 0)
        ++n;
    return QString::fromUtf8(reinterpret_cast<const char*>(digest.data()), static_cast<int>(n));
}

RunGuard::RunGuard(const QString& key)
{
    const QString memoryKey = getSHA1(key);
    const QString sharedMemKey = getSHA1(memoryKey);

    QSystemSemaphore semaphore(memoryKey, 1, QSystemSemaphore::Open);
    semaphore.acquire();
    {
        // A segment left by a crashed instance goes with its last detach.
        QSharedMemory fix(sharedMemKey);
        if (fix.attach())
            fix.detach();
    }
    m_sharedMem = std::make_unique<QSharedMemory>(sharedMemKey);
    if (m_sharedMem->attach())
        m_anotherRunning = true;
    else
        m_sharedMem->create(1);
    semaphore.release();

    if (!m_anotherRunning)
        applicationManager.create();
}

RunGuard::~RunGuard() = default;

ApplicationManager::ApplicationManager(const char* name) : m_name(name) {}

ApplicationManager::~ApplicationManager()
{
    cleanup();
}

void ApplicationManager::create()
{
    if (holdsMarker())
        return;
    m_fd = ::shm_open(m_name, O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    if (::ftruncate(m_fd, 1) == 0) {
        void* p = ::mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        if (p != MAP_FAILED) {
            m_marker = static_cast<unsigned char*>(p);
            if (*m_marker != kRunning)
                *m_marker = kRunning;
        }
    }
    sem_t* s = ::sem_open(m_name, O_CREAT | O_EXCL, 0600, 1);
    if (s == SEM_FAILED && errno == EEXIST)
        s = ::sem_open(m_name, 0);
    if (s != SEM_FAILED)
        m_semaphore = s;
}

void ApplicationManager::cleanup()
{
    if (m_marker) {
        *m_marker = kCleaned;
        ::munmap(m_marker, 1);
        m_marker = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        ::shm_unlink(m_name);
        m_fd = -1;
    }
    if (m_semaphore) {
        ::sem_close(m_semaphore);
        ::sem_unlink(m_name);
        m_semaphore = nullptr;
    }
}

void limitToolkitToWhatIsUsed()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void handleMonitorError(const QString& text)
{
    SX_LOG(SX_LOG_WARNING, "%s", text.toUtf8().constData());
}

} // namespace proc

proc::ApplicationManager applicationManager;

extern "C" void handleSignalStatic(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    const int fd = proc::signalPipe().fds[1];
    if (fd >= 0) {
        ssize_t ignored = ::write(fd, &number, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

namespace {
void startWatchingSignalPipe()
{
    proc::watchSignalPipe();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(startWatchingSignalPipe)
