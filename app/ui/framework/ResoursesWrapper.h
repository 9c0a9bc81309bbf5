// Paths of the embedded icons and translation files, one map per kind. A key
// the map does not hold gives a null QString. The table has one language.
//
// The maps exist once in the process, built on first lookup; Resourses is an
// empty constant that reaches them. Every unit that includes this header
// registers the embedded resources before main() runs, so its paths open
// from then on; ResoursesWrapper::initResources() does the same for code that
// only names resource paths (forms, style sheets).
#pragma once

#include <QMap>
#include <QString>

enum class TokenICO : int { Gray = 0, Green = 1, Red = 2 };
enum class SDStoreICO : int { Black = 0, Green = 1 };
// Keys 2 and 3 have no icon.
enum class StatusICO : int { Success = 0, Warning = 1, BlackWarning = 4 };
enum class MessageICO : int { Info = 0, Question = 1, Success = 2, Error = 3, Warning = 4 };
enum class SearchICO : int { FilterRed = 0, Date = 1, SearchBig = 2, SearchRed = 3, SearchGrey = 4 };
enum class SortICO : int { Forward = 0, Backward = 1, Clear = 2 };
enum class ArrowICO : int { Down = 0, Up = 1 };
// Qt's own translations (0-3), then the program's (4-7).
enum class Translations : int {
    QtJa = 0,
    QtRu = 1,
    QtEn = 2,
    QtZhCN = 3,
    StolvexJa = 4,
    StolvexRu = 5,
    StolvexEn = 6,
    StolvexZhCN = 7,
};

class ResoursesWrapper {
public:
    constexpr ResoursesWrapper() = default;

    QString operator[](TokenICO key) const;
    QString operator[](SDStoreICO key) const;
    QString operator[](StatusICO key) const;
    QString operator[](MessageICO key) const;
    QString operator[](SearchICO key) const;
    QString operator[](SortICO key) const;
    QString operator[](Translations key) const;
    QString operator[](ArrowICO key) const;

    // Every path of every map, for checks that all of them exist.
    QStringList allPaths() const;

    // Registers the embedded resources once; safe to call again.
    static void initResources();
};

constexpr ResoursesWrapper Resourses{};

namespace {
// Registration at start-up, for this unit's forms and style sheets.
const bool kStolvexResourcesRegistered = (ResoursesWrapper::initResources(), true);
} // namespace
