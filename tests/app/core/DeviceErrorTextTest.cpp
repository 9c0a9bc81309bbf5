// The workers' failure texts around the one mapping from a failure to the
// sentence a user reads.
#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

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
        {"status word alone", [] { throw StolvexAppletException(0x6704); }, appletText(0x6704)},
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

} // namespace
