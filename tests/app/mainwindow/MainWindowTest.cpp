// The main window over the real application state, integrity control and a
// Device on the in-process chip emulator: what each state of the drive looks
// like, which buttons it leaves enabled, and the notification lines.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <ctime>
#include <functional>
#include <set>

#include "ChipProvisioning.h"
#include "apptestsupport/EmulatedDrive.h"
#include "apptestsupport/ModalAnswerer.h"
#include "core/global_state.h"
#include "mainwindow/MainWindow.h"
#include "ui/framework/BaseDialog.h"
#include "mainwindow/SecuredPartitionSize.h"
#include "ui/framework/ResoursesWrapper.h"
#include "ui/widgets/SwitchBox.h"
#include "ui/messages/TextTables.h"

using apptest::EmulatedDrive;

// Kept in the global namespace, next to QString, because gtest finds PrintTo by argument-dependent
// lookup. Without it a failed comparison would not print the text as a quoted string.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Seconds in a day. The signed 64-bit type makes the sums with now() below signed 64-bit too,
// before they are narrowed to the chip's 32-bit times.
constexpr int64_t kDay = 86400;

// Runs the event loop until the condition holds, for states that are reached through queued
// events. A condition that is already true returns at once, with no event processed.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The time is looked at after the condition has failed, so a condition met during the last
        // round of events still counts as success.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The bilingual tables' texts, in the language of the run.
QString status(int key)
{
    // Keys the tests rely on: 0 no drive, 1 initialized with a user, 2 not initialized, 5 user
    // blocked. For the partition's own line, 4 is not connected and 3 connected.
    return Text4DeviceStatus[DeviceStatus(key)];
}

QString button(int key)
{
    // Keys 2 and 3 are the captions of connect_btn before and after the partition is connected; 6
    // and 7 are those of connecting_secrd_part_btn.
    return Text4Button[ButtonText(key)];
}

QString checkBox(int key)
{
    // The keys match the numeric states of the switch box: the tests expect the text for 0
    // together with state 0, and the text for 1 with state 1.
    return Text4CheckBox[CheckBoxText(key)];
}

uint32_t now()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

// Each test gets a new window, but the application state is a singleton that outlives it. What a
// test plugs in must therefore be taken out again in TearDown, or the next window would start with
// a drive present.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>();
        // Sender and receiver live in one thread, so the redraw runs inside the signal's emission.
        // That is why the tests can read labels straight after insert() or a slot call, without
        // waiting.
        QObject::connect(app_global_state::instance(), &app_global_state::sig_app_status_changed, window.get(),
                         &MainWindow::proc_on_new_app_state);
        window->show();
    }
    void TearDown() override
    {
        // The drives leave while the window still exists, so the state is told of each removal
        // before the devices are destroyed. A test may have removed its drive already, so remove()
        // can run a second time here.
        for (auto& d : drives)
            d->remove();
        drives.clear();
        window.reset();
        closeStrayDialogs();
    }

    // Creates a drive without inserting it, so that a test can prepare the chip first. The
    // reference stays valid when more drives are added, because the vector holds pointers; it ends
    // with drives.clear().
    EmulatedDrive& addDrive(const std::string& serial, chipemu::ChipConfig config = {})
    {
        drives.push_back(std::make_unique<EmulatedDrive>(serial, "in-process " + serial, std::move(config)));
        return *drives.back();
    }
    // The drive initialized with a user, optionally with the administrator's
    // password changed; then the application state forgets what it read.
    EmulatedDrive& initializedDrive(bool adminChanged, const provision::UserOptions& options = {})
    {
        EmulatedDrive& d = addDrive("STX10001");
        // Provisioning talks to the device directly, before it is inserted, so the window meets
        // the finished state at insert(). With adminChanged false the factory password stays, and
        // with it the reduced set of administration buttons.
        provision::initializeWithUser(*d.device, options);
        if (adminChanged)
            provision::changeAdminPassword(*d.device);
        return d;
    }

    template <class T = QWidget> T* w(const char* name) const
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. A
        // wrong name is reported here and null is returned to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char* name) const
    {
        // findChild matches both type and name, so the widget kinds are tried in turn and the
        // first match gives the text. A name that fits none of them fails the test and yields an
        // empty string.
        if (auto* edit = window->findChild<QLineEdit*>(QString::fromLatin1(name)))
            return edit->text();
        if (auto* label = window->findChild<QLabel*>(QString::fromLatin1(name)))
            return label->text();
        if (auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name)))
            return button->text();
        ADD_FAILURE() << "no text widget " << name;
        return {};
    }
    bool shows(const char* label, const QString& resource) const
    {
        const QPixmap p = w<QLabel>(label)->pixmap(Qt::ReturnByValue);
        // Compares pixels, not resource names. The null check comes first because two null images
        // compare equal: an empty label would otherwise match an icon that failed to load.
        return !p.isNull() && p.toImage() == QPixmap(resource).toImage();
    }
    // Names of the enabled buttons and check boxes under a page (or the window).
    std::set<std::string> enabledControls(const char* page = nullptr) const
    {
        QWidget* root = page ? w(page) : static_cast<QWidget*>(window.get());
        // Visibility is not asked, so buttons on the stacked pages now hidden are listed too.
        // isEnabled() also takes the parents into account. A set makes the comparison independent
        // of the order of the children.
        std::set<std::string> out;
        // The journal filter pop-ups are windows of their own.
        for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
            if (b->isEnabled() && b->window() == window.get())
                out.insert(b->objectName().toStdString());
        return out;
    }
    QStringList notificationLines() const
    {
        QStringList out;
        auto* area = window->findChild<QVBoxLayout*>(QStringLiteral("notification_obj_vLayout"));
        // Each notification is a nested row layout with the icon at item 0 and the text at item 1.
        // Spacers and shorter rows are skipped, and a missing area gives an empty list.
        for (int i = 0; area && i < area->count(); ++i) {
            QLayout* row = area->itemAt(i)->layout();
            if (!row || row->count() < 2)
                continue;
            if (auto* label = qobject_cast<QLabel*>(row->itemAt(1)->widget()))
                out << label->text();
        }
        return out;
    }
    QColor colourInside(const char* name) const
    {
        QWidget* target = w(name);
        const QImage shot = window->grab().toImage();
        // Samples the background 8 pixels in from the left edge at half height, away from the
        // middle of the button where a caption usually sits. The point is mapped to the window
        // because the picture is of the whole window.
        const QPoint p = target->mapTo(window.get(), QPoint(8, target->height() / 2));
        return shot.pixelColor(p);
    }
    static void closeStrayDialogs()
    {
        // Message dialogs are top-level windows and outlive the main window's reset, as in the
        // firmware mismatch test, which leaves its error dialog open. Closing them here keeps them
        // out of the next test.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("QDialog"))
                top->close();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MainWindow> window;
    // A drive stays owned here after remove(), so a test can insert the same one again.
    std::vector<std::unique_ptr<EmulatedDrive>> drives;
};

// Compares each channel on its own. With the default tolerance an expected green of 65 accepts 53
// to 77.
bool closeTo(const QColor& c, const QColor& expected, int tolerance = 12)
{
    return std::abs(c.red() - expected.red()) <= tolerance && std::abs(c.green() - expected.green()) <= tolerance &&
           std::abs(c.blue() - expected.blue()) <= tolerance;
}

// Neighbouring channels may differ by 6, so red and blue may be up to 12 apart: (100, 106, 112) is
// grey, while the active button's (231, 65, 23) is not. Black and white pass as well.
bool grey(const QColor& c)
{
    return std::abs(c.red() - c.green()) <= 6 && std::abs(c.green() - c.blue()) <= 6;
}

// A locked window: integrity control and the way back from every page.
const std::set<std::string> kOnlyIntegrity = {"integ_conl_btn_1", "back_btn", "back_btn_2", "back_btn_3"};

} // namespace

TEST(SecuredPartitionSizeTest, UnitsAtTheirLimits)
{
    // The counts are sectors of 512 bytes, so 2048 make 1 MB. The unit is chosen before rounding:
    // 2097151 sectors are 1023.9995 MB and read "1024.00 MB", and one sector more turns to GB. The
    // largest 32-bit count rounds to 2048.00 GB.
    const struct {
        uint32_t sectors;
        const char* text;
    } cases[] = {
        {1, "0.50 KB"},          {2047, "1023.50 KB"}, {2048, "1.00 MB"},
        {2097151, "1024.00 MB"}, {2097152, "1.00 GB"}, {0xFFFFFFFFu, "2048.00 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(securedPartitionSizeText(c.sectors).toStdString(), c.text) << c.sectors;
}

TEST_F(MainWindowTest, NewWindowShowsTheDevicePageVersionAndProductIcon)
{
    auto* pages = w<QStackedWidget>("stackedWidget");
    // An ASSERT, since the next lines dereference all four pages. Their order matters beyond this
    // test: the others refer to the pages by bare index, 0 to 3.
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->widget(0)->objectName(), "main_page");
    EXPECT_EQ(pages->widget(1)->objectName(), "about_page");
    EXPECT_EQ(pages->widget(2)->objectName(), "admin_page");
    EXPECT_EQ(pages->widget(3)->objectName(), "journal_page");
    EXPECT_EQ(pages->currentIndex(), 0);
    // Equal minimum and maximum sizes make the window fixed.
    EXPECT_EQ(window->minimumSize(), QSize(800, 560));
    EXPECT_EQ(window->maximumSize(), QSize(800, 560));
    // The last part of the version and the build label carry the same number, so a new build
    // number has to change both expectations.
    EXPECT_EQ(text("version_of_app_lb"), "1.0.0.30");
    EXPECT_EQ(text("build_lb"), "30");
    const QImage icon = window->windowIcon().pixmap(64, 64).toImage();
    // Checked before the comparison, so that two icons that failed to load cannot pass as equal.
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon, QIcon(QStringLiteral(":/stolvex_icopack/256x256.svg")).pixmap(64, 64).toImage());
    EXPECT_NE(icon, QIcon(QStringLiteral(":/common/img/Orbelen_Logo_eng.png")).pixmap(64, 64).toImage());
    EXPECT_FALSE(w("journal_export_btn")->isEnabled());
    EXPECT_FALSE(w("journal_clear_btn")->isEnabled());
    // The form's placeholders are gone after the first redraw.
    for (const char* name : {"sn_dyn_textarea", "size_of_sp_dyn_textarea", "stick_status_dyn_textarea",
                             "state_of_sp_dyn_textarea", "integ_conl_dyn_textarea"})
        EXPECT_NE(text(name), "Dynamic TXT") << name;
    EXPECT_TRUE(notificationLines().isEmpty());
    // The example row drawn in the form must be removed from the window, not just hidden:
    // findChild would still find a hidden label.
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("notification_obj_example_textarea0")), nullptr);
}

TEST_F(MainWindowTest, NoDeviceLeavesOnlyIntegrityControlEnabled)
{
    for (const char* name : {"sn_dyn_textarea", "sn_dyn_textarea_2", "size_of_sp_dyn_textarea",
                             "size_of_sp_dyn_textarea_2", "stick_status_dyn_textarea", "state_of_sp_dyn_textarea"})
        EXPECT_EQ(text(name), status(0)) << name;
    EXPECT_TRUE(shows("stick_status_dyn_imgarea", Resourses[TokenICO(0)]));
    EXPECT_TRUE(shows("state_of_sp_dyn_imgarea_2", Resourses[SDStoreICO(0)]));
    // No device has been checked, and the checksum file holds a firmware
    // reference: integrity control has not passed.
    EXPECT_EQ(text("integ_conl_dyn_textarea"), window->tr("Have errors"));
    EXPECT_TRUE(shows("integ_conl_dyn_imgarea", Resourses[StatusICO(1)]));
    // An exact comparison: a control enabled by mistake fails the test just as a missing one does.
    // The back buttons count although their pages are hidden.
    EXPECT_EQ(enabledControls(), kOnlyIntegrity);
    EXPECT_EQ(text("connect_btn"), button(2));
    EXPECT_TRUE(grey(colourInside("connect_btn"))) << colourInside("connect_btn").name().toStdString();
}

TEST_F(MainWindowTest, InitializedDriveWithAUser)
{
    EmulatedDrive& d = initializedDrive(false);
    d.insert();
    EXPECT_EQ(text("sn_dyn_textarea"), "STX10001");
    EXPECT_EQ(text("sn_dyn_textarea_2"), "STX10001");
    // The expected size is asked of the device itself, so the test does not depend on how large
    // the emulated partition is.
    const uint32_t sectors = d.device->getDiskSectorCount(1);
    EXPECT_EQ(text("size_of_sp_dyn_textarea"), securedPartitionSizeText(sectors));
    EXPECT_EQ(text("stick_status_dyn_textarea"), status(1));
    EXPECT_TRUE(shows("stick_status_dyn_imgarea", Resourses[TokenICO(1)]));
    EXPECT_EQ(text("state_of_sp_dyn_textarea"), status(4));
    EXPECT_EQ(text("integ_conl_dyn_textarea_2"), window->tr("Successful"));
    EXPECT_TRUE(shows("integ_conl_dyn_imgarea_2", Resourses[StatusICO(0)]));
    // The wizard leaves the open partition read-only.
    EXPECT_EQ(text("open_part_status_dyn_textarea_2"), checkBox(0));
    EXPECT_EQ(w<SwitchBox>("open_part_status_switchBox_2")->state(), static_cast<SwitchBoxState>(0));

    EXPECT_TRUE(w("connect_btn")->isEnabled());
    // The active button is orange, #E74117; the same button turns grey when disabled. The sampled
    // colour shows that the style follows the enabled state.
    EXPECT_TRUE(closeTo(colourInside("connect_btn"), QColor(0xE7, 0x41, 0x17)))
        << colourInside("connect_btn").name().toStdString();
    EXPECT_TRUE(w("settings_btn")->isEnabled());
    // Clearing the partition needs it connected; the next test sees this button open up after the
    // connection.
    EXPECT_FALSE(w("clear_secured_part_btn_1")->isEnabled());
    // The administrator still has the factory password.
    const std::set<std::string> mustChange = {"back_btn_2", "more_info_btn", "change_admin_pwd_btn", "journal_btn",
                                              "factory_reset_btn"};
    EXPECT_EQ(enabledControls("admin_page"), mustChange);
    // Checked on its own because enabledControls() does not list the switch: in the next test it
    // is enabled and still absent from the expected set.
    EXPECT_FALSE(w("open_part_status_switchBox_2")->isEnabled());
    EXPECT_TRUE(w("journal_export_btn")->isEnabled());
    EXPECT_TRUE(w("journal_clear_btn")->isEnabled());
}

TEST_F(MainWindowTest, AdministrationButtonsFollowThePasswordAndTheUser)
{
    // With the administrator's password changed, the buttons held back by the factory password
    // open up, including those that act on the user.
    EmulatedDrive& d = initializedDrive(true);
    d.insert();
    const std::set<std::string> withUser = {
        "back_btn_2",          "more_info_btn",     "change_admin_pwd_btn",     "journal_btn",
        "factory_reset_btn",   "init_pdsch_btn",    "admin_devices_btn",        "regulatory_ctrl_of_pdsch",
        "change_user_pwd_btn", "unlock_device_btn", "connecting_secrd_part_btn"};
    EXPECT_EQ(enabledControls("admin_page"), withUser);
    EXPECT_TRUE(w("open_part_status_switchBox_2")->isEnabled());
    EXPECT_EQ(text("connecting_secrd_part_btn"), button(6));

    // The partition connected: the state-1 rules stay, the partition's
    // buttons open up and the captions turn.
    app_global_state::instance()->slot_on_connectedToken();
    EXPECT_EQ(text("state_of_sp_dyn_textarea"), status(3));
    EXPECT_TRUE(shows("state_of_sp_dyn_imgarea", Resourses[SDStoreICO(1)]));
    // Connecting changes the partition's line but not the drive's, which keeps its initialized
    // status.
    EXPECT_EQ(text("stick_status_dyn_textarea"), status(1));
    EXPECT_EQ(text("connect_btn"), button(3));
    EXPECT_EQ(text("connecting_secrd_part_btn"), button(7));
    // Starts from the earlier set, so the comparison also proves that connecting disables none of
    // the administration buttons. The device page has its own clear button, checked separately
    // below.
    std::set<std::string> connected = withUser;
    connected.insert("clear_secured_part_btn_2");
    EXPECT_EQ(enabledControls("admin_page"), connected);
    EXPECT_TRUE(w("clear_secured_part_btn_1")->isEnabled());
    EXPECT_TRUE(w("connect_btn")->isEnabled());
}

TEST_F(MainWindowTest, UninitializedDrive)
{
    EmulatedDrive& d = addDrive("STX10002");
    d.insert();
    EXPECT_EQ(text("sn_dyn_textarea"), "STX10002");
    EXPECT_EQ(text("stick_status_dyn_textarea"), status(2));
    EXPECT_TRUE(shows("stick_status_dyn_imgarea", Resourses[TokenICO(0)]));
    // The size is shown as an em dash, not as zero, while the drive has no secured partition set
    // up.
    EXPECT_EQ(text("size_of_sp_dyn_textarea"), QString(QChar(0x2014)));
    EXPECT_FALSE(w("connect_btn")->isEnabled());
    EXPECT_TRUE(grey(colourInside("connect_btn")));
    // Settings stay open although connecting does not: the administration page is where such a
    // drive gets initialized.
    EXPECT_TRUE(w("settings_btn")->isEnabled());
    EXPECT_EQ(text("open_part_status_dyn_textarea_2"), checkBox(1));
    EXPECT_EQ(w<SwitchBox>("open_part_status_switchBox_2")->state(), static_cast<SwitchBoxState>(1));

    // Password changed, still no user: the wizard is offered.
    provision::changeAdminPassword(*d.device);
    app_global_state::instance()->clear_current_device_information();
    app_global_state::instance()->clear_current_user_information();
    app_global_state::instance()->slot_on_choisedToken();
    const std::set<std::string> noUser = {"back_btn_2",        "more_info_btn",  "change_admin_pwd_btn", "journal_btn",
                                          "factory_reset_btn", "init_pdsch_btn", "init_dev_btn"};
    // Without a user, init_dev_btn takes the place of the user and partition buttons seen in the
    // test above.
    EXPECT_EQ(enabledControls("admin_page"), noUser);
}

TEST_F(MainWindowTest, BlockedUserShowsBlockedUntilThePartitionIsConnected)
{
    provision::UserOptions options;
    // The limit must match the count given to blockUser() below: two attempts allowed, two used
    // up.
    options.sessionAttempts = 2;
    EmulatedDrive& d = initializedDrive(false, options);
    provision::blockUser(*d.device, 2);
    d.insert();
    EXPECT_EQ(text("stick_status_dyn_textarea"), status(5));
    EXPECT_EQ(text("stick_status_dyn_textarea_2"), status(5));
    EXPECT_TRUE(shows("stick_status_dyn_imgarea", Resourses[TokenICO(2)]));
    app_global_state::instance()->slot_on_connectedToken();
    // Connecting the partition does not replace the blocked status in the drive's line.
    EXPECT_EQ(text("stick_status_dyn_textarea"), status(5));
}

TEST_F(MainWindowTest, FirmwareMismatchLocksEverythingButIntegrityControl)
{
    chipemu::ChipConfig config;
    // A checksum of 32 equal bytes that does not match the firmware reference, so integrity
    // control refuses this drive as soon as it is inserted.
    config.checksum = chipemu::Bytes(32, 0x11);
    EmulatedDrive& d = addDrive("STX10009", config);
    d.insert();
    // The application state reads nothing from such a drive and shows its
    // error dialog once the slot has returned.
    ASSERT_TRUE(waitUntil([] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("MessageDialog"))
                return true;
        return false;
    }));
    // The window looks as it does with no drive at all: the same few controls, and no serial
    // number even though the drive is plugged in.
    EXPECT_EQ(enabledControls(), kOnlyIntegrity);
    EXPECT_EQ(text("sn_dyn_textarea"), status(0));
    EXPECT_EQ(text("integ_conl_dyn_textarea"), window->tr("Have errors"));
    EXPECT_TRUE(grey(colourInside("connect_btn")));
}

TEST_F(MainWindowTest, RemovalLeavesTheAdministrationAndJournalPages)
{
    auto* pages = w<QStackedWidget>("stackedWidget");
    EmulatedDrive& d = initializedDrive(false);
    d.insert();
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        // The session is opened on the device and the page set by hand, so no sign-in dialog is
        // involved. It is opened again in the second round because the drive has been out in
        // between.
        provision::signIn(*d.device, false);
        pages->setCurrentIndex(page);
        d.remove();
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(text("sn_dyn_textarea"), status(0));
        EXPECT_EQ(enabledControls(), kOnlyIntegrity);
        d.insert();
        EXPECT_EQ(text("sn_dyn_textarea"), "STX10001");
        // Coming back does not restore the page that was open at the removal.
        EXPECT_EQ(pages->currentIndex(), 0);
    }
    // The about page stays, and its way back works while the drive is out.
    pages->setCurrentIndex(1);
    d.remove();
    EXPECT_EQ(pages->currentIndex(), 1);
    QTest::mouseClick(w<QAbstractButton>("back_btn"), Qt::LeftButton);
    EXPECT_EQ(pages->currentIndex(), 0);
}

// The journal's back arrow leads to the administration page only while the
// administrator is signed in; otherwise to the device page.
TEST_F(MainWindowTest, JournalBackNeedsTheAdministratorsSession)
{
    auto* pages = w<QStackedWidget>("stackedWidget");
    EmulatedDrive& d = initializedDrive(false);
    d.insert();
    // The signed-in case runs first; the second round ends that same session with signOut().
    for (bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        if (signedIn)
            provision::signIn(*d.device, false);
        else
            d.device->signOut();
        pages->setCurrentIndex(3);
        ASSERT_TRUE(w("back_btn_3")->isEnabled());
        QTest::mouseClick(w<QAbstractButton>("back_btn_3"), Qt::LeftButton);
        EXPECT_EQ(pages->currentIndex(), signedIn ? 2 : 0);
    }
    // No device at all: the arrow still works, and leads home.
    d.remove();
    // With the drive out there is no session to ask about, so this covers the path without a
    // device.
    pages->setCurrentIndex(3);
    ASSERT_TRUE(w("back_btn_3")->isEnabled());
    QTest::mouseClick(w<QAbstractButton>("back_btn_3"), Qt::LeftButton);
    EXPECT_EQ(pages->currentIndex(), 0);
}

TEST_F(MainWindowTest, TwoDrivesThePrimaryHandsOver)
{
    EmulatedDrive& first = initializedDrive(false);
    EmulatedDrive& second = addDrive("STX10002");
    first.insert();
    second.insert();
    // The drive inserted first stays primary; a second one changes nothing on the page until the
    // first leaves.
    EXPECT_EQ(text("sn_dyn_textarea"), "STX10001");
    first.remove();
    EXPECT_EQ(text("sn_dyn_textarea"), "STX10002");
    EXPECT_EQ(text("stick_status_dyn_textarea"), status(2));
}

// Key and password lines, with times relative to now.
TEST_F(MainWindowTest, KeyAndPasswordLines)
{
    // The key rows imply a term of 1095 days: 1070 + 25, and 1100 - 5. The password warning starts
    // with 109 days left: at 256 of 365 days the line appears, at 255 days, with 110 left, it does
    // not. When both have expired, the key line comes first.
    const struct {
        int64_t initializedDaysAgo;
        int64_t passwordDaysAgo; // -1: never changed (time 0)
        uint16_t lifetime;
        QStringList lines;
    } cases[] = {
        {10, 0, 365, {}},
        {1070, 0, 365, {"Cryptographic keys are expiring in 25 day(s)."}},
        {1100, 0, 365, {"Cryptographic keys are expired for 5 day(s)."}},
        {300, 256, 365, {"Password change due in 109 day(s)."}},
        {300, 255, 365, {}},
        {400, 366, 365, {"Password is expired for 1 day(s)."}},
        // Never changed: counted from the initialization.
        {366, -1, 365, {"Password is expired for 1 day(s)."}},
        // No lifetime: no expiry.
        {400, 390, 0, {}},
        {1100, 366, 365, {"Cryptographic keys are expired for 5 day(s).", "Password is expired for 1 day(s)."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.join(" | ").toStdString() + " init " + std::to_string(c.initializedDaysAgo));
        provision::UserOptions options;
        // The extra 60 seconds place the time just past a whole number of days, so a count in
        // whole days gives exactly the figure in the table, even if the test takes a few seconds.
        options.initializedAt = static_cast<uint32_t>(now() - c.initializedDaysAgo * kDay - 60);
        options.passwordLifetimeDays = c.lifetime;
        EmulatedDrive& d = initializedDrive(false, options);
        chipemu::ChipState state = d.chip().state();
        // The user is the second account on the chip, so there must be at least two before it is
        // read. The state is a copy: the changed account has to be written back with
        // provisionAccount(), and before insert(), when the window reads it.
        ASSERT_GE(state.accounts.size(), 2u);
        chipemu::Account user = state.accounts[1];
        user.passwordTime = c.passwordDaysAgo < 0 ? 0 : static_cast<uint32_t>(now() - c.passwordDaysAgo * kDay - 60);
        const std::vector<uint8_t> password = provision::userPassword();
        ASSERT_TRUE(d.chip().provisionAccount(user, password));
        d.insert();
        EXPECT_EQ(notificationLines(), c.lines);
        // A second redraw does not repeat a line.
        window->proc_on_new_app_state();
        EXPECT_EQ(notificationLines(), c.lines);
        d.remove();
        // The next row builds a drive with the same serial number, so the old one and its chip are
        // dropped first.
        drives.clear();
    }
}

TEST_F(MainWindowTest, JournalLineOnceThePartitionIsConnected)
{
    provision::UserOptions options;
    // The lowest threshold, so that the few entries written during provisioning are enough to
    // bring up the line.
    options.journalNotifyPercent = 1;
    EmulatedDrive& d = initializedDrive(false, options);
    d.insert();
    EXPECT_TRUE(notificationLines().isEmpty());
    // No session: no journal line in state 2.
    app_global_state::instance()->slot_on_connectedToken();
    EXPECT_TRUE(notificationLines().isEmpty());

    // Opens the session that was missing above; the journal line appears at the next run of the
    // slot, not by signing in.
    provision::signIn(*d.device, true);
    const JournalParameters header = d.device->getJournalParameters();
    // (the record is packed: its fields are copied before use)
    const uint32_t capacity = header.capacity;
    const uint32_t used = header.length;
    ASSERT_GT(capacity, 0u);
    // The second counter is the used part of the journal, as the journal
    // reader takes it: the line shows the filled share.
    const unsigned percent = used * 100u / capacity;
    // Below 1 percent the threshold would not be reached, and at 100 a different text is shown.
    // These checks keep the share inside the range where the "filled for" line applies.
    ASSERT_GE(percent, 1u);
    ASSERT_LT(percent, 100u);
    app_global_state::instance()->slot_on_connectedToken();
    const QStringList filling = {QStringLiteral("The log is filled for %1%.").arg(percent)};
    EXPECT_EQ(notificationLines(), filling);
    window->proc_on_new_app_state();
    EXPECT_EQ(notificationLines(), filling);

    // Fills the journal on the chip itself, which the window does not notice. Running the slot
    // again makes it read the new state, and the full text replaces the percentage instead of
    // joining it.
    d.chip().fillJournal();
    app_global_state::instance()->slot_on_connectedToken();
    EXPECT_EQ(notificationLines(), QStringList{"The log is full."});
    // Takes the row apart the way notificationLines() does, icon at item 0 and text at item 1, to
    // check the error icon and the warning colour.
    auto* row = window->findChild<QVBoxLayout*>(QStringLiteral("notification_obj_vLayout"))->itemAt(0)->layout();
    auto* image = qobject_cast<QLabel*>(row->itemAt(0)->widget());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap(Qt::ReturnByValue).toImage(), QPixmap(Resourses[StatusICO(1)]).toImage());
    EXPECT_TRUE(qobject_cast<QLabel*>(row->itemAt(1)->widget())->styleSheet().contains("#E74117"));
}

TEST_F(MainWindowTest, ClosingHidesTheWindowAndSignals)
{
    QSignalSpy hidden(window.get(), &MainWindow::hasHidden_sig);
    // close() returns false because the window refuses the close event and hides itself instead;
    // the signal tells the rest of the program.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(hidden.count(), 1);
}

// While an action waits for the drive the window stays, with the note a busy
// dialog shows; once it answered, the close hides the window again.
TEST_F(MainWindowTest, ClosingWhileAnActionRunsIsRefusedWithTheBusyNote)
{
    window->show();
    QSignalSpy hidden(window.get(), &MainWindow::hasHidden_sig);
    // begin() and end() mark an action as running without needing a drive or a command that takes
    // time.
    window->deviceWork().begin();
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // A refused close must not send the signal, or its receivers would take the window for hidden
    // while it is still on screen.
    EXPECT_EQ(hidden.count(), 0);
    const auto* note = window->findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), BaseDialog::busyText());
    // The note must lie wholly inside the window, since its size depends on the length of the
    // text.
    EXPECT_TRUE(window->rect().contains(note->geometry()));
    window->deviceWork().end();
    EXPECT_FALSE(note->isVisible());
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isHidden());
    // One signal over the whole test: the refused close sent none, and the close after end() sent
    // this one.
    EXPECT_EQ(hidden.count(), 1);
}
