#include "mainwindow/StartupTranslations.h"

std::pair<Translations, Translations> translationFilesFor(QLocale::Language language)
{
    switch (language) {
    case QLocale::Japanese:
        return {Translations::QtJa, Translations::StolvexJa};
    case QLocale::Russian:
        return {Translations::QtRu, Translations::StolvexRu};
    case QLocale::Chinese:
        return {Translations::QtZhCN, Translations::StolvexZhCN};
    default:
        return {Translations::QtEn, Translations::StolvexEn};
    }
}
