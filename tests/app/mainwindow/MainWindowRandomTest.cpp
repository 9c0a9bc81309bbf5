// The generator's seeding and regulatory control from the administration
// page, over in-process chips: a refusal names the step it stopped at, and
// the seed goes to the drive the administrator signed in to or to none.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TypeEntropy.h"
#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/EmulatedDrive.h"
#include "apptestsupport/ModalAnswerer.h"
#include "apptestsupport/ProgramTranslation.h"
#include "core/device_operations.h"
#include "core/global_state.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/signin_dialog.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/Device.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/UserLanguage.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;
using apptest::ModalRecord;
using dlgtest::bytesOf;
using dlgtest::PrimaryDrive;
using mwtest::typeEntropy;
using namespace apptest::opcodes;

namespace {

constexpr int kGetRandom = 0x05;

using apptest::inLanguage;

int countOf(const std::vector<int>& codes, int code)
{
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
}

class MainWindowRandomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ConnectSecurePartDialog::registerWithApplicationState();
        window = std::make_unique<MainWindow>();
        QObject::connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, window.get(),
                         &MainWindow::proc_on_new_app_state);
        window->show();
        drive = std::make_unique<PrimaryDrive>();
        ASSERT_TRUE(QTest::qWaitFor([] { return app_global_state::instance()->getStatus() == DeviceChosen; }));
        signInAsAdministrator();
    }
    void signInAsAdministrator()
    {
        dlgtest::whenModal<SigninDialog>([](SigninDialog* d) {
            dlgtest::typeInto(d, "lineEdit", PrimaryDrive::kAdminPassword);
            dlgtest::clickOn(d, "signin_btn");
        });
        click("settings_btn");
        ASSERT_TRUE(QTest::qWaitFor([this] { return page() == 2; }, 20000));
    }
    void TearDown() override
    {
        others.clear();
        drive.reset();
        app_global_state::instance()->clear_current_device_information();
        app_global_state::instance()->clear_current_user_information();
        window.reset();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("QDialog"))
                top->close();
        QCoreApplication::processEvents();
    }

    void click(const char* name)
    {
        auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    int page() const { return window->findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->currentIndex(); }
    bool settled() const
    {
        return QTest::qWaitFor([this] { return !window->isBusy() && !QApplication::activeModalWidget(); }, 20000);
    }
    // The chip's master-key store (storage bytes 621 to 804).
    chipemu::Bytes keyStore()
    {
        const chipemu::Bytes all = drive->chip().state().storage;
        return chipemu::Bytes(all.begin() + 621, all.begin() + 805);
    }

    // Seeds the generator: the dialog typed through, `whileOpen` run just
    // before its OK; the one box that follows is answered and returned.
    ModalRecord seed(const std::function<void(BioDlg*)>& whileOpen = {})
    {
        // The boxes' answerer comes once the dialog has gone, so that the
        // events run while it is open never answer the dialog itself.
        auto box = std::make_shared<dlgtest::LateAnswerer>();
        dlgtest::whenModal<BioDlg>([whileOpen, box](BioDlg* bio) {
            if (whileOpen)
                whileOpen(bio);
            typeEntropy(bio);
            *box = dlgtest::answerBoxesWhenShown({ModalAnswer::accept()});
        });
        // The button stays off after a failure until the next redraw; the
        // action itself is what a second try runs.
        QMetaObject::invokeMethod(window.get(), "on_init_pdsch_btn_clicked");
        EXPECT_TRUE(QTest::qWaitFor([&] { return *box && **box && (**box)->finish(); }, 60000));
        EXPECT_TRUE(settled());
        return *box && **box && !(**box)->records().isEmpty() ? (**box)->records().at(0) : ModalRecord{};
    }

    apptest::ProgramTranslation translation;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<PrimaryDrive> drive;
    std::vector<std::unique_ptr<apptest::EmulatedDrive>> others;
};

TEST_F(MainWindowRandomTest, ASeedingRefusalNamesItsStep)
{
    struct Row {
        uint16_t operation; // P1 P2 refused
        const char* en;     // the step as the box names it
        const char* ru;
        int updates, draws, stores; // UPDATE PRNG, GET RANDOM, SET DEVICE INFO sent
    };
    const Row rows[] = {
        {0x1004, "did not accept the new seed", "не принял новое начальное значение", 1, 0, 0},
        {0x0005, "gave no random numbers for the new master key", "не выдал случайные числа", 1, 1, 0},
        {0x100A, "could not be stored on the device", "не удалось сохранить", 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.en);
        const chipemu::Bytes keysBefore = keyStore();
        drive->drive().clearCodes();
        const ModalRecord box = seed([&](BioDlg*) {
            drive->chip().setStatusWordFor({chipemu::Chip::Target::Operation, row.operation}, 0x6A82);
        });
        EXPECT_EQ(box.messageType, MessageFBox::Error);
        EXPECT_TRUE(
            box.text.startsWith(inLanguage("Initialization of PRNG failed", "Не удалось инициализировать ПДСЧ")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(inLanguage(row.en, row.ru))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(dlgtest::appletText(0x6A82))) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(inLanguage("Sign in again", "Войдите снова"))) << box.text.toStdString();
        // Nothing after the refused step was sent, and no key was added.
        const std::vector<int> codes = drive->drive().codes();
        EXPECT_EQ(countOf(codes, kUpdatePrng), row.updates);
        EXPECT_EQ(countOf(codes, kGetRandom), row.draws);
        EXPECT_EQ(countOf(codes, kSetInfo), row.stores);
        EXPECT_EQ(keyStore(), keysBefore);
        drive->chip().clearStatusWords();
        // What the box says is true: the administrator was signed out and
        // the page left; the next row signs in again.
        EXPECT_TRUE(QTest::qWaitFor([this] { return page() == 0; }, 20000));
        EXPECT_FALSE(DeviceOperations::isSignedIn(drive->device()));
        signInAsAdministrator();
    }
}

TEST_F(MainWindowRandomTest, TheSeedGoesToTheDriveSignedInToOrToNone)
{
    auto other = std::make_unique<apptest::EmulatedDrive>("STX10002", "Stolvex Virtual Drive 00 01");
    other->insert();
    apptest::EmulatedDrive* second = other.get();
    others.push_back(std::move(other));
    for (bool cameBack : {false, true}) {
        SCOPED_TRACE(cameBack ? "the drive left and came back" : "the drive left");
        std::shared_ptr<Device> signedIn = app_global_state::instance()->primaryDevice();
        ASSERT_EQ(signedIn, drive->device());
        const ModalRecord box = seed([&](BioDlg* bio) {
            // While the symbols are typed the drive leaves; the other one
            // becomes primary and is read, then (maybe) the first comes back
            // as a new device, without the session. The window's redraw
            // leaves the dialog's OK off: the entropy is not collected yet.
            drive->drive().remove();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                const app_global_state* state = app_global_state::instance();
                return state->primaryDevice() == second->device && state->getStatus() == DeviceChosen &&
                       state->getCurrentDeviceInformation();
            }));
            if (cameBack) {
                auto back = std::make_unique<apptest::EmulatedDrive>("STX10001", "Stolvex Virtual Drive 00 00");
                back->insert();
                back->clearCodes();
                others.push_back(std::move(back));
            }
            EXPECT_FALSE(bio->findChild<QWidget*>(QStringLiteral("ok_btn"))->isEnabled());
            second->clearCodes();
            drive->drive().clearCodes();
        });
        EXPECT_EQ(box.messageType, MessageFBox::Error);
        EXPECT_EQ(box.text,
                  inLanguage("The drive was disconnected: sign in again", "Носитель был отключён: войдите снова"));
        EXPECT_EQ(page(), 0);
        EXPECT_EQ(second->codes(), std::vector<int>{}) << "a command reached the other drive";
        EXPECT_EQ(drive->drive().codes(), std::vector<int>{});
        if (cameBack) {
            EXPECT_EQ(others.back()->codes(), std::vector<int>{});
        } else {
            // The first drive again, primary and signed in, for the next case.
            second->remove();
            drive->drive().insert();
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return app_global_state::instance()->primaryDevice() == drive->device() &&
                       app_global_state::instance()->getStatus() == DeviceChosen;
            }));
            second->insert();
            dlgtest::whenModal<SigninDialog>([](SigninDialog* d) {
                dlgtest::typeInto(d, "lineEdit", PrimaryDrive::kAdminPassword);
                dlgtest::clickOn(d, "signin_btn");
            });
            click("settings_btn");
            ASSERT_TRUE(QTest::qWaitFor([this] { return page() == 2; }, 20000));
        }
    }
}

// Also under Japanese and Chinese.
class MainWindowRandomByLanguage : public MainWindowRandomTest {};

TEST_F(MainWindowRandomByLanguage, TheRegulatoryControlNamesARefusalAndWarnsOfAFixedGenerator)
{
    // A fixed generator fails both samples: the warning, after both were taken.
    drive->chip().setFixedRandom(true);
    drive->drive().clearCodes();
    {
        ModalAnswerer warned({ModalAnswer::accept()});
        click("regulatory_ctrl_of_pdsch");
        ASSERT_TRUE(warned.finish(30000)) << warned.report().toStdString();
        EXPECT_EQ(warned.records().at(0).title, inLanguage("Attention", "Внимание", "ご注意", "注意事项"));
        EXPECT_TRUE(warned.records().at(0).text.contains(inLanguage(
            "The PDSCH's regulatory control", "Регламентный контроль ПДСЧ", "MPCの規制管理", "MPC的监管控制")));
        EXPECT_EQ(countOf(drive->drive().codes(), kGetRandom), 9 + 427);
    }
    // A refusal in the first sample or in the second, or of the applet's
    // selection before them: the control and its reason, not a bare code.
    struct Row {
        chipemu::Chip::Target target;
        unsigned nth;
        uint16_t sw;
    };
    const Row rows[] = {
        {{chipemu::Chip::Target::Operation, 0x0005}, 1, 0x6A82},
        {{chipemu::Chip::Target::Operation, 0x0005}, 12, 0x6A82},
        {{chipemu::Chip::Target::Instruction, 0xA4}, 1, 0x6A82},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nth);
        drive->chip().setStatusWordFor(row.target, row.sw, row.nth);
        ModalAnswerer refused({ModalAnswer::accept()});
        click("regulatory_ctrl_of_pdsch");
        ASSERT_TRUE(refused.finish(30000)) << refused.report().toStdString();
        const ModalRecord& box = refused.records().at(0);
        EXPECT_EQ(box.messageType, MessageFBox::Error);
        EXPECT_TRUE(box.text.contains(inLanguage(
            "The regulatory control of the PDSCH could not be carried out", "Регламентный контроль ПДСЧ не выполнен",
            "乱数生成器の定期制御を実行できませんでした", "无法执行随机数发生器的常规控制")))
            << box.text.toStdString();
        // A status word without a text of its own is told as a refusal in a
        // sentence, never as the bare code.
        ASSERT_TRUE(dlgtest::appletText(row.sw).isEmpty());
        EXPECT_TRUE(
            box.text.contains(QCoreApplication::translate("MainWindow", "The device refused the request (code %1).")
                                  .arg(QStringLiteral("6A82"))))
            << box.text.toStdString();
        EXPECT_FALSE(box.text.contains(
            QCoreApplication::translate("DeviceErrors", "The device reported error %1").arg(QStringLiteral("6A82"))))
            << box.text.toStdString();
        EXPECT_LE(box.text.count(QLatin1Char(':')) + box.text.count(QChar(0xFF1A)), 1) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(
            inLanguage("Repeat the control", "Повторите контроль", "制御をやり直してください", "请重新执行控制")))
            << box.text.toStdString();
        drive->chip().clearStatusWords();
    }
    EXPECT_TRUE(window->findChild<QWidget*>(QStringLiteral("regulatory_ctrl_of_pdsch"))->isEnabled());
}

} // namespace
