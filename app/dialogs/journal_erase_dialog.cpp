#include "dialogs/journal_erase_dialog.h"

#include "ui_journal_erase_dialog.h"

#include "dialogs/journal_export.h"
#include "ui/messages/MessageFBox.h"

JournalEraseDialog::JournalEraseDialog(QWidget* parent, const std::vector<EventItem>* journal)
    : BaseDialog(parent), ui(new Ui_JournalEraseDialog), m_journal(journal)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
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

bool JournalEraseDialog::exportToCSV(const std::vector<EventItem>& journal)
{
    return JournalExport::exportToFolder(this, ui->lineEdit->text(), journal);
}

void JournalEraseDialog::clearEventLogOnDevice(std::function<void(bool erased)> then)
{
    JournalExport::clearEventLog(this, std::move(then));
}

void JournalEraseDialog::on_pushButton_clicked()
{
    if (isBusy())
        return;
    auto finish = [this](bool erased) {
        if (erased) {
            accept();
            return;
        }
        MessageFBox::tell(tr("Journal wasn't erased"), this, MessageFBox::Warning);
    };
    if (!m_journal) {
        finish(false);
        return;
    }
    // Export what the device holds now, and empty it only once that file is
    // safely written.
    JournalExport::readJournal(this, [this, finish](bool read, std::vector<EventItem> current) {
        if (!read || !exportToCSV(current)) {
            finish(false);
            return;
        }
        clearEventLogOnDevice(finish);
    });
}
