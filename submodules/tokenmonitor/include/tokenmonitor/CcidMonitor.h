#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace CCID {

// One PC/SC reader, ordered by name.
struct DeviceDetails {
    explicit DeviceDetails(std::string readerName) : name(std::move(readerName)) {}
    bool operator<(const DeviceDetails& other) const { return name < other.name; }
    std::string name;
    // In a removal: the reader went with the service, not by itself; its
    // drive may still be plugged in.
    bool withService = false;
};

// Sleeps `milliseconds`, resuming after a signal; returns at once for 0 or less.
void msleep(long milliseconds);

// Watches the PC/SC readers for the program's drives. start() runs the loop on
// the calling thread until shutdown(); callbacks run on that thread and must
// not call into the monitor.
//
// One PC/SC context is kept while the service runs. Between passes the loop
// waits in SCardGetStatusChange on the known readers and on the PnP
// notification reader, so a pass starts as soon as pcscd reports a change and
// at the latest after the pass pause. When the service is missing at start the
// error callback is called once and the service is tried again every pass
// pause; when it goes away later, every known reader is reported removed
// (withService set) and it is awaited the same way. The readers present once it runs are probed
// anew. shutdown() cancels the wait in PC/SC and the pauses; a probe already
// in the reader ends when the drive answers or the process ends.
class Monitor {
public:
    using ReaderCallback = std::function<void(const DeviceDetails&)>;
    using ErrorCallback = std::function<void(const std::string&)>;

    static constexpr const char* kProductName = "Stolvex";
    static constexpr size_t kMaxReaders = 20;
    static constexpr long kProbeFailurePauseMs = 300;
    static constexpr long kPassPauseMs = 1000;

    Monitor(ReaderCallback added, ReaderCallback removed, ErrorCallback error, long passPauseMs = kPassPauseMs);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    void start();
    // Also wakes a wait for a reader change; callable from any thread.
    void shutdown();

private:
    // Reader name -> its state word (SCARD_STATE_* flags; the upper 16 bits
    // count its card events), as read at the start of a pass.
    using States = std::map<std::string, unsigned long>;

    void run_loop();
    // False when the service is gone (the context is then released).
    bool runPass(States& states);
    // Waits up to the pass pause for a change against `states` or in the
    // reader list; false when the service is gone.
    bool waitForChange(const States& states);
    void serviceLost();
    // Sleeps up to `ms`, returning early on shutdown.
    void pause(long ms);
    // One pass over a listing; returns when the pass is over.
    void handleReaders(const std::vector<std::string>& names, const States& states);
    // Probes a new reader; true when it was reported added (the pass ends).
    // `endPass` is set when the pass must end without a report.
    bool probe(const std::string& name, bool& endPass);
    void checkKnownReader(const std::string& name, unsigned long state);
    // The state of each listed drive reader, in one call; false when the
    // service is gone.
    bool readStates(const std::vector<std::string>& names, States& states);
    void markSeen(const std::vector<std::string>& names, size_t from);

    int _reader_appeared(const std::string& reader_name);
    int _reader_add(const std::string& reader_name);
    bool _reader_remove(const std::string& reader_name);
    void _check_prev_cycle();
    void _cycle();

    ReaderCallback m_added;
    ReaderCallback m_removed;
    ErrorCallback m_error;
    std::atomic<bool> m_stop{false};
    std::map<DeviceDetails, bool> m_readers;
    // Card-event counter of each known reader when it was last seen: a card
    // pulled and put back between two passes shows only here.
    std::map<std::string, unsigned long> m_eventCounts;
    std::mutex m_readersMutex;
    long m_passPauseMs;

    // The context of the running loop, for shutdown() to cancel its wait.
    std::mutex m_contextMutex;
    std::condition_variable m_wake;
    long m_context = 0;
    bool m_haveContext = false;
    bool m_passCut = false;    // the pass ended early, after a report or a removed card
    bool m_waitFailed = false; // the last wait failed for another reason than a timeout
};

} // namespace CCID
