#pragma once
// Which translation files start-up installs for the system language.

#include <utility>

#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/UserLanguage.h"

using TranslationFiles = std::pair<Translations, Translations>;

// The toolkit's file, then the program's: Japanese, Russian and Chinese have
// their own pair, English (every other language) the English one.
TranslationFiles translationFilesFor(UserLanguage::Language language);

// The pair for the system language, read anew at every call.
TranslationFiles translationFiles();
