// The workers' failure texts around the one mapping from a failure to the
// sentence a user reads.
#include <gtest/gtest.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "apptestsupport/EmulatedDrive.h"
#include "apptestsupport/Failures.h"
#include "ui/messages/device_error_text.h"
#include "core/device_worker.h"
#include "stolvex/CardException.h"
#include "stolvex/ChecksumAppletException.h"
#include "stolvex/ConfigurationAppletException.h"
#include "stolvex/JournalAccessBlocked.h"
#include "stolvex/SespakeError.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/messages/TextTables.h"

namespace {

using apptest::appletText;
using apptest::caught;

// Runs under every language: the applet texts follow the system language,
// the program's own sentences are the untranslated sources here.
class LangDeviceErrorText : public ::testing::Test {};

TEST_F(LangDeviceErrorText, WorkerTextsKeepTheirFormatOnlyAroundOtherFailures)
{
    const QString format = QStringLiteral("Error where read event log: %1");
    const QString undefined = QStringLiteral("Undefined error where read event log");
    const struct {
        const char* name;
        std::function<void()> thrower;
        QString text;
    } cases[] = {
        {"status word alone", [] { throw StolvexAppletException(0x6704); }, DeviceErrors::accountBlockedText()},
        {"own sentence alone", [] { throw UserFacingError(QStringLiteral("No device")); }, QStringLiteral("No device")},
        {"wrong password alone", [] { throw SespakeError("Fail confirm MACb", ZKR_SESPAKE_FAIL_AUTH); },
         appletText(0x6703)},
        {"removal in the format", [] { throw CardException(0x80100017); },
         QStringLiteral("Error where read event log: The drive was removed")},
        {"non-standard", [] { throw 1; }, undefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(deviceErrorText(caught(c.thrower), format, undefined).toStdString(), c.text.toStdString());
    }
}

// A drive that stops answering in the middle of its work: the secure
// channel drops on one PC/SC result and the retry gets another, in an order
// the load of the machine decides. Both read as the one sentence for a drive
// that did not answer, whichever comes first.
TEST(DeviceErrorText, ADriveFallingSilentReadsTheSameWhicheverResultComesFirst)
{
    const QString silent = QStringLiteral("The drive did not answer. Check that it is connected and try again");
    const struct {
        const char* name;
        uint32_t first;
        uint32_t then;
    } orders[] = {
        {"unresponsive, then removed", 0x80100066U, 0x80100069U},
        {"removed, then unresponsive", 0x80100069U, 0x80100066U},
        {"removed, then no card", 0x80100069U, 0x8010000CU},
        {"no card, then unresponsive", 0x8010000CU, 0x80100066U},
        {"timeout, then removed", 0x8010000AU, 0x80100069U},
        {"unpowered, then removed", 0x80100067U, 0x80100069U},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        apptest::EmulatedDrive drive;
        ASSERT_TRUE(drive.signInAdmin());
        auto exchanges = std::make_shared<int>(0);
        const uint32_t first = order.first;
        const uint32_t then = order.then;
        // The selection passes; the drive falls silent in the command itself,
        // and every exchange after that (the retry's selection first) fails.
        drive.script([exchanges, first, then](const apptest::Bytes& command) -> std::optional<apptest::Bytes> {
            if (*exchanges == 0 && apptest::mainCode(command) < 0)
                return std::nullopt;
            throw CardException((*exchanges)++ == 0 ? first : then);
        });
        const std::exception_ptr dropped = caught([&] { (void)drive.device->getAccountIds(); });
        const int afterDrop = *exchanges;
        const std::exception_ptr retried = caught([&] { (void)drive.device->getAccountIds(); });
        ASSERT_TRUE(dropped && retried);
        EXPECT_EQ(DeviceErrors::userText(dropped).toStdString(), silent.toStdString());
        EXPECT_EQ(DeviceErrors::userText(retried).toStdString(), silent.toStdString());
        // The retry went to the drive and met the second result.
        EXPECT_GT(*exchanges, afterDrop);
    }
}

} // namespace
