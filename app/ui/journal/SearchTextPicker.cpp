/*
 * Shows a small frameless pop-up with an icon and a line edit, and reports the typed text when
 * Return is pressed. The edit's width is set with InitSearchPicker(), the place with Reposition(),
 * and show() opens the pop-up. The width should be set first, because Reposition() sizes the
 * pop-up around its contents. SearchText() reads straight from the edit, so no second copy of the
 * text is kept.
 */
#include "ui/journal/SearchTextPicker.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>

#include "ui/framework/ResoursesWrapper.h"

namespace {
// Nearly the journal's longest event name (successful account authentication).
const QString kWidestText = QStringLiteral("Успешная аутентификация учетной записи.");
} // namespace

const QString SearchTextPicker::m_styleSheet = QStringLiteral("QDialog{\n"
                                                              "border: 0px solid rgba(35, 35, 35, 0.15);\n"
                                                              "border-radius: 3px;\n"
                                                              "background-color:white;\n"
                                                              "padding: 1px;\n"
                                                              "}\n"
                                                              "QLineEdit{\n"
                                                              "border: 0px;\n"
                                                              "font-family: 'Ubuntu';\n"
                                                              "font-style: normal;\n"
                                                              "font-weight: 400;\n"
                                                              "font-size: 15px;\n"
                                                              "line-height: 16px;\n"
                                                              "background-color:transparent;\n"
                                                              "}\n"
                                                              "QLabel #searchMagnifierIcon{\n"
                                                              "background-color:transparent;\n"
                                                              "}\n");

SearchTextPicker::SearchTextPicker(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("searchTextPicker"));
    setStyleSheet(m_styleSheet);

    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("searchMagnifierIcon"));
    m_icon->setFocusPolicy(Qt::NoFocus);
    m_icon->setPixmap(QPixmap(Resourses[SearchICO::SearchGrey]));

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("searchTextEdit"));
    m_edit->setPlaceholderText(tr("Search"));

    m_layout = new QHBoxLayout();
    m_layout->setObjectName(QStringLiteral("searchHBLayout"));
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->addWidget(m_icon);
    m_layout->addWidget(m_edit);
    setLayout(m_layout);

    // Qt runs the slots in the order they were connected, so SearchTextPicked goes out before
    // accept() hides the pop-up. Closing it with Escape or a click outside emits no
    // SearchTextPicked.
    connect(m_edit, &QLineEdit::returnPressed, this, &SearchTextPicker::SearchTextPicked);
    connect(m_edit, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void SearchTextPicker::InitSearchPicker()
{
    // Measured in the edit's present font, so a later font change needs another call. Longer text
    // can still be typed; it scrolls inside the edit.
    m_edit->setFixedWidth(QFontMetrics(m_edit->font()).horizontalAdvance(kWidestText));
}

void SearchTextPicker::Reposition(const QPoint& point)
{
    adjustSize();
    // The pop-up is a window, so point is in screen coordinates. With an icon 16 wide and
    // point.x() 300, the pop-up goes to 300 - 16 - 10 - 10 = 264, and the edit begins at 264 + 10
    // + 16 + 10 = 300.
    move(point.x() - m_icon->frameGeometry().width() - m_layout->contentsMargins().left() - m_layout->spacing(),
         point.y());
}

// Hides QWidget::show(), which is not virtual: a call through a QWidget or QDialog pointer skips
// the clearing and the focus.
void SearchTextPicker::show()
{
    m_edit->clear();
    QDialog::show();
    m_edit->setFocus();
}

QString SearchTextPicker::SearchText() const
{
    return m_edit->text();
}
