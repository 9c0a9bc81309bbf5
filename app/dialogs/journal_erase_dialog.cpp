/*
 * Lets the user pick a folder, then has the device's journal exported there and cleared. The
 * constructor fills the path field with the default folder, the tool button can replace it, and
 * the confirming button passes its text to JournalExport::exportThenClear. The status that comes
 * back decides whether the dialog is accepted or stays open.
 */
#include "dialogs/journal_erase_dialog.h"

#include "ui_journal_erase_dialog.h"

#include "dialogs/journal_export.h"
#include "ui/messages/MessageFBox.h"

JournalEraseDialog::JournalEraseDialog(QWidget* parent, const std::vector<EventItem>* journal)
    : BaseDialog(parent), ui(new Ui_JournalEraseDialog), m_journal(journal)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // These two buttons are connected by hand; on_pushButton_clicked is connected by setupUi
    // through its name, so renaming the slot or the widget silently disconnects it.
    connect(ui->pushButton_2, &QPushButton::clicked, this, &JournalEraseDialog::reject);
    connect(ui->toolButton, &QToolButton::clicked, this, &JournalEraseDialog::openFolderDialog);
    setDefaultFolderPath();
}

JournalEraseDialog::~JournalEraseDialog()
{
    delete ui;
}

void JournalEraseDialog::setDefaultFolderPath()
{
    ui->lineEdit->setText(JournalExport::defaultFolder());
    ui->lineEdit->setCursorPosition(0); // a long path shows from its start
}

void JournalEraseDialog::openFolderDialog()
{
    ui->toolButton->setChecked(false);
    ui->lineEdit->setText(JournalExport::pickFolder(this, ui->lineEdit->text()));
    ui->lineEdit->setCursorPosition(0); // a long path shows from its start
}

void JournalEraseDialog::on_pushButton_clicked()
{
    if (isBusy())
        return;
    // Only tested for null: the exported records come from the device, not from this list.
    if (!m_journal) {
        MessageFBox::tell(tr("Journal wasn't erased"), this, MessageFBox::Warning);
        return;
    }
    // Export what the device holds now, and empty it only once that file is
    // safely written.
    JournalExport::exportThenClear(this, ui->lineEdit->text(), [this](JournalTransfer::Result::Status status) {
        if (status == JournalTransfer::Result::Cleared) {
            accept();
            return;
        }
        // The cause was already shown by exportThenClear.
        MessageFBox::tell(tr("Journal wasn't erased"), this, MessageFBox::Warning);
    });
}
