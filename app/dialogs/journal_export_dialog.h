#pragma once
// Writes the journal into a CSV file in a folder the user picks and, when
// asked, then empties the journal on the primary device. Accepted once all
// asked for was done; a file written whose journal the device would not
// empty ends rejected, after the one box that says both.

#include <vector>

#include "core/sx_structs.h"
#include "ui/framework/BaseDialog.h"

class Ui_JournalExportDialog;

class JournalExportDialog : public BaseDialog {
    Q_OBJECT
public:
    // journal: the page's records, read only; must outlive the dialog.
    JournalExportDialog(QWidget* parent, const std::vector<EventItem>* journal);
    ~JournalExportDialog() override;

private Q_SLOTS:
    void openFolderDialog();
    void on_pushButton_clicked();
    void on_checkBox_stateChanged(int state);

private:
    void setDefaultFolderPath();
    bool exportToCSV(const std::vector<EventItem>& journal);

    Ui_JournalExportDialog* ui;
    bool _delete_evlog_ar_exp = false;
    const std::vector<EventItem>* m_journal;
};
