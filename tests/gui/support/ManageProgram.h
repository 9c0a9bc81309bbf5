#pragma once
// The whole-program tests of the administration of other drives: the
// keystroke dialog's symbols read off the screen, the master's volumes
// announced as run-app announces them, and the way to the administration
// dialog with two drives.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QThread>

#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Desk.h"
#include "ProgramFixture.h"
#include "dialogs/manage_devices_dialog.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "ui/messages/TextTables.h"

namespace manageprogram {

using namespace desk;

inline const QString kBioTitle = QStringLiteral("^Bio-sensor of random numbers$");
inline const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";

// The symbol box as the dialog draws each symbol, in each of its colours.
class SymbolReader {
public:
    explicit SymbolReader(QSize size)
    {
        FormRects layout(std::make_unique<BioDlg>(), size);
        m_rect = layout["symbol_label"];
        auto dialog = std::make_unique<BioDlg>();
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        dialog->show();
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("symbol_label"));
        // The empty box (collection complete) reads as 0.
        for (const char* colour : {"black", "green", "red"})
            for (const char* c = kAlphabet; c <= kAlphabet + sizeof(kAlphabet) - 1; ++c) {
                label->setStyleSheet(QStringLiteral("QLabel { color: %1;}").arg(QLatin1String(colour)) +
                                     simbolFrameStyle);
                label->setText(*c ? QString(QLatin1Char(*c)) : QString());
                m_templates.push_back({*c, dialog->grab().toImage().convertToFormat(QImage::Format_RGB32)});
            }
    }
    // The symbol shown, or 0 when none matches well.
    char read(const QImage& shot) const
    {
        char best = 0;
        double bestDiff = 1e9;
        for (const auto& t : m_templates) {
            double sum = 0;
            for (int y = m_rect.top(); y <= m_rect.bottom(); ++y)
                for (int x = m_rect.left(); x <= m_rect.right(); ++x)
                    sum += std::abs(qGray(shot.pixel(x, y)) - qGray(t.second.pixel(x, y)));
            const double diff = sum / (m_rect.width() * m_rect.height());
            if (diff < bestDiff) {
                bestDiff = diff;
                best = t.first;
            }
        }
        return bestDiff < 6.0 ? best : 0;
    }

private:
    QRect m_rect;
    std::vector<std::pair<char, QImage>> m_templates;
};

// The other drive of these tests, as the administration dialog lists it.
inline const QString kOtherSerial = QStringLiteral("STX10002");
// The test event of each pass of the administration dialog's poller, which
// reads the table's drives.
inline const QString kPolled = QStringLiteral("device-list-poll");

// The administration dialog laid out at SIZE as the program draws it with
// the other drive listed in STATUS (none: the empty table), COMMAND current
// (none: the one that state offers first) and Apply drawn enabled when APPLY.
inline std::unique_ptr<FormRects> administrationDrawn(QSize size, std::optional<DeviceRowStatus> status,
                                                      std::optional<ListCommand> command, bool apply)
{
    return std::make_unique<FormRects>(std::make_unique<ManageDevicesDialog>(), size,
                                       [status, command, apply](QWidget& form) {
                                           auto& dialog = static_cast<ManageDevicesDialog&>(form);
                                           QList<DeviceData> rows;
                                           if (status)
                                               rows.append(DeviceData{kOtherSerial, *status});
                                           dialog.updateTableView(rows);
                                           if (command)
                                               dialog.setCurrentCommandInTable(*command);
                                           if (apply)
                                               dialog.enableExecButton();
                                           else
                                               dialog.disableExecButton();
                                       });
}

// What the dialog draws: the other drive's row in its table, the command
// box, and Apply. With no row the command box still shows the command of the
// row that left (a disabled box is drawn like an enabled one), so only the
// table and Apply tell an empty dialog from one that lists a drive.
struct AdministrationLook {
    bool row = false;     // the table draws the row, not the empty table
    bool command = false; // the command box shows the command
    bool apply = false;   // Apply is drawn enabled, not greyed
};
inline AdministrationLook administrationLook(const QImage& shot, QSize size, std::optional<DeviceRowStatus> status,
                                             std::optional<ListCommand> command = std::nullopt)
{
    const auto listed = administrationDrawn(size, status, command, true);
    const auto empty = administrationDrawn(size, std::nullopt, std::nullopt, false);
    const QRect table = (*listed)["tableView"];
    AdministrationLook look;
    look.row =
        status ? readsLike(shot, listed->image(), table) && showsRather(shot, listed->image(), empty->image(), table)
               : readsLike(shot, empty->image(), table);
    look.command = readsLike(shot, listed->image(), (*listed)["comand_cBox"]);
    look.apply = showsRather(shot, listed->image(), empty->image(), (*listed)["exec_btn"]);
    return look;
}

// Whether the dialog's table draws the other drive in STATUS, the command
// COMMAND (by default the one that state offers first) current, and Apply
// enabled: what a click on Apply needs.
inline bool listsRow(unsigned long dialog, DeviceRowStatus status, const QString& shotName,
                     std::optional<ListCommand> command = std::nullopt)
{
    const AdministrationLook look =
        administrationLook(screenshot(dialog, shotName), windowSize(dialog), status, command);
    return look.row && look.command && look.apply;
}

// The administration dialog's table shows the other drive with the green
// "Initialized" tag (the command box and Apply not looked at).
inline bool listsAnInitializedDrive(unsigned long dialog, const QString& shotName)
{
    return administrationLook(screenshot(dialog, shotName), windowSize(dialog), DeviceRowStatus::Initialized).row;
}

// Whether the dialog's table lists no drive, as the dialog opens: the empty
// table and Apply greyed.
inline bool listsNoDrive(unsigned long dialog, const QString& shotName)
{
    const QSize size = windowSize(dialog);
    const QImage shot = screenshot(dialog, shotName);
    const auto empty = administrationDrawn(size, std::nullopt, std::nullopt, false);
    const auto listed = administrationDrawn(size, DeviceRowStatus::Uninitialized, std::nullopt, true);
    return readsLike(shot, empty->image(), (*empty)["tableView"]) &&
           showsRather(shot, empty->image(), listed->image(), (*empty)["exec_btn"]);
}

// Clicks Apply once the dialog lists the other drive in STATUS with COMMAND
// current and Apply enabled: a click on a greyed Apply is dropped.
inline ::testing::AssertionResult clickApply(unsigned long dialog, DeviceRowStatus status, const QString& shotName,
                                             std::optional<ListCommand> command = std::nullopt, int timeoutMs = 15000)
{
    if (!waitFor([&] { return listsRow(dialog, status, shotName, command); }, timeoutMs)) {
        const AdministrationLook look =
            administrationLook(screenshot(dialog, shotName), windowSize(dialog), status, command);
        return ::testing::AssertionFailure() << "Apply was not offered: row drawn " << look.row << ", command shown "
                                             << look.command << ", Apply enabled " << look.apply;
    }
    const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
    clickAt(dialog, spot(rects["exec_btn"], Spot::Centre));
    return ::testing::AssertionSuccess();
}

// Whether the dialog's command box shows COMMAND, as the form draws it. It
// draws so with no row too: a wait for a row waits for listsRow.
inline bool showsCommand(unsigned long dialog, ListCommand command, const QString& shotName)
{
    const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog), [command](QWidget& form) {
        auto* box = form.findChild<QComboBox*>(QStringLiteral("comand_cBox"));
        box->setEnabled(true);
        box->setCurrentIndex(box->findText(Text4CommandList[command]));
    });
    return readsLike(screenshot(dialog, shotName), rects.image(), rects["comand_cBox"]);
}

// Whether the dialog's table lists the other drive, in whichever state, and
// offers Apply on it.
inline bool listsARow(unsigned long dialog, const QString& shotName)
{
    const QImage shot = screenshot(dialog, shotName);
    for (const DeviceRowStatus status :
         {DeviceRowStatus::Initialized, DeviceRowStatus::Blocked, DeviceRowStatus::Uninitialized}) {
        const AdministrationLook look = administrationLook(shot, windowSize(dialog), status);
        if (look.row && look.command && look.apply)
            return true;
    }
    return false;
}

class ProgramManage : public ProgramFixture {
protected:
    // The program started with the master on slot 0 and the other drive
    // (provisioned with OTHEROPTIONS) on slot 2, the master's generator
    // seeded through the keystroke dialog (which stores the master key the
    // administration needs), its volumes announced, its secured partition
    // connected by its user, the administrator signed in again and the
    // administration dialog open, listing the other drive. The master
    // is provisioned with MASTEROPTIONS besides its user and changed
    // administrator password.
    void openAdministration(desk::Program& program, std::unique_ptr<testsupport::EmulatorProcess>& master,
                            std::unique_ptr<testsupport::EmulatorProcess>& other, const QStringList& otherOptions,
                            unsigned long& main, unsigned long& dialog, const QStringList& masterOptions = {})
    {
        master =
            masterOptions.isEmpty()
                ? startUsersDrive()
                : startDrive(kFirstSlot, "STX10001",
                             provisionedState("STX10001", QStringList{"--user", "--admin-changed"} + masterOptions));
        ASSERT_NE(master, nullptr);
        announceVolumesTo(program);
        ASSERT_TRUE(startAndWaitForDrive(program));
        // The other drive comes second, so the master stays primary.
        other = startDrive(kSecondSlot, "STX10002", provisionedState("STX10002", otherOptions));
        ASSERT_NE(other, nullptr);
        ASSERT_TRUE(program.waitForEvent(kAdded, 10000, 2));
        main = program.window();
        // The master's volumes, once the program holds both drives through
        // their readers: the open one and the secured one.
        ASSERT_TRUE(announceVolume(QStringLiteral("STX10001"), QStringLiteral("open"), 0x10000));
        ASSERT_TRUE(announceVolume(QStringLiteral("STX10001"), QStringLiteral("secured"), 0x20000));
        ASSERT_TRUE(program.waitForEvent(QStringLiteral("drive-table-added"), 5000, 2)) << program.out().toStdString();

        // A master key: seeding the generator stores one.
        ASSERT_TRUE(openAdministrationPage(program));
        clickWidget(main, kAdminPage, "init_pdsch_btn");
        ASSERT_TRUE(program.waitForWindow(5000, kBioTitle));
        const unsigned long bio = program.window(kBioTitle);
        const SymbolReader reader(windowSize(bio));
        // Symbols typed as shown until the box stays empty: enough entropy.
        bool ready = false;
        int empty = 0;
        for (int shots = 0; shots < 300 && !ready; ++shots) {
            const char symbol = reader.read(screenshot(bio, QStringLiteral("bio-sensor")));
            if (!symbol) {
                ready = ++empty >= 3;
                QThread::msleep(100);
                continue;
            }
            empty = 0;
            const int before = program.eventCount(QStringLiteral("entropy-key"));
            type(QString(QLatin1Char(symbol)));
            program.waitForEvent(QStringLiteral("entropy-key"), 2000, before + 1);
        }
        ASSERT_TRUE(ready) << program.out().right(2000).toStdString();
        {
            const FormRects rects(std::make_unique<BioDlg>(), windowSize(bio));
            clickAt(bio, spot(rects["ok_btn"], Spot::Centre));
        }
        ASSERT_TRUE(answerMessageBox(program, QStringLiteral("^Success$"), 15000)) << program.out().toStdString();
        ASSERT_TRUE(waitForPage(main, kMainPage)) << "signed out after seeding";

        // The master's secured partition, connected by its user: the emulated
        // drive lets an account switch only the partitions it has rights on, so
        // the administrator's own connection would be refused.
        ASSERT_TRUE(connectAsUser(program));

        // The administration of the other drives.
        openDeviceAdministration(program, main, dialog);
    }
    // The administration dialog opened from the administration page of the
    // program's window MAIN (the administrator signed in again), listing the
    // other drive.
    void openDeviceAdministration(desk::Program& program, unsigned long main, unsigned long& dialog)
    {
        ASSERT_TRUE(openAdministrationPage(program));
        const int polled = program.eventCount(kPolled);
        clickWidget(main, kAdminPage, "admin_devices_btn");
        // Translated, the form's title reads the same in English.
        const QString title = QStringLiteral("^Device administration$");
        if (!program.waitForWindow(15000, title)) {
            screenshot(main, QStringLiteral("administration-refused"));
            QString names;
            for (const QString& id : run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                                                     QString::number(program.pid()), "--name", "."})
                                         .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                names += run(QStringLiteral("xdotool"), {"getwindowname", id}) + QLatin1Char('\n');
                screenshot(id.toULong(), QStringLiteral("administration-refused-") + id);
            }
            FAIL() << "windows shown instead:\n" << names.toStdString();
        }
        dialog = program.window(title);
        // The poller's first pass, begun as the dialog opened, has read the
        // table once the second begins; then the row is drawn.
        ASSERT_TRUE(program.waitForEvent(kPolled, 15000, polled + 2)) << program.out().right(3000).toStdString();
        ASSERT_TRUE(waitFor([&] { return listsARow(dialog, QStringLiteral("administration-row")); }, 15000))
            << program.out().right(3000).toStdString();
    }
    // Picks COMMAND from the dialog's command list as a person does: a click
    // opens the list, a click on its item picks it. The item's place is the
    // list's own, laid out offscreen as the program lays it out.
    ::testing::AssertionResult chooseCommand(desk::Program& program, unsigned long dialog, ListCommand command)
    {
        // A click the loaded program did not take is clicked again, as a
        // person would.
        unsigned long list = 0;
        for (int tries = 0; tries < 3 && !list; ++tries) {
            const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
            clickAt(dialog, spot(rects["comand_cBox"], Spot::Centre));
            waitFor([&] { return (list = program.comboList()) != 0; }, 5000);
        }
        if (!list)
            return ::testing::AssertionFailure() << "the command list did not open";
        ManageDevicesDialog offscreen;
        offscreen.setAttribute(Qt::WA_DontShowOnScreen);
        offscreen.show();
        auto* box = offscreen.findChild<QComboBox*>(QStringLiteral("comand_cBox"));
        box->setEnabled(true);
        box->showPopup();
        QAbstractItemView* view = box->view();
        const int row = box->findText(Text4CommandList[command]);
        QRect item = view->visualRect(view->model()->index(row, 0));
        item.moveTopLeft(view->viewport()->mapTo(view->window(), item.topLeft()));
        const QSize laidOut = view->window()->size();
        box->hidePopup();
        if (row < 0 || laidOut != windowSize(list))
            return ::testing::AssertionFailure() << "the list is not the one laid out here";
        clickAt(list, spot(item, Spot::Centre));
        if (!waitFor([&] { return program.comboList() == 0; }, 5000))
            return ::testing::AssertionFailure() << "the command list stayed open";
        return ::testing::AssertionSuccess();
    }
};

} // namespace manageprogram
