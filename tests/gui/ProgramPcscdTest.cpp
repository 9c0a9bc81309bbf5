// The whole program and the PC/SC service: started while the service is not
// running, it says so once, waits for the service, and shows the drive once
// pcscd runs; the service ending under a drive the program holds is not the
// drive's removal, and the quit names such a drive unless it came back.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "Desk.h"
#include "ProgramFixture.h"
#include "QuitChecks.h"

using namespace desk;

namespace {

class ProgramPcscd : public TwoDriveFixture {
protected:
    // The private pcscd stopped (with-pcscd --stop); started again when the
    // test ends, if the test did not.
    struct Stopped {
        QString tool = qEnvironmentVariable("STOLVEX_WITH_PCSCD");
        bool pending = false;
        bool stop()
        {
            int code = -1;
            run(tool, {"--stop"}, &code);
            pending = true;
            return code == 0;
        }
        bool start()
        {
            int code = -1;
            run(tool, {"--start"}, &code);
            pending = code != 0;
            return code == 0;
        }
        ~Stopped()
        {
            if (pending)
                run(tool, {"--start"});
        }
    };
};

TEST_F(ProgramPcscd, TheDriveShowsWhenPcscdStartsAfterTheProgram)
{
    Stopped startedAgain;
    ASSERT_FALSE(startedAgain.tool.isEmpty()) << "with-pcscd exports its path for --stop and --start";
    ASSERT_TRUE(startedAgain.stop());

    Program program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitForWindow(10000));
    const QString missing = QStringLiteral("CCID::Error: Service 'pcscd' didn't run");
    ASSERT_TRUE(program.waitForOutput(missing, 10000)) << program.out().toStdString();
    QThread::msleep(2500); // more tries of the service: still said once
    EXPECT_EQ(program.out().count(missing), 1);

    ASSERT_TRUE(startedAgain.start());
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

// pcscd stopped while STX10001's partition is connected and STX10002, in
// too, holds nothing: a real drive stays plugged in, and whether its chip
// gives up the partition when the service lets it go is not known, so the
// quit names STX10001 (status 2), ended 3 s after the service or at once,
// and not STX10002. A drive that came back with the service was reset and
// is locked: nothing named, status 0.
TEST_F(ProgramPcscd, TheServiceEndingUnderAConnectedDriveIsNamedAtTheQuit)
{
    const QString unreached = QStringLiteral(
        "The drive STX10001 was not reached at the quit (the reader service ended before its lock: its partition "
        "may still be connected): left unlocked");
    struct Case {
        const char* name;
        int endAfterMs; // after the service's end was seen; -1: once pcscd is gone, before the program sees it
        bool serviceBack;
    };
    const Case cases[] = {
        {"ended 3 s after the service", 3000, false},
        {"ended with the service", -1, false},
        {"the service back, the drive stored again", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Stopped service;
        ASSERT_FALSE(service.tool.isEmpty());
        m_second.reset();
        Program program;
        ASSERT_TRUE(startConnected(program)) << program.out().right(3000).toStdString();
        ASSERT_TRUE(addSecondDrive(program)) << program.out().right(3000).toStdString();
        ASSERT_TRUE(service.stop());
        if (c.endAfterMs >= 0) {
            ASSERT_TRUE(program.waitForOutput(QStringLiteral("The PC/SC service went away"), 10000))
                << program.out().right(3000).toStdString();
            if (c.serviceBack) {
                const int added = program.eventCount(kAdded);
                ASSERT_TRUE(service.start());
                ASSERT_TRUE(program.waitForEvent(kAdded, 20000, added + 2)) << program.out().right(3000).toStdString();
            }
            QThread::msleep(static_cast<unsigned long>(c.endAfterMs));
        }
        program.terminate();
        ASSERT_TRUE(program.waitForExit(30000));
        const QString out = program.out();
        if (c.serviceBack) {
            EXPECT_EQ(program.exitCode(), 0) << out.right(3000).toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral("left unlocked"))) << out.right(3000).toStdString();
            EXPECT_TRUE(driveLocked(kFirstSlot, "STX10001"));
            continue;
        }
        EXPECT_EQ(program.exitCode(), 2) << out.right(3000).toStdString();
        EXPECT_TRUE(out.contains(unreached)) << out.right(3000).toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("The drive STX10002"))) << out.right(3000).toStdString();
    }
}

} // namespace
