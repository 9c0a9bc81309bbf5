// A drive becoming primary, as the GUI thread pays for it: the application
// state's slot (firmware checksum, integrity re-check, device information and
// the accounts) on a drive behind pcscd. The target is at most 50 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "BenchApplication.h"
#include "PcscCard.h"
#include "core/global_state.h"
#include "core/integrity_control.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"

namespace {

void BM_PrimaryDevice_pcsc(benchmark::State& state)
{
    daemon_flag = 1;
    benchsupport::application();
    benchsupport::PcscCard card;
    if (!card.start(state))
        return;
    // The build writes sxverify.txt for this executable beside it, with the
    // emulator's firmware reference.
    integrity_control& integrity = integrity_control::instance();
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
    app_global_state* appState = app_global_state::instance();
    const std::string serial = card.chip.config().serial;
    try {
        auto device = std::make_shared<Device>(BaseApplet::CCID, card.reader, serial);
        const auto choose = [&] {
            controller->attachDevice(device, serial);
            appState->slot_on_choisedToken();
        };
        const auto leave = [&] {
            controller->detachDevice(device->name);
            appState->slot_on_disconnectedToken();
        };
        // The first choice also waits for the start-up verification.
        choose();
        const bool passed = integrity.isOk();
        leave();
        for (auto _ : state) {
            choose();
            state.PauseTiming();
            leave();
            state.ResumeTiming();
        }
        state.counters["integrity_passed"] = passed ? 1 : 0;
        if (!passed)
            state.SkipWithError("integrity control did not pass against the emulated drive");
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
    // Nothing queued for windows that do not exist here (an error box).
    QCoreApplication::removePostedEvents(appState);
}

} // namespace

BENCHMARK(BM_PrimaryDevice_pcsc)->Name("primary_device/pcsc")->Unit(benchmark::kMillisecond)->UseRealTime();
