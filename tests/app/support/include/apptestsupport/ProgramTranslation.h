#pragma once
// The program's translation for the system language, installed as start-up
// installs it, for the guard's life (the test runner installs none); and the
// text a window chooses in code for the system language.

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/UserLanguage.h"

namespace apptest {

// A text in the system's language (Japanese and Chinese where given).
inline QString inLanguage(const char* english, const char* russian, const char* japanese = nullptr,
                          const char* chinese = nullptr)
{
    const char* text = english;
    switch (UserLanguage::system()) {
    case UserLanguage::Language::Russian:
        text = russian;
        break;
    case UserLanguage::Language::Japanese:
        text = japanese ? japanese : english;
        break;
    case UserLanguage::Language::Chinese:
        text = chinese ? chinese : english;
        break;
    case UserLanguage::Language::English:
        break;
    }
    return QString::fromUtf8(text);
}

class ProgramTranslation {
public:
    ProgramTranslation()
    {
        Translations file = Translations::StolvexEn;
        switch (UserLanguage::system()) {
        case UserLanguage::Language::Russian:
            file = Translations::StolvexRu;
            break;
        case UserLanguage::Language::Japanese:
            file = Translations::StolvexJa;
            break;
        case UserLanguage::Language::Chinese:
            file = Translations::StolvexZhCN;
            break;
        case UserLanguage::Language::English:
            break;
        }
        EXPECT_TRUE(m_translator.load(Resourses[file]));
        QCoreApplication::installTranslator(&m_translator);
    }
    ~ProgramTranslation() { QCoreApplication::removeTranslator(&m_translator); }
    ProgramTranslation(const ProgramTranslation&) = delete;
    ProgramTranslation& operator=(const ProgramTranslation&) = delete;

private:
    QTranslator m_translator;
};

} // namespace apptest
