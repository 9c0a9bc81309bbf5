#pragma once
// Small file helpers shared by the tests: a temporary folder removed with its
// contents, and whole-file reads and writes.

#include <string>

namespace testsupport {

// A fresh folder (mkdtemp) under base; removed with everything in it when
// the object goes. base defaults to /var/tmp, a disk file system.
class TempDir {
public:
    explicit TempDir(const std::string& base = "/var/tmp", const std::string& prefix = "stolvex-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool valid() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    // path() + "/" + relative
    std::string sub(const std::string& relative) const { return m_path + "/" + relative; }

private:
    std::string m_path;
};

// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file with the text, creating missing parent folders; false on
// failure.
bool writeFile(const std::string& path, const std::string& text);

} // namespace testsupport
