// A drive that an initialization left half-set (the plug pulled, the program
// killed between two of its commands) is shown as not initialized, and the
// administrator initializes it again from the administration page by its
// button, as a user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <optional>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/SampleSettings.h"
#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "dialogs/signin_dialog.h"
#include "init/init_stick_dialog.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/Device.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

using dlgtest::PrimaryDrive;

namespace {

using namespace apptest::opcodes;

// Each test gets a real main window wired to the process-wide application state, and a drive whose
// initialization is cut short by a forced chip error. The helpers then drive the window by widget
// name and mouse click, so checks see what a user would see. The order matters: attachHalfSet
// makes the drive current, enterAdministration signs in, and initializeByThePage runs the wizard
// from the page thus opened.
class HalfSetDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        // The window is the receiver, so Qt drops this connection when the window is destroyed,
        // although the state singleton outlives it.
        QObject::connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, window.get(),
                         &MainWindow::proc_on_new_app_state);
        window->show();
    }
    void TearDown() override
    {
        // Does nothing after a finished run, but a failed ASSERT leaves the test body early with
        // the drive still attached. The state singleton is cleared as well, since it carries over
        // into the next test.
        drive.reset();
        app_global_state::instance()->clear_current_device_information();
        app_global_state::instance()->clear_current_user_information();
        window.reset();
        QCoreApplication::processEvents();
    }

    template <class T = QWidget> T* w(const char* name) const
    {
        // The lookup needs both the object name and the type to match. EXPECT is used because
        // ASSERT cannot return from a function that yields a value.
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString status() const { return w<QLabel>("stick_status_dyn_textarea")->text(); }
    void click(const char* name) { QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton); }
    void settle() const
    {
        // Waits up to 20 seconds, running the event loop, until the window is idle and no modal
        // dialog is open.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy() && !QApplication::activeModalWidget(); }, 20000));
    }

    // A factory-fresh drive whose initialization stopped right before the
    // nth next command OP, read by the program as at its next start.
    void attachHalfSet(uint16_t op, unsigned nth)
    {
        drive = std::make_unique<PrimaryDrive>(PrimaryDrive::Setup::FactoryFresh);
        ASSERT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }));
        dlgtest::Bytes admin = dlgtest::bytesOf(PrimaryDrive::kAdminPassword);
        ASSERT_TRUE(drive->device()->signIn(0, admin));
        // The count starts here, after the sign-in. With nth 6, five such commands pass and the
        // sixth is answered 0x6F00.
        drive->chip().setStatusWordFor({chipemu::Chip::Target::Operation, op}, 0x6F00, nth);
        const AdditionalInitInformation record = getAdditionalInitInformationBy(
            apptest::sampleTemplate(), 1, QString(), QString(), QStringLiteral("Ivan Ivanov"), QString(), QString());
        std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
        // The throw proves that the forced error was reached; without it the drive would be fully
        // initialized and the test would check nothing.
        EXPECT_ANY_THROW(drive->device()->initDevice(apptest::sampleTemplate(), record, password));
        // The forced answer must go before the second initialization, which has to get past the
        // same command.
        drive->chip().clearStatusWords();
        drive->device()->signOut();
        app_global_state* state = app_global_state::instance();
        // The drive stays attached, so the state is emptied and the slot called directly to have
        // the drive read anew.
        state->clear_current_device_information();
        state->slot_on_choisedToken();
    }

    // The administrator signs in through the settings button.
    void enterAdministration()
    {
        // The handler is armed before the click, because the modal dialog opens during it.
        dlgtest::whenModal<SigninDialog>([](SigninDialog* d) {
            dlgtest::typeInto(d, "lineEdit", PrimaryDrive::kAdminPassword);
            dlgtest::clickOn(d, "signin_btn");
        });
        click("settings_btn");
        settle();
        ASSERT_EQ(w<QStackedWidget>("stackedWidget")->currentIndex(), 2);
    }

    // The wizard filled in and Initialize pressed; the template offer is
    // declined and the restart's failure box closed.
    void initializeByThePage()
    {
        dlgtest::whenModal<InitStickDialog>([](InitStickDialog* wizard) {
            wizard->findChild<QLineEdit*>(QStringLiteral("full_name_lE"))->setText(QStringLiteral("Ivan Ivanov"));
            wizard->findChild<QLineEdit*>(QStringLiteral("account_number_of_skzi_lE"))->setText(QStringLiteral("42"));
            for (const char* next : {"next_btn", "next_btn_2", "next_btn_3", "next_btn_4", "next_btn_5", "next_btn_6"})
                dlgtest::clickOn(wizard, next);
            dlgtest::typeInto(wizard, "password_lE", QStringLiteral("Str0ng!Pass"));
            dlgtest::typeInto(wizard, "approve_password_lE", QStringLiteral("Str0ng!Pass"));
            // The comparison that enables Initialize runs queued.
            QCoreApplication::processEvents();
            // Both handlers are armed before Initialize is pressed, since these boxes appear while
            // that click is being handled.
            dlgtest::whenModal<MessageDialog>([](MessageDialog* offer) {
                for (MessageDialogButton* b : offer->findChildren<MessageDialogButton*>())
                    if (b->action() == MessageDialogButton::Reject)
                        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
            });
            dlgtest::whenModal<MessageFBox>([](MessageFBox* box) { box->accept(); });
            dlgtest::clickOn(wizard, "init_btn");
        });
        click("init_dev_btn");
        settle();
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PrimaryDrive> drive;
};

} // namespace

TEST_F(HalfSetDriveTest, IsInitializedAgainByThePagesButton)
{
    const struct {
        const char* what;
        uint16_t op;
        unsigned nth;
    } cases[] = {
        {"the user account without its password", 0x4001, 1},
        {"the record but its last piece", 0x100A, 6},
        {"the whole record, the factory cipher type", 0x1008, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        attachHalfSet(c.op, c.nth);
        ASSERT_EQ(drive->chip().state().accounts.size(), 2u);
        EXPECT_EQ(status(), Text4DeviceStatus[DeviceStatus::Uninitialized]);

        enterAdministration();
        ASSERT_TRUE(w("init_dev_btn")->isEnabled());
        // This refusal brings up the failure box that initializeByThePage closes.
        drive->drive().script(apptest::refuseRestart);
        initializeByThePage();

        // The chip holds what a finished initialization leaves.
        const chipemu::ChipState chip = drive->chip().state();
        // Still two, as before the run: the account left by the broken attempt did not become a
        // third.
        EXPECT_EQ(chip.accounts.size(), 2u);
        EXPECT_EQ(chip.lifecycle, 1);
        // The mask keeps the low three bits: 0x09 gives 1 and fails, 0x0A gives 2 and passes.
        EXPECT_NE(chip.partitions.at(1).flags[1] & 7u, 1u) << "the factory cipher type";
        EXPECT_EQ(status(), Text4DeviceStatus[DeviceStatus::Initialized]);
        EXPECT_FALSE(w("init_dev_btn")->isEnabled());
        // All cases share one window and one state, so the next case must not start with this
        // drive's information.
        drive.reset();
        app_global_state::instance()->clear_current_device_information();
    }
}
