// The application state (global_state.h): the primary device's reads and
// its choice, the secured partition's connection and disconnection, the
// sign-out, the unlock and the restart's end, each the state's half on the
// GUI thread of a command sent by the device operations.
#include "core/global_state.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <exception>

#include "core/device_operations.h"
#include "core/device_worker.h"
#include "core/global_libstolvex_helper.h"
#include "core/integrity_control.h"
#include "core/pending_inits.h"
#include "ui/framework/thread_check.h"
#include "stolvex/Device.h"
#include "ui/framework/app_log.h"
#include "stolvex/StolvexAppletException.h"
#include "tokenmonitor/DeviceControllerNoDubles.h"
#include "tokenmonitor/DeviceState.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/UserLanguage.h"
#include "ui/messages/device_error_text.h"

namespace {

using DeviceOperations::kSecuredLun;
using DeviceOperations::SecuredPartitionMount;
constexpr int kReadTries = 3;

// Logs a failed device read at error level in the program's three forms.
void logDeviceError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StolvexAppletException& e) {
        APP_LOG(APP_LOG_ERROR, "%s", appletErrorText(e).toUtf8().constData());
    } catch (const std::exception& e) {
        APP_LOG(APP_LOG_ERROR, "%s", e.what());
    } catch (...) {
        APP_LOG(APP_LOG_ERROR, "Undefined error where getting information about device");
    }
}

// What the window reads when the drive's firmware fails the integrity check.
const LocalizedMessage kFirmwareAlarm = {
    {"Error", "Ошибка", "エラー", "错误"},
    {"Device integrity check failed", "Ошибка контроля целостности носителя", "メディア整合性チェックエラー",
     "介质完整性校验失败"},
    {"Firmware checksum of the device\ndoes not match.\nAccess to the media is blocked.\n"
     "Please contact your administrator.",
     "Контрольная сумма встроенного ПО\nносителя не совпадает.\nРабота с носителем заблокирована.\n"
     "Обратитесь к администратору.",
     "メディアのファームウェアの\nチェックサムが一致しません。\nメディアの使用がブロックされました。\n"
     "管理者に連絡してください。",
     "介质固件的校验和不匹配。\n该介质已被锁定。\n请联系管理员。"}};

} // namespace

// Only the first call's parent is used; later calls return the same object and ignore theirs.
app_global_state* app_global_state::instance(QObject* parent)
{
    // Lives until the process ends; never destroyed after the toolkit.
    static app_global_state* state = new app_global_state(parent);
    return state;
}

app_global_state::app_global_state(QObject* parent) : QObject(parent) {}

void app_global_state::setApplicationPath(const std::string& path)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    m_applicationPath = path;
}

void app_global_state::setSecuredPartitionDialogOpener(SecuredPartitionDialogOpener opener)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    m_openDialog = std::move(opener);
}

// Asked from the controller on each call, so two calls in a row may name different drives. A
// method that must stay with one drive keeps the pointer in a local variable.
std::shared_ptr<Device> app_global_state::primaryDevice() const
{
    return DeviceControllerNoDubles::instance()->getPrimaryDevice();
}

std::string app_global_state::primarySerialNumber() const
{
    return DeviceControllerNoDubles::instance()->getPrimaryDeviceSerialNumber();
}

std::shared_ptr<Device> app_global_state::deviceBySerial(const std::string& serial) const
{
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
    std::shared_ptr<Device> device = controller->getDeviceBySerialNumber(serial);
    // A device the controller still finds but no longer holds valid is treated as absent, so
    // callers need only test for null.
    if (!device || !controller->isValid(device))
        return nullptr;
    return device;
}

std::vector<std::string> app_global_state::connectedSerialNumbers() const
{
    const std::list<std::string> serials = DeviceControllerNoDubles::instance()->getConnectedDevices();
    return std::vector<std::string>(serials.begin(), serials.end());
}

void app_global_state::rereadPrimaryDevice(bool partitionConnected)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    // Both caches have to be empty before the choice, because chooseDevice reads only what is
    // missing. With one left in place the window would go on showing the old accounts or the old
    // description.
    clear_current_device_information();
    clear_current_user_information();
    chooseDevice(partitionConnected);
}

bool app_global_state::rereadIfPrimary(const std::shared_ptr<Device>& device)
{
    return rereadIfPrimary(device, false);
}

bool app_global_state::rereadKeepingPartition(const std::shared_ptr<Device>& device)
{
    // The status is taken as an argument before the reread starts, since chooseDevice sets it to
    // DeviceChosen first.
    return rereadIfPrimary(device, m_status == PartitionConnected);
}

bool app_global_state::rereadIfPrimary(const std::shared_ptr<Device>& device, bool partitionConnected)
{
    if (!REQUIRE_GUI_THREAD())
        return false;
    // Null is refused separately: with no primary device two null pointers would compare equal.
    // The comparison is by object, so a drive with the same serial number under a new object does
    // not match.
    if (!device || primaryDevice() != device)
        return false;
    rereadPrimaryDevice(partitionConnected);
    return true;
}

void app_global_state::clear_current_device_information()
{
    if (!REQUIRE_GUI_THREAD())
        return;
    // The event marks a real drop; clearing an empty cache sends none.
    if (!m_deviceInformation)
        return;
    m_deviceInformation.reset();
    m_initialized = false;
    APP_LOG(APP_LOG_DEBUG, "deleted _current_device information obj from memory");
    appEvent("device-dropped");
}

void app_global_state::clear_current_user_information()
{
    if (!REQUIRE_GUI_THREAD())
        return;
    if (!m_userInformation)
        return;
    m_userInformation.reset();
    APP_LOG(APP_LOG_DEBUG, "deleted _current_user information obj from memory");
}

void app_global_state::getUserAccountID(uint32_t& id, bool& found) const
{
    found = false;
    // A list with a single account counts as having no user, even if its id is not 0. For ids 0,
    // 1, 2 the answer is 1. When nothing is found id keeps the caller's value, so found has to be
    // read first.
    if (!m_userInformation || m_userInformation->size() < 2)
        return;
    for (const UserInformation& user : *m_userInformation) {
        if (user.id != 0) {
            id = user.id;
            found = true;
            return;
        }
    }
}

bool app_global_state::firstUserAccount(uint32_t& id, QWidget* over)
{
    bool found = false;
    getUserAccountID(id, found);
    if (found && id != 0)
        return true;
    MessageFBox::tell(tr("Unfound registred users"), over, MessageFBox::Warning);
    return false;
}

// Joins the thread check and the search for a user, with the caller's name passed on for the
// check. An empty result needs no further message from the caller: a missing user has already been
// reported.
std::optional<uint32_t> app_global_state::firstUserAccountFor(const char* caller)
{
    uint32_t id = 255;
    if (!ThreadCheck::requireGuiThread(caller) || !firstUserAccount(id, nullptr))
        return std::nullopt;
    return id;
}

bool app_global_state::readDeviceInformation(const std::shared_ptr<Device>& device)
{
    // The loop ends at the first complete read, or after three failures, each of them logged. With
    // information already cached no command is sent and the result is true.
    for (int attempt = 0; attempt < kReadTries && !m_deviceInformation; ++attempt) {
        try {
            // The record is filled apart and moved into the member only when every read has
            // succeeded, so a failure halfway leaves no partial description behind.
            auto info = std::make_unique<DeviceInformation>();
            info->name = device->name;
            info->serial = device->getSerialNumber();
            info->version = device->getAppletVersion();
            info->accountIds = device->getAccountIds();
            info->memoryCardInfo = device->getMemoryCardInfo();
            // Worked out before the move, which leaves info empty. It can throw as well, and the
            // attempt then counts as failed with m_initialized unchanged.
            const bool initialized =
                DeviceState::initialized(info->accountIds, device->getAdditionalInitInformation(), info->memoryCardInfo,
                                         DeviceOperations::unfinishedHere(info->serial));
            m_deviceInformation = std::move(info);
            m_initialized = initialized;
            APP_LOG(APP_LOG_INFO, "allocated _current_device information obj for device name: %s",
                    m_deviceInformation->name.c_str());
            appEvent("device-chosen", "%s", m_deviceInformation->name.c_str());
        } catch (...) {
            logDeviceError(std::current_exception());
        }
    }
    return m_deviceInformation != nullptr;
}

void app_global_state::slot_on_choisedToken()
{
    if (!REQUIRE_GUI_THREAD())
        return;
    chooseDevice(false);
}

// Works in stages: find the device, check its firmware, read its description, read its accounts,
// announce the status. A cached description skips the first three, so the integrity check runs
// again only after the description was cleared. partitionConnected is the caller's knowledge; the
// drive is not asked about it here.
void app_global_state::chooseDevice(bool partitionConnected)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    // A starting value: the stages below lower it to NoDevice or raise it to PartitionConnected.
    setStatus(DeviceChosen);
    const std::shared_ptr<Device> device = primaryDevice();

    if (!m_deviceInformation) {
        if (!device) {
            setStatus(NoDevice);
            Q_EMIT sig_app_status_changed();
            return;
        }
        std::vector<uint8_t> firmware;
        try {
            // Without a checksum the integrity check has nothing to judge, so a failed read ends
            // the choice as if no device were there.
            firmware = device->getMPO_Checksum();
        } catch (...) {
            logDeviceError(std::current_exception());
            setStatus(NoDevice);
            Q_EMIT sig_app_status_changed();
            return;
        }
        // The check must come before readDeviceInformation, so that no description is cached for a
        // drive whose firmware does not match.
        integrity_control::instance().reCheckWithNewFirmwareCS(firmware);
        if (!integrity_control::instance().isOk()) {
            APP_LOG(APP_LOG_WARNING, "Integrity control isn't passed after insert the token!");
            const QString title = kFirmwareAlarm.title.text();
            const QString message = kFirmwareAlarm.header.text();
            const QString description = kFirmwareAlarm.details.text();
            // Queued, so the dialog opens from the event loop after this call has returned. The
            // method is looked up by name at run time: renaming showErrorDialog or changing its
            // three QString parameters would still compile, but the alarm would not appear.
            QMetaObject::invokeMethod(this, "showErrorDialog", Qt::QueuedConnection, Q_ARG(QString, title),
                                      Q_ARG(QString, message), Q_ARG(QString, description));
            return;
        }
        if (!readDeviceInformation(device)) {
            setStatus(NoDevice);
            Q_EMIT sig_app_status_changed();
            return;
        }
    }

    if (!m_userInformation) {
        m_userInformation = std::make_unique<std::vector<UserInformation>>();
        // The description may come from the cache while the drive is already gone; the account
        // list then stays empty.
        if (device) {
            try {
                for (uint32_t id : m_deviceInformation->accountIds) {
                    UserInformation user;
                    user.id = id;
                    user.params = device->getAccountInfoById(id);
                    m_userInformation->push_back(user);
                }
            } catch (...) {
                // The accounts read so far stay.
                logDeviceError(std::current_exception());
            }
        }
        APP_LOG(APP_LOG_INFO, "allocated _current_user_info obj for device name: %s",
                m_deviceInformation->name.c_str());
    }
    APP_LOG(APP_LOG_INFO, "choised device: %s", m_deviceInformation->str().c_str());
    if (!m_deviceInformation || !m_userInformation)
        setStatus(NoDevice);
    else if (partitionConnected)
        setStatus(PartitionConnected);
    // Sent last, so that listeners find the status and both caches already settled.
    Q_EMIT sig_app_status_changed();
}

void app_global_state::slot_on_disconnectedToken()
{
    if (!REQUIRE_GUI_THREAD())
        return;
    setStatus(NoDevice);
    DeviceControllerNoDubles* controller = DeviceControllerNoDubles::instance();
    // If the primary device is still connected under the cached name, its description and accounts
    // are kept and only the status changes.
    if (controller->deviceIsConnected() && m_deviceInformation &&
        controller->getPrimaryDeviceName() == m_deviceInformation->name) {
        Q_EMIT sig_app_status_changed();
        return;
    }
    clear_current_device_information();
    clear_current_user_information();
    // The removed drive's firmware checksum no longer applies, so the integrity control runs again
    // with an empty one.
    integrity_control::instance().reCheckWithNewFirmwareCS({});
    Q_EMIT sig_app_status_changed();
}

void app_global_state::slot_on_connectedToken()
{
    if (!REQUIRE_GUI_THREAD())
        return;
    setStatus(PartitionConnected);
    Q_EMIT sig_app_status_changed();
}

void app_global_state::showErrorDialog(QString title, QString message, QString description)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    auto* ok = new MessageDialogButton(QString::fromUtf8("ОК"), 700, MessageDialogButton::Accent,
                                       Global_UID_Generator::instance("dialog_button"), MessageDialogButton::Accept,
                                       {90, 40}, {32767, 32767});
    auto* dialog = new MessageDialog(title, message, description, MessageDialog::Warning, {ok});
    // show() returns at once and no one keeps the pointer, so the dialog has to free itself when
    // it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

bool app_global_state::PD_IsSPConnacted()
{
    const std::shared_ptr<Device> device = primaryDevice();
    // Asks the drive itself and not m_status, so the answer can differ from the status shown, and
    // a drive error goes to the caller.
    return device && device->diskIsConnected(kSecuredLun);
}

bool app_global_state::PD_IsBlocked()
{
    if (!m_deviceInformation) {
        APP_LOG(APP_LOG_DEBUG, "Don't have information about Device where executing choisedDeviceIsBlocked method");
        return false;
    }
    // Only the first user account decides: id 0 is skipped, 255 ends the search, and the first
    // other id returns. For 0, 1, 2 only account 1 is read.
    for (uint32_t id : m_deviceInformation->accountIds) {
        if (id == 0)
            continue;
        if (id == 255)
            break;
        const std::shared_ptr<Device> device = primaryDevice();
        if (!device)
            return false;
        // The ids come from the cache, but the counters are read from the drive, because those in
        // m_userInformation date from the last choice. Either counter at 0 means blocked.
        const AccountParameters params = device->getAccountInfoById(id);
        return params.attempts[AccountParameters::SessionLeft] == 0 ||
               params.attempts[AccountParameters::TotalLeft] == 0;
    }
    APP_LOG(APP_LOG_DEBUG, "Don't have users where executing choisedDeviceIsBlocked method");
    return false;
}

bool app_global_state::PD_IsSPMounted(bool ask)
{
    return answerMounted(DeviceOperations::securedPartitionMount(primaryDevice()), ask);
}

// With ask, only Mounted gives true and every other state shows its reason. Without ask nothing is
// shown: NoDevice and NotInTable give false, Mounted and NotMounted give true. A true answer
// without ask is therefore no proof of a mount; securedPartitionIsMounted gives that.
bool app_global_state::answerMounted(SecuredPartitionMount mount, bool ask)
{
    // A caller that asks is refused with the reason in every case.
    auto refuse = [ask](const QString& why) {
        if (ask) {
            MessageFBox::tell(why, nullptr, MessageFBox::Warning);
        }
        return false;
    };
    switch (mount) {
    case SecuredPartitionMount::NoDevice:
        return refuse(tr("The device is not connected"));
    case SecuredPartitionMount::NotInTable:
        APP_LOG(APP_LOG_WARNING, "Didn't fount actual SN in DFW!Is there the DFW staretd?");
        return refuse(tr("The secured partition of the admin device is connected, but the system has not "
                         "mounted its volumes yet. Wait until it appears in the file manager and try again."));
    case SecuredPartitionMount::Mounted:
        return true;
    case SecuredPartitionMount::NotMounted:
        break;
    }
    if (ask)
        return refuse(tr("You must to mount the secured partitoin of admin device for get access to this mode"));
    // The caller is about to disconnect and asks the forced-unmount question.
    return true;
}

bool app_global_state::securedPartitionIsMounted()
{
    return DeviceOperations::securedPartitionMount(primaryDevice()) == SecuredPartitionMount::Mounted;
}

void app_global_state::setMountWait(std::chrono::milliseconds wait)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    m_mountWait = wait;
}

// Calls then once: at the first test that finds the partition mounted or the device gone, or when
// m_mountWait has passed. It is not told which of these happened. If context is destroyed during
// the wait, it is not called at all.
void app_global_state::whenSecuredPartitionMounted(QObject* context, std::function<void()> then)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    // A drive that fails to answer here is not mounted yet; the caller's own
    // test after the wait meets the error again and shows it.
    auto waitIsOver = [this] {
        try {
            // A missing device ends the wait too, as no mount can follow.
            return !primaryDevice() || securedPartitionIsMounted();
        } catch (const std::exception& e) {
            APP_LOG(APP_LOG_WARNING, "Testing the secured partition's mount failed: %s", e.what());
            return false;
        }
    };
    // In this case then runs before the function returns, so a caller must have its own state
    // ready beforehand.
    if (waitIsOver()) {
        then();
        return;
    }
    // The waiter's connections and timer end with it, and with CONTEXT.
    auto* waiter = new QObject(context);
    // Each connection holds its own copy of finish, so the flag must be shared between them; a
    // bool captured by value would let the timer and the table signal both call then. It is set
    // before then runs, which also covers a nested event loop opened there.
    auto done = std::make_shared<bool>(false);
    auto finish = [waiter, done, then = std::move(then)] {
        if (*done)
            return;
        *done = true;
        // Deletion is put off because finish runs inside a slot of a connection that belongs to
        // the waiter.
        waiter->deleteLater();
        then();
    };
    auto* deadline = new QTimer(waiter);
    deadline->setSingleShot(true);
    // The wait is a promise to the user: it ends neither early nor late.
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, waiter, finish);
    // With the waiter as receiver the test runs on its thread, even when the table changes on the
    // writer's. A change that concerns another drive only repeats the test and the wait goes on.
    connect(DeviceFile::WriterThread::instance(), &DeviceFile::WriterThread::sig_tableChanged, waiter,
            [waitIsOver, finish] {
                if (waitIsOver())
                    finish();
            });
    deadline->start(m_mountWait);
}

void app_global_state::PD_enterToGuestMode()
{
    if (!REQUIRE_GUI_THREAD())
        return;
    const std::shared_ptr<Device> device = primaryDevice();
    if (!device)
        return;
    finishSignOut(device, DeviceOperations::endSession(device));
}

void app_global_state::finishSignOut(const std::shared_ptr<Device>& device, const DeviceOperations::SessionEnd& end)
{
    if (!REQUIRE_GUI_THREAD())
        return;
    if (!end.signedOut)
        return;
    APP_LOG(APP_LOG_INFO, "It was entered to guest mod");
    appEvent("signed-out");
    // The caches stay, since a sign-out changes neither accounts nor description. The partition
    // flag was taken from device, so it counts only while that is still the primary one.
    chooseDevice(end.partitionConnected && primaryDevice() == device);
}

void app_global_state::showErrorMessage(const QString& text)
{
    MessageFBox::tell(text, nullptr, MessageFBox::Error);
}

bool app_global_state::unlockAccountCountersBy(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    return finishCountersUnlock(device, DeviceOperations::unlockCountersOf(device, accountId));
}

bool app_global_state::finishUnlock(std::exception_ptr failure)
{
    // A null exception pointer stands for success, here and in the other finish methods.
    if (!failure)
        return true;
    showErrorMessage(DeviceErrors::stepFailedText(DeviceErrors::Step::UnlockAccount, failure));
    return false;
}

bool app_global_state::PD_unlockByAdmin()
{
    const std::optional<uint32_t> id = firstUserAccountFor(static_cast<const char*>(__PRETTY_FUNCTION__));
    if (!id)
        return false;
    return unlockAccountCountersBy(primaryDevice(), *id);
}

bool app_global_state::finishCountersUnlock(const std::shared_ptr<Device>& device,
                                            const DeviceOperations::CountersUnlock& done)
{
    if (!REQUIRE_GUI_THREAD())
        return false;
    // A failed unlock has been shown by now, and the cached data stays without a reread.
    if (!finishUnlock(done.failure))
        return false;
    // The counters changed: the device is read again, showing the partition
    // as it is when DEVICE is still the primary one.
    rereadPrimaryDevice(done.partitionConnected && primaryDevice() == device);
    return true;
}

bool app_global_state::finishLunSwitch(const DeviceOperations::LunSwitch& done, bool connect)
{
    if (!REQUIRE_GUI_THREAD())
        return false;
    // True from this call means that a message was shown and no switch took place, so the status
    // must stay as it is.
    if (tellLunSwitchNotDone(done.nothingToSwitch, done.failure, connect))
        return false;
    if (connect) {
        APP_LOG(APP_LOG_DEBUG, "LUNs unloked");
        // Connecting only raises the status, while disconnecting goes through chooseDevice, which
        // sets it back to DeviceChosen. Neither clears the cached data.
        slot_on_connectedToken();
    } else {
        APP_LOG(APP_LOG_DEBUG, "LUNs loked");
        slot_on_choisedToken();
    }
    return true;
}

bool app_global_state::tellLunSwitchNotDone(bool nothingToSwitch, const std::exception_ptr& failure, bool connect)
{
    // Tested before the failure, so it wins if both are set. The message is of the success kind,
    // yet the return value still tells finishLunSwitch that nothing was switched.
    if (nothingToSwitch) {
        MessageFBox::tell(connect ? tr("Nothing for connection") : tr("Nothing for disconention"), nullptr,
                          MessageFBox::Success);
        return true;
    }
    if (!failure)
        return false;
    showErrorMessage(DeviceErrors::stepFailedText(
        connect ? DeviceErrors::Step::ConnectPartition : DeviceErrors::Step::DisconnectPartition, failure));
    return true;
}

bool app_global_state::connectLUNsBy(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    if (!REQUIRE_GUI_THREAD())
        return false;
    // The command runs to its end before finishLunSwitch sees the result; the same connect value
    // must go to both, or the texts and the status would not match the command.
    return finishLunSwitch(DeviceOperations::switchAccountLuns(device, accountId, true), true);
}

bool app_global_state::disconectLUNsBy(const std::shared_ptr<Device>& device, uint32_t accountId)
{
    if (!REQUIRE_GUI_THREAD())
        return false;
    return finishLunSwitch(DeviceOperations::switchAccountLuns(device, accountId, false), false);
}

bool app_global_state::PD_connectSecuredPartitions()
{
    const std::optional<uint32_t> id = firstUserAccountFor(static_cast<const char*>(__PRETTY_FUNCTION__));
    if (!id)
        return false;
    return connectLUNsBy(primaryDevice(), *id);
}

bool app_global_state::PD_disconnectSecuredPartitons()
{
    const std::optional<uint32_t> id = firstUserAccountFor(static_cast<const char*>(__PRETTY_FUNCTION__));
    if (!id)
        return false;
    // Held for both steps: after the switch primaryDevice() could name another drive, and the
    // restart would then hit the wrong one.
    const std::shared_ptr<Device> device = primaryDevice();
    // The state reads the device again before the restart takes it away.
    if (!disconectLUNsBy(device, *id))
        return false;
    try {
        DeviceOperations::restart(device);
    } catch (...) {
        // finishRestart throws every failure on, so the true below is reached only when the
        // restart raised no error. The partition is already disconnected by then, even if the
        // restart fails.
        finishRestart(device, std::current_exception());
    }
    return true;
}

void app_global_state::finishRestart(const std::shared_ptr<Device>& device, std::exception_ptr failure)
{
    if (!failure)
        return;
    try {
        // Thrown again to find its type. RestartFailed is passed on after a reread; any other
        // exception matches no handler here and leaves at once, without one.
        std::rethrow_exception(failure);
    } catch (const DeviceOperations::RestartFailed&) {
        // The drive stayed and holds its new state: show it as it is.
        rereadIfPrimary(device);
        throw;
    }
}

void app_global_state::connectSecuredPartition()
{
    const std::optional<uint32_t> id = firstUserAccountFor(static_cast<const char*>(__PRETTY_FUNCTION__));
    if (!id)
        return;
    // Calling an empty std::function would throw, so a missing setSecuredPartitionDialogOpener
    // call is logged and ends the request.
    if (!m_openDialog) {
        APP_LOG(APP_LOG_ERROR, "No secured-partition connection dialog is registered");
        return;
    }
    // The dialog does the connecting itself; true means it is done and only the message and the
    // status remain. False ends the request without a further message.
    if (!m_openDialog(*id))
        return;
    MessageFBox::tell(tr("Secured partition connected successfuly"), nullptr, MessageFBox::Success);
    slot_on_connectedToken();
}

bool app_global_state::disconnectSecuredPartition()
{
    if (!REQUIRE_GUI_THREAD())
        return false;
    // The question is asked for the states Mounted and NotMounted. With no device, or one not in
    // the table, it is skipped and the disconnection goes ahead, to report what it finds. Only a
    // refusal stops here.
    if (PD_IsSPMounted(false) && !umount_question_dialog(nullptr))
        return false;
    return PD_disconnectSecuredPartitons();
}

bool app_global_state::umount_question_dialog(QWidget* over)
{
    static const LocalizedMessage kTexts = {
        {"Warning", "«Предупреждение»", "警告", "警告"},
        {"Protected partition is mounted", "Защищенный раздел примонтирован",
         "保護されたパーティションがマウントされています", "受保护的分区已挂载"},
        {"Disconnecting the partition before safe\nremoval may result in data loss.\n"
         "Do you want to forcibly unmount the partition?",
         "Отключение раздела до его безопасного\nизвлечения может привести к потере данных.\n"
         "Вы желаете отключить раздел принудительно?",
         "安全に取り外す前にパーティションを切断すると、\nデータが失われる可能性があります。\n"
         "パーティションを強制的に切断しますか？",
         "在安全移除之前断开分区可能会导致数据丢失。\n是否强制卸载该分区？"},
        {"Yes", "Да", "はい", "是"},
        {"Cancel", "Отменить", "キャンセル", "取消"}};
    MessageDialogButton* confirm = MessageDialogButton::confirming(kTexts.accept.text());
    MessageDialogButton* cancel = MessageDialogButton::cancelling(kTexts.refuse.text());
    MessageDialog dialog(kTexts.title.text(), kTexts.header.text(), kTexts.details.text(), MessageDialog::Warning,
                         {confirm, cancel}, over);
    dialog.exec();
    // Only the confirm button counts as consent; any other way of ending the dialog leaves the
    // partition connected.
    const bool confirmed = dialog.clickedButton() == confirm;
    if (confirmed)
        APP_LOG(APP_LOG_DEBUG, "umount_question_dialog: Confirmed");
    return confirmed;
}
