#include "InitTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <memory>

#include <sys/resource.h>

#include "core/global_state.h"
#include "core/pending_inits.h"
#include "core/integrity_control.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"

namespace {

// As start-up does: the checksum file beside this executable holds the
// emulator's firmware checksum, so a drive read again after a failed restart
// passes integrity control as it does in the program.
class IntegrityEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        app_global_state::instance()->setApplicationPath(QCoreApplication::applicationFilePath().toStdString());
        integrity_control::instance();
    }
};

const ::testing::Environment* const integrityEnvironment =
    ::testing::AddGlobalTestEnvironment(new IntegrityEnvironment);

} // namespace

namespace inittest {

namespace {

// The settings of the tests live in a folder of their own, set before the
// first settings object reads the environment.
struct PrivateSettings {
    PrivateSettings()
    {
        dir = std::make_unique<QTemporaryDir>();
        setenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit().constData(), 1);
        setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/stolvex-tests/pcscd.comm", 1);
    }
    std::unique_ptr<QTemporaryDir> dir;
};
const PrivateSettings privateSettings;

} // namespace

apptest::EmulatedDrive::Script corruptBeforeReadBack(chipemu::Chip& chip, int afterWrites, uint16_t offset,
                                                     const Bytes& bytes)
{
    auto writes = std::make_shared<int>(0);
    return [writes, &chip, afterWrites, offset, bytes](const Bytes& command) -> std::optional<Bytes> {
        const int op = apptest::mainCode(command);
        if (op == kSetInfo)
            ++*writes;
        if (op == kGetInfo && *writes == afterWrites) {
            ++*writes;
            corruptStorage(chip, offset, bytes);
        }
        return std::nullopt;
    };
}

struct FullDiskAtTheEnd::Saved {
    struct rlimit limit {};
    sighandler_t xfsz = SIG_DFL;
};

FullDiskAtTheEnd::FullDiskAtTheEnd() : m_saved(std::make_unique<Saved>())
{
    ::getrlimit(RLIMIT_FSIZE, &m_saved->limit);
    // A write past the limit fails with EFBIG instead of ending the process.
    m_saved->xfsz = ::signal(SIGXFSZ, SIG_IGN);
}

FullDiskAtTheEnd::~FullDiskAtTheEnd()
{
    ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    ::signal(SIGXFSZ, m_saved->xfsz);
}

void FullDiskAtTheEnd::fill()
{
    struct rlimit limit = m_saved->limit;
    limit.rlim_cur = 0;
    m_full = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

void FullDiskAtTheEnd::free()
{
    if (!m_full || m_freed)
        return;
    ::setrlimit(RLIMIT_FSIZE, &m_saved->limit);
    m_freed = true;
}

apptest::EmulatedDrive::Script FullDiskAtTheEnd::filling(bool freesToo)
{
    return [this, freesToo](const Bytes& c) -> std::optional<Bytes> {
        if (!m_full && apptest::mainCode(c) == kLifecycle)
            fill();
        else if (freesToo)
            free();
        return std::nullopt;
    };
}

apptest::EmulatedDrive::Script FullDiskAtTheEnd::freeing()
{
    return [this](const Bytes&) -> std::optional<Bytes> {
        free();
        return std::nullopt;
    };
}

const QByteArray kAnotherUnfinishedDrive = "STX99999 1700000000 0 0\n";

void recordAnotherUnfinishedDrive()
{
    const QString path = QString::fromStdString(PendingInits::filePath());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(kAnotherUnfinishedDrive), kAnotherUnfinishedDrive.size());
}

bool unfinishedOnANewStart(const std::string& serial, uint32_t recordTime, int lifecycle)
{
    QProcess start;
    start.start(QStringLiteral(PENDING_INITS_HELPER_PATH), {QStringLiteral("read"), QString::fromStdString(serial),
                                                            QString::number(recordTime), QString::number(lifecycle)});
    EXPECT_TRUE(start.waitForFinished(20000));
    // Its last line: the log may come before it.
    const QByteArray said = start.readAllStandardOutput().trimmed().split('\n').last();
    EXPECT_TRUE(said == "unfinished" || said == "finished") << said.toStdString();
    return said == "unfinished";
}

bool showsSentence(const QString& text, const QString& sentence)
{
    // The labels wrap lines and elide a long path in its middle: every part
    // of the sentence but its arguments, whatever the lines.
    const QString shown = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    for (const QString& part : sentence.split(QRegularExpression(QStringLiteral("%\\d")))) {
        if (!part.trimmed().isEmpty() && !shown.contains(part.simplified()))
            return false;
    }
    return true;
}

} // namespace inittest
