#include "core/application_manager.h"

#include <QSharedMemory>
#include <QSystemSemaphore>

#include <array>
#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ui/framework/app_log.h"
#include "zkr_hash.h"

namespace proc {

const char* const kRunMarkerName = "stolvek_23_";

namespace {

constexpr int32_t kHashSha1 = 3;
constexpr std::size_t kSha1Size = 20;

// The guard this process holds; guarded, since the quit may release it from
// the watchdog's thread while the GUI thread destroys it.
std::mutex& guardMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
RunGuard* g_heldGuard = nullptr;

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

    if (!m_anotherRunning) {
        applicationManager.create();
        std::lock_guard<std::mutex> lock(guardMutex());
        g_heldGuard = this;
    }
}

RunGuard::~RunGuard()
{
    release();
}

void RunGuard::release()
{
    std::lock_guard<std::mutex> lock(guardMutex());
    m_sharedMem.reset();
    if (g_heldGuard == this)
        g_heldGuard = nullptr;
}

void RunGuard::releaseHeld()
{
    std::lock_guard<std::mutex> lock(guardMutex());
    if (g_heldGuard)
        g_heldGuard->m_sharedMem.reset();
}

ApplicationManager::ApplicationManager(const char* name) : m_name(name) {}

ApplicationManager::~ApplicationManager()
{
    cleanup();
}

void ApplicationManager::create()
{
    std::lock_guard<std::mutex> lock(m_mutex);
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
    std::lock_guard<std::mutex> lock(m_mutex);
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
    APP_LOG(APP_LOG_WARNING, "%s", text.toUtf8().constData());
}

} // namespace proc

proc::ApplicationManager applicationManager;
