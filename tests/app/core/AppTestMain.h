#pragma once
// A QApplication for the widget tests of this executable, offscreen unless the
// environment chose a platform.

#include <QApplication>

inline QApplication* ensureTestApplication()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "appcore_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}
