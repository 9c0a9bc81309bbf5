// The whole program started while the PC/SC service is not running: it says
// so once, waits for the service, and shows the drive once pcscd runs.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "Desk.h"
#include "ProgramFixture.h"

using namespace desk;

namespace {

class ProgramPcscd : public ProgramFixture {};

TEST_F(ProgramPcscd, TheDriveShowsWhenPcscdStartsAfterTheProgram)
{
    const QString tool = qEnvironmentVariable("STOLVEX_WITH_PCSCD");
    ASSERT_FALSE(tool.isEmpty()) << "with-pcscd exports its path for --stop and --start";
    int code = -1;
    run(tool, {"--stop"}, &code);
    ASSERT_EQ(code, 0);
    struct StartedAgain {
        QString tool;
        bool pending = true;
        ~StartedAgain()
        {
            if (pending)
                run(tool, {"--start"});
        }
    } startedAgain{tool};

    Program program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForWindow(10000));
    const QString missing = QStringLiteral("CCID::Error: Service 'pcscd' didn't run");
    ASSERT_TRUE(program.waitForOutput(missing, 10000)) << program.out().toStdString();
    QThread::msleep(2500); // more tries of the service: still said once
    EXPECT_EQ(program.out().count(missing), 1);

    run(tool, {"--start"}, &code);
    ASSERT_EQ(code, 0);
    startedAgain.pending = false;
    auto drive = startUsersDrive();
    ASSERT_NE(drive, nullptr);
    QElapsedTimer since;
    since.start();
    // Two passes of the reader monitor (a second each) and the probe, however
    // long a loaded machine then takes (the figure says); a monitor that gave
    // up on the missing service never stores the drive.
    ASSERT_TRUE(program.waitForEvent(kAdded, 20000)) << program.out().toStdString();
    RecordProperty("drive_stored_after_ms", static_cast<int>(since.elapsed()));
    EXPECT_TRUE(program.waitForEvent(kChosen, 10000));
    EXPECT_TRUE(program.out().contains(QStringLiteral("The PC/SC service runs now")));
    EXPECT_EQ(program.out().count(missing), 1);
    ASSERT_TRUE(program.end());
    EXPECT_EQ(program.exitCode(), 0) << program.err().toStdString();
}

} // namespace
