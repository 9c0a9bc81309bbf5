#include "core/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace SafeFile {

namespace {

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens PATH without waiting and checks it; the descriptor is left in fd.
Status openChecked(const std::string& path, const Options& options, std::unique_ptr<Fd>& fd)
{
    int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (options.refuseLinks)
        flags |= O_NOFOLLOW;
    fd = std::make_unique<Fd>(::open(path.c_str(), flags));
    if (fd->get() < 0) {
        const int err = errno;
        return err == ENOENT ? Status::Missing : err == ELOOP ? Status::Link : Status::Unreadable;
    }
    struct stat st {};
    if (::fstat(fd->get(), &st) != 0)
        return Status::Unreadable;
    if (!S_ISREG(st.st_mode))
        return Status::NotRegular;
    if (options.ownedByUser && st.st_uid != ::geteuid())
        return Status::NotOwned;
    if (static_cast<unsigned long long>(st.st_size) > options.maxBytes)
        return Status::TooLarge;
    return Status::Ok;
}

} // namespace

Status inspect(const std::string& path, const Options& options)
{
    std::unique_ptr<Fd> fd;
    return openChecked(path, options, fd);
}

Result read(const std::string& path, const Options& options)
{
    Result result;
    std::unique_ptr<Fd> fd;
    result.status = openChecked(path, options, fd);
    if (result.status != Status::Ok)
        return result;
    // One byte more than the bound tells a file that grew meanwhile.
    std::string text(options.maxBytes + 1, '\0');
    std::size_t total = 0;
    while (total < text.size()) {
        const ssize_t n = ::read(fd->get(), &text[total], text.size() - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result.status = Status::Unreadable;
            return result;
        }
        if (n == 0)
            break;
        total += static_cast<std::size_t>(n);
    }
    if (total > options.maxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    text.resize(total);
    result.status = Status::Ok;
    result.text.swap(text);
    return result;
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
