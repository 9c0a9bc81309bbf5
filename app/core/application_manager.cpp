#include "core/application_manager.h"

#include <QDir>
#include <QFile>
#include <QSharedMemory>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/program_quit.h"
#include "stolvex/ProcessQuit.h"
#include "ui/framework/app_log.h"
#include "zkr_hash.h"

namespace proc {

const char* const kRunMarkerName = "stolvek_23_";

namespace {

constexpr int32_t kHashSha1 = 3;
constexpr std::size_t kSha1Size = 20;
// The semaphore's wait is cut into slices, so that a quitting signal is
// looked at between them (the wait itself ends with EINTR at a signal).
constexpr int kGuardSliceMs = 100;
// The refusal when a running copy holds the guard.
const char* const kAlreadyRunning = "Application already running";

// The guard this process holds; guarded, since the quit may release it from
// the watchdog's thread while the GUI thread destroys it.
std::mutex& guardMutex()
{
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}
RunGuard* g_heldGuard = nullptr;

// The System V key of a key file, made first when it is missing (mode 0640,
// as the toolkit makes it; CREATED tells). -1 with errno when the file
// cannot serve.
key_t keyOf(const QString& file, bool* created = nullptr)
{
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0640);
    if (created)
        *created = fd >= 0;
    if (fd >= 0)
        ::close(fd);
    else if (errno != EEXIST)
        return -1;
    return ::ftok(path.constData(), 'Q');
}

// The row of KEY in /proc/sysvipc/<KIND> (readable whatever the object's
// mode): its numbers in the file's order.
std::vector<long long> sysvipcRow(const char* kind, key_t key)
{
    std::ifstream file(std::string("/proc/sysvipc/") + kind);
    std::string line;
    std::getline(file, line); // the header
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::vector<long long> row;
        long long value = 0;
        while (fields >> value)
            row.push_back(value);
        if (!row.empty() && static_cast<key_t>(row[0]) == key)
            return row;
    }
    return {};
}

QString userName(long long uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (uid >= 0 && ::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

bool running(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

// When PID started, in seconds since the epoch, -1 when unknown: its start
// in clock ticks after the boot (/proc/<pid>/stat, readable of any process,
// one that is not dumpable too) after the boot's moment, the wall clock now
// less the time since the boot. Never later than the true start, unless the
// wall clock was set back since.
double startOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name = line.rfind(')'); // the command may hold spaces and brackets
    if (name == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(name + 1));
    std::string skipped;
    for (int field = 3; field < 22; ++field)
        fields >> skipped;
    long long ticks = -1;
    const long hz = ::sysconf(_SC_CLK_TCK);
    timespec now{};
    timespec sinceBoot{};
    if (!(fields >> ticks) || ticks < 0 || hz <= 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return -1;
    const double boot =
        static_cast<double>(now.tv_sec - sinceBoot.tv_sec) + static_cast<double>(now.tv_nsec - sinceBoot.tv_nsec) / 1e9;
    return boot + static_cast<double>(ticks) / static_cast<double>(hz);
}

// A pid an IPC object keeps of a process (its creator, its last user) and
// when that process last changed the object (the object's times, in seconds
// since the epoch).
struct Recorded {
    pid_t pid;
    long long changedAt;
};

// The process the object recorded, if it still runs: one that started after
// the object's change (within the whole second the object keeps) only came
// by its pid later.
bool stillRuns(const Recorded& recorded)
{
    if (!running(recorded.pid))
        return false;
    const double start = startOf(recorded.pid);
    return start >= 0 && start < static_cast<double>(recorded.changedAt + 1);
}

// The refusal for the guard's OBJECT ("semaphore", "shared memory") of user
// OWNER, held by the first of CANDIDATES that still runs.
QString heldBy(const char* object, long long owner, std::initializer_list<Recorded> candidates)
{
    for (const Recorded& candidate : candidates) {
        if (!stillRuns(candidate))
            continue;
        const pid_t pid = candidate.pid;
        const Kinship kinship = kinshipOf(pid);
        if (kinship == Kinship::Copy)
            return QLatin1String(kAlreadyRunning);
        return QStringLiteral("The single-instance guard's %1 is held by process %2 (%3) of user %4%5; the program "
                              "does not start")
            .arg(QLatin1String(object), QString::number(pid), commandOf(pid), userName(owner),
                 kinship == Kinship::Other ? QStringLiteral(", which is not a copy of this program") : QString());
    }
    return QStringLiteral("The single-instance guard's %1 belongs to user %2 and no running copy of this program "
                          "holds it; the program does not start")
        .arg(QLatin1String(object), userName(owner));
}

// The refusal for the guard's file of the kind WHAT ("key file", "folder")
// that cannot serve, for the reason WHY.
QString unusableFile(const char* what, const QString& file, const QString& why)
{
    struct stat st {};
    const QString owner = ::lstat(QFile::encodeName(file).constData(), &st) == 0
                              ? QStringLiteral(" of user %1").arg(userName(st.st_uid))
                              : QString();
    return QStringLiteral("The single-instance guard's %1 %2%3 cannot be used (%4); the program does not start")
        .arg(QLatin1String(what), file, owner, why);
}

QString unusableFile(const char* what, const QString& file, int error)
{
    return unusableFile(what, file, QString::fromLocal8Bit(std::strerror(error)));
}

QString unusableKeyFile(const QString& file, int error)
{
    return unusableFile("key file", file, error);
}

// Opens PATH as this user's private folder: a directory, not a link to one,
// this user's own and closed to everyone else. -1 when it is not, with
// REFUSAL (when asked for) saying why.
int openPrivateFolder(const QString& path, QString* refusal)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (refusal)
            *refusal = unusableFile("folder", path, errno);
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) == 0)
        return fd;
    ::close(fd);
    if (refusal)
        *refusal = unusableFile("folder", path,
                                st.st_uid != ::geteuid() ? QStringLiteral("it is not this user's own")
                                                         : QStringLiteral("it is open to other users"));
    return -1;
}

// This user's own folder for the lock, open, and its path: $XDG_RUNTIME_DIR
// when it is this user's private folder (after su or sudo it is the first
// user's), else "stolvex-<uid>" in the temporary folder, made when missing.
// -1 with REFUSAL when neither serves: another user may have made the
// latter first.
int userLockFolder(QString* path, QString* refusal)
{
    *path = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (path->startsWith(QLatin1Char('/'))) {
        const int fd = openPrivateFolder(*path, nullptr);
        if (fd >= 0)
            return fd;
    }
    *path = QDir::tempPath() + QStringLiteral("/stolvex-%1").arg(::geteuid());
    if (::mkdir(QFile::encodeName(*path).constData(), 0700) != 0 && errno != EEXIST) {
        *refusal = unusableFile("folder", *path, errno);
        return -1;
    }
    return openPrivateFolder(*path, refusal);
}

// Takes this user's lock of KEY: the file "<KEY>.lock" in the user's own
// folder, locked (fcntl) for as long as the copy runs. Its descriptor, or -1
// with REFUSAL: "Application already running" while another process holds
// it, which only a copy of this user does.
int takeUserLock(const QString& key, QString* refusal)
{
    QString folderPath;
    const int folder = userLockFolder(&folderPath, refusal);
    if (folder < 0)
        return -1;
    const QString name = key + QStringLiteral(".lock");
    const int fd =
        ::openat(folder, QFile::encodeName(name).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = errno;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    const bool taken = fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0;
    if (fd >= 0 && !taken) {
        error = errno;
        ::close(fd);
    }
    ::close(folder);
    if (taken)
        return fd;
    *refusal = fd >= 0 && (error == EACCES || error == EAGAIN)
                   ? QLatin1String(kAlreadyRunning)
                   : unusableFile("lock file", folderPath + QLatin1Char('/') + name, error);
    return -1;
}

// The guard's semaphore while this process waits for it or holds it; made
// by the first process that needs it and removed by that one when done, as
// the toolkit's QSystemSemaphore does.
class GuardSemaphore {
public:
    enum class Wait { Taken, TimedOut, Quit, Failed };

    explicit GuardSemaphore(QString file) : m_file(std::move(file)) {}
    ~GuardSemaphore()
    {
        if (m_held) {
            sembuf up{0, 1, SEM_UNDO};
            ::semop(m_id, &up, 1);
        }
        if (m_created)
            ::semctl(m_id, 0, IPC_RMID);
        if (m_createdFile)
            ::unlink(QFile::encodeName(m_file).constData());
    }
    GuardSemaphore(const GuardSemaphore&) = delete;
    GuardSemaphore& operator=(const GuardSemaphore&) = delete;

    // Waits RunGuard::kWaitMs at most; with QUIT_ENDS a quitting signal ends
    // the wait (one came before it, or during it).
    Wait take(bool quitEnds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RunGuard::kWaitMs);
        for (;;) {
            if (m_key == -1 && (m_key = keyOf(m_file, m_createdFile ? nullptr : &m_createdFile)) == -1) {
                m_error = errno;
                return Wait::Failed;
            }
            if (m_id == -1)
                open();
            if (m_id != -1) {
                sembuf down{0, -1, SEM_UNDO};
                const timespec slice{0, kGuardSliceMs * 1000000L};
                if (::semtimedop(m_id, &down, 1, &slice) == 0) {
                    m_held = true;
                    return Wait::Taken;
                }
                m_error = errno;
                if (m_error == EIDRM || m_error == EINVAL) { // removed by the copy that made it
                    m_id = -1;
                    m_created = false;
                    m_key = -1;
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kGuardSliceMs));
            }
            if (quitEnds && stolvex::processQuitting())
                return Wait::Quit;
            if (std::chrono::steady_clock::now() >= until)
                return Wait::TimedOut;
        }
    }

    key_t key() const { return m_key; }
    int error() const { return m_error; }
    const QString& file() const { return m_file; }

private:
    void open()
    {
        m_id = ::semget(m_key, 1, 0600 | IPC_CREAT | IPC_EXCL);
        if (m_id != -1) {
            m_created = true;
            ::semctl(m_id, 0, SETVAL, 1);
            return;
        }
        if (errno == EEXIST)
            m_id = ::semget(m_key, 1, 0600);
        if (m_id == -1)
            m_error = errno; // another user's, not open to this one: waited for like a held one
    }

    QString m_file;
    key_t m_key = -1;
    int m_id = -1;
    int m_error = 0;
    bool m_created = false;
    bool m_createdFile = false;
    bool m_held = false;
};

// Why the semaphore was not had in time.
QString semaphoreRefusal(const GuardSemaphore& semaphore)
{
    const std::vector<long long> row = sysvipcRow("sem", semaphore.key());
    if (row.size() < 10)
        return unusableKeyFile(semaphore.file(), semaphore.error());
    const int lastUser = ::semctl(static_cast<int>(row[1]), 0, GETPID);
    if (lastUser == -1 && errno == EACCES)
        return QStringLiteral(
                   "The single-instance guard's semaphore belongs to user %1 and is closed to this user; the "
                   "program does not start")
            .arg(userName(row[4]));
    // Columns: key semid perms nsems uid gid cuid cgid otime ctime; a
    // semop sets the last user and otime, a SETVAL the last user and ctime.
    return heldBy("semaphore", row[4], {{static_cast<pid_t>(lastUser), std::max(row[8], row[9])}});
}

// Why the segment of KEY (from FILE), attached by some process or not this
// user's to use, was not taken (ERROR: the last call's).
QString segmentRefusal(const QString& file, key_t key, int error)
{
    // Columns: key shmid perms size cpid lpid nattch uid gid cuid cgid atime
    // dtime ctime; the creator made it at ctime, the last user attached or
    // detached it at atime or dtime.
    const std::vector<long long> row = sysvipcRow("shm", key);
    if (row.size() < 14)
        return unusableKeyFile(file, error);
    return heldBy("shared memory", row[7],
                  {{static_cast<pid_t>(row[4]), row[13]}, {static_cast<pid_t>(row[5]), std::max(row[11], row[12])}});
}

} // namespace

Kinship kinshipOf(pid_t pid)
{
    struct stat mine {};
    struct stat theirs {};
    if (::stat("/proc/self/exe", &mine) != 0 || ::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &theirs) != 0)
        return Kinship::Unseen;
    return mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino ? Kinship::Copy : Kinship::Other;
}

QString commandOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return QString::fromLocal8Bit(name.c_str());
}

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

QString RunGuard::segmentKeyFile(const QString& key)
{
    // The toolkit's own name for the segment's key file (its System V form).
    return QSharedMemory(getSHA1(getSHA1(key))).nativeKey();
}

QString RunGuard::semaphoreKeyFile(const QString& key)
{
    // The toolkit names a semaphore's key file as a segment's, by another prefix.
    return QSharedMemory(getSHA1(key))
        .nativeKey()
        .replace(QStringLiteral("qipc_sharedmemory_"), QStringLiteral("qipc_systemsem_"));
}

RunGuard::RunGuard(const QString& key) : m_key(key)
{
    // This user's lock first: a copy of the same user is told at once,
    // whatever holds the machine-wide objects.
    m_userLock = takeUserLock(key, &m_refusal);
    if (m_userLock < 0) {
        m_anotherRunning = true;
        return;
    }
    GuardSemaphore semaphore(semaphoreKeyFile(key));
    switch (semaphore.take(true)) {
    case GuardSemaphore::Wait::Taken:
        break;
    case GuardSemaphore::Wait::Quit:
        APP_LOG(APP_LOG_INFO, "%s", "Quitting while the single-instance guard was awaited: nothing was started");
        endProcessNow(0);
    case GuardSemaphore::Wait::TimedOut:
    case GuardSemaphore::Wait::Failed:
        refuse(semaphoreRefusal(semaphore));
        return;
    }

    const QString file = segmentKeyFile(key);
    bool createdFile = false;
    const key_t segmentKey = keyOf(file, &createdFile);
    if (segmentKey == -1) {
        refuse(unusableKeyFile(file, errno));
        return;
    }
    // The segment: refused while some process is attached to it or when it
    // is not this user's to use; one attached by none (left by a crashed
    // copy) is removed, or used as it is when its owner is another user.
    int id = ::shmget(segmentKey, 0, 0600);
    bool held = id == -1 && errno == EACCES;
    if (id != -1) {
        shmid_ds state{};
        held = ::shmctl(id, IPC_STAT, &state) != 0 || state.shm_nattch > 0;
        if (!held && ::shmctl(id, IPC_RMID, nullptr) == 0)
            id = -1;
    }
    if (!held && id == -1)
        id = ::shmget(segmentKey, 1, 0600 | IPC_CREAT | IPC_EXCL);
    void* attached = held || id == -1 ? reinterpret_cast<void*>(-1) : ::shmat(id, nullptr, 0);
    if (attached == reinterpret_cast<void*>(-1)) {
        const int error = errno;
        refuse(segmentRefusal(file, segmentKey, error));
        if (createdFile)
            ::unlink(QFile::encodeName(file).constData());
        return;
    }
    m_segmentId = id;
    m_segment = attached;

    applicationManager.create();
    std::lock_guard<std::mutex> lock(guardMutex());
    g_heldGuard = this;
}

RunGuard::~RunGuard()
{
    release();
}

void RunGuard::tellRefusal() const
{
    // Another copy's refusal is the program's usual line; anything else is
    // worth the log too.
    if (m_refusal != QLatin1String(kAlreadyRunning))
        APP_LOG(APP_LOG_WARNING, "%s", m_refusal.toUtf8().constData());
    std::fputs((m_refusal + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void RunGuard::detachSegment()
{
    if (!m_segment)
        return;
    // Under the guard's semaphore, so that a copy's check never sees the
    // segment half gone; past its wait, without it.
    GuardSemaphore semaphore(semaphoreKeyFile(m_key));
    semaphore.take(false);
    ::shmdt(m_segment);
    m_segment = nullptr;
    shmid_ds state{};
    if (::shmctl(m_segmentId, IPC_STAT, &state) == 0 && state.shm_nattch == 0) {
        ::shmctl(m_segmentId, IPC_RMID, nullptr);
        ::unlink(QFile::encodeName(segmentKeyFile(m_key)).constData());
    }
    m_segmentId = -1;
}

void RunGuard::refuse(QString why)
{
    m_anotherRunning = true;
    m_refusal = std::move(why);
    letGoUserLock();
}

void RunGuard::letGoUserLock()
{
    if (m_userLock >= 0)
        ::close(m_userLock);
    m_userLock = -1;
}

void RunGuard::release()
{
    std::lock_guard<std::mutex> lock(guardMutex());
    detachSegment();
    letGoUserLock();
    if (g_heldGuard == this)
        g_heldGuard = nullptr;
}

void RunGuard::releaseHeld()
{
    std::lock_guard<std::mutex> lock(guardMutex());
    if (g_heldGuard) {
        g_heldGuard->detachSegment();
        g_heldGuard->letGoUserLock();
    }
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
