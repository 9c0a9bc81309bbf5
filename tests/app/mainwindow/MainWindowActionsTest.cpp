// The main window's buttons driven as a user would, over the in-process chip
// behind a real Device in the device controller: the dialogs they open, the
// commands that reach the chip and what the window shows afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "ChipProvisioning.h"
#include "TypeEntropy.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/Heartbeat.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/app_settings.h"
#include "core/global_state.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "dialogs/show_token_info_dialog.h"
#include "dialogs/signin_dialog.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "init/init_stick_dialog.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "tokenmonitor/MountPointDeviceDetails.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/widgets/SwitchBox.h"
#include "ui/messages/TextTables.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using dlgtest::bytesOf;
using dlgtest::PrimaryDrive;

namespace {

using namespace apptest::opcodes;
constexpr int kGetAccountParams = 0x03; // GET INFO PARAMS BY ID

using apptest::inLanguage;

class MainWindowActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConnectSecurePartDialog::registerWithApplicationState(); // as start-up does
        window = std::make_unique<MainWindow>();
        QObject::connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, window.get(),
                         &MainWindow::proc_on_new_app_state);
        window->show();
    }
    void TearDown() override
    {
        drive.reset();
        app_global_state::instance()->clear_current_device_information();
        app_global_state::instance()->clear_current_user_information();
        window.reset();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("QDialog"))
                top->close();
        QCoreApplication::processEvents();
    }

    PrimaryDrive& attach(PrimaryDrive::Setup setup = PrimaryDrive::Setup::WithUser)
    {
        drive = std::make_unique<PrimaryDrive>(setup);
        EXPECT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }));
        return *drive;
    }

    template <class T = QWidget> T* w(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    int page() const { return w<QStackedWidget>("stackedWidget")->currentIndex(); }
    // The action has run to its end: its device work answered and no dialog
    // it opened is still up.
    void settle() const
    {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isBusy() && !QApplication::activeModalWidget(); }, 20000));
    }
    void click(const char* name) { QTest::mouseClick(w<QAbstractButton>(name), Qt::LeftButton); }
    int count(int code) const
    {
        const std::vector<int> codes = drive->drive().codes();
        return static_cast<int>(std::count(codes.begin(), codes.end(), code));
    }

    // The administrator signs in through the settings button.
    void enterAdministration()
    {
        dlgtest::whenModal<SigninDialog>([](SigninDialog* d) {
            dlgtest::typeInto(d, "lineEdit", PrimaryDrive::kAdminPassword);
            dlgtest::clickOn(d, "signin_btn");
        });
        click("settings_btn");
        ASSERT_EQ(page(), 2);
        ASSERT_TRUE(drive->device()->currentSessionIsAuthenticated());
    }

    // The drive's administrator gets the rights on every LUN that an
    // administrator connecting the user's partition has, and signs in again.
    // The device is read again, as after it came back from a restart.
    void rechoose()
    {
        app_global_state* state = app_global_state::instance();
        state->clear_current_device_information();
        state->clear_current_user_information();
        state->slot_on_choisedToken();
        dlgtest::Bytes pw = bytesOf(PrimaryDrive::kAdminPassword);
        ASSERT_TRUE(drive->device()->signIn(0, pw));
    }
    static void adminMaySwitchLuns(PrimaryDrive& d)
    {
        chipemu::Account admin = d.chip().state().accounts.at(0);
        admin.partitionPrivileges = 0xFFFF;
        ASSERT_TRUE(d.chip().provisionAccount(admin, bytesOf(PrimaryDrive::kAdminPassword)));
        dlgtest::Bytes pw = bytesOf(PrimaryDrive::kAdminPassword);
        ASSERT_TRUE(d.device()->signIn(0, pw));
    }

    // The restarted STX10001 leaves, so that STX10002 becomes primary, and
    // comes back as a new device, which does not take the primary's place.
    static void restartedDriveLeavesAndComesBack(PrimaryDrive& d)
    {
        app_global_state* state = app_global_state::instance();
        d.drive().remove();
        ASSERT_TRUE(QTest::qWaitFor([state] { return state->primarySerialNumber() == "STX10002"; }));
        d.drive().insert();
        QCoreApplication::processEvents();
        ASSERT_EQ(state->primarySerialNumber(), "STX10002");
    }
    // The line that says which drive the window shows after the restart.
    bool restartNoticeShown() const
    {
        const QString notice = inLanguage("The drive STX10001 restarted; the window now shows the drive STX10002",
                                          "Носитель STX10001 перезапущен; в окне теперь показан носитель STX10002");
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == notice)
                return true;
        return false;
    }

    // Walks the wizard that the next click opens through its pages to a
    // finished initialization; its boxes are answered by their kind, so that
    // nothing answers the wizard itself: the template offer declined (OFFERED
    // set), any other box read into FAILURE and closed.
    static void walkTheWizard(bool& offered, apptest::ModalRecord& failure)
    {
        dlgtest::whenModal<InitStickDialog>([&](InitStickDialog* wizard) {
            wizard->findChild<QLineEdit*>(QStringLiteral("full_name_lE"))->setText(QStringLiteral("Ivan Ivanov"));
            wizard->findChild<QLineEdit*>(QStringLiteral("account_number_of_skzi_lE"))->setText(QStringLiteral("42"));
            auto* pages = wizard->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
            const char* next[] = {"next_btn", "next_btn_2", "next_btn_3", "next_btn_4", "next_btn_5", "next_btn_6"};
            for (const char* button : next)
                dlgtest::clickOn(wizard, button);
            EXPECT_EQ(pages->currentIndex(), 6);
            dlgtest::typeInto(wizard, "password_lE", QStringLiteral("Str0ng!Pass"));
            dlgtest::typeInto(wizard, "approve_password_lE", QStringLiteral("Str0ng!Pass"));
            // The comparison that enables Initialize runs queued.
            QCoreApplication::processEvents();
            // Both waits end with the wizard: a box that never came (no
            // failure) must not be waited for into the next test.
            dlgtest::whenModal<MessageDialog>(
                [&offered](MessageDialog* offer) {
                    offered = true;
                    for (MessageDialogButton* b : offer->findChildren<MessageDialogButton*>())
                        if (b->action() == MessageDialogButton::Reject)
                            QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                },
                10000, wizard);
            dlgtest::whenModal<MessageFBox>(
                [&failure](MessageFBox* box) {
                    failure.messageType = box->property("messageType").toInt();
                    for (QLabel* label : box->findChildren<QLabel*>())
                        failure.text += label->text() + QLatin1Char('\n');
                    box->accept();
                },
                10000, wizard);
            dlgtest::clickOn(wizard, "init_btn");
        });
    }

    // Fills the password dialog that the next click opens with a new password.
    static void answerPasswordDialog(const QString& password)
    {
        dlgtest::whenModal<ChangePwdDialog>([password](ChangePwdDialog* dialog) {
            // The policy is read once the dialog is up.
            ASSERT_TRUE(dlgtest::waitIdle(*dialog));
            dlgtest::typeInto(dialog, "new_pwd_le", password);
            dlgtest::typeInto(dialog, "approve_new_pwd_le", password);
            dlgtest::clickOn(dialog, "change_btn");
        });
    }

    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PrimaryDrive> drive;
};

TEST_F(MainWindowActionsTest, NavigationBetweenThePages)
{
    attach();
    click("about_app_btn");
    EXPECT_EQ(page(), 1);
    click("back_btn");
    EXPECT_EQ(page(), 0);
}

TEST_F(MainWindowActionsTest, UserConnectsClearsAndDisconnectsTheSecuredPartition)
{
    PrimaryDrive& d = attach();
    // Connect: the password dialog, then the success box.
    dlgtest::whenModal<ConnectSecurePartDialog>([](ConnectSecurePartDialog* dialog) {
        dlgtest::typeInto(dialog, "lineEdit", PrimaryDrive::kUserPassword);
        dlgtest::clickOn(dialog, "connect_btn");
    });
    auto connected = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("connect_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *connected && (*connected)->finish(); }, 15000));
    EXPECT_EQ((*connected)->records().at(0).messageType, MessageFBox::Success);
    EXPECT_EQ(app_global_state::instance()->getStatus(), PartitionConnected);
    EXPECT_EQ(w<QPushButton>("connect_btn")->text(), Text4Button[ButtonText(3)]);
    EXPECT_NE(d.chip().lunState(1), 1u);
    ASSERT_TRUE(w("clear_secured_part_btn_1")->isEnabled());

    // Clearing, refused then confirmed: the user clears the partition it
    // may write, and nothing but the question is shown.
    {
        ModalAnswerer refuse({ModalAnswer::reject()});
        click("clear_secured_part_btn_1");
        ASSERT_TRUE(refuse.finish()) << refuse.report().toStdString();
        EXPECT_EQ(count(kClearCard), 0);
    }
    {
        ModalAnswerer accept({ModalAnswer::accept()});
        click("clear_secured_part_btn_1");
        ASSERT_TRUE(accept.finish()) << accept.report().toStdString();
        settle();
        EXPECT_EQ(accept.records().size(), 1) << accept.report().toStdString();
        EXPECT_EQ(accept.records().at(0).className, "MessageDialog");
        EXPECT_EQ(count(kClearCard), 1);
        EXPECT_EQ(count(kGenerateKey), 0); // the user's variant keeps the key
        ASSERT_FALSE(d.chip().state().journal.empty());
        EXPECT_EQ(d.chip().state().journal.back()[0], 8) << "the chip logged the clearing";
        EXPECT_TRUE(window->isEnabled());
    }

    // Disconnect: not mounted here, so no unmount question; the partition
    // goes and the drive restarts.
    click("connect_btn");
    settle();
    EXPECT_EQ(d.chip().lunState(1), 1u);
    EXPECT_EQ(count(kReboot), 1);
}

// The disconnection ends with the drive's restart. With a second drive in,
// that one becomes primary while the first is away and stays so when it
// comes back (a new arrival never takes the primary's place): the window
// says which drive it shows now, and only while it shows it.
TEST_F(MainWindowActionsTest, AfterTheRestartItSentTheWindowSaysWhichDriveItShows)
{
    apptest::ProgramTranslation translation;
    PrimaryDrive& d = attach();
    apptest::EmulatedDrive other("STX10002", "Stolvex Virtual Drive 01 00");
    other.insert();
    dlgtest::whenModal<ConnectSecurePartDialog>([](ConnectSecurePartDialog* dialog) {
        dlgtest::typeInto(dialog, "lineEdit", PrimaryDrive::kUserPassword);
        dlgtest::clickOn(dialog, "connect_btn");
    });
    auto connected = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("connect_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *connected && (*connected)->finish(); }, 15000));
    click("connect_btn");
    settle();
    ASSERT_EQ(count(kReboot), 1);
    EXPECT_EQ(d.chip().lunState(1), 1u);

    // The restart: the drive leaves, then comes back as a new device.
    app_global_state* state = app_global_state::instance();
    restartedDriveLeavesAndComesBack(d);
    EXPECT_EQ(w<QLineEdit>("sn_dyn_textarea")->text(), QStringLiteral("STX10002"));
    EXPECT_TRUE(restartNoticeShown());

    // Once another drive is shown the line goes.
    apptest::EmulatedDrive third("STX10003", "Stolvex Virtual Drive 02 00");
    third.insert();
    other.remove();
    ASSERT_TRUE(QTest::qWaitFor(
        [state] { return !state->primarySerialNumber().empty() && state->primarySerialNumber() != "STX10002"; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(restartNoticeShown());
}

// The wizard's initialization ends with the drive's restart, too: with a
// second drive in, the window says which drive it shows once the first left.
TEST_F(MainWindowActionsTest, AfterTheWizardsRestartTheWindowSaysWhichDriveItShows)
{
    apptest::ProgramTranslation translation;
    PrimaryDrive& d = attach(PrimaryDrive::Setup::FactoryFresh);
    apptest::EmulatedDrive other("STX10002", "Stolvex Virtual Drive 01 00");
    other.insert();
    enterAdministration();
    bool offered = false;
    apptest::ModalRecord failure;
    walkTheWizard(offered, failure);
    click("init_dev_btn");
    settle();
    ASSERT_TRUE(offered);
    ASSERT_EQ(failure.messageType, -1) << failure.text.toStdString();
    ASSERT_TRUE(d.chip().takeRebootRequest());
    EXPECT_FALSE(restartNoticeShown());
    restartedDriveLeavesAndComesBack(d);
    EXPECT_TRUE(restartNoticeShown());
}

TEST_F(MainWindowActionsTest, ClearingWithoutAUserAccountWarnsAndSendsNothing)
{
    attach(PrimaryDrive::Setup::FactoryFresh);
    // The button is disabled in this state; the action itself still guards.
    ModalAnswerer answers({ModalAnswer::accept(), ModalAnswer::accept()});
    QMetaObject::invokeMethod(window.get(), "on_clear_sd_card_btn_1_clicked");
    ASSERT_TRUE(answers.finish()) << answers.report().toStdString();
    EXPECT_EQ(answers.records().at(1).messageType, MessageFBox::Warning);
    EXPECT_EQ(answers.records().at(1).text, "Unfound registred users");
    EXPECT_EQ(count(kClearCard), 0);
}

TEST_F(MainWindowActionsTest, AdministratorClearsWithANewKeyAndSwitchesTheOpenPartition)
{
    PrimaryDrive& d = attach();
    enterAdministration();
    // The administrator connects the user's partition without its password.
    adminMaySwitchLuns(d);
    click("connecting_secrd_part_btn");
    settle();
    ASSERT_EQ(app_global_state::instance()->getStatus(), PartitionConnected);
    EXPECT_NE(d.chip().lunState(1), 1u);

    d.drive().clearCodes();
    ModalAnswerer clear({ModalAnswer::accept()});
    click("clear_secured_part_btn_2");
    ASSERT_TRUE(clear.finish()) << clear.report().toStdString();
    settle();
    EXPECT_EQ(count(kClearCard), 1);
    EXPECT_EQ(count(kGenerateKey), 1);

    // The open partition read-only, as the drive reports it when chosen.
    d.device()->updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RO);
    rechoose();
    auto* sw = w<SwitchBox>("open_part_status_switchBox_2");
    ASSERT_EQ(w<QLabel>("open_part_status_dyn_textarea_2")->text(), Text4CheckBox[CheckBoxText(0)]);
    ASSERT_EQ(sw->state(), SwitchBoxOff);

    // Read/write asked for and refused: the switch goes back, nothing sent.
    d.drive().clearCodes();
    {
        ModalAnswerer refuse({ModalAnswer::reject()});
        QTest::mouseClick(sw, Qt::LeftButton);
        ASSERT_TRUE(refuse.finish()) << refuse.report().toStdString();
        EXPECT_EQ(refuse.records().at(0).title, inLanguage("Warning", "Предупреждение"));
        EXPECT_TRUE(
            refuse.records().at(0).text.contains(inLanguage("Change the operating mode", "Изменить режим работы")));
    }
    EXPECT_EQ(sw->state(), SwitchBoxOff);
    EXPECT_EQ(count(kLifecycle), 0);
    EXPECT_FALSE(d.chip().takeRebootRequest());

    // Confirmed: read/write, and the drive restarts into it.
    {
        ModalAnswerer ok({ModalAnswer::accept()});
        QTest::mouseClick(sw, Qt::LeftButton);
        ASSERT_TRUE(ok.finish()) << ok.report().toStdString();
    }
    settle();
    EXPECT_EQ(count(kLifecycle), 1);
    EXPECT_EQ(d.chip().state().lifecycle, 0);
    EXPECT_TRUE(d.chip().takeRebootRequest());

    // The drive came back read/write; to read-only asks nothing.
    rechoose();
    ASSERT_EQ(sw->state(), SwitchBoxOn);
    QTest::mouseClick(sw, Qt::LeftButton);
    settle();
    EXPECT_EQ(count(kLifecycle), 2);
    EXPECT_EQ(d.chip().state().lifecycle, 1);
    EXPECT_TRUE(d.chip().takeRebootRequest());
}

namespace {

// Accepts the next confirmation (a MessageDialog) on its own, so that
// nothing else answers the dialog after it; its texts go to QUESTION.
void acceptConfirmationAlone(QString& question)
{
    QTimer::singleShot(0, [&question] {
        (void)QTest::qWaitFor([&question] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<MessageDialog*>(top);
                if (!box || !box->isVisible())
                    continue;
                for (QLabel* label : box->findChildren<QLabel*>())
                    question += label->text() + QLatin1Char('\n');
                for (MessageDialogButton* b : box->findChildren<MessageDialogButton*>())
                    if (b->action() == MessageDialogButton::Accept)
                        QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
                return true;
            }
            return false;
        });
    });
}

} // namespace

TEST_F(MainWindowActionsTest, PasswordChangesAndUnlock)
{
    PrimaryDrive& d = attach();
    provision::blockUser(*d.device(), 5);
    ASSERT_EQ(d.chip().state().accounts.at(1).attemptsLeftSession, 0);
    enterAdministration();

    // The user's password: the window stays on the administration page.
    answerPasswordDialog(QStringLiteral("NewUser2025"));
    auto userChanged = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("change_user_pwd_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *userChanged && (*userChanged)->finish(); }, 10000));
    EXPECT_EQ((*userChanged)->records().back().text, "User password was changed");
    EXPECT_EQ(page(), 2);
    userChanged->reset(); // it would take the next boxes as extra ones

    // Unlocking a blocked user: confirmation, the new password, the counters back.
    {
        // The confirmation is answered on its own, so that nothing else
        // answers the password dialog after it.
        QString question;
        acceptConfirmationAlone(question);
        answerPasswordDialog(QStringLiteral("Unlocked2025"));
        auto unlocked = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
        click("unlock_device_btn");
        ASSERT_TRUE(QTest::qWaitFor([&] { return *unlocked && (*unlocked)->finish(); }, 10000))
            << (*unlocked ? (*unlocked)->report().toStdString() : std::string("no box"));
        EXPECT_EQ((*unlocked)->records().back().text, "Password was changed successful");
        EXPECT_TRUE(question.contains(inLanguage("Unlock the device?", "Разблокировать носитель?")))
            << question.toStdString();
    }
    settle();
    EXPECT_GT(d.chip().state().accounts.at(1).attemptsLeftSession, 0);

    // The administrator's own password: signed out, back to the device page.
    answerPasswordDialog(QStringLiteral("Admin2025"));
    auto adminChanged = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("change_admin_pwd_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *adminChanged && (*adminChanged)->finish(); }, 10000));
    EXPECT_EQ((*adminChanged)->records().back().text, "Password changed successfuly");
    settle();
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(d.device()->currentSessionIsAuthenticated());
}

// The drive refuses the unlock after the new password was set: the user
// reads the refusal alone, never a success box before or after it.
TEST_F(MainWindowActionsTest, ARefusedUnlockIsToldByItsOwnBoxAlone)
{
    PrimaryDrive& d = attach();
    provision::blockUser(*d.device(), 5);
    enterAdministration();
    d.drive().script(apptest::failNth(kModifyAccount, 0x6A82));
    QString question;
    acceptConfirmationAlone(question);
    answerPasswordDialog(QStringLiteral("Unlocked2025"));
    auto told = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("unlock_device_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *told && (*told)->finish(); }, 10000))
        << (*told ? (*told)->report().toStdString() : std::string("no box"));
    settle();
    const QList<apptest::ModalRecord> boxes = (*told)->records();
    ASSERT_EQ(boxes.size(), 1) << (*told)->report().toStdString();
    EXPECT_EQ(boxes.at(0).messageType, MessageFBox::Error);
    EXPECT_TRUE(
        boxes.at(0).text.startsWith(QCoreApplication::translate("DeviceErrors", "The account was not unlocked.")))
        << boxes.at(0).text.toStdString();
}

// The administration buttons follow the administrator's must-change flag as
// the application state read it with the accounts; the redraw does not ask
// the drive for it.
TEST_F(MainWindowActionsTest, AdministrationButtonsFollowTheMustChangeFlagTheStateRead)
{
    PrimaryDrive& d = attach(PrimaryDrive::Setup::Untouched);
    const SecureBuffer factory = AppSettings::defaultAdminPassword();
    const QString typed =
        QString::fromLatin1(reinterpret_cast<const char*>(factory.data()), static_cast<int>(factory.size()) - 1);
    const auto signIn = [&] {
        dlgtest::whenModal<SigninDialog>([typed](SigninDialog* dialog) {
            dlgtest::typeInto(dialog, "lineEdit", typed);
            dlgtest::clickOn(dialog, "signin_btn");
        });
        click("settings_btn");
        settle();
        ASSERT_EQ(page(), 2);
    };
    signIn();
    EXPECT_TRUE(w("change_admin_pwd_btn")->isEnabled());
    EXPECT_FALSE(w("init_pdsch_btn")->isEnabled());
    EXPECT_FALSE(w("init_dev_btn")->isEnabled());

    // The new password clears the flag; the accounts are read again, so the
    // next sign-in finds every button an initialized password allows.
    answerPasswordDialog(QStringLiteral("Admin2025"));
    auto changed = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("change_admin_pwd_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *changed && (*changed)->finish(); }, 10000));
    settle();
    EXPECT_EQ(page(), 0);
    EXPECT_TRUE(w("init_pdsch_btn")->isEnabled());
    EXPECT_TRUE(w("init_dev_btn")->isEnabled());

    // Accounts not read count as "must change"; the drive is not asked.
    app_global_state::instance()->clear_current_user_information();
    d.drive().clearCodes();
    window->proc_on_new_app_state();
    EXPECT_TRUE(w("change_admin_pwd_btn")->isEnabled());
    EXPECT_FALSE(w("init_pdsch_btn")->isEnabled());
    EXPECT_FALSE(w("init_dev_btn")->isEnabled());
    EXPECT_EQ(count(kGetAccountParams), 0) << "the redraw read an account";
}

TEST_F(MainWindowActionsTest, InitializationIsRefusedWhileTheDefaultPasswordStands)
{
    auto fresh = std::make_unique<apptest::EmulatedDrive>();
    ASSERT_TRUE(fresh->signInAdmin());
    DeviceControllerNoDubles::instance()->attachDevice(fresh->device, "STX10001");
    ASSERT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }));
    ModalAnswerer answers({ModalAnswer::accept()});
    QMetaObject::invokeMethod(window.get(), "on_init_dev_btn_clicked");
    ASSERT_TRUE(answers.finish()) << answers.report().toStdString();
    EXPECT_EQ(answers.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_EQ(answers.records().at(0).text, "Firstly the admin password must be changed!");
    EXPECT_EQ(answers.records().size(), 1);
    DeviceControllerNoDubles::instance()->detachDevice(fresh->device->name);
}

using mwtest::typeEntropy;

TEST_F(MainWindowActionsTest, SeedingTheGeneratorAddsAMasterKeyAndSignsOut)
{
    PrimaryDrive& d = attach();
    enterAdministration();
    const std::size_t keysBefore = d.device()->getMasterKeys().size();
    d.drive().clearCodes();
    // The chip thinks over the seed; the window keeps running meanwhile.
    d.drive().script([](const dlgtest::Bytes& c) -> std::optional<dlgtest::Bytes> {
        if (apptest::mainCode(c) == kUpdatePrng)
            QThread::msleep(apptest::kLateDriveMs);
        return std::nullopt;
    });
    std::optional<apptest::Heartbeat> beat;
    dlgtest::whenModal<BioDlg>([&](BioDlg* bio) {
        typeEntropy(bio);
        beat.emplace();
    });
    auto done = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("init_pdsch_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done && (*done)->finish(); }, apptest::kLateDriveMs + 20000));
    ASSERT_TRUE(beat);
    EXPECT_TRUE(beat->keptRunning());
    EXPECT_EQ((*done)->records().at(0).text, "Initialization of PRNG was successful");
    // The chip took the seed (its MAC checked out) and the new key is stored.
    EXPECT_EQ(count(kUpdatePrng), 1);
    settle(); // the sign-out
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(d.device()->currentSessionIsAuthenticated());
    dlgtest::Bytes pw = bytesOf(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(d.device()->signIn(0, pw));
    EXPECT_EQ(d.device()->getMasterKeys().size(), keysBefore + 1);
}

TEST_F(MainWindowActionsTest, SeedingWithoutEntropySendsNothing)
{
    PrimaryDrive& d = attach();
    enterAdministration();
    d.drive().clearCodes();
    // Accepted before any keystroke: the generator has nothing to draw from.
    dlgtest::whenModal<BioDlg>([](BioDlg* bio) { bio->accept(); });
    auto failed = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("init_pdsch_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *failed && (*failed)->finish(); }, 10000));
    EXPECT_EQ((*failed)->records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ((*failed)->records().at(0).text, "Initialization of PRNG failed");
    EXPECT_EQ(count(kUpdatePrng), 0);
    settle(); // the sign-out
    EXPECT_EQ(page(), 0);
    dlgtest::Bytes pw = bytesOf(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(d.device()->signIn(0, pw));
    EXPECT_TRUE(d.device()->getMasterKeys().empty());
}

TEST_F(MainWindowActionsTest, GeneratorTestAndDeviceFailuresAreShown)
{
    PrimaryDrive& d = attach();
    enterAdministration();
    {
        ModalAnswerer passed({ModalAnswer::accept()});
        click("regulatory_ctrl_of_pdsch");
        ASSERT_TRUE(passed.finish(20000)) << passed.report().toStdString();
        EXPECT_EQ(passed.records().at(0).title, inLanguage("Success", "Успех"));
        EXPECT_TRUE(passed.records().at(0).text.contains(
            inLanguage("The regular control of the PDSCH", "Регламентный контроль ПДСЧ")));
    }
    // A device error is shown with its text, and the window stays usable.
    d.drive().script([](const dlgtest::Bytes& c) -> std::optional<dlgtest::Bytes> {
        if (apptest::mainCode(c) == 0x05)
            return apptest::statusWord(0x6709);
        return std::nullopt;
    });
    {
        ModalAnswerer failed({ModalAnswer::accept()});
        click("regulatory_ctrl_of_pdsch");
        ASSERT_TRUE(failed.finish(20000)) << failed.report().toStdString();
        EXPECT_EQ(failed.records().at(0).messageType, MessageFBox::Error);
        // The refusal's text, told as the control's failure.
        EXPECT_TRUE(failed.records().at(0).text.contains(dlgtest::appletText(0x6709)))
            << failed.records().at(0).text.toStdString();
        EXPECT_TRUE(failed.records().at(0).text.startsWith(
            QStringLiteral("The regulatory control of the PDSCH could not be carried out")))
            << failed.records().at(0).text.toStdString();
    }
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(w("regulatory_ctrl_of_pdsch")->isEnabled());
}

// The window waits this long for the system to mount a connected partition;
// the refusals below need no full wait.
class MountWait {
public:
    explicit MountWait(std::chrono::milliseconds wait) { app_global_state::instance()->setMountWait(wait); }
    ~MountWait() { app_global_state::instance()->setMountWait(std::chrono::seconds(10)); }
};

TEST_F(MainWindowActionsTest, AdministrationNeedsAValidMasterKeyAndTheMountedPartition)
{
    const MountWait shortWait(std::chrono::milliseconds(500));
    PrimaryDrive& d = attach();
    enterAdministration();
    d.drive().clearCodes();
    {
        ModalAnswerer noKey({ModalAnswer::accept()});
        click("admin_devices_btn");
        ASSERT_TRUE(noKey.finish()) << noKey.report().toStdString();
        EXPECT_TRUE(noKey.records().at(0).text.contains(
            inLanguage("No actual keys on the device", "На устройстве нет актуальных ключей")));
        EXPECT_EQ(count(0x31), 0); // no partition connected
    }
    // A fresh key, but the partition's volume is not mounted here.
    d.drive().storeMasterKeys({{dlgtest::Bytes(32, 0x5A), static_cast<uint32_t>(std::time(nullptr))}});
    adminMaySwitchLuns(d);
    // The partition is connected, but the system has not shown the program
    // any volume of the drive yet: one box that says so.
    {
        ModalAnswerer unseen({ModalAnswer::accept()});
        click("admin_devices_btn");
        ASSERT_TRUE(unseen.finish()) << unseen.report().toStdString();
        ASSERT_EQ(unseen.records().size(), 1) << unseen.report().toStdString();
        EXPECT_EQ(unseen.records().at(0).messageType, MessageFBox::Warning);
        EXPECT_TRUE(unseen.records().at(0).text.contains("has not mounted its volumes"))
            << unseen.report().toStdString();
    }
    EXPECT_NE(d.chip().lunState(1), 1u);
    // The drive table knows the drive's open volume, but no mounted secured
    // partition.
    QTemporaryDir open;
    MountPoint::DeviceDetails volume;
    volume.serial = "STX10001";
    volume.mount_point = open.path().toStdString();
    volume.syspath = "/sys/fake/open";
    DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED, volume);
    {
        ModalAnswerer notMounted({ModalAnswer::accept()});
        click("admin_devices_btn");
        ASSERT_TRUE(notMounted.finish()) << notMounted.report().toStdString();
        EXPECT_EQ(notMounted.records().back().messageType, MessageFBox::Warning);
        EXPECT_TRUE(notMounted.records().back().text.contains("You must to mount the secured partitoin"))
            << notMounted.report().toStdString();
    }
    // The partition was connected for the dialog's files.
    EXPECT_NE(d.chip().lunState(1), 1u);

    // Its volume mounted writable too: the administration dialog opens, and
    // closing it disconnects the partition and restarts the master.
    QTemporaryDir secured;
    MountPoint::DeviceDetails partition = volume;
    partition.mount_point = secured.path().toStdString();
    partition.syspath = "/sys/fake/secured";
    DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED, partition);
    {
        ModalAnswerer dialog({ModalAnswer::reject(), ModalAnswer::accept()});
        dialog.setStuckTimeout(20000);
        click("admin_devices_btn");
        ASSERT_TRUE(dialog.finish(20000)) << dialog.report().toStdString();
        EXPECT_EQ(dialog.records().at(0).className, "ManageDevicesDialog") << dialog.report().toStdString();
    }
    EXPECT_EQ(d.chip().lunState(1), 1u);
    EXPECT_TRUE(d.chip().takeRebootRequest());
    DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED, partition);
    DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED, volume);
}

// The system mounts a connected partition a moment after the connection. The
// window waits for it (busy, its event loop running) instead of blaming the
// user: one click opens the administration when the volume arrives within the
// wait, and a volume that never arrives ends in the warning once the wait of
// 10 s is over.
class AdministrationMountWaitTest : public MainWindowActionsTest {
protected:
    void SetUp() override
    {
        MainWindowActionsTest::SetUp();
        PrimaryDrive& d = attach();
        enterAdministration();
        d.drive().storeMasterKeys({{dlgtest::Bytes(32, 0x5A), static_cast<uint32_t>(std::time(nullptr))}});
        adminMaySwitchLuns(d);
        ASSERT_EQ(d.chip().lunState(1), 1u) << "the click connects the partition";
        open.serial = "STX10001";
        open.mount_point = openDir.path().toStdString();
        open.syspath = "/sys/fake/open";
        secured = open;
        secured.mount_point = securedDir.path().toStdString();
        secured.syspath = "/sys/fake/secured";
        table()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED, open);
        // Ticks of the GUI thread's event loop: the longest gap between two
        // shows how long it stood still.
        ticks.setInterval(50);
        QObject::connect(&ticks, &QTimer::timeout, [this] { longestGap = std::max(longestGap, sinceTick.restart()); });
    }
    void TearDown() override
    {
        table()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED, secured);
        table()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED, open);
        MainWindowActionsTest::TearDown();
    }
    static DeviceFile::WriterThread* table() { return DeviceFile::WriterThread::instance(); }
    void startTicking()
    {
        sinceTick.start();
        ticks.start();
    }

    QTemporaryDir openDir;
    QTemporaryDir securedDir;
    MountPoint::DeviceDetails open;
    MountPoint::DeviceDetails secured;
    QTimer ticks;
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
};

TEST_F(AdministrationMountWaitTest, OneClickOpensTheAdministrationOnceThePartitionIsMounted)
{
    constexpr int kMountDelayMs = apptest::kLateDriveMs;
    bool mounted = false;
    bool busyWhenMounted = false;
    bool boxBeforeMount = true;
    QTimer::singleShot(kMountDelayMs, window.get(), [&] {
        mounted = true;
        busyWhenMounted = window->isBusy();
        boxBeforeMount = QApplication::activeModalWidget() != nullptr;
        table()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED, secured);
    });
    startTicking();
    ModalAnswerer answers({ModalAnswer::reject(), ModalAnswer::accept()});
    answers.setStuckTimeout(20000);
    click("admin_devices_btn");
    ASSERT_TRUE(answers.finish(30000)) << answers.report().toStdString();
    EXPECT_EQ(answers.records().at(0).className, "ManageDevicesDialog") << answers.report().toStdString();
    EXPECT_TRUE(mounted);
    EXPECT_TRUE(busyWhenMounted);
    EXPECT_FALSE(boxBeforeMount) << "nothing is shown before the partition is mounted";
    EXPECT_TRUE(apptest::stalledLessThanTheDrive(longestGap, kMountDelayMs))
        << "the window stood still while it waited";
    settle();
    EXPECT_TRUE(window->isEnabled());
}

// The administration dialog's Close restarts the master: with a second
// drive in, the window says which drive it shows once the master left.
TEST_F(AdministrationMountWaitTest, AfterTheCloseRestartedTheMasterTheWindowSaysWhichDriveItShows)
{
    apptest::ProgramTranslation translation;
    apptest::EmulatedDrive other("STX10002", "Stolvex Virtual Drive 01 00");
    other.insert();
    table()->onProcessingDeivceEvent(DeviceFile::MonitorThread::ADDED, secured);
    ModalAnswerer answers({ModalAnswer::reject(), ModalAnswer::accept()});
    answers.setStuckTimeout(20000);
    click("admin_devices_btn");
    ASSERT_TRUE(answers.finish(30000)) << answers.report().toStdString();
    ASSERT_EQ(answers.records().at(0).className, "ManageDevicesDialog") << answers.report().toStdString();
    settle();
    ASSERT_TRUE(drive->chip().takeRebootRequest());
    EXPECT_FALSE(restartNoticeShown());
    restartedDriveLeavesAndComesBack(*drive);
    EXPECT_TRUE(restartNoticeShown());
}

TEST_F(AdministrationMountWaitTest, APartitionNeverMountedIsRefusedAfterTheWait)
{
    constexpr qint64 kWaitMs = 10000;
    QElapsedTimer clicked;
    clicked.start();
    startTicking();
    ModalAnswerer answers({ModalAnswer::accept()});
    click("admin_devices_btn");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->isBusy(); }, 5000));
    ASSERT_TRUE(answers.finish(3 * kWaitMs)) << answers.report().toStdString();
    ASSERT_EQ(answers.records().size(), 1) << answers.report().toStdString();
    EXPECT_EQ(answers.records().at(0).messageType, MessageFBox::Warning);
    EXPECT_TRUE(answers.records().at(0).text.contains("You must to mount the secured partitoin"))
        << answers.report().toStdString();
    EXPECT_GE(clicked.elapsed(), kWaitMs);
    EXPECT_TRUE(apptest::stalledLessThanTheDrive(longestGap, kWaitMs)) << "the window stood still while it waited";
    settle();
    EXPECT_TRUE(window->isEnabled());
    // The partition stays connected for a second try.
    EXPECT_NE(drive->chip().lunState(1), 1u);
}

// An action that cannot run says which precondition is missing, and sends
// nothing that would change the drive.
TEST_F(MainWindowActionsTest, RefusalsOnTheAdministrationPageSayWhy)
{
    const struct {
        const char* name;
        PrimaryDrive::Setup setup;
        bool signIn;
        std::function<void(MainWindow*)> act;
        const char* text;
    } cases[] = {
        {"connect without a user account", PrimaryDrive::Setup::FactoryFresh, true,
         [](MainWindow* w) { QMetaObject::invokeMethod(w, "on_connect_btn_clicked"); }, "Unfound registred users"},
        {"connect without the administrator's session", PrimaryDrive::Setup::WithUser, false,
         [](MainWindow* w) { QMetaObject::invokeMethod(w, "on_connect_btn_clicked"); }, "Sign in as administrator"},
        {"open partition in a mode the label does not name", PrimaryDrive::Setup::WithUser, true,
         [](MainWindow* w) {
             w->findChild<QLabel*>(QStringLiteral("open_part_status_dyn_textarea_2"))->setText(QStringLiteral("?"));
             QMetaObject::invokeMethod(w, "on_open_part_status_switchBox_2_clicked",
                                       Q_ARG(SwitchBoxState, SwitchBoxOff));
         },
         "could not be recognized"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drive.reset();
        PrimaryDrive& d = attach(c.setup);
        if (c.signIn) {
            dlgtest::Bytes pw = bytesOf(PrimaryDrive::kAdminPassword);
            ASSERT_TRUE(d.device()->signIn(0, pw));
        }
        w<QStackedWidget>("stackedWidget")->setCurrentIndex(2);
        d.drive().clearCodes();
        ModalAnswerer refused({ModalAnswer::accept()});
        c.act(window.get());
        ASSERT_TRUE(refused.finish()) << refused.report().toStdString();
        ASSERT_EQ(refused.records().size(), 1) << refused.report().toStdString();
        EXPECT_EQ(refused.records().at(0).messageType, MessageFBox::Warning);
        EXPECT_TRUE(refused.records().at(0).text.contains(QString::fromUtf8(c.text))) << refused.report().toStdString();
        for (int code : {0x31, kLifecycle, kReboot})
            EXPECT_EQ(count(code), 0) << code;
    }
}

// The restart that ends an initialization fails: the drive stays, holding
// its new accounts, and the window must show it as it is now.
TEST_F(MainWindowActionsTest, AFailedRestartAfterInitializationReadsTheDeviceAgain)
{
    PrimaryDrive& d = attach(PrimaryDrive::Setup::FactoryFresh);
    enterAdministration();
    ASSERT_EQ(w<QLabel>("stick_status_dyn_textarea")->text(), Text4DeviceStatus[DeviceStatus(2)]);
    d.drive().script(apptest::refuseRestart);
    bool offered = false;
    apptest::ModalRecord failure;
    walkTheWizard(offered, failure);
    click("init_dev_btn");
    settle();
    EXPECT_TRUE(offered);
    EXPECT_EQ(failure.messageType, MessageFBox::Error);
    EXPECT_TRUE(failure.text.contains("could not be restarted")) << failure.text.toStdString();
    EXPECT_TRUE(failure.text.contains("plug it in again")) << failure.text.toStdString();
    EXPECT_FALSE(d.chip().takeRebootRequest());
    // The session ended as the restart would have ended it.
    EXPECT_FALSE(d.device()->currentSessionIsAuthenticated());

    EXPECT_EQ(page(), 0);
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->accountIds.size(), 2u);
    EXPECT_EQ(w<QLabel>("stick_status_dyn_textarea")->text(), Text4DeviceStatus[DeviceStatus(1)]);
    // The administration page, for the next sign-in, offers what an
    // initialized drive allows.
    EXPECT_FALSE(w("init_dev_btn")->isEnabled());
    EXPECT_TRUE(w("connecting_secrd_part_btn")->isEnabled());
}

// The same for the restart into a new open-partition mode.
TEST_F(MainWindowActionsTest, AFailedRestartIntoANewModeReadsTheDeviceAgain)
{
    PrimaryDrive& d = attach();
    enterAdministration();
    d.device()->updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RO);
    rechoose();
    d.drive().script(apptest::refuseRestart);
    ModalAnswerer answers({ModalAnswer::accept(), ModalAnswer::accept()});
    QTest::mouseClick(w<SwitchBox>("open_part_status_switchBox_2"), Qt::LeftButton);
    ASSERT_TRUE(answers.finish()) << answers.report().toStdString();
    EXPECT_EQ(answers.records().at(1).messageType, MessageFBox::Error);
    EXPECT_TRUE(answers.records().at(1).text.contains("plug it in again")) << answers.report().toStdString();
    EXPECT_EQ(d.chip().state().lifecycle, 0);
    // What the window shows comes from a fresh read of the drive.
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->memoryCardInfo.lifecycle, 0);
    EXPECT_EQ(w<QLabel>("open_part_status_dyn_textarea_2")->text(), Text4CheckBox[CheckBoxText(1)]);
    // No administration page is left open over the ended session.
    EXPECT_FALSE(d.device()->currentSessionIsAuthenticated());
    EXPECT_EQ(page(), 0);
}

// A drive that resets before it answers the restart is reported removed while
// the restart still runs on the pool: before its answer, or once the pool has
// finished the failed restart but before its result reached the window. The
// state changes on the GUI thread only (the removal, then the callback that
// would read the drive again), so nothing reads what the removal freed; a
// state change off the GUI thread would abort this test.
//
// The second order is held by a latch: the removal waits until the pool has
// left the restart, so the pool sees the drive still primary after the
// refusal. Work that re-reads the state there is caught every time.
TEST_F(MainWindowActionsTest, AFailedRestartOfADriveRemovedMeanwhileLeavesNoDevice)
{
    for (const bool removedBeforeTheAnswer : {true, false}) {
        SCOPED_TRACE(removedBeforeTheAnswer ? "removed before the answer" : "removed after the pool's restart");
        drive.reset();
        PrimaryDrive& d = attach();
        enterAdministration();
        d.device()->updateLifecycleState(StolvexApplet::LIFECYCLE_OPEN_PARTITION_RO);
        rechoose();
        std::atomic<int> offGuiThread{0};
        const QMetaObject::Connection watch = QObject::connect(
            app_global_state::instance(), &app_global_state::sig_app_status_changed, app_global_state::instance(),
            [&offGuiThread] {
                if (QThread::currentThread() != QCoreApplication::instance()->thread())
                    ++offGuiThread;
            },
            Qt::DirectConnection);
        std::atomic<bool> removed{false};
        std::atomic<bool> restartOnPool{false};
        std::atomic<bool> poolLeftTheRestart{false};
        d.drive().script([&, removedBeforeTheAnswer](const dlgtest::Bytes& c) -> std::optional<dlgtest::Bytes> {
            if (apptest::mainCode(c) != kReboot)
                return std::nullopt;
            restartOnPool = QThread::currentThread() != QCoreApplication::instance()->thread();
            QMetaObject::invokeMethod(
                window.get(),
                [this, &removed, &poolLeftTheRestart, removedBeforeTheAnswer] {
                    // The GUI thread holds here, so the window's callback
                    // cannot run before the removal.
                    QElapsedTimer held;
                    held.start();
                    while (!removedBeforeTheAnswer && !poolLeftTheRestart && held.elapsed() < 20000) {
                        poolLeftTheRestart = QThreadPool::globalInstance()->activeThreadCount() == 0;
                        QThread::msleep(2);
                    }
                    drive->remove();
                    removed = true;
                },
                Qt::QueuedConnection);
            QElapsedTimer waited;
            waited.start();
            while (removedBeforeTheAnswer && !removed && waited.elapsed() < 20000)
                QThread::msleep(5);
            return apptest::statusWord(0x670B);
        });
        ModalAnswerer answers({ModalAnswer::accept(), ModalAnswer::accept()});
        QTest::mouseClick(w<SwitchBox>("open_part_status_switchBox_2"), Qt::LeftButton);
        ASSERT_TRUE(answers.finish(20000)) << answers.report().toStdString();
        settle();
        ASSERT_TRUE(QTest::qWaitFor([&removed] { return removed.load(); }, 5000));
        QObject::disconnect(watch);
        EXPECT_TRUE(restartOnPool);
        EXPECT_TRUE(removedBeforeTheAnswer || poolLeftTheRestart) << "the pool never left the restart";
        EXPECT_EQ(offGuiThread, 0);
        EXPECT_EQ(answers.records().at(1).messageType, MessageFBox::Error);
        EXPECT_TRUE(answers.records().at(1).text.contains("plug it in again")) << answers.report().toStdString();
        // The drive is gone, and the window shows no device.
        app_global_state* state = app_global_state::instance();
        EXPECT_EQ(state->getStatus(), NoDevice);
        EXPECT_EQ(state->getCurrentDeviceInformation(), nullptr);
        EXPECT_EQ(state->getCurrentUserInformation(), nullptr);
        EXPECT_EQ(page(), 0);
        EXPECT_TRUE(window->isEnabled());
    }
}

TEST_F(MainWindowActionsTest, FactoryResetReadsTheDeviceAgainAndLeavesAdministration)
{
    PrimaryDrive& d = attach();
    enterAdministration();
    dlgtest::whenModal<FactoryResetSelectDialog>(
        [](FactoryResetSelectDialog* select) { dlgtest::clickOn(select, "run_reset_btn"); });
    dlgtest::whenModal<FactoryResetDialog>([](FactoryResetDialog* reset) {
        dlgtest::typeInto(reset, "lineEdit", PrimaryDrive::kFactoryResetPassword);
        dlgtest::clickOn(reset, "ok_btn");
    });
    auto done = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
    click("factory_reset_btn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return *done && (*done)->finish(); }, 15000))
        << (*done ? (*done)->report().toStdString() : std::string("no box"));
    EXPECT_EQ((*done)->records().at(0).messageType, MessageFBox::Success);
    // The drive is factory-fresh again and the window shows it so.
    EXPECT_EQ(d.chip().state().accounts.size(), 1u);
    const DeviceInformation* info = app_global_state::instance()->getCurrentDeviceInformation();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->accountIds.size(), 1u);
    settle(); // the sign-out
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(w<QLabel>("stick_status_dyn_textarea")->text(), Text4DeviceStatus[DeviceStatus(2)]);
}

TEST_F(MainWindowActionsTest, MoreDetailsAndIntegrityViewOpen)
{
    attach();
    enterAdministration();
    for (const char* button : {"more_info_btn", "integ_conl_btn_1"}) {
        bool opened = false;
        dlgtest::whenModal<QDialog>([&opened](QDialog* dialog) {
            opened = true;
            dialog->reject();
        });
        if (std::string(button) == "integ_conl_btn_1") {
            click("back_btn_2");
            settle();
        }
        click(button);
        EXPECT_TRUE(opened) << button;
    }
}

// The confirmations' texts follow the system language: Russian has its own,
// Japanese and Chinese get English except for the open-partition mode.
TEST(MainWindowConfirmationsByLanguage, TextsOfTheSystemLanguage)
{
    const QLocale::Language language = QLocale::system().language();
    const bool ru = language == QLocale::Russian;
    const bool ja = language == QLocale::Japanese;
    const bool zh = language == QLocale::Chinese;

    PrimaryDrive drive;
    ASSERT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }));
    MainWindow window;
    window.show();
    dlgtest::Bytes pw = bytesOf(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, pw));
    window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(2);

    ModalAnswerer answers({ModalAnswer::reject(), ModalAnswer::reject(), ModalAnswer::reject()});
    QMetaObject::invokeMethod(&window, "on_clear_sd_card_btn_1_clicked");
    QMetaObject::invokeMethod(&window, "on_unlock_sec_part_btn_clicked");
    QMetaObject::invokeMethod(&window, "on_open_part_status_switchBox_2_clicked", Q_ARG(SwitchBoxState, SwitchBoxOn));
    ASSERT_TRUE(answers.finish()) << answers.report().toStdString();
    const auto& r = answers.records();
    EXPECT_EQ(r.at(0).title, ru ? "Подтверждение" : "Confirmation");
    EXPECT_TRUE(r.at(0).text.contains(ru ? "генерации нового ключа" : "new encryption key"));
    EXPECT_TRUE(r.at(0).buttons.contains(ru ? "Отмена" : "Cancel"));
    EXPECT_TRUE(r.at(1).text.contains(ru ? "Разблокировать носитель?" : "Unlock the device?"));
    EXPECT_TRUE(r.at(1).buttons.contains(ru ? "Разблокировать" : "Unlock"));
    const char* modeTitle = ru ? "Предупреждение" : ja || zh ? "警告" : "Warning";
    EXPECT_EQ(r.at(2).title, QString::fromUtf8(modeTitle));
    const char* cancel = ru ? "Отменить" : ja ? "キャンセル" : zh ? "取消" : "Cancel";
    EXPECT_TRUE(r.at(2).buttons.contains(QString::fromUtf8(cancel))) << answers.report().toStdString();
    app_global_state::instance()->clear_current_device_information();
    app_global_state::instance()->clear_current_user_information();
}

} // namespace
