#pragma once
// A folder this process cannot create files in, even when the tests run as
// root: the folder is mode 0555 and, for root, the calling thread's
// file-system uid is switched to an unprivileged one for the guard's life
// (which drops the permission-override capabilities for that thread).

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/fsuid.h>
#include <unistd.h>

class UnwritableFolder {
public:
    UnwritableFolder()
    {
        m_path = m_root.path() + QStringLiteral("/locked");
        QDir().mkpath(m_path);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
        if (::geteuid() == 0) {
            ::setfsuid(65534);
            m_switched = true;
        }
    }
    ~UnwritableFolder()
    {
        if (m_switched)
            ::setfsuid(0);
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    UnwritableFolder(const UnwritableFolder&) = delete;
    UnwritableFolder& operator=(const UnwritableFolder&) = delete;

    QString path() const { return m_path; }
    // True when a file really cannot be created there.
    bool effective() const
    {
        QFile probe(m_path + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }

private:
    QTemporaryDir m_root;
    QString m_path;
    bool m_switched = false;
};
