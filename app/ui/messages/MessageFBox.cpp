#include "ui/messages/MessageFBox.h"

#include <QFontMetrics>
#include <QLayout>
#include <QTextBoundaryFinder>

#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/TextTables.h"
#include "ui_MessageFBox.h"

MessageFBox::MessageFBox(const QString& text, QWidget* parent, Type type)
    : BaseDialog(parent), ui(new Ui_MessageBox), m_type(type)
{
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
constexpr QChar kWordJoiner(0x2060);

bool isPath(const QString& word)
{
    return word.startsWith(QLatin1Char('/')) || word.startsWith(QLatin1String("~/"));
}

// A word joiner between each two letters: no line break inside.
QString unbreakable(const QString& word)
{
    QString out;
    QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, word);
    int from = 0;
    for (int to = letters.toNextBoundary(); to > 0; to = letters.toNextBoundary()) {
        if (from > 0)
            out += kWordJoiner;
        out += word.midRef(from, to - from);
        from = to;
    }
    return out;
}

} // namespace

QString MessageFBox::quotedPath(const QString& path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char(' '), kNoBreakSpace);
    return quoted;
}

QString MessageFBox::wrappedForBox(const QString& text, const QFont& font, int width, int* widestWord)
{
    const QFontMetrics metrics(font);
    QString out;
    int start = 0;
    int widest = 0;
    const auto endWord = [&](int end) {
        QString word = text.mid(start, end - start);
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
        widest = qMax(widest, metrics.horizontalAdvance(word) + 1);
        out += isPath(word) ? unbreakable(word) : word;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            endWord(i);
            out += c;
            start = i + 1;
        }
    }
    endWord(text.size());
    if (widestWord)
        *widestWord = widest;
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
    int widestWord = 0;
    ui->labelText->setText(wrappedForBox(text, ui->labelText->font(), kWidestWord - 1, &widestWord));
    const QFontMetrics metrics(ui->labelText->font());
    int widestLine = 0;
    for (const QString& line : ui->labelText->text().split(QLatin1Char('\n')))
        widestLine = qMax(widestLine, metrics.horizontalAdvance(line) + 1);

    const QMargins margins = layout()->contentsMargins();
    const int besideText =
        margins.left() + margins.right() + ui->labelIcon->minimumWidth() + ui->horizontalLayout->spacing();
    const QSize least = minimumSize();
    const int textWidth = qBound(least.width() - besideText, widestLine, qMax(kWidestText, widestWord));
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
