/*
 * Checks a file through the descriptor it has opened, then reads it within a bound, and swaps in
 * new contents through a temporary file. inspect and read both start with openChecked, so they
 * judge the same file by the same rules. Only read goes on to readBounded, which can still turn an
 * Ok into TooLarge or Unreadable. replace shares nothing with them and reports an errno value
 * instead of a Status.
 */
#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace SafeFile {

namespace {

// Opens PATH without waiting and checks it into status; the descriptor, to
// be closed by the caller, or -1 when the open failed.
int openChecked(const std::string& path, const Options& options, Status& status)
{
    // O_NOCTTY keeps a terminal found at the path from becoming the process's controlling one;
    // O_CLOEXEC keeps the descriptor out of programs started later.
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (options.refuseLinks)
        flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        const int err = errno;
        // ELOOP is the answer of O_NOFOLLOW to a link, but a loop of links gives it too, even when
        // links are allowed.
        status = err == ENOENT ? Status::Missing : err == ELOOP ? Status::Link : Status::Unreadable;
        return fd;
    }
    struct stat st {};
    // fstat asks about the open file, so renaming or replacing the path after the open cannot
    // change the answer. The first check that fails decides the status.
    if (::fstat(fd, &st) != 0)
        status = Status::Unreadable;
    else if (!S_ISREG(st.st_mode))
        status = Status::NotRegular;
    else if (options.ownedByUser && st.st_uid != ::geteuid())
        status = Status::NotOwned;
    else if (static_cast<unsigned long long>(st.st_size) > options.maxBytes)
        status = Status::TooLarge;
    else
        status = Status::Ok;
    // The descriptor comes back open even when a check failed, so callers close it whatever the
    // status says.
    return fd;
}

// Reads what the checked file holds, up to the bound.
void readBounded(int fd, std::size_t maxBytes, Result& result)
{
    // One byte more than the bound tells a file that grew meanwhile.
    std::string text(maxBytes + 1, '\0');
    std::size_t total = 0;
    // With maxBytes 4 the buffer holds 5 bytes: a file of 4 ends with a read of 0 and passes, one
    // of 5 fills the buffer and is refused below.
    while (total < text.size()) {
        const ssize_t n = ::read(fd, &text[total], text.size() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = Status::Unreadable;
            return;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    if (total > maxBytes) {
        result.status = Status::TooLarge;
        return;
    }
    text.resize(total);
    result.text.swap(text);
}

} // namespace

Status inspect(const std::string& path, const Options& options)
{
    Status status = Status::Missing;
    const int fd = openChecked(path, options, status);
    if (fd >= 0)
        ::close(fd);
    return status;
}

Result read(const std::string& path, const Options& options)
{
    Result result;
    const int fd = openChecked(path, options, result.status);
    if (fd < 0)
        return result;
    if (result.status == Status::Ok)
        readBounded(fd, options.maxBytes, result);
    ::close(fd);
    return result;
}

int replace(const std::string& path, const std::string& text)
{
    // The temporary file is in the target's own folder because rename works only within one file
    // system. mkostemp writes the name it chose over the X's.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    int err = 0;
    std::size_t written = 0;
    while (err == 0 && written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes counts as a full disk; otherwise the loop would never end.
        if (n <= 0)
            err = n < 0 && errno != 0 ? errno : ENOSPC;
        else
            written += static_cast<std::size_t>(n);
    }
    // The data must be on the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // The descriptor is closed on every path, but its error counts only when nothing failed
    // earlier, so the first error is the one returned.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporary.c_str());
        return err;
    }
    // The rename itself reaches the disk with the folder.
    const std::string::size_type slash = path.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

const char* describe(Status status)
{
    switch (status) {
    case Status::Ok:
        return "was read";
    case Status::Missing:
        return "does not exist";
    case Status::Unreadable:
        return "cannot be read";
    case Status::Link:
        return "is a symbolic link";
    case Status::NotRegular:
        return "is not a regular file";
    case Status::NotOwned:
        return "belongs to another user";
    case Status::TooLarge:
        return "is too large";
    }
    return "cannot be read";
}

} // namespace SafeFile
