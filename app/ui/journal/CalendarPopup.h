#pragma once
#include <QDate>
#include <QDialog>
#include <QPointer>

class QCalendarWidget;

// The day chooser of the date-range pop-up: a calendar in a frameless pop-up
// that a click on a day accepts. Only one bound is in force at a time.
class CalendarPopup : public QDialog {
    Q_OBJECT
public:
    explicit CalendarPopup(QWidget* parent = nullptr);

    // The minimum becomes date, the maximum returns to the calendar's own.
    void setMinimumDate(const QDate& date);
    // The maximum becomes date, the minimum returns to the calendar's own.
    void setMaximumDate(const QDate& date);
    QDate selectedDate() const;

public Q_SLOTS:
    void dateSelected(const QDate& date);

private:
    QPointer<QCalendarWidget> m_calendar;
    QDate m_initialMinimum;
    QDate m_initialMaximum;
};
