#pragma once
// The program's thread rule: its state and its windows change on the GUI
// thread only; work on the pool computes and throws. Members that change the
// state, and window slots that hand work to the pool, start with
// REQUIRE_GUI_THREAD().
//
// Off the GUI thread the check logs an error naming the function and returns
// false (the caller then changes nothing). When fatal checks are on (every
// test executable, and the program when STOLVEX_THREAD_CHECK=abort is set) it
// aborts instead, so any test that reaches such a call fails.

namespace ThreadCheck {

// True on the thread of the application object (or when there is none yet).
bool onGuiThread();

// The check itself; FUNCTION is the caller's name for the log line.
bool requireGuiThread(const char* function);

// Fatal checks on or off for this process.
void setFatal(bool fatal);
bool isFatal();

} // namespace ThreadCheck

#define REQUIRE_GUI_THREAD() ::ThreadCheck::requireGuiThread(static_cast<const char*>(__PRETTY_FUNCTION__))
