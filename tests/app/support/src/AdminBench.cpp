/*
 * Prepares a signed-in master drive with a connected partition, feeds volumes and slave drives to
 * the application's process-wide device singletons, and reads or drives the dialog through its
 * widgets. Volumes reach the device-file writer as direct added and removed events carrying the
 * master's serial, and their paths are remembered so that the destructor can take them back.
 * Slaves are set up through their own device first and enter the controller last. The dialog's
 * sub-dialog hooks count their calls and hand over to functions the test supplies.
 */
#include "apptestsupport/AdminBench.h"

#include <QDirIterator>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>

#include <ctime>
#include <stdexcept>

#include "core/global_libstolvex_helper.h"
#include "core/global_state.h"
#include "stolvex/Device.h"
#include "tokenmonitor/DeviceFileWriterThread.h"
#include "tokenmonitor/MountPointDeviceDetails.h"

namespace admintest {

using dlgtest::bytesOf;

namespace {

// The size also makes the syspath, so volumes of different sizes get different ones: 0x10000
// sectors of 512 bytes give /sys/block/test33554432. Sizes are expected in whole sectors, since
// the division drops a remainder.
MountPoint::DeviceDetails volume(const std::string& serial, const QString& path, uint64_t bytes)
{
    MountPoint::DeviceDetails d;
    d.serial = serial;
    d.mount_point = path.toStdString();
    d.syspath = "/sys/block/test" + std::to_string(bytes);
    d.sector_size = 512;
    d.sector_count = bytes / 512;
    d.size_bytes = bytes;
    return d;
}

} // namespace

bool russian()
{
    return QLocale::system().language() == QLocale::Russian;
}

AdminBench::AdminBench(bool volumes)
{
    const Bytes key(32, 0x5A);
    master.drive().storeMasterKeys({{key, static_cast<uint32_t>(std::time(nullptr)) - 60}});
    Bytes admin = bytesOf(dlgtest::PrimaryDrive::kAdminPassword);
    // The emulated chip lets an account switch only LUNs it holds rights
    // on; the administrator here works on the user's secured partition.
    for (chipemu::Account a : master.chip().state().accounts)
        if (a.id == 0) {
            // Sets bits 2 and 3 (0x0C) and keeps the other rights. The loop variable is a copy, so
            // the change reaches the chip only through provisionAccount.
            a.partitionPrivileges |= 3u << 2;
            master.chip().provisionAccount(a, admin);
        }
    // Both checks come before any volume is registered: a constructor that throws never runs the
    // destructor, so nothing would unregister them.
    if (!master.device()->signIn(0, admin))
        throw std::runtime_error("master sign-in refused");
    if (!app_global_state::instance()->connectLUNsBy(master.device(), 1))
        throw std::runtime_error("master partition not connected");
    if (volumes) {
        registerVolume(securedDir.path(), kSecuredBytes);
        registerVolume(openDir.path(), kOpenBytes);
    }
}

AdminBench::~AdminBench()
{
    // Slaves leave the controller as they go.
    slaves.clear();
    // Iterates over a copy because unregisterVolume erases from m_volumes.
    for (const QString& path : std::vector<QString>(m_volumes))
        unregisterVolume(path);
}

void AdminBench::registerVolume(const QString& path, uint64_t bytes)
{
    DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(
        DeviceFile::MonitorThread::ADDED, volume(master.device()->getSerialNumber(), path, bytes));
    m_volumes.push_back(path);
}

// Size 0 makes the syspath /sys/block/test0, so only the serial and mount point agree with the
// added event. Pass a path that is not a reference into m_volumes, whose elements move during the
// erase.
void AdminBench::unregisterVolume(const QString& path)
{
    DeviceFile::WriterThread::instance()->onProcessingDeivceEvent(DeviceFile::MonitorThread::REMOVED,
                                                                  volume(master.device()->getSerialNumber(), path, 0));
    m_volumes.erase(std::remove(m_volumes.begin(), m_volumes.end(), path), m_volumes.end());
}

// The reference stays valid when more slaves are added, since the vector holds pointers.
apptest::EmulatedDrive& AdminBench::addSlave(const std::string& serial, SlaveKind kind, bool attachIt)
{
    slaves.push_back(std::make_unique<apptest::EmulatedDrive>(serial, "Stolvex Virtual Drive (" + serial + ") 00 00"));
    apptest::EmulatedDrive& slave = *slaves.back();
    if (kind != SlaveKind::Fresh) {
        slave.initializeWithUser();
        if (!slave.signInAdmin())
            throw std::runtime_error("slave sign-in refused");
        if (kind == SlaveKind::Foreign) {
            Bytes other = bytesOf(QStringLiteral("Another2024"));
            slave.device->changePassword(0, other);
        } else {
            Bytes key = genAdminPasswordForSlaveDev(master.device(), slave.device).toVector();
            if (!slave.device->setAdministratorKey(key))
                throw std::runtime_error("slave administrator key refused");
        }
        slave.device->signOut();
    }
    // Account 1 is the user. The counter decides when to stop, not the sign-in's outcome, hence
    // the swallowed exception; 12 tries, Wrong0 to Wrong11, bound the loop.
    if (kind == SlaveKind::Blocked) {
        // Wrong passwords until the user has no attempt left in the session.
        for (int i = 0; i < 12 && slave.device->getAccountInfoById(1).attempts[0] != 0; ++i) {
            Bytes wrong = bytesOf(QStringLiteral("Wrong%1").arg(i));
            try {
                slave.device->signIn(1, wrong);
            } catch (const std::exception&) {
            }
            slave.device->signOut();
        }
    }
    // Drops the set-up traffic before attaching, so the recorded commands start with what the
    // attach itself causes.
    slave.clearCodes();
    if (attachIt)
        attach(slave);
    return slave;
}

void AdminBench::attach(apptest::EmulatedDrive& slave)
{
    slave.insert();
}

void AdminBench::detach(apptest::EmulatedDrive& slave)
{
    slave.remove();
}

// Sorted because the iterator's order is unspecified; hidden files count too.
QStringList AdminBench::filesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

QComboBox* TestDialog::commands() const
{
    return findChild<QComboBox*>(QStringLiteral("comand_cBox"));
}

int TestDialog::rowCount() const
{
    return findChild<QTableView*>(QStringLiteral("tableView"))->model()->rowCount();
}

QString TestDialog::serialAt(int row) const
{
    return findChild<QTableView*>(QStringLiteral("tableView"))->model()->index(row, 0).data().toString();
}

// A cell without data under this role also reads as 0.
int TestDialog::statusAt(int row) const
{
    return findChild<QTableView*>(QStringLiteral("tableView"))->model()->index(row, 1).data(Qt::UserRole + 1).toInt();
}

// False both for a disabled command and for one not in the list.
bool TestDialog::itemEnabled(ListCommand command) const
{
    auto* model = qobject_cast<QStandardItemModel*>(commands()->model());
    const int row = commands()->findText(Text4CommandList[command]);
    return row >= 0 && model->item(row)->isEnabled();
}

// A missing command gives index -1, which clears the selection. A disabled one is still selected,
// so check itemEnabled first where that matters.
void TestDialog::choose(ListCommand command)
{
    commands()->setCurrentIndex(commands()->findText(Text4CommandList[command]));
}

// Without a function from the test, this and the two hooks below answer as if the user had
// cancelled, but the call still counts.
int TestDialog::runTemplateEditor(const std::shared_ptr<Device>& device)
{
    ++editorCalls;
    return editor ? editor(device) : QDialog::Rejected;
}

int TestDialog::runSlaveInitialization(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                                       const AdminTemplate& tmpl)
{
    ++initializerCalls;
    return initializer ? initializer(master, slave, tmpl) : QDialog::Rejected;
}

int TestDialog::runSlaveUserPasswordChange(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave)
{
    ++passwordCalls;
    return passwordChanger ? passwordChanger(master, slave) : QDialog::Rejected;
}

} // namespace admintest
