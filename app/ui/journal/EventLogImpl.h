#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>

#include "ui/journal/JournalFilter.h"

class DateRangePicker;
class SearchTextPicker;
class QWidget;

// Controller of the journal page's filter pop-ups. It owns neither pop-up
// (both belong to the main window), places them under the header label that
// was clicked, and keeps the last filter. Every pop-up report and every NSD
// change reaches the main window's onEventLogFilterPicked(), which asks
// FilterDetails() with the signal's sender.
class EventLogImpl : public QObject {
    Q_OBJECT
public:
    explicit EventLogImpl(QWidget* mainWindow);

    // Resets both pop-ups; the last filter is kept.
    void InitEventLog();
    // Updates the last filter from the reporting object and returns a copy.
    JournalFilter FilterDetails(QObject* sender);

    DateRangePicker* dateRangePicker() const { return m_dateRangePicker; }
    SearchTextPicker* searchTextPicker() const { return m_searchTextPicker; }

Q_SIGNALS:
    void NsdCheckChanged();

public Q_SLOTS:
    void ShowDateRangePicker();
    void ShowSearchEvent();
    void nsdCheckStateChanged(bool checked);

private:
    QPoint PositionPopupWidget();

    QPointer<DateRangePicker> m_dateRangePicker;
    QPointer<SearchTextPicker> m_searchTextPicker;
    bool m_nsd = false;
    QWidget* m_mainWindow;
    JournalFilter m_lastFilter;
};
