#include "ui/messages/MessageDialog.h"

#include <memory>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPixmap>
#include <QRegularExpression>
#include <QSpacerItem>

#include "ui/framework/ResoursesWrapper.h"
#include "ui/messages/BoxPlacement.h"
#include "ui/messages/MessageFBox.h"
#include "ui_MessageDialog.h"

namespace {

void displayOneButtonMessage(const QString& title, const QString& header, const QString& details,
                             MessageDialog::ICO icon, QWidget* over)
{
    // "ОК" in Cyrillic letters whatever the language.
    MessageDialogButton* ok = MessageDialogButton::confirming(QString::fromUtf8("\u041E\u041A"));
    // Once laid out the button is the dialog's child, so an exception out of
    // exec() still frees both.
    std::unique_ptr<MessageDialog> dialog(new MessageDialog(title, header, details, icon, {ok}, over));
    dialog->exec();
    delete ok;
    dialog.reset();
}

} // namespace

MessageDialog::MessageDialog(const QString& title, const QString& header, const QString& details, ICO icon,
                             const std::vector<MessageDialogButton*>& buttons, QWidget* parent)
    : BaseDialog(parent), ui(new Ui_MessageDialog)
{
    // Opens over the window it speaks for.
    new BoxPlacement(this);
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    setWindowTitle(title);
    ui->message_label->setText(header);
    constexpr int kWidestDetails = 400;
    ui->description_label->ensurePolished();
    const QFont font = ui->description_label->font();
    int widestWord = 0;
    const QString shown = MessageFBox::elideLongWords(details, font, kWidestDetails - 1, &widestWord);
    ui->description_label->setText(MessageFBox::breakBeforePaths(shown, font, kWidestDetails));
    ui->description_label->setWordWrap(true);
    ui->description_label->setMaximumWidth(kWidestDetails);
    // Details with a path take the width they were laid out for.
    if (shown.contains(QRegularExpression(QStringLiteral("(^|\\s)~?/"))))
        ui->description_label->setMinimumWidth(kWidestDetails);
    ui->description_label->setMinimumWidth(qMax(ui->description_label->minimumWidth(), widestWord));
    if (!details.isEmpty()) {
        // The details keep one width, that of their longest line (within
        // the widest), so their height is measured at the width they are
        // shown at and the buttons never cover a wrapped last line.
        const QFontMetrics metrics(font);
        int natural = 0;
        for (const QString& line : ui->description_label->text().split(QLatin1Char('\n')))
            natural = qMax(natural, metrics.horizontalAdvance(line) + 2);
        const int width = qMax(ui->description_label->minimumWidth(), qMin(natural, kWidestDetails));
        ui->description_label->setMinimumWidth(width);
        ui->description_label->setMinimumHeight(ui->description_label->heightForWidth(width));
        // The details share their column with the header: a longer header
        // widens the column, the details may then take fewer lines.
        ui->message_label->ensurePolished();
        int headerWidth = 0;
        for (const QString& line : header.split(QLatin1Char('\n')))
            headerWidth = qMax(headerWidth, QFontMetrics(ui->message_label->font()).horizontalAdvance(line) + 2);
        ui->message_label->setMinimumWidth(headerWidth);
        ui->description_label->setMaximumWidth(qMax(kWidestDetails, headerWidth));
    }

    if (!details.isEmpty()) {
        ui->verticalSpacer_2->changeSize(10, 23, QSizePolicy::Minimum, QSizePolicy::Fixed);
    } else {
        // Without details the buttons follow the header directly.
        for (int i = ui->verticalLayout->count() - 1; i >= 0; --i) {
            if (QSpacerItem* spacer = ui->verticalLayout->itemAt(i)->spacerItem()) {
                ui->verticalLayout->removeItem(spacer);
                delete spacer;
                break;
            }
        }
    }

    static const MessageICO kIcons[] = {MessageICO::Info, MessageICO::Question, MessageICO::Success,
                                        MessageICO::Warning, MessageICO::Error};
    if (icon >= 0 && icon < 5)
        ui->icon_lable->setPixmap(QPixmap(Resourses[kIcons[icon]]));
    ui->icon_lable->setScaledContents(true);

    // Replace the form's placeholder layout by the caller's buttons.
    QLayout* old = ui->buttons_frame->layout();
    while (QLayoutItem* item = old->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    delete old;
    auto* row = new QHBoxLayout(ui->buttons_frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(13);
    row->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (MessageDialogButton* button : buttons) {
        if (!button)
            continue;
        connect(button, &QPushButton::clicked, this, [this, button] { onButtonClicked(button); });
        row->addWidget(button);
    }

    adjustSize();
    // The layout sizes a wrapped label for its hinted width; at the width it
    // then gets, text that wraps between characters (Japanese, Chinese) may
    // want more lines.
    layout()->activate();
    const int needed = ui->description_label->heightForWidth(ui->description_label->width());
    if (needed > ui->description_label->height()) {
        ui->description_label->setMinimumHeight(needed);
        adjustSize();
    }
    setFixedSize(width(), height());
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
}

MessageDialog::~MessageDialog()
{
    delete ui;
}

void MessageDialog::onButtonClicked(MessageDialogButton* button)
{
    m_clickedButton = button;
    // Copies: the callback may delete the button.
    const MessageDialogButton::ActionOnClick action = button->action();
    const std::function<void()> callback = button->callback();
    if (callback)
        callback();
    switch (action) {
    case MessageDialogButton::Accept:
        accept();
        break;
    case MessageDialogButton::Reject:
        reject();
        break;
    default:
        break;
    }
}

void MessageDialog::displaySuccessfullMessage(const QString& title, const QString& header, const QString& details,
                                              QWidget* over)
{
    displayOneButtonMessage(title, header, details, Success, over);
}

void MessageDialog::displayWarningMessage(const QString& title, const QString& header, const QString& details,
                                          QWidget* over)
{
    displayOneButtonMessage(title, header, details, Warning, over);
}
