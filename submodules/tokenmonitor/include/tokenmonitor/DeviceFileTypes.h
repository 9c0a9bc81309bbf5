#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace DeviceFile {

// The USB serial number of a drive: the key of the drive table.
struct DeviceSerialNumber {
    std::string value;
    bool operator==(const DeviceSerialNumber& other) const { return value == other.value; }
    bool operator!=(const DeviceSerialNumber& other) const { return value != other.value; }
};

// The sysfs path of a volume.
class DeivceSystemPath {
public:
    DeivceSystemPath() = default;
    explicit DeivceSystemPath(std::string path) : m_path(std::move(path)) {}
    std::string getSysPath() const { return m_path; }

private:
    std::string m_path;
};

// The mount directory of a volume.
class DeivceMountPoint {
public:
    DeivceMountPoint() = default;
    explicit DeivceMountPoint(std::string path) : m_path(std::move(path)) {}
    std::string getMountPoint() const { return m_path; }

private:
    std::string m_path;
};

struct DeviceLogicalDriveSize {
    uint64_t sectorSize = 0;
    uint64_t sectorCount = 0; // totalSize / sectorSize
    uint64_t totalSize = 0;   // bytes
};

// A file below a volume's mount point: directory levels separated by "/", and a file name.
struct FilePath {
    std::string directory;
    std::string fileName;
};

} // namespace DeviceFile

namespace std {
template <> struct hash<DeviceFile::DeviceSerialNumber> {
    size_t operator()(const DeviceFile::DeviceSerialNumber& serial) const noexcept
    {
        return std::hash<std::string>()(serial.value);
    }
};
} // namespace std
