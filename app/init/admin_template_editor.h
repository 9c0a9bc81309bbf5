#pragma once
// The template editor: loads the initialization template stored on a device
// into the five settings pages and writes it back on Save.
//
// A template that could not be read is never overwritten from this dialog:
// the editor says so and keeps Save disabled. A failed Save is shown and the
// editor stays open with the edits, for another Save.
//
// The read (started by the constructor) and the write run off the GUI
// thread; the editor is busy and refuses to close until the drive answered.

#include <QVector>

#include <cstdint>
#include <memory>

#include "core/async_task.h"
#include "init/init_pages.h"
#include "stolvex/AdminTemplate.h"
#include "ui/framework/BaseDialog.h"

class Device;
class QStackedWidget;

// The editor's form, built in code from the shared page builders.
class Ui_EditTemplateDialog {
public:
    void setupUi(QDialog* dialog);

    QStackedWidget* stackedWidget = nullptr;
    InitPages::SettingsPages settings;
    QVector<InitPages::ButtonRow> buttons; // one per page
    QPushButton* save_btn_5 = nullptr;
};

class EditTemplateDialog : public BaseDialog {
    Q_OBJECT
public:
    // What the constructor found on the device.
    enum class Loaded { NotRead, NoTemplate, Template, ReadFailed };

    EditTemplateDialog(std::shared_ptr<Device> device, QWidget* parent = nullptr);
    ~EditTemplateDialog() override;

    Loaded loaded() const { return m_loaded; }

private Q_SLOTS:
    void on_limit_input_pwd_len();
    void on_limit_input_lofed();
    void set_no_activity_mins_comboBox_idx_by(uint8_t value);
    void back_btn_clicked();
    void next_btn_clicked();
    void save_btn_clicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showStoredTemplate(AsyncTask::Outcome<AdminTemplate>& read);
    // The warning that the stored template could not be read, once.
    void warnUnreadable();
    void failedSave(const QString& text);

    Ui_EditTemplateDialog* ui;
    std::shared_ptr<Device> m_device;
    Loaded m_loaded = Loaded::NotRead;
    bool m_warned = false;
};
