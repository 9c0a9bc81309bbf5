#pragma once
#include <atomic>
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
};

// Sleeps `milliseconds`, resuming after a signal; returns at once for 0 or less.
void msleep(long milliseconds);

// Polls the PC/SC readers for the program's drives. start() runs the loop on
// the calling thread until shutdown(); callbacks run on that thread and must
// not call into the monitor.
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
    void shutdown();

private:
    void run_loop();
    // One pass over a listing; returns when the pass is over.
    void handleReaders(long context, const std::vector<std::string>& names);
    // Probes a new reader; true when it was reported added (the pass ends).
    // `endPass` is set when the pass must end without a report.
    bool probe(const std::string& name, bool& endPass);
    void checkKnownReader(long context, const std::string& name);
    // The reader answers its state at once and has no card.
    static bool slotIsEmpty(long context, const std::string& name);
    // The reader's state word (SCARD_STATE_* flags; the upper 16 bits count
    // its card events), or 0 when it cannot be read.
    static unsigned long readerState(long context, const std::string& name);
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
};

} // namespace CCID
