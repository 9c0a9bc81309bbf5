#pragma once
// Which translation files start-up installs for the system language.

#include <QLocale>

#include <utility>

#include "ui/framework/ResoursesWrapper.h"

// The toolkit's file, then the program's: Japanese, Russian and Chinese (any
// script or country) have their own pair, every other language the English.
std::pair<Translations, Translations> translationFilesFor(QLocale::Language language);
