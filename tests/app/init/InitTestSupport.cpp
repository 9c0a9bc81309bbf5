#include "InitTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "core/global_state.h"
#include "core/integrity_control.h"
#include "stolvex/CallbackTransport.h"
#include "stolvex/SecureChannel.h"
#include "stolvex/StolvexApplet.h"

namespace {

// As start-up does: the checksum file beside this executable holds the
// emulator's firmware checksum, so a drive read again after a failed restart
// passes integrity control as it does in the program.
class IntegrityEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        app_global_state::instance()->setApplicationPath(QCoreApplication::applicationFilePath().toStdString());
        integrity_control::instance();
    }
};

const ::testing::Environment* const integrityEnvironment =
    ::testing::AddGlobalTestEnvironment(new IntegrityEnvironment);

} // namespace

namespace inittest {

namespace {

// The settings of the tests live in a folder of their own, set before the
// first settings object reads the environment.
struct PrivateSettings {
    PrivateSettings()
    {
        dir = std::make_unique<QTemporaryDir>();
        setenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit().constData(), 1);
        setenv("PCSCLITE_CSOCK_NAME", "/nonexistent/stolvex-tests/pcscd.comm", 1);
    }
    std::unique_ptr<QTemporaryDir> dir;
};
const PrivateSettings privateSettings;

} // namespace

apptest::EmulatedDrive::Script corruptBeforeReadBack(chipemu::Chip& chip, int afterWrites, uint16_t offset,
                                                     const Bytes& bytes)
{
    auto writes = std::make_shared<int>(0);
    return [writes, &chip, afterWrites, offset, bytes](const Bytes& command) -> std::optional<Bytes> {
        const int op = apptest::mainCode(command);
        if (op == kSetInfo)
            ++*writes;
        if (op == kGetInfo && *writes == afterWrites) {
            ++*writes;
            corruptStorage(chip, offset, bytes);
        }
        return std::nullopt;
    };
}

} // namespace inittest
