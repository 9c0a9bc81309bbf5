// Test runner for the application core: a widget application on the
// offscreen platform, settings in a private folder, and no PC/SC service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>

#include "ui/framework/thread_check.h"

int main(int argc, char** argv)
{
    // Each ctest entry sets LANG only; the variables that would override it
    // go, so a run's system language is the one its entry names.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Outside the private pcscd the client library finds no daemon behind
    // this socket, whether or not one runs on the machine.
    if (!std::getenv("STOLVEX_READERS"))
        setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/stolvex-tests/pcscd.comm", 1);
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    // A state change off the GUI thread fails the test.
    ThreadCheck::setFatal(true);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
