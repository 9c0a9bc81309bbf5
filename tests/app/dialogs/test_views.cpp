// The integrity-control view and the device information dialog against the
// in-process chip.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "apptestsupport/DialogTestSupport.h"
#include "apptestsupport/SampleSettings.h"
#include "chipemu/Chip.h"
#include "core/global_state.h"
#include "core/integrity_control.h"
#include "dialogs/integrity_control_dialog.h"
#include "dialogs/show_token_info_dialog.h"
#include "stolvex/Device.h"
#include "ui/framework/ResoursesWrapper.h"

using dlgtest::PrimaryDrive;

namespace {

// Icons are compared as images because QPixmap has no comparison by content, while QImage compares
// pixels. A label without a pixmap gives a null image.
QImage imageOf(QLabel* label)
{
    return label->pixmap(Qt::ReturnByValue).toImage();
}

// A path that cannot be loaded gives a null image and no error. Two null images compare equal, so
// a caller should make sure that an expected icon really loaded.
QImage iconImage(const QString& path)
{
    return QPixmap(path).toImage();
}

// Reads the texts of column 1 from top to bottom, so an index in the list is the row number in the
// table. A table without rows gives an empty list, which the test of the refused read relies on.
QStringList valueColumn(ShowTokenInfoDialog& dialog)
{
    auto* view = dialog.findChild<QTableView*>(QStringLiteral("tableViewInfo"));
    QStringList out;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        out << view->model()->index(row, 1).data().toString();
    return out;
}

} // namespace

// Follows one open view through a drive that is present, removed and replaced. The view has to
// update itself each time, as the test neither reopens it nor waits before looking.
TEST(IntegrityCtrlDialog, RowsFollowTheDriveAndCopyTheirChecksums)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    const integrity_control& control = integrity_control::instance();
    IntegrityCtrlDialog dialog;
    dialog.show();
    auto label = [&](const char* name) { return dialog.findChild<QLabel*>(QString::fromLatin1(name)); };

    const QImage success = iconImage(Resourses[StatusICO::Success]);
    const QImage failure = iconImage(Resourses[StatusICO::Warning]);
    const QImage noDevice = iconImage(Resourses[TokenICO::Gray]);
    // Without this a missing resource would let the icon checks pass, since a label without a
    // picture would equal a null expected image.
    ASSERT_FALSE(success.isNull());
    // The file and application checks may come out either way where the tests run, so the expected
    // icon follows the control's own answer. The drive's check must succeed, so its icon is fixed.
    EXPECT_EQ(imageOf(label("fileic_status_ico_lbl")), control.fileChecksumIsOk() ? success : failure);
    EXPECT_EQ(imageOf(label("app_status_ico_lbl")), control.applicationIsOk() ? success : failure);
    EXPECT_TRUE(control.InternalSoftIsOk());
    EXPECT_EQ(imageOf(label("is_status_ico_lbl")), success);

    const std::pair<const char*, const char*> rows[] = {{"fileic_copy_tbtn", "fileic_checksum_lbl"},
                                                        {"app_copy_tbtn", "app_checksum_lbl"},
                                                        {"is_copy_tbtn", "is_checksum_lbl"}};
    for (const auto& row : rows) {
        // Emptied before every click; otherwise a button that copies nothing could pass on text
        // left from an earlier row.
        QGuiApplication::clipboard()->clear();
        dlgtest::clickOn(&dialog, row.first);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), label(row.second)->text()) << row.first;
    }
    EXPECT_EQ(label("is_checksum_lbl")->text(), QString::fromStdString(control.getInternalSoftCS()));

    // The drive leaves while the view is open.
    drive.remove();
    // Only the icon turns to the gray one when the drive leaves. The checksum label must still
    // agree with what the control reports at that moment.
    EXPECT_EQ(imageOf(label("is_status_ico_lbl")), noDevice);
    EXPECT_EQ(label("is_checksum_lbl")->text(), QString::fromStdString(control.getInternalSoftCS()));

    // And a drive arrives again.
    PrimaryDrive again;
    EXPECT_EQ(imageOf(label("is_status_ico_lbl")), success);
    EXPECT_EQ(label("is_checksum_lbl")->text(), QString::fromStdString(control.getInternalSoftCS()));
    // The comparison above would also hold if both sides were empty, so this makes sure that a
    // checksum is really shown.
    EXPECT_FALSE(label("is_checksum_lbl")->text().isEmpty());
}

TEST(ShowTokenInfoDialog, SeventeenRowsForADriveWithAUser)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ShowTokenInfoDialog dialog;
    // The dialog starts reading the device when it is constructed, before it is shown, so the rows
    // can be read once it is idle.
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    const QStringList v = valueColumn(dialog);
    // An ASSERT, because the lines below index the list directly and a shorter one would be read
    // past its end.
    ASSERT_EQ(v.size(), 17);
    const QString dash = QStringLiteral(" \u2013 ");
    EXPECT_EQ(v[0], QStringLiteral("STX10001"));
    EXPECT_EQ(v[1], QStringLiteral("Yes"));
    EXPECT_EQ(v[2], QStringLiteral("Not locked"));
    EXPECT_EQ(v[3], QStringLiteral("Disconnected"));
    EXPECT_TRUE(v[4].endsWith(QStringLiteral("MB")) || v[4].endsWith(QStringLiteral("GB"))) << v[4].toStdString();
    EXPECT_EQ(v[5], QStringLiteral("1.0.0.30"));
    EXPECT_EQ(v[6], QStringLiteral("Ivan Ivanov"));
    // The moment depends on when the drive was set up, so only the form of the text is checked:
    // date, space, and time with seconds.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(v[8]).hasMatch());
    EXPECT_TRUE(v[9].endsWith(QStringLiteral(" days")));
    EXPECT_TRUE(v[10].startsWith(QStringLiteral("\nAllow user to change password") + dash + QStringLiteral("Yes")));
    EXPECT_TRUE(
        v[10].endsWith(QStringLiteral("\nDisconnecting a secured partition via") + dash + QStringLiteral("No")));
    EXPECT_EQ(v[11], QStringLiteral("No"));
    // One cell holds the whole password policy, a line per rule, and begins with a line break. The
    // sample drive asks for at least 6 characters and for numbers, and for no other kind of
    // character.
    EXPECT_EQ(v[12], QStringLiteral("\nMinimum password length") + dash + QStringLiteral("6\nLowercase letters") +
                         dash + QStringLiteral("No\nNumbers") + dash + QStringLiteral("Yes\nCapital letters") + dash +
                         QStringLiteral("No\nSpecial characters") + dash + QStringLiteral("No"));
    EXPECT_EQ(v[13], QStringLiteral("5"));
    // Taken from the chip's account at index 1, the user's, so the row must show the user's value
    // and not the administrator's.
    EXPECT_EQ(v[15], QString::number(drive.chip().state().accounts.at(1).opaqueWord1));
    EXPECT_EQ(v[16], QStringLiteral("0"));

    // The rows are taller than the table: the scroll bar shows, and the
    // table then drops its right border.
    dialog.show();
    auto* view = dialog.findChild<QTableView*>(QStringLiteral("tableViewInfo"));
    // The scroll bar appears only after the shown table has been laid out, so the style is polled
    // for up to 2 seconds. The style text is matched literally, spaces included.
    EXPECT_TRUE(QTest::qWaitFor(
        [view] { return view->styleSheet().contains(QStringLiteral("background: #FFFFFF; border-right: none;")); },
        2000));
}

// With no user account the rows that describe one fall back to placeholders. They are not all
// alike: rows 2 and 13 hold an en dash, rows 15 and 16 a plain hyphen, and the policy in row 12 is
// empty.
TEST(ShowTokenInfoDialog, FactoryFreshDriveKeepsTheAccountDefaults)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive(PrimaryDrive::Setup::FactoryFresh);
    ShowTokenInfoDialog dialog;
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    const QStringList v = valueColumn(dialog);
    ASSERT_EQ(v.size(), 17);
    const QString enDash = QStringLiteral("\u2013");
    EXPECT_EQ(v[1], QStringLiteral("No"));
    EXPECT_EQ(v[2], enDash);
    EXPECT_EQ(v[13], enDash);
    EXPECT_EQ(v[15], QStringLiteral("-"));
    EXPECT_EQ(v[16], QStringLiteral("-"));
    EXPECT_TRUE(v[12].isEmpty());
    // An initialization time of 0 shown in UTC. Shown in local time, the text would shift with the
    // time zone of the machine running the test.
    EXPECT_EQ(v[8], QStringLiteral("1970-01-01 00:00:00"));
    EXPECT_EQ(v[9], QStringLiteral("0 days"));
    EXPECT_EQ(v[11], QStringLiteral("No"));
}

// A drive whose initialization stopped before the secured partition's cipher
// type holds a user account, yet is not initialized, as the main window says.
TEST(ShowTokenInfoDialog, AHalfSetDriveIsNotInitialized)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive(PrimaryDrive::Setup::FactoryFresh);
    dlgtest::Bytes admin = dlgtest::bytesOf(PrimaryDrive::kAdminPassword);
    ASSERT_TRUE(drive.device()->signIn(0, admin));
    // Makes one chosen operation fail, so that initDevice stops partway and throws while the steps
    // already done stay on the drive.
    drive.chip().setStatusWordFor({chipemu::Chip::Target::Operation, 0x1008}, 0x6F00);
    AdditionalInitInformation record;
    record._unix_time_of_device_initialized = 1700000000u;
    std::vector<uint8_t> password = apptest::EmulatedDrive::kUserPassword;
    EXPECT_ANY_THROW(drive.device()->initDevice(apptest::sampleTemplate(), record, password));
    // The forced failure has to be lifted before the drive is read again, so that the dialog meets
    // a half-set drive and not a failing one.
    drive.chip().clearStatusWords();
    // The initialization went straight to the device object, so the application state is told to
    // read the drive again before the dialog opens.
    app_global_state::instance()->rereadPrimaryDevice();
    ShowTokenInfoDialog dialog;
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    const QStringList v = valueColumn(dialog);
    ASSERT_EQ(v.size(), 17);
    EXPECT_EQ(v[1], QStringLiteral("No"));
}

// The table is filled only once the device has answered; a refused read is
// shown in the error box and the dialog does not stay with an empty table.
TEST(ShowTokenInfoDialog, ARefusedReadIsShownAndTheDialogLeaves)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    // Installed before the dialog is built, because the constructor already starts the read. The
    // one command is answered with the refusal; for the others nullopt means that the script has
    // no answer of its own.
    drive.drive().script([](const dlgtest::Bytes& command) -> std::optional<dlgtest::Bytes> {
        if (apptest::mainCode(command) == 0x03) // GET INFO PARAMS BY ID
            return apptest::statusWord(0x670F);
        return std::nullopt;
    });
    auto boxes = dlgtest::answerBoxesWhenShown({apptest::ModalAnswer::accept()});
    ShowTokenInfoDialog dialog;
    dialog.show();
    EXPECT_TRUE(valueColumn(dialog).isEmpty());
    // The pointer stays null until a box has appeared, so it is tested before finish() is called
    // on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *boxes && (*boxes)->finish(); }, 10000));
    // The refusal, then what to do about it.
    EXPECT_EQ((*boxes)->records().at(0).text,
              dlgtest::appletText(0x670F) + QLatin1Char('\n') +
                  QCoreApplication::translate("DeviceErrors",
                                              "Sign in again with an account that may do this, such as the "
                                              "administrator's, and repeat the operation."));
    ASSERT_TRUE(dlgtest::waitFinished(dialog));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Feeds TokenItem directly, without a drive or a dialog. Each case uses a new item, so no value
// carries over from the one before.
TEST(TokenItem, SizesAndDaysLeft)
{
    struct SizeCase {
        uint32_t word;
        const char* text;
    };
    // The word counts units of 512 MB, and gigabytes are cut to whole ones: 2 gives 1024 MB, shown
    // as 1 GB, and 3 gives 1536 MB, also shown as 1 GB.
    for (const SizeCase& c : {SizeCase{1, "512 MB"}, SizeCase{2, "1 GB"}, SizeCase{3, "1 GB"}}) {
        DeviceInformation info;
        info.memoryCardInfo.partitionCount = c.word;
        TokenItem item;
        item.add(info);
        EXPECT_EQ(item.partitionSize, QString::fromLatin1(c.text)) << c.word;
    }
    // A fixed present moment is handed to add(), so the results do not depend on the clock.
    const int64_t now = 2000000000;
    struct DaysCase {
        uint16_t lifetime;
        int64_t initializedAgo;
        const char* text;
    };
    // Only whole days left count, and never fewer than 0. After 29 days and 1 second of 30, 86399
    // seconds remain, which is 0 days; after 40 days the difference is negative and still reads 0;
    // after 10 days 20 are left.
    for (const DaysCase& c : {DaysCase{30, 0, "30 days"}, DaysCase{30, 29 * 86400 + 1, "0 days"},
                              DaysCase{30, 40 * 86400, "0 days"}, DaysCase{30, 10 * 86400, "20 days"}}) {
        AdditionalInitInformation info;
        info._pwd_lifetime_days = c.lifetime;
        info._unix_time_of_device_initialized = static_cast<uint32_t>(now - c.initializedAgo);
        TokenItem item;
        item.add(info, now);
        EXPECT_EQ(item.daysTillReinitialization, QString::fromLatin1(c.text)) << c.initializedAgo;
    }
}
