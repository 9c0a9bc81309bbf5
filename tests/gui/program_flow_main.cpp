// Widgets only lay the forms out here, offscreen; the program itself runs on
// the X display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTranslator>

#include "ProgramFixture.h"
#include "core/global_state.h"
#include "mainwindow/StartupTranslations.h"
#include "ui/framework/ResoursesWrapper.h"

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app_global_state::instance()->setApplicationPath(argv[0]);
    QApplication app(argc, argv);
    // The program's translations, so that the forms here carry its texts.
    const TranslationFiles files = translationFiles();
    QTranslator toolkit, program;
    (void)toolkit.load(Resourses[files.first]);
    QApplication::installTranslator(&toolkit);
    (void)program.load(Resourses[files.second]);
    QApplication::installTranslator(&program);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    releaseFormRects();
    return result;
}
