/*
 * Gathers the values of both pop-ups and the NSD flag into one stored filter. FilterDetails()
 * refreshes just the fields that belong to the reporting object and sets kind to name it; the
 * other fields keep their earlier values.
 */
#include "ui/journal/EventLogImpl.h"

#include <QWidget>

#include "ui/journal/DateRangePicker.h"
#include "ui/journal/SearchTextPicker.h"

// These connections are resolved by name at run time: renaming the main window's slot still
// compiles, but the connection then fails with a warning.
EventLogImpl::EventLogImpl(QWidget* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow)
{
    m_dateRangePicker = new DateRangePicker(mainWindow);
    m_searchTextPicker = new SearchTextPicker(mainWindow);
    // The receiver is the main window class, which this library cannot name.
    connect(m_dateRangePicker, SIGNAL(DateRangePicked()), mainWindow, SLOT(onEventLogFilterPicked()));
    connect(m_searchTextPicker, SIGNAL(SearchTextPicked()), mainWindow, SLOT(onEventLogFilterPicked()));
    connect(this, SIGNAL(NsdCheckChanged()), mainWindow, SLOT(onEventLogFilterPicked()));
}

void EventLogImpl::InitEventLog()
{
    if (m_dateRangePicker)
        m_dateRangePicker->InitDateRangePicker();
    if (m_searchTextPicker)
        m_searchTextPicker->InitSearchPicker();
}

JournalFilter EventLogImpl::FilterDetails(QObject* sender)
{
    if (!sender) {
        m_lastFilter.kind = JournalFilter::Other;
    } else if (sender == m_dateRangePicker || sender == this) {
        // Dates, sort and NSD flag are refreshed together for both senders; kind alone tells which
        // one reported.
        m_lastFilter.kind = sender == this ? JournalFilter::Nsd : JournalFilter::DateRange;
        if (m_dateRangePicker) {
            const DateRangeFilter* range = m_dateRangePicker->EventFilter();
            m_lastFilter.from = range->from;
            m_lastFilter.to = range->to;
            m_lastFilter.sort = range->sort;
        }
        m_lastFilter.nsd = m_nsd;
    } else if (sender == m_searchTextPicker) {
        m_lastFilter.kind = JournalFilter::Search;
        m_lastFilter.text = m_searchTextPicker->SearchText();
    } else {
        m_lastFilter.kind = JournalFilter::Other;
    }
    return m_lastFilter;
}

void EventLogImpl::nsdCheckStateChanged(bool checked)
{
    // Stored before the signal, because the connected slot runs at once and FilterDetails() reads
    // m_nsd.
    m_nsd = checked;
    Q_EMIT NsdCheckChanged();
}

QPoint EventLogImpl::PositionPopupWidget()
{
    // sender() is set only while a signal is running one of the Show slots. After a direct call it
    // is null, and the main window's position serves instead.
    auto* header = qobject_cast<QWidget*>(sender());
    if (!header)
        return m_mainWindow ? m_mainWindow->pos() : QPoint();
    // Three label heights below the label's top: a label at y 40, 20 high, gives 100 before the
    // parents' offsets are added.
    QPoint at = header->pos() + QPoint(0, 3 * header->frameGeometry().height());
    for (QWidget* p = header->parentWidget(); p; p = p->parentWidget()) {
        at += p->pos();
        if (p == m_mainWindow)
            break;
    }
    return at;
}

void EventLogImpl::ShowDateRangePicker()
{
    if (!m_dateRangePicker)
        return;
    m_dateRangePicker->move(PositionPopupWidget());
    m_dateRangePicker->show();
}

void EventLogImpl::ShowSearchEvent()
{
    if (!m_searchTextPicker)
        return;
    m_searchTextPicker->Reposition(PositionPopupWidget());
    m_searchTextPicker->show();
}
