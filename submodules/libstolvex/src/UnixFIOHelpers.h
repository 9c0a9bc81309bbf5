#pragma once
// Direct, synchronous one-sector file I/O under the tunnel transport.
// Diagnostics go to the log as errors.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace UnixFIOHelpers {

// Opens an existing regular file with O_RDWR|O_CREAT|O_DIRECT|O_SYNC. A
// symbolic link or anything but a regular file is refused.
bool CreateFileHandle(int& fd, const std::wstring& path);
bool CreateFileHandleInternal(int& fd, const std::string& utf8Path);
// Whether the open file lives on the file system of the directory.
bool OnFileSystemOf(int fd, const std::string& directory);

// Writes data (at most one sector) as one zero-padded sector at a
// sector-aligned offset.
bool WriteToFile(int fd, const void* data, size_t dataSize, long offset, long sectorSize);
// Reads one whole sector at a sector-aligned offset into out.
bool ReadFromFile(int fd, std::vector<uint8_t>& out, long offset, long sectorSize);
// Closes a descriptor other than -1; it becomes -1 in any case.
void CloseFileHandler(int& fd);

std::string wstring_to_utf8_string(const std::wstring& text);

} // namespace UnixFIOHelpers
