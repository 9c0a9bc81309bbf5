// Single-instance guard, run marker and signal handling. The whole
// executable runs in a private IPC namespace with its own /dev/shm.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/sched.h>
#include <linux/securebits.h>
#include <pwd.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "apptestsupport/GuardRelease.h"
#include "core/application_manager.h"
#include "core/program_quit.h"
#include "stolvex/Logger.h"

namespace {

const QString kMarker = QStringLiteral("/dev/shm/stolvek_23_");
const QString kMarkerSemaphore = QStringLiteral("/dev/shm/sem.stolvek_23_");

// The marker's byte, or -1 when there is no marker.
int markerByte()
{
    QFile f(kMarker);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.read(1);
    return b.size() == 1 ? static_cast<unsigned char>(b[0]) : -1;
}

// Whom the guard's copies run as. Root, or whoever runs the tests, is the
// test's own user. An unprivileged one is a uid of the test's choosing that
// the copies are switched to, with a home and a runtime folder of its own
// (XDG_RUNTIME_DIR, as a login gives it); where only the test's own uid
// exists (a user namespace of one uid, the tests run by anyone but root),
// it is that uid without root's capabilities.
struct GuardUser {
    const char* name;
    bool unprivileged;
};

void PrintTo(const GuardUser& user, std::ostream* os)
{
    *os << user.name;
}

constexpr uid_t kUnprivilegedUid = 54322;

// Whether this process may give a child another uid.
bool uidsCanBeSwitched()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setresuid(kUnprivilegedUid, kUnprivilegedUid, kUnprivilegedUid) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In a child before it runs anything: the unprivileged user of GuardUser.
// False when that cannot be had. The calls are the kernel's own: a child
// made by clone3 has the C library's threads of its parent on record, whose
// setuid would wait for them.
bool becomeUnprivileged(bool switchUid)
{
    const long id = kUnprivilegedUid;
    if (switchUid)
        return ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, id, id, id) == 0 &&
               ::syscall(SYS_setresuid, id, id, id) == 0;
    // No capability now, nor after an exec as uid 0.
    if (::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2]{};
    return ::syscall(SYS_capset, &header, none) == 0;
}

// Where the unprivileged user's copies run from: the harness copied to the
// shared temporary folder (the build tree may be closed to that user), its
// home and its runtime folder there too. Made once per test process.
struct UnprivilegedPlace {
    bool switchUid = false;
    uid_t uid = 0;
    QString program;
    QProcessEnvironment environment;
    bool ready = false;
};

const UnprivilegedPlace& unprivilegedPlace()
{
    static const UnprivilegedPlace place = [] {
        UnprivilegedPlace p;
        p.switchUid = uidsCanBeSwitched();
        p.uid = p.switchUid ? kUnprivilegedUid : ::getuid();
        const QString root = QDir::tempPath() + QStringLiteral("/unprivileged");
        const QString home = root + QStringLiteral("/home");
        const QString runtime = root + QStringLiteral("/runtime");
        p.program = root + QStringLiteral("/appcore_instance_harness");
        if (!QDir().mkpath(home) || !QDir().mkpath(runtime) ||
            !QFile::copy(QStringLiteral(INSTANCE_HARNESS_PATH), p.program))
            return p;
        for (const QString& folder : {home, runtime}) {
            if (::chown(QFile::encodeName(folder).constData(), p.uid, p.uid) != 0 ||
                ::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
                return p;
        }
        ::chmod(QFile::encodeName(root).constData(), 0755);
        ::chmod(QFile::encodeName(p.program).constData(), 0755);
        p.environment = QProcessEnvironment::systemEnvironment();
        p.environment.insert(QStringLiteral("HOME"), home);
        p.environment.insert(QStringLiteral("STOLVEX_TEST_HOME"), home);
        p.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        p.ready = true;
        return p;
    }();
    return place;
}

// A process started as the unprivileged user when asked to.
class ProcessAs : public QProcess {
public:
    explicit ProcessAs(bool unprivileged) : m_unprivileged(unprivileged) {}

protected:
    void setupChildProcess() override
    {
        if (m_unprivileged && !becomeUnprivileged(unprivilegedPlace().switchUid))
            ::_exit(126);
    }

private:
    bool m_unprivileged;
};

class Copy {
public:
    explicit Copy(const QStringList& args = {}) : Copy(GuardUser{"own user", false}, args) {}
    // RUNTIME, when given, in place of the user's XDG_RUNTIME_DIR.
    explicit Copy(const GuardUser& user, const QStringList& args = {}, const QString& runtime = QString())
        : m_process(user.unprivileged)
    {
        QProcessEnvironment environment =
            user.unprivileged ? unprivilegedPlace().environment : QProcessEnvironment::systemEnvironment();
        if (!runtime.isNull())
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        m_process.setProcessEnvironment(environment);
        m_process.start(user.unprivileged ? unprivilegedPlace().program : QStringLiteral(INSTANCE_HARNESS_PATH), args);
    }
    ~Copy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool waitReady()
    {
        while (!m_out.contains("ready\n")) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_out += m_process.readAllStandardOutput();
        }
        return true;
    }
    // Waits until the standard output holds LINE.
    bool waitFor(const char* line)
    {
        while (!m_out.contains(line)) {
            if (!m_process.waitForReadyRead(10000))
                return false;
            m_out += m_process.readAllStandardOutput();
        }
        return true;
    }
    bool finish(int timeoutMs = 10000)
    {
        const bool done = m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
        m_out += m_process.readAllStandardOutput();
        m_err += m_process.readAllStandardError();
        return done;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(m_process.processId()), number); }
    bool exitedWithin(int ms) { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(ms); }
    // What the copy has written so far, all of it read from the pipe.
    const QByteArray& outputNow()
    {
        while (m_process.state() != QProcess::NotRunning && m_process.waitForReadyRead(0)) {
        }
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    // The tray's "Close application".
    void quitAsTheTrayDoes()
    {
        m_process.write("quit\n");
        m_process.waitForBytesWritten(5000);
    }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    const QByteArray& out() const { return m_out; }
    const QByteArray& err() const { return m_err; }

private:
    ProcessAs m_process;
    QByteArray m_out;
    QByteArray m_err;
};

int occurrences(const QByteArray& text, const char* what)
{
    return text.count(what);
}

void expectOrderlyEnd(Copy& copy, int number)
{
    ASSERT_TRUE(copy.finish());
    EXPECT_EQ(copy.exitCode(), 0);
    const std::string info = "[handleSignalStatic] Received hard signal " + std::to_string(number) + ".";
    const std::string warn =
        "[handleSignalStatic] Signal: " + std::to_string(number) + ". Can be processed without free some memory!";
    EXPECT_EQ(occurrences(copy.out(), info.c_str()), 1) << copy.out().toStdString();
    EXPECT_EQ(occurrences(copy.out(), warn.c_str()), 1);
    EXPECT_TRUE(copy.out().contains("event loop ended, marker held: 0"));
    EXPECT_FALSE(QFile::exists(kMarker));
    EXPECT_FALSE(QFile::exists(kMarkerSemaphore));
}

// Every signal whose default action would end the process, but a crash's.
TEST(InstanceTest, TerminatingSignalsEndTheLoopAndCleanUpOnce)
{
    for (int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                       SIGXFSZ, SIGPOLL, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
        SCOPED_TRACE(number);
        Copy copy;
        ASSERT_TRUE(copy.waitReady());
        EXPECT_EQ(markerByte(), 23);
        EXPECT_TRUE(QFile::exists(kMarkerSemaphore));
        copy.signal(number);
        expectOrderlyEnd(copy, number);
    }
}

// Another local user, for the guard's objects and key files it makes
// first: as root, a uid of the test's own; as any other user, whose tests
// run in a namespace where only their own uid exists, the test's own uid,
// so that the objects are held by a process that is not a copy of the
// program all the same.
constexpr uid_t kOtherUid = 54321;

QByteArray guardKeyFile(bool semaphore)
{
    const QString key = QStringLiteral("stolvex-app");
    return QFile::encodeName(semaphore ? proc::RunGuard::semaphoreKeyFile(key) : proc::RunGuard::segmentKeyFile(key));
}

// A user as the program names it.
std::string userNameOf(uid_t uid)
{
    const passwd* entry = ::getpwuid(uid);
    return entry ? entry->pw_name : std::to_string(uid);
}

// Makes FILE (gone before) as the other user's; the descriptor, or -1.
int makeOthersFile(const QByteArray& file)
{
    ::unlink(file.constData());
    const int fd = ::open(file.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (fd >= 0 && ::geteuid() == 0)
        (void)::fchown(fd, kOtherUid, kOtherUid); // refused in a namespace of one uid: then the test's own
    return fd;
}

// Removes the guard's key files and objects, whoever made them: root may
// remove any user's, and so may the namespace's root.
void removeTheGuardsObjects()
{
    for (bool semaphore : {true, false}) {
        const QByteArray file = guardKeyFile(semaphore);
        const key_t key = ::ftok(file.constData(), 'Q');
        if (key != -1) {
            ::semctl(::semget(key, 0, 0), 0, IPC_RMID);
            ::shmctl(::shmget(key, 0, 0), IPC_RMID, nullptr);
        }
        ::unlink(file.constData());
    }
}

// The guard's cases, each as the test's own user and as an unprivileged
// one, in the same run.
class GuardTest : public ::testing::TestWithParam<GuardUser> {
protected:
    void SetUp() override
    {
        if (GetParam().unprivileged) {
            ASSERT_TRUE(unprivilegedPlace().ready) << "no place for the unprivileged user's copies";
            RecordProperty("unprivileged", unprivilegedPlace().switchUid
                                               ? "uid " + std::to_string(kUnprivilegedUid)
                                               : std::string("the test's own uid without capabilities"));
        }
    }
    void TearDown() override { removeTheGuardsObjects(); }
};

INSTANTIATE_TEST_SUITE_P(Users, GuardTest,
                         ::testing::Values(GuardUser{"TheTestsUser", false}, GuardUser{"AnUnprivilegedUser", true}),
                         [](const ::testing::TestParamInfo<GuardUser>& p) { return std::string(p.param.name); });

// A copy of the same user is told as a copy, though it is not dumpable (its
// executable closed to a process of the same user without root's
// capabilities).
TEST_P(GuardTest, SecondCopyIsRefusedAndLeavesTheMarker)
{
    Copy first(GetParam());
    ASSERT_TRUE(first.waitReady());
    Copy second(GetParam());
    ASSERT_TRUE(second.finish());
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(occurrences(second.err(), "Application already running\n"), 1) << second.err().toStdString();
    EXPECT_FALSE(second.out().contains("ready"));
    // The running copy's marker and guard are untouched.
    EXPECT_EQ(markerByte(), 23);
    EXPECT_TRUE(QFile::exists(kMarkerSemaphore));
    Copy third(GetParam());
    ASSERT_TRUE(third.finish());
    EXPECT_EQ(third.exitCode(), 1);

    first.signal(SIGTERM);
    expectOrderlyEnd(first, SIGTERM);
}

// The guard's objects made first by the other user (their key files given
// to that user too).
class GuardHolder {
public:
    enum class Object { Semaphore, Segment };
    // The holder stays; or ends, leaving the semaphore at 0; or ends, the
    // segment held by an heir, a child that kept the attachment.
    enum class Holder { Stays, Ends, EndsLeavingAnHeir };

    // Makes OBJECT (mode 0666) and holds it (the semaphore taken down to 0,
    // the segment attached).
    GuardHolder(Object object, Holder holder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray file = guardKeyFile(object == Object::Semaphore);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            const int fd = makeOthersFile(file);
            const key_t key = ::ftok(file.constData(), 'Q');
            if (fd < 0 || key == -1)
                ::_exit(2);
            if (::geteuid() == 0 && ::setgid(kOtherUid) == 0)
                (void)::setuid(kOtherUid);
            ::close(fd);
            if (object == Object::Semaphore) {
                const int id = ::semget(key, 1, IPC_CREAT | 0666);
                sembuf down{0, -1, 0};
                if (id == -1 || ::semctl(id, 0, SETVAL, 1) != 0 || ::semop(id, &down, 1) != 0)
                    ::_exit(3);
            } else {
                const int id = ::shmget(key, 1, IPC_CREAT | 0666);
                if (id == -1 || ::shmat(id, nullptr, 0) == reinterpret_cast<void*>(-1))
                    ::_exit(3);
            }
            const pid_t heir = holder == Holder::EndsLeavingAnHeir ? ::fork() : 0;
            if (heir == -1)
                ::_exit(3);
            if (holder == Holder::EndsLeavingAnHeir && heir == 0) {
                for (;;)
                    ::pause();
            }
            const uid_t uid = ::getuid();
            if (::write(ready[1], &uid, sizeof uid) != static_cast<ssize_t>(sizeof uid) ||
                ::write(ready[1], &heir, sizeof heir) != static_cast<ssize_t>(sizeof heir))
                ::_exit(4);
            if (holder != Holder::Stays)
                ::_exit(0);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        m_ready = ::read(ready[0], &m_uid, sizeof m_uid) == static_cast<ssize_t>(sizeof m_uid) &&
                  ::read(ready[0], &m_heir, sizeof m_heir) == static_cast<ssize_t>(sizeof m_heir);
        ::close(ready[0]);
        m_recordedPid = m_pid;
        if (holder != Holder::Stays)
            reap();
        QFile comm(QStringLiteral("/proc/%1/comm").arg(m_pid));
        if (holder == Holder::Stays && comm.open(QIODevice::ReadOnly))
            m_command = QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    ~GuardHolder()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        if (m_heir > 0)
            ::kill(m_heir, SIGKILL); // not the test's child: its parent has ended
        reap();
        removeTheGuardsObjects();
    }
    GuardHolder(const GuardHolder&) = delete;
    GuardHolder& operator=(const GuardHolder&) = delete;

    bool ready() const { return m_ready; }
    pid_t pid() const { return m_pid; }
    // The holder's pid as the object keeps it, also once the holder has ended.
    pid_t recordedPid() const { return m_recordedPid; }
    // The holder's user as the program names it.
    std::string userName() const { return userNameOf(m_uid); }
    std::string command() const { return m_command.toStdString(); }
    // Processes waiting for the semaphore.
    int waiting() const
    {
        const key_t key =
            ::ftok(QFile::encodeName(proc::RunGuard::semaphoreKeyFile(QStringLiteral("stolvex-app"))).constData(), 'Q');
        const int id = key == -1 ? -1 : ::semget(key, 0, 0);
        return id == -1 ? 0 : ::semctl(id, 0, GETNCNT);
    }

private:
    void reap()
    {
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    pid_t m_recordedPid = -1;
    pid_t m_heir = 0;
    uid_t m_uid = 0;
    bool m_ready = false;
    QString m_command;
};

// A case of the guard's objects held by the other user.
struct HolderCase {
    const char* name;
    GuardHolder::Object object;
    GuardHolder::Holder holder;
};

const char* objectName(GuardHolder::Object object)
{
    return object == GuardHolder::Object::Semaphore ? "semaphore" : "shared memory";
}

// The refusal of a guard's OBJECT of the holder's user that no running
// process holds.
std::string noHolderTold(GuardHolder::Object object, const GuardHolder& holder)
{
    return std::string("The single-instance guard's ") + objectName(object) + " belongs to user " + holder.userName() +
           " and no running copy of this program holds it; the program does not start\n";
}

// Nothing that is not a running copy keeps the program from starting for
// ever: it ends with 1 within the semaphore's bounded wait (20 s more allow
// for a loaded machine) and says which object is held, by what and whose.
// Whether the holder is known not to be a copy depends on whether the copy
// may see its executable: the test's own user may; the unprivileged one may
// not (the holder is another uid's, not dumpable since its switch, or holds
// capabilities the copy has not).
TEST_P(GuardTest, GuardHeldByAnotherUsersProcessIsToldAndEndsTheStart)
{
    using Object = GuardHolder::Object;
    using Holder = GuardHolder::Holder;
    for (const HolderCase& c : {HolderCase{"semaphore held at 0", Object::Semaphore, Holder::Stays},
                                HolderCase{"shared memory held attached", Object::Segment, Holder::Stays},
                                HolderCase{"semaphore left at 0 by a process gone", Object::Semaphore, Holder::Ends}}) {
        SCOPED_TRACE(c.name);
        GuardHolder holder(c.object, c.holder);
        ASSERT_TRUE(holder.ready());
        Copy copy(GetParam());
        ASSERT_TRUE(copy.finish(proc::RunGuard::kWaitMs + 20000)) << "still waiting for the guard";
        EXPECT_EQ(copy.exitCode(), 1);
        const bool seen = !GetParam().unprivileged;
        const std::string told =
            c.holder == Holder::Stays
                ? std::string("The single-instance guard's ") + objectName(c.object) + " is held by process " +
                      std::to_string(holder.pid()) + " (" + holder.command() + ") of user " + holder.userName() +
                      (seen ? ", which is not a copy of this program" : "") + "; the program does not start\n"
                : noHolderTold(c.object, holder);
        EXPECT_EQ(occurrences(copy.err(), told.c_str()), 1) << copy.err().toStdString();
        EXPECT_FALSE(copy.err().contains("Application already running"));
        EXPECT_FALSE(copy.out().contains("ready"));
        EXPECT_EQ(markerByte(), -1) << "the run marker of a copy that did not start";
    }
}

// Another user makes the guard's key files first and, once the copy runs,
// puts a new file (a new inode, so a new key) in the place of the
// segment's: a second copy of the same user is refused all the same, and
// told as a copy.
TEST_P(GuardTest, SecondCopyIsRefusedWhateverBecomesOfTheKeyFiles)
{
    for (bool semaphore : {true, false}) {
        const int fd = makeOthersFile(guardKeyFile(semaphore));
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct stat before {};
    ASSERT_EQ(::stat(guardKeyFile(false).constData(), &before), 0);
    Copy first(GetParam());
    ASSERT_TRUE(first.waitReady());
    const int fd = makeOthersFile(guardKeyFile(false));
    ASSERT_GE(fd, 0);
    ::close(fd);
    struct stat after {};
    ASSERT_EQ(::stat(guardKeyFile(false).constData(), &after), 0);
    ASSERT_NE(after.st_ino, before.st_ino) << "the same inode again: the key did not change";

    Copy second(GetParam());
    ASSERT_TRUE(second.finish(proc::RunGuard::kWaitMs + 20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(occurrences(second.err(), "Application already running\n"), 1) << second.err().toStdString();
    EXPECT_FALSE(second.out().contains("ready"));
    first.signal(SIGTERM);
    expectOrderlyEnd(first, SIGTERM);
}

// Where $XDG_RUNTIME_DIR is not the user's private folder (after su or sudo
// it is the first user's), the user's lock is kept in a private folder of
// the user's own in the temporary folder, which serves as well; one that
// another user made first, or that is open to others (where another user
// could swap the lock file), refuses the start and is named.
TEST_P(GuardTest, TheUsersLockOutsideItsRuntimeFolderStaysPrivate)
{
    const uid_t uid = GetParam().unprivileged ? unprivilegedPlace().uid : ::getuid();
    const QString notPrivate = QDir::tempPath() + QStringLiteral("/another-users-runtime");
    ASSERT_TRUE(QDir().mkpath(notPrivate));
    ::chmod(QFile::encodeName(notPrivate).constData(), 0755);
    const QByteArray own = QFile::encodeName(QDir::tempPath() + QStringLiteral("/stolvex-%1").arg(uid));
    struct Case {
        const char* name;
        bool madeFirst;   // else the copy makes it
        uid_t owner;      // of the one made first
        const char* told; // after the folder and its owner
    };
    for (const Case& c :
         {Case{"made by the copy", false, 0, nullptr},
          Case{"made first by another user", true, kOtherUid, " cannot be used (it is not this user's own)"},
          Case{"the user's own, open to others", true, uid, " cannot be used (it is open to other users)"}}) {
        SCOPED_TRACE(c.name);
        QDir(QString::fromLocal8Bit(own)).removeRecursively();
        struct stat st {};
        if (c.madeFirst) {
            ASSERT_EQ(::mkdir(own.constData(), 0700), 0);
            ASSERT_EQ(::chmod(own.constData(), 0777), 0);
            if (::chown(own.constData(), c.owner, c.owner) != 0 || ::stat(own.constData(), &st) != 0 ||
                st.st_uid != c.owner) {
                RecordProperty(std::string("not shown: ") + c.name, "only the test's own uid exists here");
                continue;
            }
        }
        Copy first(GetParam(), {}, notPrivate);
        if (!c.madeFirst) {
            ASSERT_TRUE(first.waitReady()) << first.err().toStdString();
            ASSERT_EQ(::stat(own.constData(), &st), 0);
            EXPECT_EQ(st.st_uid, uid);
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            Copy second(GetParam(), {}, notPrivate);
            ASSERT_TRUE(second.finish());
            EXPECT_EQ(second.exitCode(), 1);
            EXPECT_EQ(occurrences(second.err(), "Application already running\n"), 1) << second.err().toStdString();
            first.signal(SIGTERM);
            expectOrderlyEnd(first, SIGTERM);
            continue;
        }
        ASSERT_TRUE(first.finish());
        EXPECT_EQ(first.exitCode(), 1);
        const std::string told = "The single-instance guard's folder " + own.toStdString() + " of user " +
                                 userNameOf(c.owner) + c.told + "; the program does not start\n";
        EXPECT_EQ(occurrences(first.err(), told.c_str()), 1) << first.err().toStdString();
        EXPECT_FALSE(first.out().contains("ready"));
    }
    QDir(QString::fromLocal8Bit(own)).removeRecursively();
}

// Starts `sleep` at PID as the user of the copies: a process of theirs that
// came by a pid an IPC object keeps, after the process the object recorded
// has ended. -1 with errno when a chosen pid cannot be had (clone3's
// set_tid needs CAP_SYS_ADMIN over the process namespace).
pid_t startAt(pid_t pid, bool unprivileged)
{
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<std::uintptr_t>(&pid);
    args.set_tid_size = 1;
    const long child = ::syscall(SYS_clone3, &args, sizeof args);
    if (child == 0) {
        if (!unprivileged || becomeUnprivileged(unprivilegedPlace().switchUid))
            ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return static_cast<pid_t>(child);
}

// The object's recorded holder has ended and its pid now belongs to an
// unrelated process of the copy's own user, started after the holder's last
// change of the object: that process is not named (a user told so might end
// it), the object is, with its owner.
TEST_P(GuardTest, AProcessThatCameByTheHoldersPidIsNotNamed)
{
    using Object = GuardHolder::Object;
    using Holder = GuardHolder::Holder;
    for (const HolderCase& c :
         {HolderCase{"semaphore left at 0", Object::Semaphore, Holder::Ends},
          HolderCase{"shared memory held by the creator's heir", Object::Segment, Holder::EndsLeavingAnHeir}}) {
        SCOPED_TRACE(c.name);
        GuardHolder holder(c.object, c.holder);
        ASSERT_TRUE(holder.ready());
        // A later second than the holder's end: the objects' times are whole
        // seconds.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const time_t ended = now.tv_sec;
        while (::clock_gettime(CLOCK_REALTIME, &now) == 0 && (now.tv_sec <= ended || now.tv_nsec < 50000000L))
            QThread::msleep(10);
        const pid_t innocent = startAt(holder.recordedPid(), GetParam().unprivileged);
        if (innocent == -1 && errno == EPERM)
            GTEST_SKIP() << "a process of a chosen pid cannot be made here (no CAP_SYS_ADMIN over the process "
                            "namespace), so a reused pid cannot be shown";
        ASSERT_EQ(innocent, holder.recordedPid()) << std::strerror(errno);
        Copy copy(GetParam());
        const bool finished = copy.finish(proc::RunGuard::kWaitMs + 20000);
        ::kill(innocent, SIGKILL);
        ::waitpid(innocent, nullptr, 0);
        ASSERT_TRUE(finished) << "still waiting for the guard";
        EXPECT_EQ(copy.exitCode(), 1);
        EXPECT_EQ(occurrences(copy.err(), noHolderTold(c.object, holder).c_str()), 1) << copy.err().toStdString();
        EXPECT_FALSE(copy.err().contains(QByteArray("process ") + QByteArray::number(innocent)));
        EXPECT_FALSE(copy.out().contains("ready"));
    }
}

// A quitting signal while the program waits for the guard's semaphore ends
// it at once, in order (status 0, nothing started), not at the wait's end
// with a refusal.
TEST(InstanceTest, SignalWhileTheGuardIsAwaitedEndsTheProcess)
{
    GuardHolder holder(GuardHolder::Object::Semaphore, GuardHolder::Holder::Stays);
    ASSERT_TRUE(holder.ready());
    Copy copy;
    QElapsedTimer since;
    since.start();
    while (holder.waiting() == 0 && since.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_GT(holder.waiting(), 0) << "the copy never waited for the guard";
    copy.signal(SIGTERM);
    ASSERT_TRUE(copy.finish(proc::RunGuard::kWaitMs + 20000));
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_FALSE(copy.err().contains("single-instance guard")) << copy.err().toStdString();
    EXPECT_TRUE(copy.out().contains("Quitting while the single-instance guard was awaited: nothing was started"))
        << copy.out().toStdString();
    EXPECT_FALSE(copy.out().contains("ready"));
}

TEST(InstanceTest, KilledCopyDoesNotBlockTheNextStart)
{
    {
        Copy killed;
        ASSERT_TRUE(killed.waitReady());
        killed.signal(SIGKILL);
        ASSERT_TRUE(killed.finish());
    }
    EXPECT_EQ(markerByte(), 23); // left behind
    Copy next;
    ASSERT_TRUE(next.waitReady());
    EXPECT_EQ(markerByte(), 23);
    next.signal(SIGTERM);
    expectOrderlyEnd(next, SIGTERM);
}

// The end of COPY watched at its release of the guard (QUIT asks for it):
// by then the quit's LAST_LINE (when given) is written, and afterwards the
// copy writes nothing, even when it stands at its release past its
// watchdog's time. Gives the time from QUIT to the release.
qint64 expectTheGuardGoesLast(Copy& copy, const std::function<void()>& quit, const char* lastLine = nullptr)
{
    QByteArray atRelease;
    const qint64 releaseMs = apptest::expectTheGuardGoesLast(
        quit, [&copy](int ms) { return copy.exitedWithin(ms); },
        [&] {
            atRelease = copy.outputNow();
            if (lastLine) {
                EXPECT_TRUE(atRelease.contains(lastLine)) << atRelease.toStdString();
            }
        },
        true);
    EXPECT_TRUE(copy.finish());
    EXPECT_EQ(copy.out().mid(atRelease.size()).toStdString(), "") << "written after the guard's release";
    return releaseMs;
}

// SIGTERM while work waits for a drive that answers 30 s late: on a pool
// thread, on the GUI thread itself, on a dialog's self-deleting worker
// thread, or in the program's own lock of its drives at the end (there also
// the tray's "Close application"). The process ends within the quit's 1.9 s
// (the lock: after its 6 s wait for the silent drive's answer), not the
// drive's 30 s (5 s more allow for a loaded machine), and with the status
// of an end that abandoned work; the guard goes last, after the marker and
// the quit's last line; what was logged reaches the output.
TEST(InstanceTest, QuitDoesNotWaitForWorkStuckOnADrive)
{
    struct Case {
        const char* option;
        bool byTray;          // else SIGTERM
        const char* lastLine; // logged on the way out
        int boundMs;
    };
    const int lockBoundMs = proc::ProgramQuit::kSilentDriveMs + 5000;
    const char* const leftUnlocked = "The drive STX10001 did not answer at the quit: left unlocked";
    for (const Case& c : {Case{"--stuck-pool", false, "Device work did not end in time", 5000},
                          Case{"--stuck-gui", false, "the program ends without waiting for the drive", 5000},
                          // The watchdog names each stored drive it leaves, and why.
                          Case{"--stuck-gui-with-drive", false,
                               "The drive STX10001 was never reached by the lock (device work before it did not "
                               "end): left unlocked",
                               5000},
                          Case{"--stuck-worker", false, "Device work did not end in time", 5000},
                          Case{"--stuck-lock", false, leftUnlocked, lockBoundMs},
                          Case{"--stuck-lock", true, leftUnlocked, lockBoundMs}}) {
        SCOPED_TRACE(std::string(c.option) + (c.byTray ? " by the tray" : " by SIGTERM"));
        Copy copy({QString::fromLatin1(c.option)});
        ASSERT_TRUE(copy.waitFor("stuck\n"));
        const qint64 endMs = expectTheGuardGoesLast(
            copy,
            [&] {
                if (c.byTray)
                    copy.quitAsTheTrayDoes();
                else
                    copy.signal(SIGTERM);
            },
            c.lastLine);
        ASSERT_TRUE(copy.finish());
        EXPECT_LT(endMs, c.boundMs);
        EXPECT_EQ(copy.exitCode(), 2);
        EXPECT_FALSE(QFile::exists(kMarker));
        EXPECT_FALSE(QFile::exists(kMarkerSemaphore));

        // The guard was released on the way out.
        Copy next;
        ASSERT_TRUE(next.waitReady());
        next.signal(SIGTERM);
        expectOrderlyEnd(next, SIGTERM);
    }
}

// The quit's whole bound on the lock, 15 s from the quit's start, held by
// a drive that keeps answering: each of the lock's seven commands (three of
// them the applet's selection) answered 3 s late, half its silence, so the
// lock is never cut for silence and would take 21 s. The quit ends at its
// bound, before the drive's lock would, naming the drive as too slow, with
// the status of a drive left unlocked.
TEST(InstanceTest, TheQuitEndsItsLockOfADriveThatKeepsAnsweringAtItsWholeBound)
{
    constexpr int kAnswerMs = proc::ProgramQuit::kSilentDriveMs / 2;
    constexpr int kLockCommands = 7;
    constexpr int kWholeBoundMs = 15000;
    static_assert(kLockCommands * kAnswerMs > kWholeBoundMs + 5000, "the drive's lock outlasts the bound");
    for (bool byTray : {false, true}) {
        SCOPED_TRACE(byTray ? "by the tray" : "by SIGTERM");
        Copy copy({QStringLiteral("--slow-lock"), QString::number(kAnswerMs)});
        ASSERT_TRUE(copy.waitFor("stuck\n"));
        const qint64 endMs = expectTheGuardGoesLast(
            copy,
            [&] {
                if (byTray)
                    copy.quitAsTheTrayDoes();
                else
                    copy.signal(SIGTERM);
            },
            "The drive STX10001 answered too slowly to be locked in the quit's time: left unlocked");
        ASSERT_TRUE(copy.finish());
        EXPECT_GE(endMs, kWholeBoundMs - 1000) << "cut before the quit's time was over";
        EXPECT_LT(endMs, kLockCommands * kAnswerMs) << "waited for the drive's whole lock";
        EXPECT_EQ(copy.exitCode(), 2);
        EXPECT_TRUE(copy.out().contains("Waiting for the drive STX10001 to answer its lock at the quit"));
        EXPECT_FALSE(copy.out().contains("did not answer at the quit"));
        EXPECT_FALSE(QFile::exists(kMarker));
    }
}

// A lock that never returns (the GUI thread held in it): the watchdog ends
// the process past the lock's whole time, naming the stored drive as one
// whose lock did not end, not as one the lock never reached.
TEST(InstanceTest, TheWatchdogDuringTheLockNamesTheDriveItLeaves)
{
    Copy copy({QStringLiteral("--lock-never-ends")});
    ASSERT_TRUE(copy.waitFor("stuck\n"));
    const qint64 endMs = expectTheGuardGoesLast(
        copy, [&] { copy.signal(SIGTERM); },
        "The drive STX10001 did not end its lock in the quit's time: left unlocked");
    EXPECT_GE(endMs, proc::ProgramQuit::kLockBudgetMs - 1000);
    EXPECT_EQ(copy.exitCode(), 2);
    EXPECT_FALSE(copy.out().contains("was never reached by the lock")) << copy.out().toStdString();
}

// The count of the quit signals that came after the first: none after one
// signal, so no line; after a storm, the ones the handler ran for, which
// the system merges while one is pending, so fewer than were sent.
TEST(InstanceTest, TheCountLineTellsTheSignalsAfterTheFirst)
{
    const QByteArray countLine = " more quit signal(s) came after the first; none was acted on";
    for (const int sent : {1, 2000}) {
        SCOPED_TRACE(sent);
        Copy copy({QStringLiteral("--stuck-pool")});
        ASSERT_TRUE(copy.waitFor("stuck\n"));
        // The storm follows the first signal's taking: sent while the first
        // is still pending, the system merges them all into it.
        copy.signal(SIGTERM);
        ASSERT_TRUE(copy.waitFor("Received hard signal 15."));
        for (int i = 1; i < sent; ++i)
            copy.signal(SIGTERM);
        ASSERT_TRUE(copy.finish());
        const QByteArray& out = copy.out();
        const int at = out.indexOf(countLine);
        if (sent == 1) {
            EXPECT_EQ(at, -1) << out.toStdString();
            continue;
        }
        ASSERT_GT(at, 0) << out.toStdString();
        const int lineStart = out.lastIndexOf(' ', at - 1) + 1;
        bool number = false;
        const int more = out.mid(lineStart, at - lineStart).toInt(&number);
        ASSERT_TRUE(number) << out.mid(lineStart, at - lineStart + countLine.size()).toStdString();
        EXPECT_GT(more, 0);
        EXPECT_LT(more, sent);
    }
}

// A handler another part of the process set before main (a profiler's
// SIGPROF) is kept: the signal runs it and no quit; SIGTERM still quits.
TEST(InstanceTest, AHandlerSetBeforeMainIsKept)
{
    Copy copy({QStringLiteral("--profiler")});
    ASSERT_TRUE(copy.waitReady());
    copy.signal(SIGPROF);
    ASSERT_TRUE(copy.waitFor("profiler tick\n")) << copy.outputNow().toStdString();
    copy.signal(SIGTERM);
    expectOrderlyEnd(copy, SIGTERM);
    EXPECT_FALSE(copy.out().contains("Received hard signal " + QByteArray::number(SIGPROF) + "."));
}

// exit() on another thread while the quit's lock waits for its drive (each
// command answered 300 ms late): the exit waits for the quit's end, which
// keeps its own verdict (0, the drive locked, its disconnect sent once),
// and no static goes under the lock's thread, one made after the program
// set up its end included.
TEST(InstanceTest, AnExitDuringTheQuitsLockWaitsForTheQuitsEnd)
{
    for (bool byTray : {false, true}) {
        SCOPED_TRACE(byTray ? "by the tray" : "by SIGTERM");
        Copy copy({QStringLiteral("--exit-during-lock")});
        ASSERT_TRUE(copy.waitFor("stuck\n"));
        if (byTray)
            copy.quitAsTheTrayDoes();
        else
            copy.signal(SIGTERM);
        ASSERT_TRUE(copy.finish(20000));
        EXPECT_EQ(copy.exitCode(), 0) << copy.out().toStdString();
        EXPECT_EQ(occurrences(copy.out(), "disconnect\n"), 1) << copy.out().toStdString();
        EXPECT_FALSE(copy.out().contains("static destroyed")) << copy.out().toStdString();
        EXPECT_FALSE(copy.out().contains("left unlocked")) << copy.out().toStdString();
        EXPECT_FALSE(copy.out().contains("Device work did not end within")) << copy.out().toStdString();
        EXPECT_FALSE(QFile::exists(kMarker));
    }
}

// SIGTERM in the middle of a change of the drive (a hold taken, twelve
// steps of commands the drive answers): the change runs to its end, then
// the program ends in order; a second start stays refused throughout. A
// change answered slowly runs past ten seconds after the signal and still
// ends whole: no overall bound cuts a change while its drive answers.
TEST(InstanceTest, SignalDuringAChangeOfTheDriveLetsItEndWhileTheDriveAnswers)
{
    struct Case {
        const char* answerMs; // each of the change's 36 commands
        int finishWithinMs;
    };
    for (const Case& c : {Case{"50", 10000}, Case{"400", 40000}}) {
        SCOPED_TRACE(c.answerMs);
        Copy copy({QStringLiteral("--change"), QString::fromLatin1(c.answerMs)});
        ASSERT_TRUE(copy.waitFor("changing\n"));
        const qint64 releaseMs = expectTheGuardGoesLast(copy, [&] { copy.signal(SIGTERM); });
        EXPECT_LT(releaseMs, c.finishWithinMs);
        ::testing::Test::RecordProperty(std::string("change_after_sigterm_ms_") + c.answerMs,
                                        static_cast<int>(releaseMs));
        expectOrderlyEnd(copy, SIGTERM);
        const QByteArray& out = copy.out();
        EXPECT_TRUE(out.contains("step 12\nchange done\n")) << out.toStdString();
        EXPECT_LT(out.indexOf("change done"), out.indexOf("Quitting: no further command is sent to a device"));
    }
}

// The change's drive stops answering at its third step while another drive
// answers all along: the quit cuts the change once the change's own command
// has waited more than 5 s (the other drive's answers do not keep it
// waiting), then ends as after any silent drive.
TEST(InstanceTest, SignalDuringAChangeWhoseDriveFallsSilentCutsItAfterTheSilence)
{
    Copy copy({QStringLiteral("--change-silent")});
    ASSERT_TRUE(copy.waitFor("stuck\n"));
    const qint64 endMs = expectTheGuardGoesLast(copy, [&] { copy.signal(SIGTERM); });
    ::testing::Test::RecordProperty("exit_after_sigterm_ms_silent_change", static_cast<int>(endMs));
    EXPECT_GT(endMs, 5000);
    EXPECT_LT(endMs, 20000);
    ASSERT_TRUE(copy.finish());
    EXPECT_EQ(copy.exitCode(), 2);
    EXPECT_TRUE(copy.out().contains("The drive stopped answering during its change; quitting, cut: the initialization"))
        << copy.out().toStdString();
    EXPECT_FALSE(copy.out().contains("change done"));
}

// While the quit waits for a change, a second window's device work is
// refused at each step (it ran at each step before the signal).
TEST(InstanceTest, WhileTheQuitWaitsForAChangeNoOtherWindowStartsDeviceWork)
{
    Copy copy({QStringLiteral("--change-beside-another"), QStringLiteral("100")});
    ASSERT_TRUE(copy.waitFor("changing\n"));
    copy.signal(SIGTERM);
    ASSERT_TRUE(copy.finish(20000));
    expectOrderlyEnd(copy, SIGTERM);
    const QByteArray& out = copy.out();
    const int waitAt = out.indexOf("Quitting once the change of the drive in progress has ended");
    ASSERT_GT(waitAt, 0) << out.toStdString();
    EXPECT_TRUE(out.left(waitAt).contains("other window started 1")) << out.toStdString();
    EXPECT_FALSE(out.mid(waitAt).contains("other window started")) << out.mid(waitAt).toStdString();
    EXPECT_TRUE(out.mid(waitAt).contains("other window refused 12")) << out.mid(waitAt).toStdString();
}

// Standard output a pipe that nobody reads any more, filled by the
// program's log: SIGTERM still ends it, in order and within the quit's time
// (5 s allows for a loaded machine; the pipe stays full for the test's 15).
TEST(InstanceTest, AFullStandardOutputDoesNotHoldTheQuit)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(INSTANCE_HARNESS_PATH, INSTANCE_HARNESS_PATH, "--flood", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string seen;
    char buf[4096];
    while (seen.find("ready\n") == std::string::npos) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ASSERT_GT(n, 0);
        seen.append(buf, static_cast<std::size_t>(n));
    }
    // From here on nothing is read: wait until the log has filled the pipe,
    // that is until what it holds stops growing while the program logs a
    // line every millisecond.
    const int size = ::fcntl(out[0], F_GETPIPE_SZ);
    QElapsedTimer filling;
    filling.start();
    int queued = 0;
    int unchangedFor = 0;
    while (unchangedFor < 30 && filling.elapsed() < 10000) {
        ::usleep(10000);
        int now = 0;
        ::ioctl(out[0], FIONREAD, &now);
        unchangedFor = now == queued && now > 0 ? unchangedFor + 1 : 0;
        queued = now;
    }
    EXPECT_GT(queued, size / 2); // pages of whole lines, each with a tail left unused

    QElapsedTimer since;
    since.start();
    ::kill(pid, SIGTERM);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && since.elapsed() < 15000)
        ::usleep(10000);
    const qint64 exitMs = since.elapsed();
    if (ended == 0) {
        ::close(out[0]); // let it out
        ::waitpid(pid, &status, 0);
    } else {
        ::close(out[0]);
    }
    ::testing::Test::RecordProperty("exit_with_full_stdout_ms", static_cast<int>(exitMs));
    EXPECT_EQ(ended, pid) << "still running after " << exitMs << " ms";
    EXPECT_LT(exitMs, 5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(QFile::exists(kMarker));
}

TEST(InstanceTest, SignalBeforeTheApplicationObjectIsHandledByTheLoop)
{
    Copy copy({QStringLiteral("--early-signal")});
    expectOrderlyEnd(copy, SIGTERM);
}

TEST(RunMarkerTest, CleanupActsOnlyOnce)
{
    const char* name = "stolvex_test_marker";
    proc::ApplicationManager first(name);
    first.create();
    ASSERT_TRUE(first.holdsMarker());
    const std::string path = std::string("/dev/shm/") + name;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    first.cleanup();
    EXPECT_FALSE(first.holdsMarker());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString("/dev/shm/sem." + std::string(name))));

    // A later holder of the same name is not disturbed by a repeated clean-up.
    proc::ApplicationManager second(name);
    second.create();
    first.cleanup();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    second.cleanup();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST(RunGuardTest, KeyIsTheSha1CutAtTheFirstZeroByte)
{
    for (const QString& text : {QStringLiteral("stolvex-app"), QString::fromUtf8("ключ"), QString()}) {
        QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1);
        const int zero = digest.indexOf('\0');
        if (zero >= 0)
            digest.truncate(zero);
        EXPECT_EQ(proc::RunGuard::getSHA1(text), QString::fromUtf8(digest));
    }
}

std::vector<std::string> g_logged;
void captureLog(int, const char* message)
{
    g_logged.emplace_back(message);
}

TEST(MonitorErrorTest, TextIsLoggedLiterally)
{
    g_logged.clear();
    const sxlog::SyslogSink previous = sxlog::setSyslogSink(captureLog);
    proc::handleMonitorError(QString::fromUtf8("PC/SC service %s%n%d не запущен"));
    sxlog::setSyslogSink(previous);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_EQ(g_logged[0], "PC/SC service %s%n%d не запущен");
}

} // namespace
