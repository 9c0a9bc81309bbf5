#pragma once
#include <QLabel>

// A label that reports a left-button press as clicked().
class ClickableQLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableQLabel(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
