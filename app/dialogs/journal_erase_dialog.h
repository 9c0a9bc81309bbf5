#pragma once
// Empties the journal on the primary device, always after writing it into a
// CSV file first.

#include <functional>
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
    bool exportToCSV(const std::vector<EventItem>& journal);
    // Empties the device's journal off the GUI thread (the dialog is busy
    // meanwhile), then then(erased); a refusal was already shown.
    void clearEventLogOnDevice(std::function<void(bool erased)> then);

    Ui_JournalEraseDialog* ui;
    const std::vector<EventItem>* m_journal;
};
