#include "ui/messages/MessageFBox.h"

#include <QFontMetrics>
#include <QLayout>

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
    ui->labelText->setText(text);

    connect(ui->pbOk, &QPushButton::clicked, this, &QDialog::accept);
    ui->pbOk->setText(Text4Button[ButtonText::Ok]);
    fitToText();
}

void MessageFBox::fitToText()
{
    // The form's size is the least the box takes; a longer text first widens
    // it up to a readable line length, then makes it taller.
    constexpr int kWidestText = 520;
    constexpr int kGapAboveButton = 16;
    ensurePolished();
    ui->labelText->ensurePolished();
    const QFontMetrics metrics(ui->labelText->font());
    int widestLine = 0;
    for (const QString& line : ui->labelText->text().split(QLatin1Char('\n')))
        widestLine = qMax(widestLine, metrics.horizontalAdvance(line) + 1);

    const QMargins margins = layout()->contentsMargins();
    const int besideText =
        margins.left() + margins.right() + ui->labelIcon->minimumWidth() + ui->horizontalLayout->spacing();
    const QSize least = minimumSize();
    const int textWidth = qBound(least.width() - besideText, widestLine, kWidestText);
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
