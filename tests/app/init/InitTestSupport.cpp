#include "InitTestSupport.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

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
