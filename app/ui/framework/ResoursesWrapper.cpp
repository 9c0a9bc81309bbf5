/*
 * Maps icon and translation keys to paths inside the embedded resources. Each lookup goes through
 * maps(), which registers the resources and builds the one shared table on first use, then reads
 * the map that belongs to the key's enum type. The table is const once built, so later lookups
 * share it without a lock.
 */
#include "ui/framework/ResoursesWrapper.h"

#include <mutex>

#include <QStringList>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerStolvexResources()
{
    // The argument is the base name of the resource collection, pasted into a function name, so
    // renaming the collection means changing it here too.
    Q_INIT_RESOURCE(stolvex);
}

void ResoursesWrapper::initResources()
{
    // Each unit that includes the header calls this during its static initialisation, so repeated
    // calls are the normal case; the flag lets just the first one register.
    static std::once_flag once;
    std::call_once(once, registerStolvexResources);
}

namespace {

// One map per key enum. A new kind of resource needs a map here, its entries in the constructor,
// an operator[] overload and a place in allPaths().
struct Maps {
    Maps();
    QMap<TokenICO, QString> token;
    QMap<SDStoreICO, QString> sdStore;
    QMap<StatusICO, QString> status;
    QMap<MessageICO, QString> message;
    QMap<SearchICO, QString> search;
    QMap<SortICO, QString> sort;
    QMap<Translations, QString> translations;
    QMap<ArrowICO, QString> arrow;
};

Maps::Maps()
{
    token = {
        {TokenICO::Gray, QStringLiteral("://img/token-icons/token_gray_18px.png")},
        {TokenICO::Green, QStringLiteral("://img/token-icons/token_green_18px.png")},
        {TokenICO::Red, QStringLiteral("://img/token-icons/token_red_18px.png")},
    };
    sdStore = {
        {SDStoreICO::Black, QStringLiteral("://img/sd_storage_black_24px.png")},
        {SDStoreICO::Green, QStringLiteral("://img/sd_storage_green_24px.png")},
    };
    status = {
        {StatusICO::Success, QStringLiteral("://img/status-icons/succes_icon_green_30px.png")},
        {StatusICO::Warning, QStringLiteral("://img/status-icons/warning_triangle_20px.png")},
        {StatusICO::BlackWarning, QStringLiteral("://img/status-icons/triang-blk-excl-20.png")},
    };
    message = {
        {MessageICO::Info, QStringLiteral("://img/message_icon/dlg-icon-info.png")},
        {MessageICO::Question, QStringLiteral("://img/message_icon/dlg-icon-question.png")},
        {MessageICO::Success, QStringLiteral(":/img/message_icon/dlg-icon-success.png")},
        {MessageICO::Error, QStringLiteral("://img/message_icon/dlg-icon-error.png")},
        {MessageICO::Warning, QStringLiteral("://img/message_icon/dlg-icon-warn.png")},
    };
    search = {
        {SearchICO::FilterRed, QStringLiteral("://img/search-icons/filter_red_24px.png")},
        {SearchICO::Date, QStringLiteral("://img/search-icons/search_date_16px.png")},
        {SearchICO::SearchBig, QStringLiteral("://img/search-icons/search_big_24px.png")},
        {SearchICO::SearchRed, QStringLiteral("://img/search-icons/search_red_16px.png")},
        {SearchICO::SearchGrey, QStringLiteral("://img/search-icons/search_gre_18px.png")},
    };
    sort = {
        {SortICO::Forward, QStringLiteral("://img/sort-icons/sort_fwd_blk_24px.png")},
        {SortICO::Backward, QStringLiteral("://img/sort-icons/sort_bwd_blk_24px.png")},
        {SortICO::Clear, QStringLiteral("://img/sort-icons/clear_blk_4_24px.png")},
    };
    // Each language has two entries four keys apart, one for Qt's texts and one for the program's:
    // Japanese is QtJa (0) and StolvexJa (4), so loading a language fully takes two lookups.
    translations = {
        {Translations::QtJa, QStringLiteral("://translations/qtbase_ja.qm")},
        {Translations::QtRu, QStringLiteral("://translations/qtbase_ru.qm")},
        {Translations::QtEn, QStringLiteral("://translations/qtbase_en.qm")},
        {Translations::QtZhCN, QStringLiteral("://translations/qtbase_zh_CN.qm")},
        {Translations::StolvexJa, QStringLiteral("://translations/stolvex_ja.qm")},
        {Translations::StolvexRu, QStringLiteral("://translations/stolvex_ru.qm")},
        {Translations::StolvexEn, QStringLiteral("://translations/stolvex_en.qm")},
        {Translations::StolvexZhCN, QStringLiteral("://translations/stolvex_zh_CN.qm")},
    };
    arrow = {
        {ArrowICO::Down, QStringLiteral("://img/arrows/arrow_down_25px.png")},
        {ArrowICO::Up, QStringLiteral("://img/arrows/arrow_up_25px.png")},
    };
}

// A lookup may run while another unit's statics are still being initialised, so registration is
// repeated here ahead of the table. The local static is built on the first call, and the language
// makes concurrent first calls wait for it.
const Maps& maps()
{
    ResoursesWrapper::initResources();
    static const Maps table;
    return table;
}

} // namespace

// The key's type selects the overload and so the map. TokenICO::Red and SortICO::Clear both have
// the value 2, yet they reach different tables.
QString ResoursesWrapper::operator[](TokenICO key) const
{
    return maps().token.value(key);
}

QString ResoursesWrapper::operator[](SDStoreICO key) const
{
    return maps().sdStore.value(key);
}

QString ResoursesWrapper::operator[](StatusICO key) const
{
    // value() does not insert: a StatusICO cast from 2 finds no entry and yields a null QString,
    // and the map stays as it was.
    return maps().status.value(key);
}

QString ResoursesWrapper::operator[](MessageICO key) const
{
    return maps().message.value(key);
}

QString ResoursesWrapper::operator[](SearchICO key) const
{
    return maps().search.value(key);
}

QString ResoursesWrapper::operator[](SortICO key) const
{
    return maps().sort.value(key);
}

QString ResoursesWrapper::operator[](Translations key) const
{
    return maps().translations.value(key);
}

QString ResoursesWrapper::operator[](ArrowICO key) const
{
    return maps().arrow.value(key);
}

QStringList ResoursesWrapper::allPaths() const
{
    const Maps& m = maps();
    QStringList out;
    // values() follows ascending key order, so the list has a fixed order: three token paths
    // first, two arrows last, 31 entries in all. A map left out of this chain would escape the
    // existence checks.
    out << m.token.values() << m.sdStore.values() << m.status.values() << m.message.values() << m.search.values()
        << m.sort.values() << m.translations.values() << m.arrow.values();
    return out;
}
