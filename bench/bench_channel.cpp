// The secure channel against the chip emulator: a whole sign-in, and one
// protected command beside the same command in the clear, in process and
// through pcscd (run the pcsc cases under tests/support/with-pcscd).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "stolvex/ByteOrder.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/Device.h"
#include "stolvex/Logger.h"
#include "stolvex/PcscTransport.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"
#include "chipemu/Chip.h"
#include "chipemu/VpcdClient.h"
#include "PcscCard.h"

namespace {

using benchsupport::PcscCard;

using Bytes = std::vector<uint8_t>;

// Keeps the per-command log lines off the console (they would cost the same
// on both sides of every comparison and drown the report).
void quietLog()
{
    daemon_flag = 1;
}

// Builds a transport factory that ignores the reader name and hands each command straight to the
// emulator. The chip is captured by reference, so it must outlive the factory and every transport
// made by it.
ApduTransportFactory inprocFactory(chipemu::Chip& chip)
{
    return [&chip](const std::string&, ApduTransport::TransmitBy by) {
        return std::make_unique<CallbackTransport>([&chip](const Bytes& c) { return chip.transmit(c); }, by);
    };
}

// Times signIn() alone. The password is copied anew for each round, so a round does not depend on
// what the previous call did with its argument.
void signInLoop(benchmark::State& state, Device& device)
{
    const Bytes password = chipemu::ChipConfig::defaultAdminPassword();
    for (auto _ : state) {
        Bytes pw = password;
        if (!device.signIn(0, pw)) {
            state.SkipWithError("sign-in refused");
            break;
        }
        // The sign-out is needed to start the next round from a closed session, but its cost is
        // kept out of the result.
        state.PauseTiming();
        device.signOut();
        state.ResumeTiming();
    }
}

void BM_signin_inproc(benchmark::State& state)
{
    quietLog();
    chipemu::Chip chip;
    // Declared after the chip and so destroyed before it, which keeps the chip alive for the
    // transport's whole life.
    Device device(BaseApplet::CCID, "inproc", chip.config().serial, inprocFactory(chip));
    signInLoop(state, device);
}

void BM_signin_pcsc(benchmark::State& state)
{
    quietLog();
    PcscCard card;
    if (!card.start(state))
        return;
    try {
        // No factory is passed here, so the device is given just the reader's name to connect by.
        Device device(BaseApplet::CCID, card.reader, card.chip.config().serial);
        signInLoop(state, device);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The main applet over a transport, with the channel opened the way the
// Device opens it (or left closed), so one command is measured alone.
struct AppletOnChip {
    // Must stay above the applet: members are built in this order and destroyed in reverse, so the
    // channel exists for as long as the applet that was constructed with it.
    SecureChannel channel;
    std::unique_ptr<StolvexApplet> applet;

    explicit AppletOnChip(std::unique_ptr<ApduTransport> transport)
        : applet(new StolvexApplet(std::move(transport), channel))
    {
    }

    // Reads account 0's record, lets the channel run its handshake through the callbacks below,
    // and marks the channel open on the applet last. False means that the handshake failed and the
    // status was left untouched.
    bool open()
    {
        const AccountParameters record(applet->getAccountInfoById(Bytes{0, 0, 0, 0}));
        SecureChannelSettings s;
        stolvex::putU32LE(s.identity.data(), record.id);
        s.salt = SecureBuffer(record.salt.data(), record.salt.size());
        // The length travels as a single byte, so a request must not exceed 255.
        s.random = [this](size_t n) { return applet->generateRandomSequence(Bytes{static_cast<uint8_t>(n)}); };
        s.firstMessage = [this](const Bytes& u1) {
            // Four zero bytes name the account and U1 follows from offset 4; a U1 of 64 bytes, for
            // example, makes a message of 68.
            Bytes data(4 + u1.size(), 0); // account 0, then U1
            std::copy(u1.begin(), u1.end(), data.begin() + 4);
            return applet->startSecureChannelSetup(data);
        };
        s.confirmation = [this](const Bytes& mac) { return applet->finishSecureChannelSetup(mac); };
        const Bytes password = chipemu::ChipConfig::defaultAdminPassword();
        // A result other than zero counts as failure.
        if (channel.establish(s, password.data(), password.size()))
            return false;
        applet->setSecureChannelStatus(Bytes{StolvexApplet::SECURE_CHANNEL_OPEN});
        return true;
    }
};

// Shared by the clear and the protected cases, so that their difference comes from the channel and
// not from the command. DoNotOptimize keeps the compiler from dropping the unused answer.
void commandLoop(benchmark::State& state, StolvexApplet& applet)
{
    for (auto _ : state) {
        Bytes ids = applet.getAccountIds();
        benchmark::DoNotOptimize(ids);
    }
}

std::unique_ptr<ApduTransport> inprocTransport(chipemu::Chip& chip)
{
    return std::make_unique<CallbackTransport>([&chip](const Bytes& c) { return chip.transmit(c); });
}

void BM_apdu_clear_inproc(benchmark::State& state)
{
    quietLog();
    chipemu::Chip chip;
    // The channel is never opened here, which makes this the baseline for the protected case.
    AppletOnChip a(inprocTransport(chip));
    commandLoop(state, *a.applet);
}

void BM_apdu_protected_inproc(benchmark::State& state)
{
    quietLog();
    chipemu::Chip chip;
    AppletOnChip a(inprocTransport(chip));
    // Opened before the loop, so the handshake is not part of the measured time.
    if (!a.open()) {
        state.SkipWithError("the channel did not open");
        return;
    }
    commandLoop(state, *a.applet);
}

// Both pcsc cases run through here; protect just decides whether the channel is opened before the
// loop. An exception, whether from connecting or from a command, ends the case with its message
// and lets the other benchmarks run on.
void apduPcsc(benchmark::State& state, bool protect)
{
    quietLog();
    PcscCard card;
    if (!card.start(state))
        return;
    try {
        AppletOnChip a(std::make_unique<PcscTransport>(card.reader));
        if (protect && !a.open()) {
            state.SkipWithError("the channel did not open");
            return;
        }
        commandLoop(state, *a.applet);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_apdu_clear_pcsc(benchmark::State& state)
{
    apduPcsc(state, false);
}

void BM_apdu_protected_pcsc(benchmark::State& state)
{
    apduPcsc(state, true);
}

} // namespace

// The part before the slash names the operation and the part after it the route, so a name filter
// can pick either. A whole sign-in is reported in milliseconds, single commands in microseconds.
BENCHMARK(BM_signin_inproc)->Name("signin/inproc")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_signin_pcsc)->Name("signin/pcsc")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_apdu_clear_inproc)->Name("apdu_clear/inproc")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_apdu_protected_inproc)->Name("apdu_protected/inproc")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_apdu_clear_pcsc)->Name("apdu_clear/pcsc")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_apdu_protected_pcsc)->Name("apdu_protected/pcsc")->Unit(benchmark::kMicrosecond);
