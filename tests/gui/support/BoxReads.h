#pragma once
// The program's windows found by their exact titles, in any language, and
// its message boxes read off the screen: title and text as the box of that
// type draws them in the test's language, compared with the same box laid
// out offscreen, then answered with its OK.

#include <gtest/gtest.h>

#include <QString>

#include "Desk.h"
#include "ui/messages/MessageFBox.h"

namespace desk {

// The program's visible window titled exactly TITLE; 0 if none. Each
// window's name is read as the window manager shows it: a name search does
// not match titles beyond Latin-1.
unsigned long windowTitled(const Program& program, const QString& title);
bool waitForWindowTitled(const Program& program, const QString& title, int timeoutMs);
bool waitForNoWindowTitled(const Program& program, const QString& title, int timeoutMs);

// Waits up to TIMEOUTMS for the box of TYPE (by its translated title), sees
// that it reads TEXT, clicks its OK and waits for it to go. The screenshot
// is kept as SHOTNAME.
::testing::AssertionResult messageBoxReads(Program& program, const QString& text, MessageFBox::Type type,
                                           const QString& shotName, int timeoutMs = 15000);

// The same box answered with its OK, whatever it reads.
::testing::AssertionResult answerBox(Program& program, MessageFBox::Type type, int timeoutMs = 15000);

} // namespace desk
