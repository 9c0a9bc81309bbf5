#pragma once
#include <memory>

#include <QDialog>
#include <QPointer>

#include "ui/journal/DateRangeFilter.h"

class CalendarPopup;
class Ui_DateRangePicker;

// The journal's date filter pop-up: a from and a to date chosen on a
// calendar, a sort switch and a reset. Every change emits DateRangePicked;
// the range itself is read through EventFilter().
class DateRangePicker : public QDialog {
    Q_OBJECT
public:
    explicit DateRangePicker(QWidget* parent = nullptr);
    ~DateRangePicker() override;

    // From 1970-01-01 to 2038-01-18, sort forward; emits nothing.
    void InitDateRangePicker();
    // Valid as long as the picker lives.
    DateRangeFilter* EventFilter() noexcept { return m_filter.get(); }

    void uiDateFields();
    static QString formPickerDate(const QDate& date);

    static const QDate kDefaultFrom;
    static const QDate kDefaultTo;

Q_SIGNALS:
    void DateRangePicked();

public Q_SLOTS:
    void OnCalendarRequest();
    void OnSort();
    void OnReset();

private:
    static QString actionText(const QString& iconPath, const QString& word);
    QString sortText() const;

    std::unique_ptr<Ui_DateRangePicker> m_ui;
    std::unique_ptr<DateRangeFilter> m_filter;
    QPointer<CalendarPopup> m_calendar;
};
