/*
 * Hands four fixed pairs of files to UserLanguage::pickFor, which chooses one for the given
 * language; the form without arguments asks UserLanguage::system() first.
 */
#include "mainwindow/StartupTranslations.h"

TranslationFiles translationFilesFor(UserLanguage::Language language)
{
    // Static, so the references and pointers given to pickFor outlive the call.
    static const TranslationFiles english{Translations::QtEn, Translations::StolvexEn};
    static const TranslationFiles russian{Translations::QtRu, Translations::StolvexRu};
    static const TranslationFiles japanese{Translations::QtJa, Translations::StolvexJa};
    static const TranslationFiles chinese{Translations::QtZhCN, Translations::StolvexZhCN};
    return UserLanguage::pickFor(language, english, russian, &japanese, &chinese);
}

TranslationFiles translationFiles()
{
    return translationFilesFor(UserLanguage::system());
}
