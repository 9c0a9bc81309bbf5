// The translation files start-up installs: each language gets its own pair,
// and the pair chosen for the running system matches its language.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTranslator>

#include "mainwindow/StartupTranslations.h"

namespace {

// Whether the file loads, and the language it declares (AnyLanguage if none).
struct Loaded {
    bool ok;
    QLocale::Language language;
};

Loaded load(Translations file)
{
    QTranslator translator;
    if (!translator.load(Resourses[file]))
        return {false, QLocale::AnyLanguage};
    const QString declared = translator.language();
    return {true, declared.isEmpty() ? QLocale::AnyLanguage : QLocale(declared).language()};
}

QLocale::Language expectedFor(QLocale::Language system)
{
    switch (system) {
    case QLocale::Russian:
    case QLocale::Japanese:
    case QLocale::Chinese:
        return system;
    default:
        return QLocale::English;
    }
}

} // namespace

TEST(StartupTranslations, EachLanguageHasItsOwnLoadableFiles)
{
    const struct {
        UserLanguage::Language language;
        QLocale::Language declared;
    } rows[] = {
        {UserLanguage::Language::English, QLocale::English},
        {UserLanguage::Language::Russian, QLocale::Russian},
        {UserLanguage::Language::Japanese, QLocale::Japanese},
        {UserLanguage::Language::Chinese, QLocale::Chinese},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(QLocale::languageToString(row.declared).toStdString());
        const TranslationFiles files = translationFilesFor(row.language);
        const Loaded program = load(files.second);
        ASSERT_TRUE(program.ok);
        EXPECT_EQ(program.language, row.declared);
        // The toolkit's English file names no language of its own.
        const Loaded toolkit = load(files.first);
        ASSERT_TRUE(toolkit.ok);
        if (toolkit.language != QLocale::AnyLanguage) {
            EXPECT_EQ(toolkit.language, row.declared);
        }
    }
}

TEST(StartupTranslationsByLanguage, SystemPairMatchesTheSystemLanguage)
{
    const Loaded program = load(translationFiles().second);
    ASSERT_TRUE(program.ok);
    EXPECT_EQ(program.language, expectedFor(QLocale::system().language()));
}
