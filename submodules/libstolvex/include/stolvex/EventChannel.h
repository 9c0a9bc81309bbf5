#pragma once
// The whole-program tests' event channel: one line "NAME" or "NAME DETAIL"
// for each event they wait for (a drive stored, a drive chosen, a command
// sent, a key judged), so that they wait on the event, not on a log line's
// wording. It is compiled in whenever the tests are built (BUILD_TESTING,
// which is on by default, so the program of a default build carries it too);
// there it writes only when the environment variable STOLVEX_TEST_EVENTS
// names a file that exists, and appends to it with one write that never
// waits. In a build with BUILD_TESTING off every call does nothing. It only
// reports: nothing in the program reads it.
//
// Names are lower-case words joined by '-'; a detail never carries a secret.

namespace sxlog {

void event(const char* name);
void event(const char* name, const char* detailFormat, ...) __attribute__((format(printf, 2, 3)));

} // namespace sxlog
