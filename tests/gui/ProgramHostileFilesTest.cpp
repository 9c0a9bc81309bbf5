// The whole program with hostile files in place of the emulated-volume list
// and of its settings file: it starts, stays small and idle, writes into no
// mount it was pointed at, and ends on SIGTERM.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "Desk.h"
#include "ProgramFixture.h"
#include "core/emulated_volume_source.h"

using namespace desk;

namespace {

// Resident memory (KiB) and CPU time (clock ticks) of a process.
long residentKiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}
long cpuTicks(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stol(field);
        if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return utime + stime;
}

class ProgramHostileFiles : public ProgramFixture {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    // A tmpfs mounted in this mount namespace under a source name of a real
    // disk, which the program must never write into. It holds a readme.pdf,
    // as a drive's volume does: the file the program would take for a
    // drive's tunnel.
    bool mountReal()
    {
        QDir().mkpath(path(QStringLiteral("real")));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "realdisk", path(QStringLiteral("real"))}) != 0)
            return false;
        m_mounted << path(QStringLiteral("real"));
        return plantReadme(QStringLiteral("real"));
    }
    bool plantReadme(const QString& dir)
    {
        QDir().mkpath(path(dir));
        QFile readme(path(dir + QStringLiteral("/readme.pdf")));
        return readme.open(QIODevice::WriteOnly) && readme.write(kReadme) == qint64(sizeof(kReadme) - 1);
    }
    QByteArray readme(const QString& dir) const
    {
        QFile file(path(dir + QStringLiteral("/readme.pdf")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static constexpr const char kReadme[] = "the user's own file";
    QString sysfs()
    {
        const QString sys = path(QStringLiteral("sys"));
        QDir().mkpath(sys);
        QFile size(sys + QStringLiteral("/size"));
        if (size.open(QIODevice::WriteOnly))
            size.write("65536\n");
        return sys;
    }
    bool writeList(const QString& text)
    {
        QFile list(path(QStringLiteral("list")));
        return list.open(QIODevice::WriteOnly) && list.write(text.toUtf8()) == text.toUtf8().size();
    }
};

TEST_F(ProgramHostileFiles, StartsStaysBoundedWritesNowhereAndEndsOnSigterm)
{
    ASSERT_TRUE(mountReal());
    const QString sys = sysfs();
    const QString list = path(QStringLiteral("list"));
    const QString config = path(QStringLiteral("config"));
    struct Case {
        const char* what;
        std::function<bool()> make;
        QString volumeList; // empty: the one at `list`
        QString settingsFifo;
    } cases[] = {
        {"a FIFO as the list", [&] { return ::mkfifo(list.toLocal8Bit().constData(), 0600) == 0; }, {}, {}},
        {"/dev/zero as the list", [] { return true; }, QStringLiteral("/dev/zero"), {}},
        {"a 200 MB list",
         [&] {
             QFile file(list);
             return file.open(QIODevice::WriteOnly) && file.resize(200ll << 20);
         },
         {},
         {}},
        {"a link to a list naming a real mount",
         [&] {
             QFile target(path(QStringLiteral("target")));
             const QByteArray line = "STX10001 realdisk " + sys.toUtf8() + "\n";
             return target.open(QIODevice::WriteOnly) && target.write(line) == line.size() &&
                    QFile::link(target.fileName(), list);
         },
         {},
         {}},
        {"lines naming / and a real mount",
         [&] { return writeList(QStringLiteral("STX10001 / %1\nSTX10001 realdisk %1\n").arg(sys)); },
         {},
         {}},
        {"an emulated node not mounted",
         [&] {
             return plantReadme(QStringLiteral("STX10001-open")) &&
                    writeList(QStringLiteral("STX10001 /dev/emulated/STX10001-open %1\n").arg(sys));
         },
         {},
         {}},
        {"a FIFO as the settings file",
         [&] {
             QDir().mkpath(config + QStringLiteral("/Stolvex"));
             return ::mkfifo((config + QStringLiteral("/Stolvex/stolvex.conf")).toLocal8Bit().constData(), 0600) == 0 &&
                    writeList(QString());
         },
         {},
         config},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(list);
        ASSERT_TRUE(plantReadme(QStringLiteral("real")));
        ASSERT_TRUE(c.make());
        Program program;
        program.setEnv(QString::fromLatin1(EmulatedVolumeSource::kEnvironmentVariable),
                       c.volumeList.isEmpty() ? list : c.volumeList);
        if (!c.settingsFifo.isEmpty())
            program.setEnv(QStringLiteral("XDG_CONFIG_HOME"), c.settingsFifo);
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.waitForWindow(15000)) << program.out().toStdString();
        ASSERT_TRUE(program.waitForOutput(QStringLiteral("Volume events come from the file"), 5000));
        if (c.settingsFifo.isEmpty()) {
            ASSERT_TRUE(program.waitForOutput(QStringLiteral("Emulated volume list: "), 5000))
                << program.out().toStdString();
        }

        // The list is read every 100 ms: thirty reads neither grow the
        // program nor keep it busy (the start-up's hashing of the program
        // may still run meanwhile, well under half a core over the span).
        const long rss = residentKiB(program.pid());
        const long ticks = cpuTicks(program.pid());
        QElapsedTimer span;
        span.start();
        QThread::msleep(3000);
        const long grown = residentKiB(program.pid()) - rss;
        const double busy =
            double(cpuTicks(program.pid()) - ticks) / double(::sysconf(_SC_CLK_TCK)) / (span.elapsed() / 1000.0);
        EXPECT_LT(grown, 64 * 1024) << "KiB";
        EXPECT_LT(busy, 0.5) << "of one core";

        // Nothing was written into the mounts the list named.
        EXPECT_EQ(readme(QStringLiteral("real")), QByteArray(kReadme));
        EXPECT_EQ(QDir(path(QStringLiteral("real"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("readme.pdf")});
        if (QFile::exists(path(QStringLiteral("STX10001-open")))) {
            EXPECT_EQ(readme(QStringLiteral("STX10001-open")), QByteArray(kReadme));
        }

        QElapsedTimer quitting;
        quitting.start();
        ASSERT_TRUE(program.end()) << "no end on SIGTERM";
        // A list that blocked or flooded the program kept it from ending at
        // all; the quit itself gives up on the drive after 1.5 s.
        EXPECT_LT(quitting.elapsed(), 5000) << "ms to end on SIGTERM";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        QFile::remove(config + QStringLiteral("/Stolvex/stolvex.conf"));
    }
}

} // namespace
