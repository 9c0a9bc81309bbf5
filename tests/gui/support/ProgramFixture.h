#pragma once
// What the whole-program tests share: emulated drives in given states on the
// private pcscd's readers, the main window's pages located by their computed
// rectangles, and the sign-in a user goes through.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

#include "Desk.h"
#include "ui/messages/MessageDialog.h"
#include "testsupport/EmulatorProcess.h"

// The passwords a user types (the emulator's factory settings and the
// provisioning helpers' choices).
extern const char* const kFactoryAdminPassword;
extern const char* const kChangedAdminPassword;
extern const char* const kUserPassword;

// Where the tests put their drives: the first, STX10001, on slot 0 (its
// serial in the reader's name), a second, STX10002, on slot 2.
constexpr int kFirstSlot = 0;
constexpr int kSecondSlot = 2;

// Pages of the main window's stack.
enum Page : int { kMainPage = 0, kAboutPage = 1, kAdminPage = 2, kJournalPage = 3 };

// The program's test events: a drive stored by the device controller, the
// application state's primary device chosen (read), dropped.
extern const QString kAdded;
extern const QString kChosen;
extern const QString kGone;

// The main window laid out offscreen at the program's window size, on a page.
const desk::FormRects& mainRects(Page page);
// Drops the offscreen forms (before the application object goes).
void releaseFormRects();
void clickWidget(unsigned long window, Page page, const char* name, desk::Spot where = desk::Spot::Centre);
// The window shows that page: its title region looks as the offscreen form's,
// and nearer that page's than any other page's.
bool showsPage(unsigned long window, Page page);
// Each look is a screenshot, which on a loaded machine takes seconds.
bool waitForPage(unsigned long window, Page page, int timeoutMs = 15000);
// The screenshot shows the control NAME of that page drawn enabled: nearer
// the form's enabled drawing than its disabled one (and drawsDisabled the
// other way). A picture not taken shows neither.
bool drawsEnabled(const QImage& shot, Page page, const char* name);
bool drawsDisabled(const QImage& shot, Page page, const char* name);
// The screenshot shows the device page with a drive's serial number in its
// field, not the empty field of no drive.
bool showsADrive(const QImage& shot);
// The window draws the control NAME of that page enabled: the redraw that
// follows a change of the drive's state.
bool waitForEnabled(unsigned long window, Page page, const char* name, int timeoutMs = 10000);
// The same for a button that then reads TEXT.
bool waitForButtonText(unsigned long window, Page page, const char* name, const QString& text, int timeoutMs = 10000);

// Types the password into a dialog's password field and clicks its button.
bool enterPassword(unsigned long dialog, const desk::FormRects& rects, const char* field, const char* button,
                   const QString& password, desk::Spot where = desk::Spot::Centre);
// The administrator's sign-in dialog's title.
extern const QString kSignInTitle;
// Opens the administrator's sign-in from the device page and enters the
// password; the dialog's window, 0 when it did not open.
unsigned long enterAdministratorPassword(desk::Program& program, const QString& password);
// The same, true once the dialog has closed as accepted.
bool signInAsAdministrator(desk::Program& program, const QString& password);
// Signs in with the changed administrator password and waits for the
// administration page.
bool openAdministrationPage(desk::Program& program);
// The connection dialog's title.
extern const QString kConnectTitle;
// Opens the connection dialog from the device page, unless it is open, and
// enters the password; the dialog's window, 0 when it did not open.
unsigned long enterUserPassword(desk::Program& program, const QString& password);
// The user's password entered, its success box answered and the dialog
// closed.
bool connectAsUser(desk::Program& program);
// Closes an open sign-in dialog with its Cancel button.
bool cancelSignIn(desk::Program& program);

// A confirmation of the program's (a MessageDialog with an accepting and a
// refusing button), made offscreen to find its buttons.
std::unique_ptr<QWidget> confirmation(const char* title, const char* header, const char* details,
                                      MessageDialog::ICO icon, const char* accept, const char* refuse);

// The question before a mounted partition is disconnected ("Yes",
// "Cancel"), made offscreen to find its buttons.
std::unique_ptr<QWidget> unmountQuestion();

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override;
    // A chip state file made by the provisioning tool with these options
    // (empty: factory-fresh).
    std::string provisionedState(const std::string& serial, const QStringList& options);
    // The state file of the usual drive: initialized with a user, the
    // administrator password changed. Made once a test, so a drive started
    // again on it finds what the last one left.
    std::string usersState(const std::string& serial);
    // An emulated drive on slot `slot` of the private pcscd.
    std::unique_ptr<testsupport::EmulatorProcess> startDrive(int slot, const std::string& serial,
                                                             const std::string& state);
    // The usual drive on that slot.
    std::unique_ptr<testsupport::EmulatorProcess> startUsersDrive(int slot = kFirstSlot,
                                                                  const std::string& serial = "STX10001");
    // Starts the program and waits for its window and the first drive.
    bool startAndWaitForDrive(desk::Program& program, int drives = 1);
    // The usual drive STX10001 on the first slot (m_drive; one started
    // before leaves first), then the program started and showing it.
    ::testing::AssertionResult startWithUsersDrive(desk::Program& program);
    // The same, then the user's secured partition connected.
    ::testing::AssertionResult startConnected(desk::Program& program);
    // Gives the program a home of the test's with a Documents folder, where
    // its exports go; the home's path.
    QString giveHome(desk::Program& program);
    // Drive volumes as scripts/run-app makes them: a tmpfs folder of this
    // mount namespace per volume (kind "open" or "secured"), listed in the
    // control file that the program reads (core/emulated_volume_source.h).
    // announceVolumesTo starts the list empty and names it to the program.
    void announceVolumesTo(desk::Program& program);
    bool announceVolume(const QString& serial, const QString& kind, unsigned sectors);
    QString volumeList() const;
    // Unmounts what announceVolume (or a test) mounted, listed in m_mounted.
    void TearDown() override;

    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::EmulatorProcess> m_drive;
    QStringList m_mounted;

private:
    std::map<std::string, std::string> m_usersStates;
};
