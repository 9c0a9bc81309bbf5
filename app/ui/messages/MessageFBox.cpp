#include "ui/messages/MessageFBox.h"

#include <QFontMetrics>
#include <QLayout>
#include <QTextLayout>

#include <algorithm>

#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/BoxPlacement.h"
#include "ui/messages/TextTables.h"
#include "ui_MessageFBox.h"

MessageFBox::MessageFBox(const QString& text, QWidget* parent, Type type)
    : BaseDialog(parent), ui(new Ui_MessageBox), m_type(type)
{
    // Opens over the window it speaks for.
    new BoxPlacement(this);
    m_titles = {tr("Information"), tr("Confirmation"), tr("Success"), tr("Error"), tr("Warning")};
    for (MessageICO key :
         {MessageICO::Info, MessageICO::Question, MessageICO::Success, MessageICO::Error, MessageICO::Warning})
        m_icons.append(QPixmap(Resourses[key]));

    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // A type outside the five gets neither title nor icon instead of reading
    // past the tables.
    const bool known = type >= 0 && type < m_titles.size();
    setWindowTitle(known ? m_titles.at(type) : QString());
    ui->labelIcon->setPixmap(known ? m_icons.at(type) : QPixmap());
    connect(ui->pbOk, &QPushButton::clicked, this, &QDialog::accept);
    ui->pbOk->setText(Text4Button[ButtonText::Ok]);
    fitToText(text);
}

namespace {

constexpr QChar kNoBreakSpace(0x00A0);

bool isPath(const QString& word)
{
    return word.startsWith(QLatin1Char('/')) || word.startsWith(QLatin1String("~/"));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

// The width of the last line of TEXT wrapped LINEWIDTH wide, as a label
// lays it out.
qreal lastLineWidth(QString text, const QFont& font, int lineWidth)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

} // namespace

QString MessageFBox::quotedPath(const QString& path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char(' '), kNoBreakSpace);
    return quoted;
}

QString MessageFBox::elideLongWords(const QString& text, const QFont& font, int width, int* widestWord)
{
    const QFontMetrics metrics(font);
    QString out;
    int start = 0;
    int widest = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isBlank(text.at(i)))
            continue;
        QString word = text.mid(start, i - start);
        // Only a path is kept whole: a sentence without blanks (Japanese,
        // Chinese) wraps between its characters and is never cut.
        if (isPath(word)) {
            if (metrics.horizontalAdvance(word) > width)
                word = metrics.elidedText(word, Qt::ElideMiddle, width);
            widest = qMax(widest, metrics.horizontalAdvance(word) + 1);
        }
        out += word;
        if (i < text.size())
            out += text.at(i);
        start = i + 1;
    }
    if (widestWord)
        *widestWord = widest;
    return out;
}

QString MessageFBox::breakBeforePaths(const QString& text, const QFont& font, int lineWidth)
{
    const QFontMetrics metrics(font);
    QString out = text;
    int start = 0;
    for (int i = 0; i <= out.size(); ++i) {
        if (i < out.size() && !isBlank(out.at(i)))
            continue;
        const QString word = out.mid(start, i - start);
        // A path that would not fit the rest of its line starts the next
        // one (a label would break it after a "/"); a little room is kept
        // for rounding.
        if (start > 0 && out.at(start - 1) == QLatin1Char(' ') && isPath(word) &&
            lastLineWidth(out.left(start - 1), font, lineWidth) + metrics.horizontalAdvance(QLatin1Char(' ')) +
                    metrics.horizontalAdvance(word) >
                lineWidth - 2)
            out[start - 1] = QLatin1Char('\n');
        start = i + 1;
    }
    return out;
}

void MessageFBox::fitToText(const QString& text)
{
    // The form's size is the least the box takes; a longer text first widens
    // it up to a readable line length, then makes it taller. A word that
    // cannot break (a path) may widen it further before it is elided.
    constexpr int kWidestText = 520;
    constexpr int kWidestWord = 720;
    constexpr int kGapAboveButton = 16;
    ensurePolished();
    ui->labelText->ensurePolished();
    const QFont font = ui->labelText->font();
    int widestWord = 0;
    const QString shown = elideLongWords(text, font, kWidestWord - 1, &widestWord);
    const QFontMetrics metrics(font);
    int widestLine = 0;
    for (const QString& line : shown.split(QLatin1Char('\n')))
        widestLine = qMax(widestLine, metrics.horizontalAdvance(line) + 1);

    const QMargins margins = layout()->contentsMargins();
    const int besideText =
        margins.left() + margins.right() + ui->labelIcon->minimumWidth() + ui->horizontalLayout->spacing();
    const QSize least = minimumSize();
    const int textWidth = qBound(least.width() - besideText, widestLine, qMax(kWidestText, widestWord));
    ui->labelText->setText(breakBeforePaths(shown, font, textWidth));
    const int textHeight = ui->labelText->heightForWidth(textWidth);
    const int rowHeight = qMax(ui->labelIcon->minimumHeight(), textHeight);
    const int height = margins.top() + rowHeight + kGapAboveButton + ui->pbOk->minimumHeight() + margins.bottom();
    setFixedSize(qMax(least.width(), textWidth + besideText), qMax(least.height(), height));
}

int MessageFBox::tell(const QString& text, QWidget* parent, Type type)
{
    MessageFBox box(text, parent, type);
    return box.exec();
}

MessageFBox::~MessageFBox()
{
    delete ui;
}
