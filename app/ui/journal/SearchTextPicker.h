#pragma once
#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QLabel;
class QLineEdit;

// The journal's search pop-up: a magnifier and a line edit; Return reports
// the text (SearchTextPicked) and closes the pop-up.
class SearchTextPicker : public QDialog {
    Q_OBJECT
public:
    explicit SearchTextPicker(QWidget* parent = nullptr);

    // Fixes the edit's width to that of the longest journal event name.
    void InitSearchPicker();
    // Places the pop-up so that its edit begins at point.
    void Reposition(const QPoint& point);
    // Empties the edit, shows the pop-up and focuses the edit.
    void show();
    // The typed text; kept after the pop-up closed, until the next show().
    QString SearchText() const;

    static const QString m_styleSheet;

Q_SIGNALS:
    void SearchTextPicked();

private:
    QPointer<QLabel> m_icon;
    QPointer<QLineEdit> m_edit;
    QPointer<QHBoxLayout> m_layout;
};
