/*
 * Works the program under test from outside: it clicks, types and takes screenshots, and judges
 * each screenshot against the program's own forms laid out offscreen. The same offscreen forms
 * give the rectangles to click. startAndWaitForDrive comes before the page helpers, because it
 * records the main window's size, at which the cached forms are laid out. The sign-in and
 * connection helpers build on enterPassword and then wait for windows to open or close. The
 * fixture methods provision and start emulated drives and announce volumes through a list file,
 * with everything kept under one directory per fixture.
 */
#include "ProgramFixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStackedWidget>

#include <map>
#include <tuple>

#include "core/emulated_volume_source.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/signin_dialog.h"
#include "mainwindow/MainWindow.h"
#include "ui/messages/MessageDialogButton.h"
#include "testsupport/PcscEnv.h"

using namespace desk;

const char* const kFactoryAdminPassword = "1234567890";
const char* const kChangedAdminPassword = "AdminPass2026";
const char* const kUserPassword = "UserPass2026";

// Names of the events waited for in the program's output. startAndWaitForDrive waits for as many
// kAdded events as drives are expected, then for kChosen.
const QString kAdded = QStringLiteral("device-added");
const QString kChosen = QStringLiteral("device-chosen");
const QString kGone = QStringLiteral("device-dropped");

namespace {

// The main window has one size on every page.
QSize g_mainSize;

// Object name of the label whose region showsPage compares. The pages share one form, so each
// title label has a name of its own.
const char* titleOf(Page page)
{
    switch (page) {
    case kMainPage:
        return "label";
    case kAboutPage:
        return "label_16";
    case kAdminPage:
        return "label_3";
    case kJournalPage:
        return "label_5";
    }
    return "";
}

} // namespace

namespace {
// Filled on first use and kept until releaseFormRects. The window size is not part of the key, so
// an entry stays right only as long as g_mainSize does.
std::map<int, std::unique_ptr<FormRects>> g_mainForms;
// The main window on a page with one control enabled or not.
std::map<std::tuple<int, std::string, bool>, std::unique_ptr<FormRects>> g_controlForms;
// The device page showing a drive's serial number.
std::unique_ptr<FormRects> g_drivePage;
} // namespace

// References returned earlier by mainRects or controlForm dangle after this call. The next use
// lays the forms out again.
void releaseFormRects()
{
    g_mainForms.clear();
    g_controlForms.clear();
    g_drivePage.reset();
}

// The reference stays valid while other pages are added, as each form sits behind its own pointer.
// showsPage relies on this when it holds two pages' pictures at once.
const FormRects& mainRects(Page page)
{
    // A page asked for the first time gets a null pointer inserted here, which the test below
    // takes as not laid out yet.
    auto& form = g_mainForms[page];
    if (!form)
        form = std::make_unique<FormRects>(std::make_unique<MainWindow>(), g_mainSize, [page](QWidget& w) {
            // The page's enum value is used directly as the index, so the enumerators must follow
            // the order of the pages in the stacked widget.
            w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(page);
        });
    return *form;
}

void clickWidget(unsigned long window, Page page, const char* name, Spot where)
{
    const QRect r = mainRects(page)[name];
    // A failure returns from this function only: the test is marked failed and no click is sent,
    // but the caller runs on and may then wait for a window that does not come.
    ASSERT_FALSE(r.isEmpty()) << name;
    clickAt(window, spot(r, where));
}

// Two stages: the title region must look like this page's, then be nearer to it than to each other
// page that differs enough there. If two pages' expected pictures differ by a mean of 0.4 in the
// region, that pair is skipped as indistinguishable; at 1.0 or more the shot has to decide between
// them.
bool showsPage(unsigned long window, Page page)
{
    const QImage shot = screenshot(window, QStringLiteral("page-check"));
    // This one rectangle is applied to the other pages' pictures too, which works because all of
    // them are laid out at the same size.
    const QRect title = mainRects(page)[titleOf(page)];
    if (!looksLike(shot, mainRects(page).image(), title))
        return false;
    // A page whose title region is mostly blank there, or differs in a word,
    // is drawn near enough to pass the tolerance: the picture must show this
    // page rather than any other that draws otherwise there.
    for (const Page other : {kMainPage, kAboutPage, kAdminPage, kJournalPage})
        if (other != page && meanDifference(mainRects(page).image(), mainRects(other).image(), title) >= 1.0 &&
            !showsRather(shot, mainRects(page).image(), mainRects(other).image(), title))
            return false;
    return true;
}

namespace {

// The main window laid out on PAGE with the control NAME enabled or not.
const FormRects& controlForm(Page page, const char* name, bool enabled)
{
    // The key stores the name as a string, so equal names passed through different pointers share
    // one form.
    auto& form = g_controlForms[{page, name, enabled}];
    if (!form)
        form =
            std::make_unique<FormRects>(std::make_unique<MainWindow>(), g_mainSize, [page, name, enabled](QWidget& w) {
                w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(page);
                w.findChild<QWidget*>(QString::fromLatin1(name))->setEnabled(enabled);
            });
    return *form;
}

} // namespace

// Nearness alone: the pointer may rest on the control, whose hover look
// is neither form's.
bool drawsEnabled(const QImage& shot, Page page, const char* name)
{
    // The shot is only ranked between these two forms. The page must already be known to be up,
    // since another page's pixels in this rectangle could also be nearer to one of them.
    const FormRects& on = controlForm(page, name, true);
    return showsRather(shot, on.image(), controlForm(page, name, false).image(), on[name]);
}

bool drawsDisabled(const QImage& shot, Page page, const char* name)
{
    const FormRects& off = controlForm(page, name, false);
    return showsRather(shot, off.image(), controlForm(page, name, true).image(), off[name]);
}

// Tells a filled serial field from an empty one by ranking the shot between two layouts of the
// main page. It does not read which serial is shown.
bool showsADrive(const QImage& shot)
{
    if (!g_drivePage)
        g_drivePage = std::make_unique<FormRects>(std::make_unique<MainWindow>(), g_mainSize, [](QWidget& w) {
            w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(kMainPage);
            w.findChild<QLineEdit*>(QStringLiteral("sn_dyn_textarea"))->setText(QStringLiteral("STX10001"));
        });
    return showsRather(shot, g_drivePage->image(), mainRects(kMainPage).image(), (*g_drivePage)["sn_dyn_textarea"]);
}

bool waitForEnabled(unsigned long window, Page page, const char* name, int timeoutMs)
{
    return waitFor([&] { return drawsEnabled(screenshot(window, QStringLiteral("enabled-check")), page, name); },
                   timeoutMs);
}

bool waitForButtonText(unsigned long window, Page page, const char* name, const QString& text, int timeoutMs)
{
    // Laid out once before the polling starts and not cached, since the text varies by call. The
    // button is enabled here, so the wait is for the text in its enabled look.
    const FormRects form(std::make_unique<MainWindow>(), g_mainSize, [page, name, text](QWidget& w) {
        w.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(page);
        auto* button = w.findChild<QAbstractButton*>(QString::fromLatin1(name));
        button->setEnabled(true);
        button->setText(text);
    });
    return waitFor(
        [&] { return readsLike(screenshot(window, QStringLiteral("button-check")), form.image(), form[name]); },
        timeoutMs);
}

bool waitForPage(unsigned long window, Page page, int timeoutMs)
{
    if (waitFor([&] { return showsPage(window, page); }, timeoutMs))
        return true;
    // Beside the last screenshot, what was expected.
    mainRects(page).image().save(screenshotPath(QStringLiteral("page-check-expected-%1").arg(page)));
    return false;
}

// RECTS must be laid out at the dialog's real size. False means nothing was clicked or typed; true
// means only that the password was submitted, not that it was accepted.
bool enterPassword(unsigned long dialog, const FormRects& rects, const char* field, const char* button,
                   const QString& password, Spot where)
{
    if (rects[field].isEmpty() || rects[button].isEmpty())
        return false;
    clickAt(dialog, spot(rects[field], Spot::Centre));
    // Empties the field first, so that a second attempt in the same dialog does not append to the
    // password typed before.
    key(QStringLiteral("ctrl+a"));
    key(QStringLiteral("BackSpace"));
    type(password);
    clickAt(dialog, spot(rects[button], where));
    return true;
}

const QString kSignInTitle = QStringLiteral("^Enter administration mode$");

// Returns the dialog's window, or 0 when it did not open or a control was not found. The window is
// returned before the outcome is known, so callers can test refused passwords as well.
unsigned long enterAdministratorPassword(Program& program, const QString& password)
{
    clickWidget(program.window(), kMainPage, "settings_btn");
    if (!program.waitForWindow(5000, kSignInTitle)) {
        screenshot(program.window(), QStringLiteral("signin-not-opened"));
        return 0;
    }
    const unsigned long dialog = program.window(kSignInTitle);
    const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::Administrator), windowSize(dialog));
    return enterPassword(dialog, rects, "lineEdit", "signin_btn", password) ? dialog : 0;
}

bool signInAsAdministrator(Program& program, const QString& password)
{
    const unsigned long dialog = enterAdministratorPassword(program, password);
    if (!dialog)
        return false;
    // The dialog's closing is taken as acceptance. Which page follows is left to
    // openAdministrationPage.
    if (program.waitForNoWindow(15000, kSignInTitle))
        return true;
    screenshot(dialog, QStringLiteral("signin-still-open"));
    return false;
}

// Types the changed administrator password, so the drive must have been provisioned with
// --admin-changed.
bool openAdministrationPage(Program& program)
{
    return signInAsAdministrator(program, QString::fromLatin1(kChangedAdminPassword)) &&
           waitForPage(program.window(), kAdminPage);
}

const QString kConnectTitle = QStringLiteral("^Connection secured partition$");

unsigned long enterUserPassword(Program& program, const QString& password)
{
    // A dialog left open by an earlier attempt is used again; it is modal, so the main window's
    // button could not be clicked behind it.
    if (!program.window(kConnectTitle)) {
        clickWidget(program.window(), kMainPage, "connect_btn");
        if (!program.waitForWindow(5000, kConnectTitle))
            return 0;
    }
    const unsigned long dialog = program.window(kConnectTitle);
    const FormRects rects(std::make_unique<ConnectSecurePartDialog>(1), windowSize(dialog));
    return enterPassword(dialog, rects, "lineEdit", "connect_btn", password) ? dialog : 0;
}

bool connectAsUser(Program& program)
{
    // The dialog closes after its box: until then it is modal, and the main
    // window takes no close.
    return enterUserPassword(program, QString::fromLatin1(kUserPassword)) &&
           answerMessageBox(program, QStringLiteral("^Success$"), 15000) &&
           program.waitForNoWindow(10000, kConnectTitle);
}

bool cancelSignIn(Program& program)
{
    const unsigned long dialog = program.window(kSignInTitle);
    if (!dialog)
        return false;
    const FormRects rects(std::make_unique<SigninDialog>(SigninDialog::Administrator), windowSize(dialog));
    clickAt(dialog, spot(rects["cancle_btn"], Spot::Centre));
    return program.waitForNoWindow(5000, kSignInTitle);
}

std::unique_ptr<QWidget> confirmation(const char* title, const char* header, const char* details,
                                      MessageDialog::ICO icon, const char* accept, const char* refuse)
{
    return std::make_unique<MessageDialog>(
        QString::fromUtf8(title), QString::fromUtf8(header), QString::fromUtf8(details), icon,
        std::vector<MessageDialogButton*>{MessageDialogButton::confirming(QString::fromUtf8(accept)),
                                          MessageDialogButton::cancelling(QString::fromUtf8(refuse))});
}

// The line breaks are part of the layout: they shape the box and so decide where its buttons sit.
std::unique_ptr<QWidget> unmountQuestion()
{
    return confirmation("Warning", "Protected partition is mounted",
                        "Disconnecting the partition before safe\nremoval may result in data loss.\n"
                        "Do you want to forcibly unmount the partition?",
                        MessageDialog::Warning, "Yes", "Cancel");
}

void ProgramFixture::SetUp()
{
    // A fatal failure here makes the test framework skip the test's body, while TearDown still
    // runs.
    ASSERT_TRUE(testsupport::insidePcscd()) << "run inside tests/support/with-pcscd";
}

std::string ProgramFixture::provisionedState(const std::string& serial, const QStringList& options)
{
    const QString path = QDir(m_dir.path()).filePath(QString::fromStdString(serial) + QStringLiteral(".state"));
    // Starts as a failure, so the check below passes only if the run reports exit code 0. The path
    // is returned either way, as the check does not stop the test.
    int code = -1;
    run(QStringLiteral(STOLVEX_CHIP_STATE_TOOL),
        QStringList{"--state", path, "--serial", QString::fromStdString(serial)} + options, &code);
    EXPECT_EQ(code, 0);
    return path.toStdString();
}

std::string ProgramFixture::usersState(const std::string& serial)
{
    // A reference into the map: the path assigned below is remembered, so a drive started again
    // under this serial gets the same state file instead of a newly provisioned one.
    std::string& state = m_usersStates[serial];
    if (state.empty())
        state = provisionedState(serial, {"--user", "--admin-changed"});
    return state;
}

// The caller owns the emulator and must keep it for as long as the drive is needed. Null means it
// did not start.
std::unique_ptr<testsupport::EmulatorProcess> ProgramFixture::startDrive(int slot, const std::string& serial,
                                                                         const std::string& state)
{
    testsupport::EmulatorOptions o;
    o.serial = serial;
    o.vpcdPort = testsupport::vpcdPort(slot);
    o.stateFile = state;
    auto emulator = std::make_unique<testsupport::EmulatorProcess>(o);
    return emulator->start() ? std::move(emulator) : nullptr;
}

std::unique_ptr<testsupport::EmulatorProcess> ProgramFixture::startUsersDrive(int slot, const std::string& serial)
{
    return startDrive(slot, serial, usersState(serial));
}

bool ProgramFixture::startAndWaitForDrive(Program& program, int drives)
{
    // The start's bounds only stop a program that hangs: beside busy
    // processes the window and the drive's arrival take many times their
    // usual second.
    constexpr int kHangMs = 30000;
    if (!program.start() || !program.waitForWindow(kHangMs))
        return false;
    // Has to be set before the first main window form is laid out, which happens in the last wait
    // below.
    g_mainSize = windowSize(program.window());
    // The redraw after the drive's information was read shows its serial
    // number (the administrator's button, which turns on with it, is drawn
    // alike on and off).
    return program.waitForEvent(kAdded, kHangMs, drives) && program.waitForEvent(kChosen, kHangMs) &&
           waitFor([&] { return showsADrive(screenshot(program.window(), QStringLiteral("drive-shown"))); }, kHangMs);
}

::testing::AssertionResult ProgramFixture::startWithUsersDrive(Program& program)
{
    // The old drive must go first: the assignment alone would start the new emulator on the same
    // slot's port before destroying the old one.
    m_drive.reset();
    m_drive = startUsersDrive();
    if (!m_drive)
        return ::testing::AssertionFailure() << "the drive STX10001 did not start";
    if (!startAndWaitForDrive(program))
        return ::testing::AssertionFailure() << "the program did not show the drive:\n"
                                             << program.out().right(3000).toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramFixture::startConnected(Program& program)
{
    const ::testing::AssertionResult started = startWithUsersDrive(program);
    if (!started)
        return started;
    if (!connectAsUser(program))
        return ::testing::AssertionFailure() << "the user's partition did not connect:\n"
                                             << program.out().right(3000).toStdString();
    return ::testing::AssertionSuccess();
}

// Call it before the program starts, since a process receives its environment at its start.
QString ProgramFixture::giveHome(Program& program)
{
    const QString home = QDir(m_dir.path()).filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/Documents"));
    program.setEnv(QStringLiteral("HOME"), home);
    program.setEnv(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    return home;
}

void ProgramFixture::announceVolumesTo(Program& program)
{
    // Opening for writing creates the list empty and drops earlier lines, so this comes before any
    // announceVolume, which appends.
    QFile(volumeList()).open(QIODevice::WriteOnly);
    program.setEnv(QString::fromLatin1(EmulatedVolumeSource::kEnvironmentVariable), volumeList());
}

// For serial STX10001, kind "open" and 0x10000 sectors, it writes 65536 to sys/STX10001-open/size,
// mounts on the directory STX10001-open and appends a line with the serial,
// /dev/emulated/STX10001-open and the sys directory. The line comes last, so a program reading the
// list finds the size and the mount in place.
bool ProgramFixture::announceVolume(const QString& serial, const QString& kind, unsigned sectors)
{
    const QString name = serial + QLatin1Char('-') + kind;
    const QString dir = QDir(m_dir.path()).filePath(name);
    const QString sys = QDir(m_dir.path()).filePath(QStringLiteral("sys/") + name);
    QDir().mkpath(dir);
    QDir().mkpath(sys);
    QFile size(sys + QStringLiteral("/size"));
    if (!size.open(QIODevice::WriteOnly))
        return false;
    size.write(QByteArray::number(sectors) + '\n');
    size.close();
    // A tmpfs takes any source name, so no such device has to exist; the name still appears in the
    // mount table. Mounting needs the privilege to do so.
    if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "/dev/emulated/" + name, dir}) != 0)
        return false;
    // Noted before the list is opened, so TearDown unmounts the directory even if announcing fails
    // after this.
    m_mounted << dir;
    QFile list(volumeList());
    if (!list.open(QIODevice::Append))
        return false;
    list.write((serial + QStringLiteral(" /dev/emulated/") + name + QLatin1Char(' ') + sys + '\n').toUtf8());
    return true;
}

QString ProgramFixture::volumeList() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("volumes"));
}

void ProgramFixture::TearDown()
{
    // The lazy unmount detaches a directory even while a process still has files open in it. It
    // runs before the fixture's members, and with them the directory holding the mount points, are
    // destroyed.
    for (const QString& dir : m_mounted)
        QProcess::execute(QStringLiteral("umount"), {"-l", dir});
}
