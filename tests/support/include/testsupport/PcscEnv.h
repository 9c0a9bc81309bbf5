#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// What tests/support/with-pcscd exports (see tests/support/README.md).
bool insidePcscd();
std::vector<std::string> readerNames();
std::string readerName(std::size_t index);
std::vector<int> vpcdPorts();
int vpcdPort(std::size_t index);

// The private pcscd under a running test: stopped (SIGKILL when `kill`, like
// a crash, else SIGTERM) and started again with the same readers and ports;
// the emulators reconnect by themselves. Starting returns once every reader
// is listed. False when the step failed.
bool stopPcscd(bool kill = false);
bool startPcscd();
bool restartPcscd(bool kill = false, std::chrono::milliseconds down = std::chrono::milliseconds(0));

// Polls CONDITION every STEP until it holds or TIMEOUT passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5),
             std::chrono::milliseconds step = std::chrono::milliseconds(2));

// Directory of the shared test files (sxverify.txt).
std::string supportDir();

} // namespace testsupport
