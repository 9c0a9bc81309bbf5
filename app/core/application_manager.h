#pragma once
// Single-instance guard, the POSIX run marker and the monitors' error
// handler. The quit that ends the program, and the signals that start it,
// are in core/program_quit.h.
//
// The run marker (shared memory and a semaphore, both "stolvek_23_") belongs
// to the process that holds the single-instance guard: RunGuard creates it
// once it has found no other instance, so a refused second copy neither
// creates nor removes the marker of the copy that runs.

#include <QString>

#include <mutex>

#include <semaphore.h>
#include <sys/types.h>

namespace proc {

enum class Kinship { Copy, Other, Unseen };
// Whether PID runs this process's executable file: its /proc/<pid>/exe is
// readable for a process of this user, or for root.
Kinship kinshipOf(pid_t pid);
// PID's command name (/proc/<pid>/comm).
QString commandOf(pid_t pid);

// Name of the run marker's shared-memory object and semaphore.
extern const char* const kRunMarkerName;

// One running copy per machine. The guard is a System V semaphore, taken
// only while a copy checks or lets go of the guard, and a 1-byte System V
// shared-memory segment that a running copy keeps attached; their keys come
// from key files of fixed names in the temporary folder (the toolkit's
// names, so that a copy built on QSystemSemaphore and QSharedMemory meets
// this one). Any local user can make those objects and their key files
// first, and swap a key file later, so beside them:
// - a copy first locks "<key>.lock" in its user's own folder
//   ($XDG_RUNTIME_DIR when it is this user's and closed to others, else
//   "stolvex-<uid>" in the temporary folder, made mode 0700) for as long as
//   it runs. Only the same user's processes reach it, so a lock held there
//   is a copy: refusal() is "Application already running", whatever became
//   of the key files. The lock is also what a process of the same user can
//   see of a copy, which is not dumpable (core/core_dumps.h), so that its
//   /proc/<pid>/exe is closed to it. A "stolvex-<uid>" that is not the
//   user's own, or is open to others, refuses the start;
// - the semaphore is waited for kWaitMs at most, and a quitting signal
//   during the wait ends the process at once (status 0; nothing was started);
// - when the guard is held (the semaphore past its wait, the segment
//   attached, or an object this user may not use), the holder is looked up:
//   the semaphore's last user, else the segment's creator, else its last
//   user, among the running processes that started before that change of
//   the object (a later one only has the pid again). It is a running copy
//   when its executable (/proc/<pid>/exe) is this process's file: refusal()
//   is then "Application already running". Otherwise refusal() says in one
//   sentence which object is held, by which process (pid and name) and
//   whose it is (the owner's user name), and whether that process is known
//   not to be a copy (its executable cannot be seen when it is another
//   user's, or not dumpable, and this one is not root); with no such
//   process, or of an object closed to this user, only whose it is.
//   Either way the start is refused (status 1).
// No drive is touched before the guard is taken.
class RunGuard {
public:
    // The longest wait for the guard's semaphore, at the start and at the
    // release: a running copy holds it only for its check or its release.
    static constexpr int kWaitMs = 5000;

    // Takes the guard for KEY ("stolvex-app" in the program). On success the
    // process's run marker is created as well.
    explicit RunGuard(const QString& key);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // True when the guard was not taken: another copy runs, or something
    // else holds the guard (refusal() says which).
    bool isAnotherRunning() const { return m_anotherRunning; }
    // Why the guard was not taken, one sentence without a line end.
    const QString& refusal() const { return m_refusal; }
    // The program's refusal: refusal() and a line end on standard error,
    // and in the log when it is not another copy.
    void tellRefusal() const;
    // Lets the guard go (the destructor does it too); callable from any
    // thread, once or more.
    void release();
    // Lets go the guard this process took, if it holds one, without
    // destroying its object: the program's end (endProcessNow) calls it as
    // its last act, on whatever thread ends the process.
    static void releaseHeld();

    // SHA-1 of the text's UTF-8 bytes, cut at the first zero byte and read
    // back as UTF-8 (invalid sequences become replacement characters).
    static QString getSHA1(const QString& text);
    // The key files of the guard taken with KEY: its semaphore's and its
    // segment's.
    static QString semaphoreKeyFile(const QString& key);
    static QString segmentKeyFile(const QString& key);

private:
    void detachSegment();
    void letGoUserLock();
    // Not taken, for the reason WHY; the user's lock goes at once.
    void refuse(QString why);

    bool m_anotherRunning = false;
    QString m_refusal;
    QString m_key;
    // The user's lock while this process holds it (see the class).
    int m_userLock = -1;
    // The segment while this process holds it.
    int m_segmentId = -1;
    void* m_segment = nullptr;
};

// The run marker: one byte holding 23 while the program runs and 22 after
// clean-up, and a semaphore of the same name that nobody waits on.
class ApplicationManager {
public:
    static constexpr unsigned char kRunning = 23;
    static constexpr unsigned char kCleaned = 22;

    explicit ApplicationManager(const char* name = kRunMarkerName);
    ~ApplicationManager();
    ApplicationManager(const ApplicationManager&) = delete;
    ApplicationManager& operator=(const ApplicationManager&) = delete;

    // Opens or creates the marker and writes 23 into it; does nothing when
    // this object already holds one. Failures leave the marker partly or
    // wholly absent and are not reported.
    void create();
    // Writes 22, unmaps, closes and unlinks both objects. Acts only on what
    // this object holds, so a second call does nothing.
    void cleanup();
    // True while this object holds any part of the marker.
    bool holdsMarker() const { return m_fd >= 0 || m_marker != nullptr || m_semaphore != nullptr; }

private:
    // The GUI thread and the quit watchdog may both clean up.
    std::mutex m_mutex;
    const char* m_name;
    int m_fd = -1;
    unsigned char* m_marker = nullptr;
    sem_t* m_semaphore = nullptr;
};

// The monitor threads' error texts, logged at warning level on the calling
// thread; the text is an argument, never the format.
void handleMonitorError(const QString& text);

// Before the application object: keeps the toolkit from loading what the
// program never uses. The windows are drawn in software, so the X11
// platform needs no OpenGL integration (which would bring in the whole
// OpenGL stack and its compiler at every start). A value the user set is
// kept.
void limitToolkitToWhatIsUsed();

} // namespace proc

// The process's run marker. It is cleaned up when the GUI thread reads a
// quitting signal from the signal pipe (or, while a change of a drive runs,
// once the change has ended), and otherwise by the program's end
// (proc::endProcessNow) just before the guard goes; the destructor's clean-up
// serves a process that returns from main instead.
extern proc::ApplicationManager applicationManager;
