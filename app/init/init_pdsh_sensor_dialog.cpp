/*
 * Collects randomness from typing: a symbol stands for ten seconds, and a letter or digit pressed
 * meanwhile goes with its time to m_entropy, whose verdict colours the symbol and whose estimate
 * fills the lower bar. showNewSymbol draws the next symbol and restarts both timers, so
 * keyPressEvent and timerEvent both lead back to it. Once the estimate suffices, keyPressEvent
 * stops the timers and enables OK, and genRandom can then draw bytes for as long as the dialog
 * object exists. inProgress keeps a key that arrives while another is being handled away from the
 * generator.
 */
#include "init/init_pdsh_sensor_dialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegExp>
#include <QThread>
#include <QTimerEvent>

#include <chrono>
#include <cmath>
#include <cstring>

#include "ui/framework/app_log.h"

namespace {

// The labels lie over the progress bars, so the nearly transparent background replaces the opaque
// one that the dialog's QWidget rule would give them. The space before "color" matters:
// setLabelTextColour finds the entry by it.
const char* const kLabelStyle = "font-style: normal; font-size: 12px; font-weight: 400; color: #FFFFFF; "
                                "background-color: rgba(0, 0, 0, 0.01); padding: 0; ";

const char* const kDialogStyle =
    "QDialog { background-color: #F7F7F7; border: none; }"
    "QWidget { font-size: 14px; font-weight: 400; line-height: 105%; color: #232323; border: none;"
    " background-color: #F7F7F7; }"
    "QProgressBar { border: 1px solid grey; border-radius: 3px; background-color: #FFFFFF; padding: 3px; }"
    "QProgressBar::chunk { background-color: #27AE60; }"
    "QPushButton { border: 1px solid rgba(35, 35, 35, 0.15); border-radius: 5px; text-align: center;"
    " font-size: 14px; }"
    "QPushButton#ok_btn { background-color: #E74117; color: #FFFFFF; font-weight: 700; }"
    "QPushButton#ok_btn:hover { background-color: #E03F16; }"
    "QPushButton#ok_btn:pressed { background-color: #C93813; }"
    "QPushButton#cancel_btn { background-color: #FFFFFF; color: #000000; }"
    "QPushButton#cancel_btn:hover { background-color: #D7D7D7; }"
    "QPushButton#cancel_btn:pressed { background-color: rgba(215, 215, 215, 0.12); }"
    // The named rules above outrank a bare :disabled, so each button repeats it.
    "QPushButton:disabled, QPushButton#ok_btn:disabled, QPushButton#cancel_btn:disabled {"
    " color: rgba(0, 0, 0, 0.24); background-color: rgba(32, 32, 32, 0.06); border: none; }";

uint64_t systemMicroseconds()
{
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    return static_cast<uint64_t>(ns.count()) / 1000u;
}

// The maximum is the bar's unit: 10 for the seconds of a symbol, 259 for the bits of the estimate.
// The bar's own text is off because a label over it shows the text.
QProgressBar* bar(QWidget* parent, const char* name, int maximum)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(0, maximum);
    b->setValue(0);
    b->setTextVisible(false);
    b->setFixedWidth(300);
    b->setMaximumHeight(20);
    b->setContentsMargins(0, 0, 0, 0);
    return b;
}

} // namespace

// Blends each channel linearly and cuts the fraction off. Halfway from #27AE60 to white, red is 39
// + 0.5 * 216 = 147, green 214 and blue 175, which gives #93D6AF.
QColor interpolateColor(const QColor& from, const QColor& to, double fraction)
{
    auto mix = [fraction](int a, int b) { return static_cast<int>(a + fraction * (b - a)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

// Positions at or beyond the end stops take the end colours. Between them the loop leaves the last
// stop at or before the position in lower and the first at or after it in upper; this relies on
// the stops being sorted by position, as QGradient keeps them.
QColor getColorAt(const QLinearGradient& gradient, double position)
{
    const QGradientStops stops = gradient.stops();
    if (stops.isEmpty())
        return QColor();
    if (position <= stops.first().first)
        return stops.first().second;
    if (position >= stops.last().first)
        return stops.last().second;
    QGradientStop lower = stops.first();
    QGradientStop upper = stops.last();
    for (const QGradientStop& stop : stops) {
        if (stop.first <= position)
            lower = stop;
        if (stop.first >= position) {
            upper = stop;
            break;
        }
    }
    // A position exactly on an inner stop makes lower and upper the same stop; the division below
    // would then be by zero.
    if (qFuzzyCompare(lower.first, upper.first))
        return lower.second;
    return interpolateColor(lower.second, upper.second, (position - lower.first) / (upper.first - lower.first));
}

BioDlg::BioDlg(QWidget* parent) : BaseDialog(parent), m_clock(systemMicroseconds)
{
    setObjectName(QStringLiteral("BioDlg"));
    resize(383, 246);
    setMinimumSize(383, 246);
    setMaximumSize(383, 246);
    setStyleSheet(QLatin1String(kDialogStyle));
    setContentsMargins(23, 13, 23, 13);

    // Green for text over an empty bar, white for text over a full one. The alpha of 1 has no
    // effect on the labels, since QColor::name() writes only red, green and blue.
    m_gradient.setColorAt(0.0, QColor(0x27, 0xAE, 0x60, 1));
    m_gradient.setColorAt(1.0, QColor(0xFF, 0xFF, 0xFF, 1));

    m_grid = new QGridLayout(this);
    m_time = bar(this, "time_bar", 10);
    m_grid->addWidget(m_time, 0, 0, 1, 2, Qt::AlignCenter);
    // Shares the grid cell of the time bar and is created after it, so it is painted on top. The
    // percent label does the same over the quality bar.
    m_title = new QLabel(tr("Enter the simbol"), this);
    m_title->setObjectName(QStringLiteral("title_label"));
    m_title->setStyleSheet(QLatin1String(kLabelStyle));
    m_grid->addWidget(m_title, 0, 0, 1, 2, Qt::AlignCenter);

    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("symbol_label"));
    m_symbol->setFrameShape(QFrame::StyledPanel);
    m_symbol->setLineWidth(2);
    QFont font = m_symbol->font();
    font.setPointSize(40);
    m_symbol->setFont(font);
    m_symbol->setMinimumSize(60, 56);
    m_symbol->setAlignment(Qt::AlignCenter);
    m_grid->addWidget(m_symbol, 1, 0, 1, 2, Qt::AlignCenter);

    m_quality = bar(this, "quality_bar", static_cast<int>(m_required));
    m_grid->addWidget(m_quality, 2, 0, 1, 2, Qt::AlignCenter);
    m_percent = new QLabel(QStringLiteral("0%"), this);
    m_percent->setObjectName(QStringLiteral("percent_label"));
    m_percent->setStyleSheet(QLatin1String(kLabelStyle));
    // The label style is white, for text over a full bar; over the empty bar
    // the text takes the gradient's colour for 0%.
    setLabelTextColour(m_percent, 0);
    m_grid->addWidget(m_percent, 2, 0, 1, 2, Qt::AlignCenter);

    m_buttons = new QHBoxLayout();
    m_buttons->setSpacing(13);
    m_buttons->setContentsMargins(0, 0, 10, 0);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("ok_btn"));
    m_ok->setEnabled(false);
    m_ok->setFixedSize(90, 40);
    m_cancel = new QPushButton(tr("Cancle"), this);
    m_cancel->setObjectName(QStringLiteral("cancel_btn"));
    m_cancel->setFixedSize(90, 40);
    m_buttons->addWidget(m_ok);
    m_buttons->addWidget(m_cancel);
    m_grid->addLayout(m_buttons, 3, 0, 1, 2, Qt::AlignRight);

    connect(m_cancel, &QPushButton::pressed, this, &QDialog::reject);
    connect(m_ok, &QPushButton::pressed, this, &BioDlg::okPressed);
    setWindowTitle(tr("Bio-sensor of random numbers"));
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);

    if (!m_entropy.start(m_required))
        APP_LOG(APP_LOG_ERROR, "Unable to init bio random engine: %s", m_entropy.failure());
    // The progress bar leaves key presses to its parent, the dialog. With the focus on Cancel, a
    // space would press that button.
    m_quality->setFocus(Qt::OtherFocusReason);
    // Comes last because it needs the widgets above and a started generator. It also runs the
    // event loop once and sleeps 200 ms inside the constructor.
    showNewSymbol(SymbolColor::BlackColor);
}

BioDlg::~BioDlg()
{
    releaseTimer(m_symbolTimer);
    releaseTimer(m_tickTimer);
}

bool BioDlg::genRandom(void* buffer, unsigned long size)
{
    if (!buffer)
        return false;
    std::memset(buffer, 0, size);
    if (!m_entropy.generate(buffer, size)) {
        // Part of a seed is no seed: nothing of it may be used.
        std::memset(buffer, 0, size);
        APP_LOG(APP_LOG_ERROR, "Unable to gen random");
        return false;
    }
    return true;
}

void BioDlg::okPressed()
{
    releaseTimer(m_symbolTimer);
    accept();
}

// Resetting the id to -1 makes a second call harmless and keeps timerEvent from matching a timer
// that has been stopped.
void BioDlg::releaseTimer(int& id)
{
    if (id >= 0)
        killTimer(id);
    id = -1;
}

// Shows the verdict on the old symbol first, then replaces it by a new black one with a full time
// bar. If no symbol can be drawn, both timers stay stopped and the old symbol remains.
void BioDlg::showNewSymbol(SymbolColor color)
{
    m_symbol->setStyleSheet(COLOR_STYLE.value(color) + simbolFrameStyle);
    // Paints the verdict colour now; the sleep below blocks the GUI thread, and without this the
    // colour would not be seen.
    QCoreApplication::processEvents();
    releaseTimer(m_symbolTimer);
    releaseTimer(m_tickTimer);
    QThread::msleep(200);
    if (!m_entropy.drawSymbol()) {
        APP_LOG(APP_LOG_ERROR, "Unable to generate next symbol");
        return;
    }
    const char expected = m_entropy.expectedSymbol();
    APP_LOG(APP_LOG_DEBUG, "new code: 0x%x", static_cast<unsigned>(static_cast<unsigned char>(expected)));
    m_symbol->setText(QString(QLatin1Char(expected)));
    m_symbolTimer = startTimer(10000, Qt::CoarseTimer);
    m_tickTimer = startTimer(1000, Qt::CoarseTimer);
    setNewPercantageOfProgressTime(100);
    m_symbol->setStyleSheet(COLOR_STYLE.value(SymbolColor::BlackColor) + simbolFrameStyle);
}

// Whole bits as a percentage, cut down to an integer: an estimate of 130.7 gives 130 / 259 * 100 =
// 50.19, so 50.
unsigned char BioDlg::percentOf(double estimate) const
{
    return static_cast<unsigned char>(std::floor(estimate) / static_cast<double>(m_required) * 100.0);
}

void BioDlg::keyPressEvent(QKeyEvent* event)
{
    if (inProgress) {
        QDialog::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // Key codes do not depend on Shift, so "a" and "A" both arrive as Key_A. Other keys end here
    // without reaching QDialog, so Escape does not close the dialog while it waits for a symbol.
    const bool symbolKey = (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
    if (!symbolKey || m_ok->isEnabled() || event->type() != QEvent::KeyPress)
        return;
    inProgress = true;
    // Read before anything else is done with the key, so that neither the generator's work nor the
    // 200 ms pause gets into the measured time.
    const uint64_t value = m_clock();
    const KeystrokeEntropy::Answer r = m_entropy.accept(key, value);
    const double d = m_entropy.estimate();
    if (r == KeystrokeEntropy::Answer::Wrong) {
        showNewSymbol(SymbolColor::RedColor);
        // A wrong answer may lower the bar, and lastFval goes down with it. A correct answer only
        // ever raises the bar.
        setNewPercantageOfProgress(percentOf(d));
        lastFval = d;
    } else if (r == KeystrokeEntropy::Answer::Correct) {
        showNewSymbol(SymbolColor::GreenColor);
        if (d > lastFval) {
            lastFval = d;
            setNewPercantageOfProgress(percentOf(d));
        }
    } else {
        APP_LOG(APP_LOG_ERROR, "Fail accept new symbol %s", m_entropy.failure());
    }
    const auto quality = static_cast<unsigned long long>(std::floor(m_entropy.estimate()));
    APP_LOG(APP_LOG_DEBUG, "Quality = %llu (required %llu)", quality,
            static_cast<unsigned long long>(m_entropy.requiredBits()));
    appEvent("entropy-key", "%llu", quality);
    // showNewSymbol has already started timers for a next symbol; they must be stopped, or that
    // symbol would appear over the finished dialog. Enabling OK also makes keyPressEvent ignore
    // further symbols.
    if (m_entropy.ready()) {
        releaseTimer(m_symbolTimer);
        releaseTimer(m_tickTimer);
        setNewPercantageOfProgress(100);
        setNewPercantageOfProgressTime(100);
        m_title->setText(tr("Already"));
        m_symbol->clear();
        m_ok->setEnabled(true);
        m_ok->setFocus(Qt::OtherFocusReason);
    }
    inProgress = false;
}

void BioDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_symbolTimer && m_symbolTimer >= 0) {
        showNewSymbol(SymbolColor::RedColor);
    } else if (event->timerId() == m_tickTimer && m_tickTimer >= 0) {
        // Turns the symbol yellow when the bar is about to go from 2 to 1. Each tick takes one
        // unit off: value 10 gives 90 percent, which is set as 10 * 90 / 100 = 9.
        if (m_time->value() == 2)
            m_symbol->setStyleSheet(QStringLiteral("QLabel { background-color: yellow;}") + simbolFrameStyle);
        setNewPercantageOfProgressTime(static_cast<unsigned char>(10 * m_time->value() - 10));
    }
}

void BioDlg::setLabelTextColour(QLabel* label, unsigned char percent)
{
    const QColor c = getColorAt(m_gradient, percent / 100.0);
    QString style = label->styleSheet();
    // The bracket is a set of characters, not a word: it takes one character outside the set, here
    // the space, before "color". In background-color a hyphen stands there, which the set
    // excludes, so the background stays. Removing the old entry keeps the style from growing at
    // each update.
    style.remove(QRegExp(QStringLiteral("[^background-]color\\s*:\\s*[^;]+;")));
    style += QStringLiteral("color: %1; ").arg(c.name());
    label->setStyleSheet(style);
}

void BioDlg::setNewPercantageOfProgressTime(unsigned char percent)
{
    const int value = (m_time->maximum() - m_time->minimum()) * percent / 100;
    setLabelTextColour(m_title, percent);
    m_time->setValue(value);
}

void BioDlg::setNewPercantageOfProgress(unsigned char percent)
{
    // Integer arithmetic on the bar's range: 50 percent of 259 sets 129.
    const int value = (m_quality->maximum() - m_quality->minimum()) * percent / 100;
    setLabelTextColour(m_percent, percent);
    m_percent->setText(QString::number(percent) + QLatin1Char('%'));
    m_quality->setValue(value);
}
