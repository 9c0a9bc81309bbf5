#pragma once
// What the tests of the program's end share: a second drive, what each chip
// holds once the program is gone, and what the window shows meanwhile.

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include "Desk.h"
#include "ProgramFixture.h"
#include "stolvex/Device.h"

// The program's log line when its quit begins.
extern const QString kQuitting;

// Tests that end the program with a second drive in, which the quit must
// lock as well.
class TwoDriveFixture : public ProgramFixture {
protected:
    // STX10002, initialized with a user, on the second slot, stored by the
    // running program after the first drive (which stays the primary
    // device); false when it did not come.
    bool addSecondDrive(desk::Program& program);

    std::unique_ptr<testsupport::EmulatorProcess> m_second;
};

// What the chip on that slot holds once the program is gone, asked by a host
// of its own (the chip keeps neither in its state file: a reset clears
// both): whether the secured partition is connected, and whether a session
// is open (the journal, which needs one, is then read in clear). A drive
// that restarts is waited for up to 10 s; one that never answers reads as
// connected with a session.
// The drive on that slot as a host of the test's own reaches it, once the
// reader service shows its card (an emulator's "ready" comes before that, a
// restart takes the card away for a moment): null when it is not there
// within TIMEOUTMS.
std::shared_ptr<Device> reachTheChip(int slot, int timeoutMs = 10000);

struct ChipAfterQuit {
    bool partitionConnected = true;
    bool sessionOpen = true;
};
ChipAfterQuit askTheChip(int slot = kFirstSlot);

// The drive on that slot is locked: its secured partition disconnected and
// no session open. The failure names the drive and what it still holds.
::testing::AssertionResult driveLocked(int slot, const char* serial);

// The ended program's exit status is 0 and it names no drive left
// unlocked, and both drives are locked.
void expectBothLocked(desk::Program& program);

// The tray's question before the program quits.
extern const QString kQuitQuestion;
// The window hidden, the tray's menu, "Close application": its question on
// the screen, its accepting button with the focus.
::testing::AssertionResult askToQuitFromTheTray(desk::Program& program);

// The reader of the program's output on a pipe, as `stolvex 2>&1 | tee
// run.log` has: a FIFO in DIR that this object reads (and discards) until it
// goes away, after which every write of the program's meets a pipe with no
// reader.
class PipeReader {
public:
    explicit PipeReader(const QString& dir);
    ~PipeReader();
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;

    // For Program::startAfter: standard output and error into the pipe.
    QString redirections() const;
    // The reader ends, as tee does at Ctrl-C or a closed pager.
    void leave();

private:
    QString m_path;
    int m_fd = -1;
    std::atomic<bool> m_leave{false};
    std::thread m_thread;
};

// The device page's notification lines, under the heading and its rule.
QRect notificationArea();

// The main window's busy note: the dark strip across its bottom, 12 px
// inside, that a refused close shows.
bool showsBusyNote(const QImage& shot);

// The user's Disconnect pressed while DRIVE answers 5 s late, then the
// window's close button: the close is refused with the busy note and the
// window stays. Its screenshots are named after SHOTS.
void closeWhileTheDisconnectWaits(desk::Program& program, testsupport::EmulatorProcess& drive, const QString& shots);
