// Test runner with the program's own application object (exceptions that
// escape an event handler are routed as in the program); widgets draw offscreen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/framework/thread_check.h"
#include "ui/framework/ErrorAwareApplication.h"

int main(int argc, char** argv)
{
    // Each ctest entry sets LANG only; the variables that would override it
    // go, so a run's system language is the one its entry names.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    unsetenv("LANGUAGE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A state change or device-work start off the GUI thread fails the test.
    ThreadCheck::setFatal(true);
    ::testing::InitGoogleTest(&argc, argv);
    ErrorAwareApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
