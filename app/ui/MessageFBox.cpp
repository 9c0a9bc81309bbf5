/*
 * Builds a message box whose type serves as the index into two parallel lists, one of titles and
 * one of icons.
 */
#include "ui/MessageFBox.h"

#include "ui/ResoursesWrapper.h"
#include "ui/TextTables.h"
#include "ui_MessageFBox.h"

MessageFBox::MessageFBox(const QString& text, QWidget* parent, Type type)
    : BaseDialog(parent), ui(new Ui_MessageBox), m_type(type)
{
    // The titles stand in the order of the icon keys below, so index 3 gives "Error" in both
    // lists; a new type needs an entry in each.
    m_titles = {tr("Information"), tr("Confirmation"), tr("Success"), tr("Error"), tr("Warning")};
    for (MessageICO key :
         {MessageICO::Info, MessageICO::Question, MessageICO::Success, MessageICO::Error, MessageICO::Warning})
        m_icons.append(QPixmap(Resourses[key]));

    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // Must follow setWindowFlags, which replaces the whole set of flags.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // A type outside the five gets neither title nor icon instead of reading
    // past the tables.
    const bool known = type >= 0 && type < m_titles.size();
    setWindowTitle(known ? m_titles.at(type) : QString());
    ui->labelIcon->setPixmap(known ? m_icons.at(type) : QPixmap());
    ui->labelText->setText(text);

    connect(ui->pbOk, &QPushButton::clicked, this, &QDialog::accept);
    ui->pbOk->setText(Text4Button[ButtonText::Ok]);
}

MessageFBox::~MessageFBox()
{
    delete ui;
}
