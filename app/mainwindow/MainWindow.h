#pragma once
// The program's only top-level window: the device, about, administration and
// journal pages, redrawn from the application state on every change.

#include <QMap>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "core/global_state.h"
#include "core/sx_structs.h"
#include "ui/framework/BaseMainWindow.h"
#include "ui/framework/BusyNote.h"
#include "ui/framework/DeviceWorkHost.h"
#include "ui/widgets/SwitchBox.h"

#include <functional>

class Device;
class DeviceWorker_GetEventLog;
class EventLogImpl;
class HoverEventFilter;
class JournalDelegate;
class QCloseEvent;
class QStandardItemModel;

namespace Ui {
class MainWindow;
}

class MainWindow : public BaseMainWindow {
    Q_OBJECT
public:
    enum IntegrityControlStatus { Successful = 0, HaveErrors = 1 };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Names of the stacked widget's pages that share buttons.
    const QString adminPageName;
    const QString mainPageName;

    // Device work of the actions runs off the GUI thread on the window's
    // host (AsyncTask::runDeviceWork); meanwhile the window is busy: it takes
    // no input and shows the wait cursor, so no second operation starts, and
    // a close is refused with the busy note.
    DeviceWorkHost& deviceWork() const { return *m_deviceWork; }
    bool isBusy() const { return m_deviceWork->isBusy(); }
    // The window's note over its bottom edge (what it waits for).
    BusyNote& busyNote() { return m_busyNote; }

Q_SIGNALS:
    // The window hid itself instead of closing.
    void hasHidden_sig();

public Q_SLOTS:
    // Redraws every area from the application state and integrity control.
    void proc_on_new_app_state();
    void checkJournalScrollBarVisible();
    void onEventLogFilterPicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool handleLocalException(const std::exception& e) override;

protected Q_SLOTS:
    void onProcessingRJournalWorkerAnswer(std::vector<unsigned char> journal);

private Q_SLOTS:
    void onProcessingError(QString errorMessage);
    void on_about_app_btn_clicked();
    void on_back_btn_clicked();
    void on_back_btn_2_clicked();
    void on_settings_btn_clicked();
    void on_connect_btn_clicked();
    void on_more_info_btn_clicked();
    void on_change_admin_pwd_btn_clicked();
    void on_init_pdsch_btn_clicked();
    void on_init_dev_btn_clicked();
    void on_journal_btn_clicked();
    void on_factory_reset_btn_clicked();
    void on_change_user_pwd_btn_clicked();
    void on_unlock_sec_part_btn_clicked();
    void on_journal_export_btn_clicked();
    void on_journal_clear_btn_clicked();
    void on_back_btn_3_clicked();
    void on_clear_sd_card_btn_1_clicked();
    void on_integr_contr_btn_clicked();
    void on_open_part_status_switchBox_2_clicked(SwitchBoxState state);
    void on_admin_devices_btn_clicked();
    void on_regulatory_ctrl_of_pdsch_clicked();
    void onHoverIn(QObject* object);
    void onHoverOut(QObject* object);

private:
    void init();

    // The drive the program restarted, until the window shows it again or a
    // third drive; and the drive shown in its place.
    std::string m_restartedSerial;
    std::string m_shownAfterRestart;

    // Redraw areas; each acts for states 0, 1 and 2 only.
    void proc_on_new_app_state_dev_area(application_status& status);
    void proc_on_new_app_state_buttons_components(application_status& status);
    void proc_on_new_app_state_status_area(application_status& status);
    void proc_on_new_app_state_notification_area(application_status& status);
    void proc_on_new_app_state_active_ui(application_status& status);
    void proc_on_new_app_state_admin_page_ui(application_status& status);
    void update_integrity_control_status_area();
    void ui_lock();
    void ui_unlock();
    void disableAllButtonsOnAdminPage();
    void enableButtons4AdminBeforeChangePassword();
    void enableButtons4AdminAfterChangePassword();
    void check_lifecycle();
    void exitFromAdminPage();
    void processDeviceNotifications(application_status& status);
    void processDeviceSetPrimaryNotification();
    void processDeviceUnsetPrimaryNotification();
    void processUserSessionOpen();
    void formNotificationLine(const QString& iconPath, const QString& text);
    // While the window shows another drive than the one the program just
    // restarted (that one left, so another became primary, and its return
    // does not take the primary's place), a line says which drive it shows.
    void processRestartedDriveNotification(const std::string& shown);
    // The drive the window shows is about to be restarted: noted before the
    // restart is sent, since the drive may leave before its answer is handled.
    void noteRestartOfShownDrive();
    // The restart noted did not happen: no line speaks of it.
    void forgetRestart();
    // The device has a user: the device information holds at least two ids.
    bool deviceHasUser() const;

    void initJournalTable();
    void resetJournalTable();
    void updateJournalTable();
    void appendToJournalTable(const std::vector<EventItem>& events,
                              const std::function<bool(const EventItem&)>& accept);
    void fillJournalTable(const std::vector<const EventItem*>& events);

    // Actions (MainWindowActions.cpp).
    // Signs the administrator out off the GUI thread; THEN runs once the
    // state shows the sign-out (at once without a device).
    void enter2GuestMode(std::function<void()> then = {});
    void connectSecuredPartition();
    // The administrator's connection of the user's partition, off the GUI
    // thread; THEN runs once it is connected.
    void connectUserPartitionAsAdmin(std::function<void()> then);
    // app_global_state::disconnectSecuredPartition, each command off the GUI
    // thread; without an open session the user signs in first.
    void disconnectUserPartition();
    // True when DEVICE has a session open, or the user signed in to it with
    // the password asked for now.
    bool signInUserToDisconnect(const std::shared_ptr<Device>& device);
    void disconnectLuns(const std::shared_ptr<Device>& device, uint32_t id);
    void restartAfterDisconnect(const std::shared_ptr<Device>& device);
    // False, after the warning, while the administrator must still change
    // the factory password.
    bool checkAccountAdminState(bool mustChange);
    void clear_secured_partition_by_user();
    void clear_secured_partition_by_admin();
    void clear_secured_partition(bool byAdmin);
    // The notification lines drawn again after a command that writes an
    // event to the drive's journal: its fill level is shown as it now is.
    void journalWritten();
    // Runs the administration of the other drives over the connected and
    // mounted master partition.
    void openDeviceAdministration();
    // The same once the system has mounted the partition just connected.
    void openDeviceAdministrationWhenMounted();

    DeviceWorkHost* m_deviceWork; // a child of the window
    BusyNote m_busyNote;

    QMap<IntegrityControlStatus, QString> integrityStatusText;
    Ui::MainWindow* ui;

    // The journal page (MainWindowJournal.cpp).
    DeviceWorker_GetEventLog* journalWorker = nullptr;
    std::vector<EventItem> journalEvents;
    JournalDelegate* journalDelegate = nullptr; // a child of the window
    QStandardItemModel* journalModel = nullptr;
    HoverEventFilter* hoverFilter = nullptr;
    QPointer<EventLogImpl> eventLog;
};
