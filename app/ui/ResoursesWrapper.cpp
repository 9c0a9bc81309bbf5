/*
 * Fills one map per kind of resource with fixed paths and registers the embedded data behind them.
 * The header defines a static table, so each unit that includes it runs this constructor for a
 * copy of its own, and no unit depends on another's table being built first. The registration is
 * shared by all the copies and goes through initResources(), which code without a table can call
 * directly.
 */
#include "ui/ResoursesWrapper.h"

#include <mutex>

#include <QStringList>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerStolvexResources()
{
    Q_INIT_RESOURCE(stolvex);
}

void ResoursesWrapper::initResources()
{
    // The constructor comes here once for each unit's table, and call_once lets only the first
    // call register. The flag has a constexpr constructor, so it is ready even while other units'
    // static objects are still being built.
    static std::once_flag once;
    std::call_once(once, registerStolvexResources);
}

ResoursesWrapper::ResoursesWrapper()
{
    // The maps hold only path strings and would fill without this, but opening a path needs the
    // registered data.
    initResources();
    m_token = {
        {TokenICO::Gray, QStringLiteral("://img/token-icons/token_gray_18px.png")},
        {TokenICO::Green, QStringLiteral("://img/token-icons/token_green_18px.png")},
        {TokenICO::Red, QStringLiteral("://img/token-icons/token_red_18px.png")},
    };
    m_sdStore = {
        {SDStoreICO::Black, QStringLiteral("://img/sd_storage_black_24px.png")},
        {SDStoreICO::Green, QStringLiteral("://img/sd_storage_green_24px.png")},
    };
    m_status = {
        {StatusICO::Success, QStringLiteral("://img/status-icons/succes_icon_green_30px.png")},
        {StatusICO::Warning, QStringLiteral("://img/status-icons/warning_triangle_20px.png")},
        {StatusICO::BlackWarning, QStringLiteral("://img/status-icons/triang-blk-excl-20.png")},
    };
    // MessageFBox reads these five keys in the order 0 to 4 to build its icon list.
    m_message = {
        {MessageICO::Info, QStringLiteral("://img/message_icon/dlg-icon-info.png")},
        {MessageICO::Question, QStringLiteral("://img/message_icon/dlg-icon-question.png")},
        {MessageICO::Success, QStringLiteral(":/img/message_icon/dlg-icon-success.png")},
        {MessageICO::Error, QStringLiteral("://img/message_icon/dlg-icon-error.png")},
        {MessageICO::Warning, QStringLiteral("://img/message_icon/dlg-icon-warn.png")},
    };
    m_search = {
        {SearchICO::FilterRed, QStringLiteral("://img/search-icons/filter_red_24px.png")},
        {SearchICO::Date, QStringLiteral("://img/search-icons/search_date_16px.png")},
        {SearchICO::SearchBig, QStringLiteral("://img/search-icons/search_big_24px.png")},
        {SearchICO::SearchRed, QStringLiteral("://img/search-icons/search_red_16px.png")},
        {SearchICO::SearchGrey, QStringLiteral("://img/search-icons/search_gre_18px.png")},
    };
    m_sort = {
        {SortICO::Forward, QStringLiteral("://img/sort-icons/sort_fwd_blk_24px.png")},
        {SortICO::Backward, QStringLiteral("://img/sort-icons/sort_bwd_blk_24px.png")},
        {SortICO::Clear, QStringLiteral("://img/sort-icons/clear_blk_4_24px.png")},
    };
    // QMap sorts by key, so the order of the entries here has no effect on lookups or on
    // allPaths().
    m_translations = {
        {Translations::QtJa, QStringLiteral("://translations/qtbase_ja.qm")},
        {Translations::QtRu, QStringLiteral("://translations/qtbase_ru.qm")},
        {Translations::QtEn, QStringLiteral("://translations/qtbase_en.qm")},
        {Translations::QtZhCN, QStringLiteral("://translations/qtbase_zh_CN.qm")},
        {Translations::StolvexJa, QStringLiteral("://translations/stolvex_ja.qm")},
        {Translations::StolvexRu, QStringLiteral("://translations/stolvex_ru.qm")},
        {Translations::StolvexEn, QStringLiteral("://translations/stolvex_en.qm")},
        {Translations::StolvexZhCN, QStringLiteral("://translations/stolvex_zh_CN.qm")},
    };
    m_arrow = {
        {ArrowICO::Down, QStringLiteral("://img/arrows/arrow_down_25px.png")},
        {ArrowICO::Up, QStringLiteral("://img/arrows/arrow_up_25px.png")},
    };
}

QStringList ResoursesWrapper::allPaths() const
{
    // Each map adds its values in key order: 3 token paths take indexes 0-2, 2 storage paths 3-4,
    // 3 status paths 5-7, and so on to 31 in all. A new map has to be added here by hand, or the
    // checks on this list miss its paths.
    QStringList out;
    out << m_token.values() << m_sdStore.values() << m_status.values() << m_message.values() << m_search.values()
        << m_sort.values() << m_translations.values() << m_arrow.values();
    return out;
}
