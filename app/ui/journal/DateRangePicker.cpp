/*
 * Keeps a date range and a sort value in m_filter and mirrors them in the labels. Both dates are
 * null until InitDateRangePicker() or a reset fills them. Each click handler updates m_filter
 * before it emits DateRangePicked, so a listener that reads EventFilter() sees the new values.
 */
#include "ui/journal/DateRangePicker.h"

#include "ui/journal/CalendarPopup.h"
#include "ui/widgets/ClickableQLabel.h"
#include "ui/framework/ResoursesWrapper.h"
#include "ui_DateRangePicker.h"

const QDate DateRangePicker::kDefaultFrom(1970, 1, 1);
const QDate DateRangePicker::kDefaultTo(2038, 1, 18);

DateRangePicker::DateRangePicker(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui_DateRangePicker>()),
      m_filter(std::make_unique<DateRangeFilter>())
{
    m_ui->setupUi(this);
    m_calendar = new CalendarPopup(this);
    connect(m_ui->label_12, &ClickableQLabel::clicked, this, &DateRangePicker::OnCalendarRequest);
    connect(m_ui->label_14, &ClickableQLabel::clicked, this, &DateRangePicker::OnCalendarRequest);
    connect(m_ui->label_21, &ClickableQLabel::clicked, this, &DateRangePicker::OnSort);
    connect(m_ui->label_31, &ClickableQLabel::clicked, this, &DateRangePicker::OnReset);
}

DateRangePicker::~DateRangePicker() = default;

QString DateRangePicker::formPickerDate(const QDate& date)
{
    return QStringLiteral("<html><table><tr><td valign=\"middle\">") + date.toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral("</td><td valign=\"bottom\"><img src='") + Resourses[ArrowICO::Down] +
           QStringLiteral("'></td></tr></table></html>");
}

QString DateRangePicker::actionText(const QString& iconPath, const QString& word)
{
    return QStringLiteral("<html><table><tr><td valign=\"bottom\"><img src='") + iconPath +
           QStringLiteral("'></td><td></td><td></td><td valign=\"middle\">") + word +
           QStringLiteral("</td></tr></table></html>");
}

QString DateRangePicker::sortText() const
{
    return actionText(Resourses[m_filter->sort == 2 ? SortICO::Backward : SortICO::Forward], tr("Sort"));
}

void DateRangePicker::InitDateRangePicker()
{
    m_filter->from = kDefaultFrom;
    m_filter->to = kDefaultTo;
    m_filter->sort = 1;
    uiDateFields();
    m_ui->label_31->setText(actionText(Resourses[SortICO::Clear], tr("Reset")));
}

void DateRangePicker::uiDateFields()
{
    m_ui->label_12->setText(formPickerDate(m_filter->from));
    m_ui->label_14->setText(formPickerDate(m_filter->to));
    m_ui->label_21->setText(sortText());
}

void DateRangePicker::OnCalendarRequest()
{
    auto* label = qobject_cast<QWidget*>(sender());
    if (!label || !m_calendar)
        return;
    // The calendar opens right below the label. With the label at (10, 20), 30 high, in a picker
    // at (200, 100), the sum is (210, 150). The walk stops at the picker because a window's pos()
    // is already a screen position.
    QPoint at = label->pos() + QPoint(0, label->frameGeometry().height());
    for (QWidget* p = label->parentWidget(); p; p = p->parentWidget()) {
        at += p->pos();
        if (qobject_cast<DateRangePicker*>(p))
            break;
    }
    const bool isFrom = label == m_ui->label_12;
    // The other end of the range limits the calendar, so a pick cannot put from after to; the same
    // day for both is allowed.
    if (isFrom)
        m_calendar->setMaximumDate(m_filter->to);
    else
        m_calendar->setMinimumDate(m_filter->from);

    m_calendar->adjustSize();
    m_calendar->move(at);
    // Closing the calendar without a click on a day leaves the filter as it was and emits nothing.
    if (m_calendar->exec() != QDialog::Accepted)
        return;
    const QDate chosen = m_calendar->selectedDate();
    if (isFrom)
        m_filter->from = chosen;
    else
        m_filter->to = chosen;
    if (auto* dateLabel = qobject_cast<QLabel*>(label))
        dateLabel->setText(formPickerDate(chosen));
    // A pick after a reset turns sort 0 into 1, while backward (2) is kept. The sort label needs
    // no update, since 0 and 1 show the same icon.
    if (m_filter->sort != 2)
        m_filter->sort = 1;
    Q_EMIT DateRangePicked();
}

void DateRangePicker::OnSort()
{
    // Both 0 and 1 become 2, so the first click after a reset sorts backward.
    m_filter->sort = m_filter->sort == 2 ? 1 : 2;
    m_ui->label_21->setText(sortText());
    Q_EMIT DateRangePicked();
}

void DateRangePicker::OnReset()
{
    m_filter->from = kDefaultFrom;
    m_filter->to = kDefaultTo;
    // The dates match those of InitDateRangePicker(), but sort becomes 0 instead of 1, which lets
    // a reader of the filter tell a reset from a forward sort.
    m_filter->sort = 0;
    uiDateFields();
    Q_EMIT DateRangePicked();
}
