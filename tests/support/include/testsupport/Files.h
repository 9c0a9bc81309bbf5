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

// A file at PATH holding TEXT that belongs to another user while the object
// lives, for the checks that take only a file of the user's own. Root gives
// the file away. Any other user cannot, so under tests/support/own-user-ns
// (a user namespace where this user is root, with mount and host-name
// namespaces of its own) the kernel's host-name file, which belongs to the
// real root, is set to TEXT and bound over PATH: TEXT then ends in its one
// newline and is at most 65 bytes. The bound file cannot be renamed over;
// release() takes it away first, leaving PATH this user's own with TEXT.
class AnotherUsersFile {
public:
    AnotherUsersFile(const std::string& path, const std::string& text);
    ~AnotherUsersFile();
    AnotherUsersFile(const AnotherUsersFile&) = delete;
    AnotherUsersFile& operator=(const AnotherUsersFile&) = delete;

    // Empty once the file is another user's, else why it is not.
    const std::string& error() const { return m_error; }
    void release();

private:
    std::string m_path;
    std::string m_error;
    bool m_bound = false;
};

// The whole file, or "" when it cannot be read.
std::string readFile(const std::string& path);
// Replaces the file with the text, creating missing parent folders; false on
// failure.
bool writeFile(const std::string& path, const std::string& text);

} // namespace testsupport
