// One of several processes that change the record of unfinished
// initializations at once, as two copies of the program of one user do.
// Usage: pending_inits_helper NAME COUNT. Prints "ready", waits for a line
// on standard input (so that every copy starts together), then begins COUNT
// initializations NAME-0 ... NAME-<COUNT-1> and ends those of even number;
// prints "done" when every call succeeded, else "failed".
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/pending_inits.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const std::string name = argv[1];
    const int count = std::atoi(argv[2]);
    std::puts("ready");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 65;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        PendingInits::Trace trace;
        trace.initializedAt = static_cast<uint32_t>(1000 + i);
        ok = PendingInits::begin(name + "-" + std::to_string(i), trace) && ok;
    }
    for (int i = 0; i < count; i += 2)
        ok = PendingInits::end(name + "-" + std::to_string(i)) && ok;
    std::puts(ok ? "done" : "failed");
    return ok ? 0 : 1;
}
