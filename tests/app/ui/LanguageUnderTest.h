// The language a test run stands for, taken from LANG as ctest sets it (not
// from QLocale, which is what the code under test reads).
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace apptest {

enum class Lang { English, Russian, Japanese, Chinese };

inline Lang languageUnderTest()
{
    const QByteArray lang = qgetenv("LANG");
    if (lang.startsWith("ru"))
        return Lang::Russian;
    if (lang.startsWith("ja"))
        return Lang::Japanese;
    if (lang.startsWith("zh"))
        return Lang::Chinese;
    return Lang::English;
}

} // namespace apptest
