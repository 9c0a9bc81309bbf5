// Drive detection of the reader monitor beside pcscd's own report: a card
// put into the private pcscd's first reader (run under
// tests/support/with-pcscd), to the monitor's added report, against a
// SCardGetStatusChange watcher of the same reader. The time is the monitor's
// (the probe of the drive included); counters give pcscd's and the ratio.
#include <benchmark/benchmark.h>

#include <winscard.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "PcscCard.h"
#include "tokenmonitor/CcidMonitor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times of the last reports, each kept with a count so a wait can tell a new
// one from an old one.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    // The three time points start at the clock's epoch and mean something once the matching count
    // has moved. They share the mutex with the counts, so a reader holding it sees a stamp and its
    // count together.
    Clock::time_point added, removed, present;
    // The counts only grow. A waiter copies a count, causes the event and waits for the count to
    // pass the copy, so a report that lands before the wait begins still satisfies it.
    unsigned addedCount = 0, removedCount = 0, presentCount = 0;

    // Both references are to fields of this same object, so the one lock covers the pair. The
    // stamp is taken after the lock is held.
    void note(Clock::time_point& at, unsigned& count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        at = Clock::now();
        ++count;
        changed.notify_all();
    }
    // Returns false once 10 seconds pass with the count still at or below beyond. With beyond 3, a
    // count already at 4 returns true at once.
    bool waitFor(const unsigned& count, unsigned beyond)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return count > beyond; });
    }
};

// pcscd's own report of the card, as bench_pcsc_card_watch takes it.
class PcscdWatch {
public:
    PcscdWatch(const std::string& reader, Reports& reports) : m_reader(reader), m_reports(reports)
    {
        // The context must exist before the thread starts, because run() uses it straight away.
        SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &m_context);
        m_thread = std::thread([this] { run(); });
    }
    ~PcscdWatch()
    {
        // The flag is set before the cancel so that the loop stops whichever way it wakes: a
        // cancelled wait returns an error and breaks out, and a cancel that falls between two
        // waits costs at most one 1000 ms timeout. The context is released after the join, when
        // the thread no longer uses it.
        m_stop = true;
        SCardCancel(m_context);
        m_thread.join();
        SCardReleaseContext(m_context);
    }

private:
    void run()
    {
        SCARD_READERSTATE state{};
        state.szReader = m_reader.c_str();
        // With the state unaware the first call returns at once with the current state, so a card
        // already in the reader counts as one report.
        state.dwCurrentState = SCARD_STATE_UNAWARE;
        bool present = false;
        while (!m_stop) {
            const LONG rv = SCardGetStatusChange(m_context, 1000, &state, 1);
            if (rv == static_cast<LONG>(SCARD_E_TIMEOUT))
                continue;
            if (rv != SCARD_S_SUCCESS)
                break;
            const bool now = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
            // Reports just the step from absent to present; other changes of a card that stays in
            // leave the count alone.
            if (now && !present)
                m_reports.note(m_reports.present, m_reports.presentCount);
            present = now;
            // Handing the seen state back makes the next call wait for a change from it; without
            // this the call would keep returning at once.
            state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
        }
    }

    std::string m_reader;
    Reports& m_reports;
    SCARDCONTEXT m_context = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_reader_monitor_detection(benchmark::State& state)
{
    benchsupport::PcscCard card;
    if (!card.start(state))
        return;
    Reports reports;
    CCID::Monitor monitor(
        [&](const CCID::DeviceDetails& d) {
            if (d.name == card.reader)
                reports.note(reports.added, reports.addedCount);
        },
        [&](const CCID::DeviceDetails& d) {
            if (d.name == card.reader)
                reports.note(reports.removed, reports.removedCount);
        },
        [](const std::string&) {});
    // The monitor runs on its own thread so that this one can move the card and wait for the
    // reports.
    std::thread loop([&] { monitor.start(); });
    PcscdWatch watch(card.reader, reports);
    double pcscdMs = 0, monitorMs = 0;
    // The loop starts by removing the card, so the monitor must have seen it first.
    if (!reports.waitFor(reports.addedCount, 0)) {
        state.SkipWithError("the monitor did not report the card");
    } else {
        for (auto _ : state) {
            unsigned removed, added, present;
            {
                std::lock_guard<std::mutex> lock(reports.mutex);
                removed = reports.removedCount;
            }
            card.client->remove();
            if (!reports.waitFor(reports.removedCount, removed)) {
                state.SkipWithError("the monitor did not report the removal");
                break;
            }
            {
                // Copied after the removal is confirmed and before the insertion, so a count
                // beyond these belongs to this arrival.
                std::lock_guard<std::mutex> lock(reports.mutex);
                added = reports.addedCount;
                present = reports.presentCount;
            }
            const Clock::time_point inserted = Clock::now();
            card.client->insert();
            if (!reports.waitFor(reports.addedCount, added) || !reports.waitFor(reports.presentCount, present)) {
                state.SkipWithError("the card's arrival was not reported");
                break;
            }
            std::lock_guard<std::mutex> lock(reports.mutex);
            const double monitorDelay = msBetween(inserted, reports.added);
            pcscdMs += msBetween(inserted, reports.present);
            monitorMs += monitorDelay;
            // The library takes seconds: a delay of 25 ms is passed as 0.025.
            state.SetIterationTime(monitorDelay / 1000.0);
        }
    }
    // The sum is still zero when no iteration finished, and the ratio would divide by it. With ten
    // iterations and sums of 200 and 300 ms, pcscd_ms is 20 and the ratio 1.5.
    if (pcscdMs > 0) {
        state.counters["pcscd_ms"] = benchmark::Counter(pcscdMs, benchmark::Counter::kAvgIterations);
        state.counters["ratio"] = monitorMs / pcscdMs;
    }
    monitor.shutdown();
    loop.join();
}

} // namespace

BENCHMARK(BM_reader_monitor_detection)
    ->Name("detection/reader_monitor")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
