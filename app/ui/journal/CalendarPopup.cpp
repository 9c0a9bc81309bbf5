/*
 * Runs a calendar as a pop-up dialog: the caller sets a bound, calls exec() and, if it was
 * accepted, reads selectedDate().
 */
#include "ui/journal/CalendarPopup.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

CalendarPopup::CalendarPopup(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    m_calendar = new QCalendarWidget(this);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Saved before a bound is set: each setter passes one of these to lift the opposite bound that
    // an earlier opening left behind.
    m_initialMinimum = m_calendar->minimumDate();
    m_initialMaximum = m_calendar->maximumDate();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CalendarPopup::dateSelected);
}

void CalendarPopup::setMinimumDate(const QDate& date)
{
    m_calendar->setDateRange(date, m_initialMaximum);
}

void CalendarPopup::setMaximumDate(const QDate& date)
{
    m_calendar->setDateRange(m_initialMinimum, date);
}

QDate CalendarPopup::selectedDate() const
{
    return m_calendar->selectedDate();
}

void CalendarPopup::dateSelected(const QDate&)
{
    accept();
}
