#pragma once
// The application state: what the program knows about the primary device
// and what the user has done with it, with the secured-partition operations
// the windows call. Every change is announced by sig_app_status_changed().
//
// GUI thread only; device commands run synchronously. A window must not call
// these operations while one of its workers uses the same device. Every
// member that changes the state checks its thread first: off the GUI thread it
// logs and changes nothing (REQUIRE_GUI_THREAD).

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/device_operations.h"
#include "stolvex/AccountParameters.h"
#include "stolvex/DeviceInformation.h"

class Device;

enum application_status : int {
    NoDevice = 0,           // no device, or its description was not read
    DeviceChosen = 1,       // a primary device was chosen
    PartitionConnected = 2, // a user's secured partition was connected here
};

// An account of the primary device as read when the list was built.
struct UserInformation {
    uint32_t id = 255;
    AccountParameters params;
};

class app_global_state : public QObject {
    Q_OBJECT
public:
    // The singleton, created on first use with the given parent.
    static app_global_state* instance(QObject* parent = nullptr);

    // The program's own path as start-up received it.
    void setApplicationPath(const std::string& path);
    const std::string& applicationPath() const { return m_applicationPath; }

    application_status getStatus() const { return m_status; }

    // The device controller's primary device, or empty. Windows take their
    // devices from here rather than from the controller.
    std::shared_ptr<Device> primaryDevice() const;
    // The serial number of the primary device; empty without one.
    std::string primarySerialNumber() const;
    // The connected device with that serial number, or empty when none is
    // connected (or it is no longer the controller's).
    std::shared_ptr<Device> deviceBySerial(const std::string& serial) const;
    // Serial numbers of every connected device.
    std::vector<std::string> connectedSerialNumbers() const;
    // Drops what was read from the primary device and reads it again.
    // PARTITIONCONNECTED: the secured partition is still connected (as read
    // before), and the state says so.
    void rereadPrimaryDevice(bool partitionConnected = false);
    // The same, when DEVICE is still the primary device (after a failed
    // restart, for one); true when it was read again.
    bool rereadIfPrimary(const std::shared_ptr<Device>& device);
    // The same after a change that leaves the secured partition as it was
    // (an account blocked by wrong passwords): a connected partition is
    // still shown connected.
    bool rereadKeepingPartition(const std::shared_ptr<Device>& device);
    // Null until the first successful read and after clearing.
    const DeviceInformation* getCurrentDeviceInformation() const { return m_deviceInformation.get(); }
    // The primary device was initialized (DeviceState::initialized); false
    // before the first read and for a drive an interrupted initialization left
    // half-set.
    bool currentDeviceIsInitialized() const { return m_deviceInformation && m_initialized; }
    const std::vector<UserInformation>* getCurrentUserInformation() const { return m_userInformation.get(); }

    void clear_current_device_information();
    void clear_current_user_information();

    // The first user account (id not 0) of the user list, when the list
    // holds at least two entries.
    void getUserAccountID(uint32_t& id, bool& found) const;
    // The same, or false after the "Unfound registred users" warning over
    // the window OVER.
    bool firstUserAccount(uint32_t& id, QWidget* over);

    bool PD_IsSPConnacted();
    // The first user account has no authentication or password attempts left.
    bool PD_IsBlocked();
    // The secured partition is connected and its drive mounted writable.
    // ASK shows a warning box with the reason whenever the answer is false;
    // without ASK the answer for a partition that is not mounted is true
    // (see the source).
    bool PD_IsSPMounted(bool ask);
    // PD_IsSPMounted's answer for a mount state read before (off the GUI
    // thread, DeviceOperations::securedPartitionMount).
    bool answerMounted(DeviceOperations::SecuredPartitionMount mount, bool ask);
    // The same test, asking nothing and showing nothing.
    bool securedPartitionIsMounted();
    // Runs THEN once the secured partition is mounted, the primary device is
    // gone, or the mount wait is over, whichever comes first. The system
    // mounts a connected partition a moment later: the event loop runs
    // meanwhile, and each change of the drive table is a moment to look again.
    // Nothing runs once CONTEXT is gone.
    void whenSecuredPartitionMounted(QObject* context, std::function<void()> then);
    // The longest wait of whenSecuredPartitionMounted (10 s).
    void setMountWait(std::chrono::milliseconds wait);
    // Signs the primary device out; the state then shows the secured
    // partition as it is (still connected by the user, or not).
    void PD_enterToGuestMode();
    // The state's half of the sign-out (DeviceOperations::endSession) of
    // DEVICE: re-chosen when it signed out, showing the partition as still
    // connected only when DEVICE is still the primary device.
    void finishSignOut(const std::shared_ptr<Device>& device, const DeviceOperations::SessionEnd& end);

    static void showErrorMessage(const QString& text);

    // Restores ACCOUNTID's attempt counters on DEVICE: a failure is shown
    // (false), else the device is read again with its new counters.
    bool unlockAccountCountersBy(const std::shared_ptr<Device>& device, uint32_t accountId);
    // Restores the first user's counters on the primary device
    // (unlockAccountCountersBy).
    bool PD_unlockByAdmin();
    // The state's halves of unlockAccountCountersBy and of connectLUNsBy and
    // disconectLUNsBy, for the commands sent elsewhere: the boxes the
    // operations show, and the state's change; true when it was done.
    bool finishUnlock(std::exception_ptr failure);
    bool finishLunSwitch(const DeviceOperations::LunSwitch& done, bool connect);
    // A switch of the LUNs (CONNECT or not) that did not happen, told: there
    // was nothing to switch, or FAILURE; false when it happened.
    bool tellLunSwitchNotDone(bool nothingToSwitch, const std::exception_ptr& failure, bool connect);
    // The state's half of the administrator's unlock
    // (DeviceOperations::unlockCountersOf): the failure shown, or the device
    // read again with its new counters; true when unlocked.
    bool finishCountersUnlock(const std::shared_ptr<Device>& device, const DeviceOperations::CountersUnlock& done);
    // The state's half of the restart that ends a disconnect
    // (DeviceOperations::restart): FAILURE rethrown, after a failed restart
    // (RestartFailed) with DEVICE read again when it is still primary.
    void finishRestart(const std::shared_ptr<Device>& device, std::exception_ptr failure);
    bool connectLUNsBy(const std::shared_ptr<Device>& device, uint32_t accountId);
    bool disconectLUNsBy(const std::shared_ptr<Device>& device, uint32_t accountId);
    bool PD_connectSecuredPartitions();
    // Disconnects the first user's LUNs, then restarts the device; after a
    // failed restart the device is read again and
    // DeviceOperations::RestartFailed is thrown.
    bool PD_disconnectSecuredPartitons();
    // The user's connection with a password: opens the connection dialog for
    // the first user account and, when it was accepted, reports success and
    // sets PartitionConnected.
    void connectSecuredPartition();
    // The connection dialog lives above this library: the dialogs register
    // how to run it modally for an account id (true when accepted).
    using SecuredPartitionDialogOpener = std::function<bool(uint32_t accountId)>;
    void setSecuredPartitionDialogOpener(SecuredPartitionDialogOpener opener);
    bool disconnectSecuredPartition();
    // The forced-unmount confirmation over the window OVER; true when
    // confirmed.
    bool umount_question_dialog(QWidget* over);

public Q_SLOTS:
    void slot_on_choisedToken();
    void slot_on_disconnectedToken();
    void slot_on_connectedToken();
    // A non-modal warning dialog that deletes itself when closed.
    void showErrorDialog(QString title, QString message, QString description);

Q_SIGNALS:
    void sig_app_status_changed();

private:
    explicit app_global_state(QObject* parent = nullptr);
    // slot_on_choisedToken; PARTITIONCONNECTED as rereadPrimaryDevice.
    void chooseDevice(bool partitionConnected);
    bool readDeviceInformation(const std::shared_ptr<Device>& device);
    void setStatus(application_status status) { m_status = status; }
    bool rereadIfPrimary(const std::shared_ptr<Device>& device, bool partitionConnected);
    // The opening of a command for the first user: CALLER (named in the log)
    // runs on the GUI thread, and firstUserAccount found the account.
    std::optional<uint32_t> firstUserAccountFor(const char* caller);

    std::unique_ptr<DeviceInformation> m_deviceInformation;
    bool m_initialized = false; // with m_deviceInformation
    std::unique_ptr<std::vector<UserInformation>> m_userInformation;
    application_status m_status = NoDevice;
    std::string m_applicationPath;
    SecuredPartitionDialogOpener m_openDialog;
    std::chrono::milliseconds m_mountWait{10000};
};
