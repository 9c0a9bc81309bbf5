// Hundreds of openings of the connection and sign-in dialogs, each as the
// window opens it and carried through to its end, over the in-process chip:
// what an opening leaves behind is read as counts the test takes itself
// before and after (objects, windows, the allocator's bytes in use), never
// as the process's resident memory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <malloc.h>

#include <functional>
#include <string>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/global_state.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/signin_dialog.h"
#include "stolvex/Device.h"

using apptest::ModalAnswer;
using dlgtest::Bytes;
using dlgtest::PrimaryDrive;

namespace {

// Openings before the first reading (the toolkit's one-time caches: fonts,
// shaping, the style's own pixmaps), and between the two readings.
constexpr int kWarmUp = 20;
constexpr int kRounds = 300;

int objectsUnder(const QObject* root)
{
    int count = 1;
    for (const QObject* child : root->children())
        count += objectsUnder(child);
    return count;
}

struct Residue {
    int applicationObjects = 0;
    int stateObjects = 0;
    int topLevelWidgets = 0;
    size_t heapBytes = 0;
};

Residue residue()
{
    // What a closed dialog left for the event loop to delete goes first.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    Residue r;
    r.applicationObjects = objectsUnder(qApp);
    r.stateObjects = objectsUnder(app_global_state::instance());
    r.topLevelWidgets = QApplication::topLevelWidgets().size();
    r.heapBytes = mallinfo2().uordblks;
    return r;
}

// Runs ROUND kWarmUp times, then kRounds times between two readings, and
// holds that nothing grew with the rounds. The heap gets a bound of
// HEAPBOUND bytes a round, which each dialog sets between what the chip, the
// log and the allocator's own caches keep (0.3 kB a sign-in, 0.5 kB a
// connection, up to twice that on a loaded machine) and what the pictures
// each opening once left in the toolkit's pixmap cache cost (2.2 kB a
// sign-in, 7.9 kB a connection); a dialog or a worker left alive costs tens
// of kB.
void expectFlat(const std::function<void(int)>& round, double heapBound)
{
    for (int i = 0; i < kWarmUp; ++i)
        round(i);
    const Residue before = residue();
    for (int i = 0; i < kRounds; ++i) {
        round(kWarmUp + i);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    const Residue after = residue();
    EXPECT_EQ(after.applicationObjects, before.applicationObjects);
    EXPECT_EQ(after.stateObjects, before.stateObjects);
    EXPECT_EQ(after.topLevelWidgets, before.topLevelWidgets);
    const double perRound = (double(after.heapBytes) - double(before.heapBytes)) / kRounds;
    EXPECT_LT(perRound, heapBound) << "heap bytes kept per opening";
}

// The journal takes a few records a round; the administrator clears it
// before it is full, and the test's record of the commands is dropped.
void keepTheDriveRoomy(PrimaryDrive& drive, int round)
{
    drive.drive().clearCodes();
    if (round % 40 != 0)
        return;
    Bytes admin = dlgtest::bytesOf(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    drive.device()->clearEventLog();
    drive.device()->signOut();
}

} // namespace

// The window's Connect opens the dialog through the application state, the
// user's password connects, the success box is answered; the partition is
// then disconnected for the next round.
TEST(ConnectSecurePartDialog, HundredsOfConnectionsLeaveNothingBehind)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ConnectSecurePartDialog::registerWithApplicationState();
    expectFlat(
        [&drive](int round) {
            keepTheDriveRoomy(drive, round);
            dlgtest::whenModal<ConnectSecurePartDialog>([](ConnectSecurePartDialog* dialog) {
                dlgtest::typeInto(dialog, "lineEdit", PrimaryDrive::kUserPassword);
                dlgtest::clickOn(dialog, "connect_btn");
            });
            auto boxes = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
            app_global_state::instance()->connectSecuredPartition();
            ASSERT_TRUE(*boxes) << "round " << round << ": no success box";
            ASSERT_TRUE((*boxes)->finish()) << (*boxes)->report().toStdString();
            ASSERT_EQ(drive.chip().lunState(1), 3) << "round " << round;
            drive.device()->disconnectPrivateDisk(1);
            drive.device()->signOut();
        },
        3000.0);
}

// The administrator's sign-in as the window opens it, accepted with the
// right password; signed out for the next round.
TEST(SigninDialog, HundredsOfSignInsLeaveNothingBehind)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    expectFlat(
        [&drive](int round) {
            keepTheDriveRoomy(drive, round);
            SigninDialog dialog(SigninDialog::Administrator);
            dlgtest::whenModal<SigninDialog>([](SigninDialog* shown) {
                dlgtest::typeInto(shown, "lineEdit", PrimaryDrive::kAdminPassword);
                dlgtest::clickOn(shown, "signin_btn");
            });
            ASSERT_EQ(dialog.exec(), QDialog::Accepted) << "round " << round;
            drive.device()->signOut();
        },
        1200.0);
}
