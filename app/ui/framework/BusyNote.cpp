#include "ui/framework/BusyNote.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <algorithm>

void BusyNote::show(const QString& text)
{
    place(text);
    m_timer->start();
}

void BusyNote::showLasting(const QString& text)
{
    m_lasting = text;
    // A short note still showing keeps its seconds; the lasting one follows.
    if (m_timer && m_timer->isActive())
        return;
    place(text);
}

void BusyNote::place(const QString& text)
{
    if (!m_label) {
        m_label = new QLabel(m_window);
        m_label->setObjectName(QStringLiteral("busy_note_lbl"));
        m_label->setWordWrap(true);
        m_label->setAlignment(Qt::AlignCenter);
        m_label->setStyleSheet(QStringLiteral("background: #232323; color: #FFFFFF; border-radius: 5px; "
                                              "padding: 8px; font-size: 13px;"));
        m_timer = new QTimer(m_window);
        m_timer->setSingleShot(true);
        m_timer->setInterval(4000);
        QObject::connect(m_timer, &QTimer::timeout, m_label, [this] {
            if (m_lasting.isEmpty())
                m_label->hide();
            else
                place(m_lasting);
        });
    }
    m_label->setText(text);
    const int margin = 12;
    const int width = std::max(1, m_window->width() - 2 * margin);
    // Measured with its style sheet applied: the padding and the font size
    // decide how tall the note's lines are.
    m_label->ensurePolished();
    const int height =
        std::min(m_window->height(), std::max(m_label->heightForWidth(width), m_label->minimumSizeHint().height()));
    m_label->setGeometry(margin, std::max(0, m_window->height() - height - margin), width, height);
    // Over a busy window whose controls are off, the note itself stays legible.
    m_label->setEnabled(true);
    m_label->raise();
    m_label->show();
}

void BusyNote::hide()
{
    m_lasting.clear();
    if (m_timer)
        m_timer->stop();
    if (m_label)
        m_label->hide();
}
