// The main window's journal page beside its peers: opening the page for a
// full journal (from the button's handler until the table holds every
// record) against the same GET EVENT JOURNAL commands sent bare through the
// device library; and a date filter with a sort over 100,000 parsed records
// against a plain std::sort of the same records.
#include <benchmark/benchmark.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTableView>

#include <algorithm>
#include <memory>
#include <vector>

#include "BenchApplication.h"
#include "PcscCard.h"
#include "chipemu/Chip.h"
#include "core/sx_structs.h"
#include "mainwindow/JournalOrder.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/ByteOrder.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kPiece = 240;

QApplication& application()
{
    return benchsupport::application();
}

// A full journal on the in-process chip, reachable without a session.
struct FullJournalChip {
    chipemu::Chip chip;
    FullJournalChip()
    {
        chip.setPermissive(true);
        chip.fillJournal();
    }
    std::size_t journalBytes() const { return 16 + chip.state().journal.size() * 16; }
    std::unique_ptr<CallbackTransport> transport()
    {
        return std::make_unique<CallbackTransport>([this](const Bytes& c) { return chip.transmit(c); });
    }
};

Bytes journalRequest(uint32_t offset, uint8_t count)
{
    Bytes data;
    stolvex::appendU32LE(data, offset);
    data.push_back(count);
    return data;
}

// From the journal button's handler until the table holds every record.
void openPageLoop(benchmark::State& state, const std::shared_ptr<Device>& device, int records)
{
    application();
    DeviceControllerNoDubles::instance()->attachDevice(device, "STX10001");
    {
        MainWindow window;
        auto* table = window.findChild<QTableView*>(QStringLiteral("journalTableViewInfo"));
        for (auto _ : state) {
            QMetaObject::invokeMethod(&window, "on_journal_btn_clicked");
            // Waits in the event loop as the program does while the worker
            // reads, instead of spinning beside it for the same processors;
            // a page that never fills is an error, not a hang.
            QDeadlineTimer deadline(10000);
            while (!table->model() || table->model()->rowCount() != records) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
                if (deadline.hasExpired()) {
                    const int shown = table->model() ? table->model()->rowCount() : -1;
                    state.SkipWithError(("the journal page showed " + std::to_string(shown) + " of " +
                                         std::to_string(records) + " records")
                                            .c_str());
                    break;
                }
            }
            if (state.error_occurred())
                break;
        }
    }
    DeviceControllerNoDubles::instance()->detachDevice(device->name);
    state.counters["records"] = records;
}

// The peer: the header read and the pieces of the journal area, each one
// GET EVENT JOURNAL through the main applet, nothing else.
void bareCommandsLoop(benchmark::State& state, StolvexApplet& applet, uint32_t total)
{
    applet.select();
    int commands = 0;
    for (auto _ : state) {
        commands = 1;
        benchmark::DoNotOptimize(applet.readEventLog(journalRequest(0, 16)));
        for (uint32_t offset = 0; offset < total; offset += kPiece, ++commands) {
            const auto count = static_cast<uint8_t>(std::min<uint32_t>(kPiece, total - offset));
            benchmark::DoNotOptimize(applet.readEventLog(journalRequest(offset, count)));
        }
    }
    state.counters["commands"] = commands;
}

void BM_JournalPageOpen_inproc(benchmark::State& state)
{
    daemon_flag = 1;
    FullJournalChip card;
    auto device =
        std::make_shared<Device>(BaseApplet::CCID, "bench drive", "STX10001",
                                 CallbackTransport::factory([&card](const Bytes& c) { return card.chip.transmit(c); }));
    openPageLoop(state, device, static_cast<int>(card.chip.state().journal.size()));
}

void BM_JournalCommandsBare_inproc(benchmark::State& state)
{
    daemon_flag = 1;
    FullJournalChip card;
    SecureChannel channel;
    StolvexApplet applet(card.transport(), channel);
    bareCommandsLoop(state, applet, static_cast<uint32_t>(card.journalBytes()));
}

// The pcscd card with a full journal, reachable without a session.
bool startFullJournal(benchsupport::PcscCard& card, benchmark::State& state)
{
    card.chip.setPermissive(true);
    card.chip.fillJournal();
    return card.start(state);
}

void BM_JournalPageOpen_pcsc(benchmark::State& state)
{
    daemon_flag = 1;
    benchsupport::PcscCard card;
    if (!startFullJournal(card, state))
        return;
    try {
        auto device = std::make_shared<Device>(BaseApplet::CCID, card.reader, card.chip.config().serial);
        openPageLoop(state, device, static_cast<int>(card.chip.state().journal.size()));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_JournalCommandsBare_pcsc(benchmark::State& state)
{
    daemon_flag = 1;
    benchsupport::PcscCard card;
    if (!startFullJournal(card, state))
        return;
    try {
        SecureChannel channel;
        StolvexApplet applet(std::make_unique<PcscTransport>(card.reader), channel);
        bareCommandsLoop(state, applet, static_cast<uint32_t>(16 + card.chip.state().journal.size() * 16));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_JournalPageOpen_inproc)->Name("journal_open/inproc")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalCommandsBare_inproc)->Name("journal_commands/inproc")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalPageOpen_pcsc)->Name("journal_open/pcsc")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JournalCommandsBare_pcsc)->Name("journal_commands/pcsc")->Unit(benchmark::kMillisecond)->UseRealTime();

// 100,000 records, one a minute backwards from a fixed day, shuffled so that
// the sort has work to do.
const std::vector<EventItem>& parsedRecords()
{
    static const std::vector<EventItem> records = [] {
        std::vector<EventItem> out;
        constexpr uint32_t kCount = 100000;
        out.reserve(kCount);
        uint32_t lcg = 12345;
        for (uint32_t i = 0; i < kCount; ++i) {
            lcg = lcg * 1103515245u + 12345u;
            const uint32_t time = 1750000000u - (lcg % (kCount * 60u));
            uint8_t bytes[16] = {3,
                                 0,
                                 static_cast<uint8_t>(time),
                                 static_cast<uint8_t>(time >> 8),
                                 static_cast<uint8_t>(time >> 16),
                                 static_cast<uint8_t>(time >> 24)};
            out.emplace_back(bytes);
        }
        return out;
    }();
    return records;
}

void BM_JournalDateFilterAndSort(benchmark::State& state)
{
    const std::vector<EventItem>& records = parsedRecords();
    journal::Selection selection;
    // About the newer half of the records.
    selection.from = QDateTime::fromSecsSinceEpoch(1750000000 - 50000 * 60, Qt::UTC).date();
    selection.to = QDate(2038, 1, 18);
    selection.sort = 2;
    std::size_t shown = 0;
    for (auto _ : state) {
        const std::vector<const EventItem*> out = journal::select(records, selection);
        shown = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["shown"] = static_cast<double>(shown);
}
BENCHMARK(BM_JournalDateFilterAndSort)->Name("journal_filter_sort/100k")->Unit(benchmark::kMillisecond);

void BM_JournalPlainStdSort(benchmark::State& state)
{
    const std::vector<EventItem>& records = parsedRecords();
    std::vector<const EventItem*> order;
    order.reserve(records.size());
    for (auto _ : state) {
        order.clear();
        for (const EventItem& e : records)
            order.push_back(&e);
        std::sort(order.begin(), order.end(), [](const EventItem* a, const EventItem* b) { return a->time > b->time; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_JournalPlainStdSort)->Name("journal_std_sort/100k")->Unit(benchmark::kMillisecond);

} // namespace
