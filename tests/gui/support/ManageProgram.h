#pragma once
// The whole-program tests of the administration of other drives: the
// keystroke dialog's symbols read off the screen, the master's volumes
// announced as run-app announces them, and the way to the administration
// dialog with two drives.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QThread>

#include <cmath>
#include <memory>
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

// The administration dialog's table shows a green "Initialized" tag.
inline bool listsAnInitializedDrive(unsigned long dialog, const QString& shotName)
{
    const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
    const QImage shot = screenshot(dialog, shotName);
    const QRect table = rects["tableView"];
    int green = 0;
    for (int y = table.top(); y <= table.bottom(); ++y)
        for (int x = table.left(); x <= table.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            green += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    return green > 100;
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
        ASSERT_TRUE(openAdministrationPage(program));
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
    // Whether the dialog's table lists the other drive: its row read, the
    // command box offers what that row's state offers first.
    static bool listsARow(unsigned long dialog, const QString& shotName)
    {
        for (const ListCommand first :
             {ListCommand::ExportEventLogs, ListCommand::Unlocking, ListCommand::InitializeByTemplate})
            if (showsCommand(dialog, first, shotName))
                return true;
        return false;
    }
    // Whether the dialog's table lists no drive, as the dialog opens.
    static bool listsNoDrive(unsigned long dialog, const QString& shotName)
    {
        const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog));
        return readsLike(screenshot(dialog, shotName), rects.image(), rects["tableView"]);
    }
    // Whether the dialog's command box shows COMMAND, as the form draws it.
    static bool showsCommand(unsigned long dialog, ListCommand command, const QString& shotName)
    {
        const FormRects rects(std::make_unique<ManageDevicesDialog>(), windowSize(dialog), [command](QWidget& form) {
            auto* box = form.findChild<QComboBox*>(QStringLiteral("comand_cBox"));
            box->setEnabled(true);
            box->setCurrentIndex(box->findText(Text4CommandList[command]));
        });
        return readsLike(screenshot(dialog, shotName), rects.image(), rects["comand_cBox"]);
    }
};

} // namespace manageprogram
