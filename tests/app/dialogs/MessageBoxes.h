#pragma once
// Answers every message box of the program as it shows and keeps what it
// said. It touches no other window, so the dialogs under a box close by
// themselves, however late the machine runs the next event.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include "ui/messages/MessageFBox.h"

namespace dlgtest {

class MessageBoxes : public QObject {
public:
    struct Box {
        int messageType = -1;
        QString text; // every label's text, '\n'-joined
    };

    MessageBoxes() { qApp->installEventFilter(this); }
    ~MessageBoxes() override { qApp->removeEventFilter(this); }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    const QList<Box>& boxes() const { return m_boxes; }
    QString report() const
    {
        QStringList texts;
        for (const Box& box : m_boxes)
            texts << box.text;
        return texts.join(QStringLiteral(" | "));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<MessageFBox*>(watched);
        if (box && event->type() == QEvent::Show) {
            QStringList labels;
            for (const QLabel* label : box->findChildren<QLabel*>())
                if (!label->text().isEmpty())
                    labels << label->text();
            m_boxes << Box{box->property("messageType").toInt(), labels.join(QLatin1Char('\n'))};
            QTimer::singleShot(0, box, &QDialog::accept);
        }
        return false;
    }

private:
    QList<Box> m_boxes;
};

} // namespace dlgtest
