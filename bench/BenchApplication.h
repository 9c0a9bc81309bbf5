// The one toolkit application object of the benchmark process, offscreen.
#pragma once

#include <QApplication>

namespace benchsupport {

inline QApplication& application()
{
    static int argc = 1;
    static char name[] = "stolvex_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

} // namespace benchsupport
