#pragma once
// Reading a small file whose path someone else may have chosen or filled: a
// FIFO, a device, a link or a huge file in its place costs at most one
// refused open. The open never waits (an ordinary open of a FIFO blocks until
// a writer comes), and no byte is read unless the file is a regular file
// within the bound; a file growing past the bound while it is read is refused
// all the same.

#include <cstddef>
#include <string>

namespace SafeFile {

enum class Status {
    Ok,
    Missing,    // no such file
    Unreadable, // the open or a read failed
    Link,       // a symbolic link, when links are refused
    NotRegular, // a FIFO, device, socket or folder
    NotOwned,   // owned by another user, when ownership is required
    TooLarge,   // larger than the bound
};

struct Options {
    std::size_t maxBytes = 0;
    // Refuse a symbolic link as the last component of the path.
    bool refuseLinks = false;
    // Refuse a file whose owner is not the effective user.
    bool ownedByUser = false;
};

struct Result {
    Status status = Status::Missing;
    std::string text; // the whole file when status is Ok, else empty
};

Result read(const std::string& path, const Options& options);

// The checks of read without reading: what read would say of the file now.
Status inspect(const std::string& path, const Options& options);

// Replaces PATH with TEXT whole: a new file beside it (mode 0600, the
// user's own) is written, flushed to the disk and renamed over PATH, so a
// reader finds the old file or the new one, never a part of either; a link
// at PATH is replaced, not followed. 0 on success, else the system's error.
int replace(const std::string& path, const std::string& text);

// A short English reason for a log line, e.g. "is not a regular file".
const char* describe(Status status);

} // namespace SafeFile
