#pragma once
// "Device administration": runs commands on another connected drive (the
// slave, the first row of the table, the lowest serial number) with the
// primary drive as the master. The table is kept by the poller. Every way of
// closing the dialog asks about the mounted partition, disconnects the
// master's secured partition and reboots the master.
//
// GUI thread only. The commands' device work on the slave runs off the GUI
// thread on the dialog's host (AsyncTask::runDeviceWork) while the dialog is
// busy; each command goes on in the callback. The poller is paused whenever
// device work runs here or in a dialog a command opened (the host's
// deviceWorkRunning), so nothing else reaches a drive meanwhile. Device
// errors leave the callback to handleLocalException, which shows them.
//
// The dialog keeps the master it was opened for (its Device) and the slave of
// each command: before every piece of device work both must still be the
// drives the controller holds. A master that left, even one that came back
// (its session went with it), is told and closes the dialog; a slave that
// left ends the command with a sentence. Nothing then reaches another drive.

#include <QList>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "core/async_task.h"
#include "core/sx_structs.h"
#include "dialogs/device_list_updater_worker.h"
#include "stolvex/AdminTemplate.h"
#include "ui/framework/BaseDialog.h"
#include "ui/messages/TextTables.h"

class Device;
namespace DeviceFile {
class LogicalDrive;
}
class QCloseEvent;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QWidget;
class Ui_ManageDevicesDialog;

class ManageDevicesDialog : public BaseDialog {
    Q_OBJECT
public:
    explicit ManageDevicesDialog(QWidget* parent = nullptr);
    ~ManageDevicesDialog() override;

    Q_INVOKABLE bool handleLocalException(const std::exception& e) override;
    // True once the master took the restart that ends the closing sequence.
    bool restartedMaster() const { return m_masterRestarted; }
    // A door refused the master (the dialog closes) or a slave (its command
    // ends; the dialog stays).
    void driveGone(const QString& serial) override;

    void enableExecButton();
    void disableExecButton();
    void enableCommandTableBox();
    void disableCommandTableBox();

    void processingCommandListEvent(ListCommand command);
    void updateTemplateBtnText();
    void actualizeTableByFirstDevState();
    // The table's first row; an empty serial number when there is none.
    DeviceData getFirstDevice();
    void enableCommandInTable(ListCommand command);
    void disableCommandInTable(ListCommand command);
    void setCurrentCommandInTable(ListCommand command);
    void disableAllCommandsInTableRows();

    void setupTableView();
    void clearTableView();
    void addRowToTableView(const QString& serial, const QString& iconPath, const QString& stateText,
                           DeviceRowStatus status);
    // Queues a re-read of every listed drive's state.
    void updateInformationAboutDevices();

    // The commands on the slave. Each signs the slave out when it ends,
    // whichever way. Each returns once its first device work is handed off;
    // the dialog is busy until the command has reached its end or a
    // sub-dialog.
    void initializeByTemplate(std::shared_ptr<Device> master, std::shared_ptr<Device> slave);
    void exportLogEvents(std::shared_ptr<Device> master, std::shared_ptr<Device> slave);
    void unlockDevice(std::shared_ptr<Device> master, std::shared_ptr<Device> slave);
    void factoryReset(std::shared_ptr<Device> master, std::shared_ptr<Device> slave);
    void RegulatoryCtrlOfPdsch(std::shared_ptr<Device> slave);
    void UpdatePdschOnDevice(std::shared_ptr<Device> master, std::shared_ptr<Device> slave);

    DeviceListUpdaterWorker* poller() const { return m_poller; }

public Q_SLOTS:
    void updateTableView(const QList<DeviceData>& devices);
    // Escape and every other rejection run the closing sequence.
    void reject() override;

protected Q_SLOTS:
    void on_edit_template_btn_clicked();
    void on_comand_cBox_currentIndexChanged(const QString& text);
    void on_exec_btn_clicked();
    void on_cancel_btn_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

    // The dialogs a command opens, modally; each returns the dialog's result.
    virtual int runTemplateEditor(const std::shared_ptr<Device>& device);
    virtual int runSlaveInitialization(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                                       const AdminTemplate& tmpl);
    virtual int runSlaveUserPasswordChange(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave);

private:
    // Runs work on the slave (and the master) off the GUI thread on the
    // dialog's host (busy, poller paused), then then(Outcome) on the GUI
    // thread. Starts nothing, after telling why, when the master or the
    // slave is no longer the drive it was.
    template <class Work, class Then> void runOnSlave(const std::shared_ptr<Device>& slave, Work work, Then then)
    {
        if (!drivesStillHere(slave))
            return;
        AsyncTask::runDeviceWork(this, m_commandWait, std::move(work), std::move(then));
    }
    // The master the dialog was opened for while it has not left; null
    // otherwise.
    std::shared_ptr<Device> master() const;
    // Whether the master and the slave are still the controller's drives;
    // false after telling the user (and closing the dialog when the master
    // left).
    bool drivesStillHere(const std::shared_ptr<Device>& slave);
    // Tells that the slave SERIAL has gone; its command ends.
    void tellSlaveGone(const std::string& serial);
    // The slave's row is read again once the drive is back (after a command
    // that changed it and may restart it).
    void rereadRowOf(const std::shared_ptr<Device>& slave);
    // The closing sequence's disconnection of the master's partition and its
    // restart, then the dialog closes.
    void disconnectMasterAndClose(const std::shared_ptr<Device>& master);
    // The export once its place on the master's secured partition is known:
    // sign-in, read, write, clear, sign-out.
    void exportOnto(const std::shared_ptr<DeviceFile::LogicalDrive>& drive, const std::string& serial,
                    const std::shared_ptr<Device>& slave);
    // Writes the export of a slave's journal onto the master's secured
    // partition; false, after telling why, when nothing was written.
    bool writeExport(const std::shared_ptr<DeviceFile::LogicalDrive>& drive, const std::string& serial,
                     const std::vector<EventItem>& journal);
    // The poller sends nothing to any drive while device work runs.
    void pausePolling(bool running);

    // True when the dialog closed at once; otherwise it stays open, busy
    // while the master is asked, and closes once the master answered unless
    // the user chose to stay.
    bool runClosingSequence();
    void buildFooterRows();

    QLabel* m_noticeIcon = nullptr;
    QLabel* m_noticeText = nullptr;
    QPushButton* m_templateBtn = nullptr;
    QWidget* m_noticeRow = nullptr;
    QWidget* m_templateRow = nullptr;
    Ui_ManageDevicesDialog* ui;
    DeviceListUpdaterWorker* m_poller = nullptr;
    QStandardItemModel* m_model = nullptr;
    std::shared_ptr<Device> m_master;
    // The slave and the command Apply runs, for the note of a long wait.
    AsyncTask::Wait m_commandWait;
    // A command the slave refused stays the chosen one for that slave, even
    // when its row reads otherwise after the refusal, so that Apply repeats
    // it and no other; forgotten at the next Apply.
    struct Refused {
        QString serial;
        ListCommand command = ListCommand::Unknown;
    };
    Refused m_refused;
    // Its serial: never listed as another drive, even after it came back.
    QString m_masterSerial;
    // The master left the controller at least once since the dialog opened.
    bool m_masterLeft = false;
    bool m_closing = false;
    bool m_masterRestarted = false;
};
