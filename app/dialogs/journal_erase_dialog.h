#pragma once
// Empties the journal on the primary device, always after writing it into a
// CSV file first.

#include <vector>

#include "core/sx_structs.h"
#include "ui/framework/BaseDialog.h"

class Ui_JournalEraseDialog;

class JournalEraseDialog : public BaseDialog {
    Q_OBJECT
public:
    // journal: the page's records, read only; must outlive the dialog.
    JournalEraseDialog(QWidget* parent, const std::vector<EventItem>* journal);
    ~JournalEraseDialog() override;

private Q_SLOTS:
    void openFolderDialog();
    void on_pushButton_clicked();

private:
    void setDefaultFolderPath();

    Ui_JournalEraseDialog* ui;
    const std::vector<EventItem>* m_journal;
};
