// The peer of the program's drive detection: pcscd's own report of a card.
// Waits on one reader with SCardGetStatusChange and prints "present" or
// "absent" with CLOCK_MONOTONIC nanoseconds at every change.
//
//   pcsc_card_watch "READER NAME"
#include <winscard.h>

#include <cstdio>
#include <ctime>

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pcsc_card_watch READER\n");
        return 2;
    }
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        std::fprintf(stderr, "pcsc_card_watch: no PC/SC service\n");
        return 1;
    }
    SCARD_READERSTATE state{};
    state.szReader = argv[1];
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    bool present = false;
    bool first = true;
    for (;;) {
        const LONG rv = SCardGetStatusChange(context, INFINITE, &state, 1);
        if (rv != SCARD_S_SUCCESS) {
            std::fprintf(stderr, "pcsc_card_watch: SCardGetStatusChange %lx\n", static_cast<unsigned long>(rv));
            break;
        }
        const bool now = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
        if (first || now != present) {
            std::printf("%s %lld\n", now ? "present" : "absent", monotonicNs());
            std::fflush(stdout);
            present = now;
            first = false;
        }
        state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    }
    SCardReleaseContext(context);
    return 1;
}
