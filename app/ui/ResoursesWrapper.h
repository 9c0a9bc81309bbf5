// Paths of the embedded icons and translation files, one map per kind. A key
// the map does not hold gives a null QString. The table has one language.
//
// Building a table registers the embedded resources, so every unit that reads
// Resourses can open its paths; ResoursesWrapper::initResources() does the
// same for code that only names resource paths (forms, style sheets).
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
    ResoursesWrapper();

    QString operator[](TokenICO key) const { return m_token.value(key); }
    QString operator[](SDStoreICO key) const { return m_sdStore.value(key); }
    QString operator[](StatusICO key) const { return m_status.value(key); }
    QString operator[](MessageICO key) const { return m_message.value(key); }
    QString operator[](SearchICO key) const { return m_search.value(key); }
    QString operator[](SortICO key) const { return m_sort.value(key); }
    QString operator[](Translations key) const { return m_translations.value(key); }
    QString operator[](ArrowICO key) const { return m_arrow.value(key); }

    // Every path of every map, for checks that all of them exist.
    QStringList allPaths() const;

    // Registers the embedded resources once; safe to call again.
    static void initResources();

private:
    QMap<TokenICO, QString> m_token;
    QMap<SDStoreICO, QString> m_sdStore;
    QMap<StatusICO, QString> m_status;
    QMap<MessageICO, QString> m_message;
    QMap<SearchICO, QString> m_search;
    QMap<SortICO, QString> m_sort;
    QMap<Translations, QString> m_translations;
    QMap<ArrowICO, QString> m_arrow;
};

static const ResoursesWrapper Resourses;
