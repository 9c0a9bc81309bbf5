#pragma once
// A real file system with no room left: a small tmpfs (mounting needs root)
// filled to the last page, or to the given number of free pages. Files can
// still be created; their data cannot be written past the room left.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>

class FullVolume {
public:
    explicit FullVolume(int freePages = 0)
    {
        const QByteArray dir = QFile::encodeName(m_dir.path());
        m_mounted = ::mount("tmpfs", dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") == 0;
        if (!m_mounted)
            return;
        const int fd = ::open((dir + "/filler").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        const QByteArray page(4096, 'f');
        while (fd >= 0 && ::write(fd, page.constData(), page.size()) > 0) {
        }
        // A partial page may still be free.
        while (fd >= 0 && ::write(fd, page.constData(), 1) > 0) {
        }
        if (fd >= 0) {
            const off_t size = ::lseek(fd, 0, SEEK_END);
            if (freePages > 0 && ::ftruncate(fd, std::max<off_t>(0, size - off_t(freePages) * page.size())) != 0)
                m_mounted = false;
            ::close(fd);
        }
    }
    ~FullVolume() { ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH); }
    FullVolume(const FullVolume&) = delete;
    FullVolume& operator=(const FullVolume&) = delete;

    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // The CSV files in it.
    QStringList exports() const { return QDir(path()).entryList({QStringLiteral("stolvex_event_log_*")}, QDir::Files); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
