#pragma once
#include <QObject>

// Turns a watched widget's mouse enter and leave into signals; the widget
// itself never sees those two events.
class HoverEventFilter : public QObject {
    Q_OBJECT
public:
    explicit HoverEventFilter(QObject* parent = nullptr);

Q_SIGNALS:
    void HoverIn(QObject* watched);
    void HoverOut(QObject* watched);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
