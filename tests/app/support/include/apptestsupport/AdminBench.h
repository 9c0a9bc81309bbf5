#pragma once
// The administration dialog's bench: the master (the primary drive, with a
// master key, the administrator signed in and the user's secured partition
// connected), its two volumes in the drive table (the secured partition and,
// mounted after it, the open volume), and slaves attached to the controller.

#include <QComboBox>
#include <QDialog>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/EmulatedDrive.h"
#include "dialogs/manage_devices_dialog.h"

namespace admintest {

using apptest::Bytes;

enum class SlaveKind {
    Fresh,   // factory state
    Owned,   // initialized with a user, administrator key from the master
    Blocked, // Owned, the user has no attempt left
    Foreign, // initialized with a user, administrator password not the master's
};

class AdminBench {
public:
    // volumes: register the master's secured partition and open volume.
    explicit AdminBench(bool volumes = true);
    ~AdminBench();
    AdminBench(const AdminBench&) = delete;
    AdminBench& operator=(const AdminBench&) = delete;

    apptest::EmulatedDrive& addSlave(const std::string& serial, SlaveKind kind, bool attach = true);
    void attach(apptest::EmulatedDrive& slave);
    void detach(apptest::EmulatedDrive& slave);

    void registerVolume(const QString& path, uint64_t bytes);
    void unregisterVolume(const QString& path);

    // Every file below a folder, relative paths.
    static QStringList filesBelow(const QString& folder);

    dlgtest::FollowPrimaryDevice follow;
    dlgtest::PrimaryDrive master;
    QTemporaryDir securedDir;
    QTemporaryDir openDir;
    std::vector<std::unique_ptr<apptest::EmulatedDrive>> slaves;

    static constexpr uint64_t kSecuredBytes = 0x20000ull * 512;
    static constexpr uint64_t kOpenBytes = 0x10000ull * 512;

private:
    std::vector<QString> m_volumes;
};

// The dialog with the sub-dialogs it opens replaced by the test's answers.
class TestDialog : public ManageDevicesDialog {
public:
    using ManageDevicesDialog::ManageDevicesDialog;

    std::function<int(const std::shared_ptr<Device>&)> editor;
    std::function<int(const std::shared_ptr<Device>&, const std::shared_ptr<Device>&, const AdminTemplate&)>
        initializer;
    std::function<int(const std::shared_ptr<Device>&, const std::shared_ptr<Device>&)> passwordChanger;
    int editorCalls = 0;
    int initializerCalls = 0;
    int passwordCalls = 0;

    QComboBox* commands() const;
    int rowCount() const;
    QString serialAt(int row) const;
    int statusAt(int row) const;
    bool itemEnabled(ListCommand command) const;
    void choose(ListCommand command);

protected:
    int runTemplateEditor(const std::shared_ptr<Device>& device) override;
    int runSlaveInitialization(const std::shared_ptr<Device>& master, const std::shared_ptr<Device>& slave,
                               const AdminTemplate& tmpl) override;
    int runSlaveUserPasswordChange(const std::shared_ptr<Device>& master,
                                   const std::shared_ptr<Device>& slave) override;
};

bool russian();

} // namespace admintest
