#include "dialogs/journal_export_dialog.h"

#include "ui_journal_export_dialog.h"

#include "ui/framework/app_log.h"
#include "dialogs/journal_export.h"

JournalExportDialog::JournalExportDialog(QWidget* parent, const std::vector<EventItem>* journal)
    : BaseDialog(parent), ui(new Ui_JournalExportDialog), m_journal(journal)
{
    ui->setupUi(this);
    _delete_evlog_ar_exp = false;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    connect(ui->pushButton_2, &QPushButton::clicked, this, &JournalExportDialog::reject);
    connect(ui->toolButton, &QToolButton::clicked, this, &JournalExportDialog::openFolderDialog);
    setDefaultFolderPath();
}

JournalExportDialog::~JournalExportDialog()
{
    delete ui;
}

void JournalExportDialog::setDefaultFolderPath()
{
    ui->lineEdit->setText(JournalExport::defaultFolder());
    ui->lineEdit->setCursorPosition(0); // a long path shows from its start
}

void JournalExportDialog::openFolderDialog()
{
    ui->lineEdit->setText(JournalExport::pickFolder(this, ui->lineEdit->text()));
    ui->lineEdit->setCursorPosition(0); // a long path shows from its start
}

void JournalExportDialog::on_checkBox_stateChanged(int state)
{
    _delete_evlog_ar_exp = state == Qt::Checked;
    APP_LOG(APP_LOG_DEBUG, "_delete_evlog_ar_exp = %s", _delete_evlog_ar_exp ? "true" : "false");
}

bool JournalExportDialog::exportToCSV(const std::vector<EventItem>& journal)
{
    return JournalExport::exportToFolder(this, ui->lineEdit->text(), journal);
}

void JournalExportDialog::on_pushButton_clicked()
{
    if (!m_journal || isBusy())
        return;
    if (!_delete_evlog_ar_exp) {
        if (exportToCSV(*m_journal))
            accept();
        return;
    }
    // The journal is about to be emptied: export what the device holds now,
    // and empty it only once that file is safely written. A refused clear
    // ends the dialog too, rejected: its box told both halves, and the
    // window's success box would contradict it.
    JournalExport::exportThenClear(this, ui->lineEdit->text(), [this](JournalTransfer::Result::Status status) {
        if (status == JournalTransfer::Result::Cleared)
            accept();
        else if (status == JournalTransfer::Result::ClearFailed)
            reject();
    });
}
