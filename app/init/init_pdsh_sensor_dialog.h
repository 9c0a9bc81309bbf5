#pragma once
// The random-number dialog: shows one random symbol at a time; each symbol
// the user types, with the keystroke's time in microseconds, goes to the
// engine's keystroke-entropy generator. Once its estimate reaches 259 bits
// the dialog enables OK, and the caller draws bytes with genRandom.
//
// The collected samples are secret: the context is wiped with the dialog,
// and the expected symbol reaches the log at debug level only.

#include <QLinearGradient>
#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>

#include "core/keystroke_entropy.h"
#include "ui/framework/BaseDialog.h"

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimerEvent;

enum SymbolColor : int { RedColor = 0, GreenColor = 1, BlackColor = 2 };

// One copy in the program (inline), not one per including file.
inline const QMap<SymbolColor, QString> COLOR_STYLE = {
    {SymbolColor::RedColor, QStringLiteral("QLabel { color: red;}")},
    {SymbolColor::GreenColor, QStringLiteral("QLabel { color: green;}")},
    {SymbolColor::BlackColor, QStringLiteral("QLabel { color: black;}")},
};
inline const QString simbolFrameStyle =
    QStringLiteral("QLabel { border-radius: 3px;border: 1px solid #E8E8E8;font-size: 36px;font-weight: 400;}");

// The colour of a gradient at a position, and the blend of two colours.
QColor getColorAt(const QLinearGradient& gradient, double position);
QColor interpolateColor(const QColor& from, const QColor& to, double fraction);

class BioDlg : public BaseDialog {
    Q_OBJECT
public:
    // Microseconds since the Unix epoch of a keystroke.
    using Clock = std::function<uint64_t()>;

    explicit BioDlg(QWidget* parent = nullptr);
    ~BioDlg() override;

    // Fills `size` bytes from the collected entropy. The buffer is zeroed
    // first and again when the engine fails; false then (nothing usable).
    bool genRandom(void* buffer, unsigned long size);

    // The time source of keystrokes (the system clock unless replaced).
    void setClock(Clock clock) { m_clock = std::move(clock); }
    int symbolTimerId() const { return m_symbolTimer; }
    int tickTimerId() const { return m_tickTimer; }

public Q_SLOTS:
    void okPressed();

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showNewSymbol(SymbolColor color);
    void setNewPercantageOfProgress(unsigned char percent);
    void setNewPercantageOfProgressTime(unsigned char percent);
    void releaseTimer(int& id);
    void setLabelTextColour(QLabel* label, unsigned char percent);
    unsigned char percentOf(double estimate) const;

    QLabel* m_title;
    QLabel* m_symbol;
    QLabel* m_percent;
    QProgressBar* m_quality;
    QProgressBar* m_time;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QGridLayout* m_grid;
    QHBoxLayout* m_buttons;
    QLinearGradient m_gradient;
    int m_symbolTimer = -1;
    int m_tickTimer = -1;
    KeystrokeEntropy m_entropy;
    const uint64_t m_required = 259;
    bool inProgress = false;
    double lastFval = 0;
    Clock m_clock;
};
