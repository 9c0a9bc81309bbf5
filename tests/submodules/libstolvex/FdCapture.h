#pragma once
// Captures what a test writes to a file descriptor (1 or 2) into a string.

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

class FdCapture {
public:
    explicit FdCapture(int fd) : m_target(fd)
    {
        flushAll();
        char path[] = "/tmp/sxcapXXXXXX";
        m_file = mkstemp(path);
        unlink(path);
        m_saved = dup(fd);
        dup2(m_file, fd);
    }
    ~FdCapture()
    {
        restore();
        if (m_file >= 0)
            close(m_file);
    }
    FdCapture(const FdCapture&) = delete;
    FdCapture& operator=(const FdCapture&) = delete;

    // Stops capturing and returns everything written.
    std::string take()
    {
        restore();
        std::string out;
        lseek(m_file, 0, SEEK_SET);
        char buf[8192];
        ssize_t n;
        while ((n = read(m_file, buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }

private:
    static void flushAll()
    {
        std::cout.flush();
        std::cerr.flush();
        fflush(stdout);
        fflush(stderr);
    }
    void restore()
    {
        if (m_saved >= 0) {
            flushAll();
            dup2(m_saved, m_target);
            close(m_saved);
            m_saved = -1;
        }
    }
    int m_target;
    int m_file = -1;
    int m_saved = -1;
};

inline size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
        ++n;
    return n;
}
