// Another process that uses the record of unfinished initializations, as
// another copy of the program of one user does.
//   pending_inits_helper NAME COUNT: prints "ready", waits for a line on
//     standard input (so that every copy starts together), then begins COUNT
//     initializations NAME-0 ... NAME-<COUNT-1> and ends those of even
//     number; prints "done" when every call succeeded, else "failed".
//   pending_inits_helper hold: takes the record's lock, prints "held" and
//     keeps it until a line comes on standard input (or the process ends).
//   pending_inits_helper read SERIAL TIME LIFECYCLE: what a new start makes
//     of a drive SERIAL whose chip holds TIME in its record and LIFECYCLE:
//     prints "unfinished" or "finished".
//   pending_inits_helper refusal: prints what a user would read now of an
//     initialization refused for its record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/device_operations.h"
#include "core/pending_inits.h"

namespace {

int hold()
{
    const int fd = ::open(PendingInits::lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    char line[16];
    return std::fgets(line, sizeof line, stdin) ? 0 : 66;
}

int race(const std::string& name, int count)
{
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

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "hold") == 0)
        return hold();
    if (argc == 5 && std::strcmp(argv[1], "read") == 0) {
        const bool unfinished = PendingInits::unfinished(
            argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), std::atoi(argv[4]));
        std::puts(unfinished ? "unfinished" : "finished");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "refusal") == 0) {
        std::puts(DeviceOperations::InitRecordUnwritable().text().toUtf8().constData());
        return 0;
    }
    if (argc == 3)
        return race(argv[1], std::atoi(argv[2]));
    return 64;
}
