// Every window and dialog of the program, in the language of the run, shows
// its texts whole: nothing cut by its widget, covered by another control or
// pushed out of its window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTranslator>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

#include "apptestsupport/AdminBench.h"
#include "LanguageUnderTest.h"
#include "apptestsupport/DialogTestSupport.h"
#include "TextFit.h"
#include "core/global_state.h"
#include "core/sx_structs.h"
#include "dialogs/change_factory_reset_pwd.h"
#include "dialogs/change_pwd_dialog.h"
#include "dialogs/connect_secure_part_dialog.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/factory_reset_select_dialog.h"
#include "dialogs/integrity_control_dialog.h"
#include "dialogs/journal_erase_dialog.h"
#include "dialogs/journal_export_dialog.h"
#include "dialogs/manage_devices_dialog.h"
#include "dialogs/show_token_info_dialog.h"
#include "dialogs/signin_dialog.h"
#include "init/admin_template_editor.h"
#include "init/init_pdsh_sensor_dialog.h"
#include "init/init_stick_by_template_dialog.h"
#include "init/init_stick_dialog.h"
#include "mainwindow/StartupTranslations.h"
#include "mainwindow/MainWindow.h"
#include "stolvex/Device.h"
#include "ui/journal/DateRangePicker.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/journal/SearchTextPicker.h"
#include "ui/framework/Global_UID_Generator.h"

using admintest::AdminBench;
using admintest::SlaveKind;
using apptest::Bytes;
using dlgtest::PrimaryDrive;
using layouttest::textFaults;
using layouttest::textFaultsOnEveryPage;

namespace {

// The translations start-up installs for the system language.
class TextFit : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static QTranslator toolkit;
        static QTranslator program;
        static bool installed = false;
        if (installed)
            return;
        const auto files = translationFiles();
        ASSERT_TRUE(toolkit.load(Resourses[files.first]));
        ASSERT_TRUE(program.load(Resourses[files.second]));
        QCoreApplication::installTranslator(&toolkit);
        QCoreApplication::installTranslator(&program);
        installed = true;
    }
};

std::string report(const QStringList& faults)
{
    return faults.join(QLatin1Char('\n')).toStdString();
}

void expectWhole(QWidget* window)
{
    const QStringList faults = textFaultsOnEveryPage(window);
    EXPECT_TRUE(faults.isEmpty()) << window->metaObject()->className() << ":\n" << report(faults);
}

bool signIn(Device& device, const QString& password)
{
    const QByteArray utf8 = password.toUtf8();
    Bytes bytes(utf8.begin(), utf8.end());
    return device.signIn(0, bytes);
}

MessageDialogButton* confirming(const QString& text)
{
    return new MessageDialogButton(text, 700, MessageDialogButton::Accent,
                                   Global_UID_Generator::instance("dialog_button"), MessageDialogButton::Accept,
                                   {90, 40}, {32767, 32767});
}

MessageDialogButton* cancelling(const QString& text)
{
    return new MessageDialogButton(text, 400, MessageDialogButton::Transparent,
                                   Global_UID_Generator::instance("dialog_button"), MessageDialogButton::Reject,
                                   {90, 40}, {32767, 32767});
}

// Holds a dialog busy, as device work does, for the scope's life.
class BusyScope {
public:
    explicit BusyScope(BaseDialog& dialog) : m_dialog(dialog) { m_dialog.deviceWork().begin(); }
    ~BusyScope() { m_dialog.deviceWork().end(); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BaseDialog& m_dialog;
};

} // namespace

// A short text keeps the box's own size; longer ones, in lines or in one
// flowing sentence, widen and lengthen it so that nothing is cut and the text
// keeps off the OK button.
TEST_F(TextFit, MessageBoxesGrowToTheirText)
{
    {
        MessageFBox box(QStringLiteral("Device unlocked"), nullptr, MessageFBox::Success);
        EXPECT_TRUE(textFaults(&box).isEmpty()) << report(textFaults(&box));
        EXPECT_EQ(box.size(), QSize(375, 170));
    }
    const QString texts[] = {
        QString::fromUtf8("Failed to check default password on slave device\nReset the device to its factory "
                          "settings before initializing it from the template"),
        QString::fromUtf8("Отключение раздела до его безопасного извлечения может привести к потере данных. Вы "
                          "желаете отключить раздел принудительно? Перед продолжением сохраните все открытые файлы "
                          "на защищённом разделе носителя."),
        QString::fromUtf8("/home/user/Documents/journals/STX10001/2026-12-16/event_log_export_final.csv"),
    };
    for (const QString& text : texts) {
        MessageFBox box(text, nullptr, MessageFBox::Warning);
        const QStringList faults = textFaults(&box);
        EXPECT_TRUE(faults.isEmpty()) << report(faults);
        EXPECT_GE(box.width(), 375);
        EXPECT_GE(box.height(), 170);
        auto* label = box.findChild<QLabel*>(QStringLiteral("labelText"));
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("pbOk"));
        // The text is centred in its label; its last line ends above OK.
        const int textBottom = label->mapTo(&box, QPoint(0, 0)).y() + label->heightForWidth(label->width());
        EXPECT_LE(textBottom, ok->mapTo(&box, QPoint(0, 0)).y()) << text.toStdString();
    }
    {
        std::vector<MessageDialogButton*> buttons{confirming(QString::fromUtf8("Разблокировать")),
                                                  cancelling(QString::fromUtf8("Отменить"))};
        MessageDialog dialog(QString::fromUtf8("Подтверждение"), QString::fromUtf8("Разблокировать носитель?"),
                             QString::fromUtf8("Выполнение данной операции приведет к\nразблокировке работы "
                                               "пользователя с\nносителем.\nПри этом пароль пользователя будет "
                                               "задан\nзаново, данные на защищенном разделе не\nизменятся.\nВы "
                                               "уверены?"),
                             MessageDialog::Question, buttons, nullptr);
        expectWhole(&dialog);
    }
}

// The lines a word-wrapped label breaks its text into, as start offsets.
std::vector<int> lineOf(const QLabel* label)
{
    QString text = label->text();
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<int> line(static_cast<std::size_t>(label->text().size()) + 1, -1);
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(label->contentsRect().width());
        for (int i = l.textStart(); i < l.textStart() + l.textLength(); ++i)
            line[static_cast<std::size_t>(i)] = l.lineNumber();
    }
    layout.endLayout();
    return line;
}

// A folder in a message breaks nowhere inside: the sentence wraps before
// it, and one too long for the box loses its middle, not its start or end.
TEST_F(TextFit, APathInAMessageStaysWholeOnOneLine)
{
    const QString sentence =
        QCoreApplication::translate("QObject", "The journal could not be exported to the folder %1");
    const QString reason =
        QCoreApplication::translate("JournalTransfer", "The system refused to write the file (error %1)");
    const QString paths[] = {
        QStringLiteral("/home/user/Documents/stolvex/event logs"),
        QStringLiteral("/home/a.long.user.name/Documents/stolvex/event logs"),
        QStringLiteral("/media/user/USB/x"),
        QStringLiteral("/home/user/Documents/a-folder-with-a-name-far-longer-than-any-line-of-a-box/stolvex/event "
                       "logs"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString text = sentence.arg(MessageFBox::quotedPath(path)) + QLatin1Char('\n') + reason.arg(13);
        std::vector<std::unique_ptr<QDialog>> boxes;
        boxes.emplace_back(new MessageFBox(text, nullptr, MessageFBox::Error));
        boxes.emplace_back(new MessageDialog(QStringLiteral("Error"), QStringLiteral("Export"), text,
                                             MessageDialog::Error, {confirming(QStringLiteral("OK"))}, nullptr));
        for (const auto& box : boxes) {
            SCOPED_TRACE(box->metaObject()->className());
            box->show();
            QCoreApplication::processEvents();
            const QStringList faults = textFaults(box.get());
            EXPECT_TRUE(faults.isEmpty()) << report(faults);
            const QLabel* label =
                box->findChild<QLabel*>(qobject_cast<MessageFBox*>(box.get()) ? QStringLiteral("labelText")
                                                                              : QStringLiteral("description_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_LE(label->heightForWidth(label->width()), label->height());
            QString shown = label->text();
            shown.replace(QChar(0x00A0), QLatin1Char(' '));
            // The path as shown: whole, or its start and end around an ellipsis.
            const QString start = path.left(6);
            const QString end = path.right(10);
            const int first = shown.indexOf(start);
            const int last = shown.indexOf(end, first) + end.size() - 1;
            ASSERT_GE(first, 0) << shown.toStdString();
            ASSERT_GT(last, first) << shown.toStdString();
            const QString kept = shown.mid(first, last - first + 1);
            EXPECT_TRUE(kept == path || kept.contains(QChar(0x2026))) << kept.toStdString();
            // Else the text is the message's own, a line break for a blank at most.
            if (kept == path) {
                EXPECT_EQ(QString(label->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString(),
                          QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString());
            }
            // Both ends on one line, laid out as the label lays it out.
            const std::vector<int> line = lineOf(label);
            EXPECT_EQ(line.at(static_cast<std::size_t>(first)), line.at(static_cast<std::size_t>(last)))
                << label->text().toStdString();
        }
    }
}

// Japanese and Chinese sentences have no blanks: such a sentence wraps
// between its characters and is shown whole, never elided as a path is.
TEST_F(TextFit, ASentenceWithoutBlanksIsShownWhole)
{
    const QString text =
        QString::fromUtf8("\xE4\xB9\xB1\xE6\x95\xB0\xE7\x94\x9F\xE6\x88\x90\xE5\x99\xA8\xE3\x81\xAE\xE5\xAE\x9A"
                          "\xE6\x9C\x9F\xE5\x88\xB6\xE5\xBE\xA1\xE3\x82\x92\xE5\xAE\x9F\xE8\xA1\x8C\xE3\x81\xA7"
                          "\xE3\x81\x8D\xE3\x81\xBE\xE3\x81\x9B\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x97\xE3\x81\x9F");
    const QString sentence = text.repeated(4);
    std::vector<std::unique_ptr<QDialog>> boxes;
    boxes.emplace_back(new MessageFBox(sentence, nullptr, MessageFBox::Error));
    boxes.emplace_back(new MessageDialog(QStringLiteral("Error"), QStringLiteral("Control"), sentence,
                                         MessageDialog::Error, {confirming(QStringLiteral("OK"))}, nullptr));
    for (const auto& box : boxes) {
        SCOPED_TRACE(box->metaObject()->className());
        box->show();
        QCoreApplication::processEvents();
        const QLabel* label = box->findChild<QLabel*>(
            qobject_cast<MessageFBox*>(box.get()) ? QStringLiteral("labelText") : QStringLiteral("description_label"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text().toStdString(), sentence.toStdString());
        const QStringList faults = textFaults(box.get());
        EXPECT_TRUE(faults.isEmpty()) << report(faults);
    }
}

// Runs in Japanese and Chinese too, where many texts are longest.
class TextFitByLanguage : public TextFit {};

TEST_F(TextFit, MainWindowPages)
{
    dlgtest::FollowPrimaryDevice follow;
    MainWindow window;
    expectWhole(&window);
    PrimaryDrive drive;
    QCoreApplication::processEvents();
    expectWhole(&window);
}

TEST_F(TextFitByLanguage, PopUpsAndTheRandomNumberDialog)
{
    DateRangePicker dates;
    expectWhole(&dates);
    SearchTextPicker search;
    expectWhole(&search);
    BioDlg bio;
    expectWhole(&bio);
    FactoryResetSelectDialog select;
    expectWhole(&select);
}

TEST_F(TextFitByLanguage, DeviceDialogs)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"sign-in (administrator)", [] { return new SigninDialog(SigninDialog::Administrator); }},
        {"sign-in (user)", [] { return new SigninDialog(SigninDialog::User); }},
        {"connection", [] { return new ConnectSecurePartDialog(1); }},
        {"user password",
         [] {
             return new ChangePwdDialog(ChangePwdDialog::Authenticate, ChangePwdDialog::IamUser,
                                        ChangePwdDialog::ChangeUser);
         }},
        {"factory reset", [] { return new FactoryResetDialog(); }},
        {"factory-reset password", [] { return new ChangeFactoryResetPassword(); }},
        {"integrity control", [] { return new IntegrityCtrlDialog(); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.first);
        std::unique_ptr<QDialog> dialog(d.second());
        expectWhole(dialog.get());
    }
}

// The connection dialog as it opens, and after a wrong password with both
// attempt counters shown.
TEST_F(TextFitByLanguage, ConnectionDialogWithItsCounters)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ConnectSecurePartDialog dialog(1);
    expectWhole(&dialog);
    apptest::ModalAnswerer refusal({apptest::ModalAnswer::accept()});
    dlgtest::typeInto(&dialog, "lineEdit", QStringLiteral("Wrong2024"));
    dlgtest::clickOn(&dialog, "connect_btn");
    ASSERT_TRUE(refusal.finish(10000)) << refusal.report().toStdString();
    ASSERT_TRUE(dlgtest::child(&dialog, "pwd_block_frame")->isVisible());
    expectWhole(&dialog);
}

// The forced-unmount question as the Disconnect asks it: its last line
// keeps clear of the buttons in every language.
TEST_F(TextFitByLanguage, ForcedUnmountQuestion)
{
    bool seen = false;
    dlgtest::whenModal<MessageDialog>([&seen](MessageDialog* question) {
        seen = true;
        expectWhole(question);
        question->reject();
    });
    EXPECT_FALSE(app_global_state::instance()->umount_question_dialog(nullptr));
    EXPECT_TRUE(seen);
}

// The administration dialog with a slave in its table, and the factory
// resets (of the primary drive, and of a slave named in the title): every
// text whole, the title bar holding the title, in every language.
TEST_F(TextFitByLanguage, AdministrationAndFactoryResetsWithTheirTitles)
{
    AdminBench bench;
    apptest::EmulatedDrive& slave = bench.addSlave("STX10002", SlaveKind::Fresh);
    const auto titleWhole = [](QDialog& dialog) {
        dialog.show();
        QCoreApplication::processEvents();
        // As wide as openbox's title bar needs to hold the title uncut.
        EXPECT_GE(dialog.width(), BaseDialog::titleWidth(dialog.windowTitle())) << dialog.windowTitle().toStdString();
    };
    {
        ManageDevicesDialog dialog;
        dialog.show();
        auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableView"));
        ASSERT_NE(table, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([table] { return table->model()->rowCount() >= 1; }, 10000));
        expectWhole(&dialog);
        titleWhole(dialog);
        // Each command shows its own footer: the export's red note, the
        // template's link.
        auto* commands = dialog.findChild<QComboBox*>(QStringLiteral("comand_cBox"));
        ASSERT_NE(commands, nullptr);
        for (int i = 0; i < commands->count(); ++i) {
            SCOPED_TRACE(commands->itemText(i).toStdString());
            commands->setCurrentIndex(i);
            expectWhole(&dialog);
        }
    }
    {
        FactoryResetDialog dialog;
        expectWhole(&dialog);
        titleWhole(dialog);
    }
    {
        FactoryReset4OtherDevDialog dialog(slave.device);
        expectWhole(&dialog);
        titleWhole(dialog);
    }
}

// The administration page's caption names the open (unencrypted) partition,
// as the secured one is named beside it, and fits in every language.
TEST_F(TextFitByLanguage, AdministrationNamesTheOpenPartition)
{
    const char* caption = "Open partition";
    switch (apptest::languageUnderTest()) {
    case apptest::Lang::Russian:
        caption = "Открытый раздел";
        break;
    case apptest::Lang::Japanese:
        caption = "公開パーティション";
        break;
    case apptest::Lang::Chinese:
        caption = "开放分区";
        break;
    case apptest::Lang::English:
        break;
    }
    dlgtest::FollowPrimaryDevice follow;
    MainWindow window;
    window.show();
    window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"))->setCurrentIndex(2);
    QCoreApplication::processEvents();
    auto* label = window.findChild<QLabel*>(QStringLiteral("opepen_part_label_2"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), caption);
    ASSERT_TRUE(label->isVisible());
    const QStringList faults = textFaults(&window).filter(QStringLiteral("opepen_part_label_2"));
    EXPECT_TRUE(faults.isEmpty()) << report(faults);
}

TEST_F(TextFit, AdministratorDialogs)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ASSERT_TRUE(signIn(*drive.device(), PrimaryDrive::kAdminPassword));
    const std::vector<EventItem> journal;
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"unlock password",
         [] {
             return new ChangePwdDialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin,
                                        ChangePwdDialog::ChangeUser);
         }},
        {"administrator password",
         [] {
             return new ChangePwdDialog(ChangePwdDialog::Authenticated, ChangePwdDialog::IamAdmin,
                                        ChangePwdDialog::ChangeAdmin);
         }},
        {"device information", [] { return new ShowTokenInfoDialog(); }},
        {"journal export", [&journal] { return new JournalExportDialog(nullptr, &journal); }},
        {"journal erase", [&journal] { return new JournalEraseDialog(nullptr, &journal); }},
        {"initialization", [] { return new InitStickDialog(); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.first);
        std::unique_ptr<QDialog> dialog(d.second());
        expectWhole(dialog.get());
    }
    drive.device()->signOut();
}

// The device information as a drive fills it in: every label and value of
// the table is whole, with the user's account and the additional record read.
TEST_F(TextFit, DeviceInformationWithTheDrivesValues)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ASSERT_TRUE(signIn(*drive.device(), PrimaryDrive::kAdminPassword));
    ShowTokenInfoDialog dialog;
    dialog.show();
    ASSERT_TRUE(dlgtest::waitIdle(dialog));
    auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableViewInfo"));
    ASSERT_NE(table, nullptr);
    ASSERT_GT(table->model()->rowCount(), 5);
    expectWhole(&dialog);
    drive.device()->signOut();
}

// The note a busy dialog shows when it is asked to close can be read whole.
TEST_F(TextFit, BusyNoteIsWhole)
{
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    const std::vector<std::pair<const char*, std::function<BaseDialog*()>>> dialogs = {
        {"device information", [] { return new ShowTokenInfoDialog(); }},
        {"factory reset", [] { return new FactoryResetDialog(); }},
        {"connection", [] { return new ConnectSecurePartDialog(1); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.first);
        std::unique_ptr<BaseDialog> dialog(d.second());
        dialog->show();
        QCoreApplication::processEvents();
        BusyScope busy(*dialog);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        auto* note = dialog->findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(note->isVisible());
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        expectWhole(dialog.get());
    }
}

// A folder path longer than its field shows from its start, where the drive
// and the first folders are, not cut on the left.
TEST_F(TextFit, LongJournalFolderShowsItsStart)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/a-rather-long-home-folder-for-the-journal-files-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    ASSERT_TRUE(signIn(*drive.device(), PrimaryDrive::kAdminPassword));
    const std::vector<EventItem> journal;
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.emplace_back(new JournalEraseDialog(nullptr, &journal));
    dialogs.emplace_back(new JournalExportDialog(nullptr, &journal));
    for (const auto& dialog : dialogs) {
        dialog->show();
        QCoreApplication::processEvents();
        auto* path = dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        ASSERT_TRUE(path->text().startsWith(home.path()));
        ASSERT_GT(path->fontMetrics().horizontalAdvance(path->text()), path->width());
        EXPECT_EQ(path->cursorPosition(), 0) << dialog->metaObject()->className();
        // The path's last letters keep clear of the folder button beside it.
        auto* folder = dialog->findChild<QWidget*>(QStringLiteral("toolButton"));
        ASSERT_NE(folder, nullptr);
        const int gap = folder->mapTo(dialog.get(), QPoint(0, 0)).x() -
                        (path->mapTo(dialog.get(), QPoint(0, 0)).x() + path->width());
        EXPECT_GE(gap, 4) << dialog->metaObject()->className();
    }
    drive.device()->signOut();
    qputenv("HOME", oldHome);
}

// The administration dialog over two other drives: both rows can be seen, and
// the commands that cannot run are drawn as disabled.
TEST_F(TextFit, AdministrationOfOtherDrives)
{
    AdminBench bench;
    apptest::EmulatedDrive& fresh = bench.addSlave("STX10002", SlaveKind::Fresh);
    bench.addSlave("STX10003", SlaveKind::Owned);
    {
        ManageDevicesDialog dialog;
        dialog.show();
        auto* table = dialog.findChild<QTableView*>(QStringLiteral("tableView"));
        ASSERT_NE(table, nullptr);
        for (int i = 0; i < 1000 && table->model()->rowCount() < 2; ++i)
            QTest::qWait(10);
        ASSERT_EQ(table->model()->rowCount(), 2);
        expectWhole(&dialog);
        QCoreApplication::processEvents();
        // Each drive's row lies whole inside the table's visible part.
        const int visibleHeight = table->viewport()->height();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const int top = table->rowViewportPosition(row);
            EXPECT_GE(top, 0) << row;
            EXPECT_LE(top + table->rowHeight(row), visibleHeight) << "row " << row;
        }
    }
    {
        // A drive in the factory state cannot be unlocked or exported: those
        // commands are disabled and must look it in the open list.
        admintest::TestDialog dialog;
        dialog.show();
        QComboBox* commands = dialog.commands();
        for (int i = 0; i < 1000 && dialog.rowCount() < 2; ++i)
            QTest::qWait(10);
        auto* model = qobject_cast<QStandardItemModel*>(commands->model());
        ASSERT_NE(model, nullptr);
        commands->showPopup();
        QAbstractItemView* list = commands->view();
        QTest::qWait(50);
        const QImage shot = list->viewport()->grab().toImage();
        int disabledRows = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QRect r = list->visualRect(model->index(row, 0));
            const QColor background = shot.pixelColor(r.right() - 3, r.center().y());
            if (model->item(row)->isEnabled()) {
                EXPECT_NE(background.name(), QStringLiteral("#dedede")) << model->item(row)->text().toStdString();
            } else {
                ++disabledRows;
                EXPECT_EQ(background.name(), QStringLiteral("#dedede")) << model->item(row)->text().toStdString();
            }
        }
        commands->hidePopup();
        EXPECT_GT(disabledRows, 0);
    }
    {
        EditTemplateDialog editor(bench.master.device());
        expectWhole(&editor);
    }
    {
        InitStickByTemplateDialog slave(bench.master.device(), fresh.device, AdminTemplate{});
        expectWhole(&slave);
    }
}

namespace {

// The share of the rectangle's pixels that stand out from its background
// (the colour at its corner) by more than a faint edge would.
double inkShare(const QImage& image, const QRect& rect)
{
    const QColor ground = image.pixelColor(rect.topLeft());
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) + qAbs(c.blue() - ground.blue()) > 120)
                ++ink;
        }
    }
    return double(ink) / (rect.width() * rect.height());
}

} // namespace

// The random-number dialog before the last symbol: OK is drawn disabled, not
// in the accent colour, and "0%" can be read over the empty quality bar.
TEST_F(TextFit, RandomNumberDialogIsReadableAndShowsOkDisabled)
{
    BioDlg dialog;
    dialog.show();
    QCoreApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok_btn"));
    auto* percent = dialog.findChild<QLabel*>(QStringLiteral("percent_label"));
    ASSERT_FALSE(ok->isEnabled());

    const QRect okRect(ok->mapTo(&dialog, QPoint(0, 0)), ok->size());
    const QColor okFace = shot.pixelColor(okRect.left() + 6, okRect.top() + 6);
    EXPECT_GT(qAbs(okFace.red() - 0xE7) + qAbs(okFace.green() - 0x41) + qAbs(okFace.blue() - 0x17), 120)
        << "disabled OK drawn in the accent colour " << okFace.name().toStdString();

    const QFontMetrics metrics(percent->font());
    QRect text = metrics.boundingRect(percent->text());
    text.moveCenter(QRect(percent->mapTo(&dialog, QPoint(0, 0)), percent->size()).center());
    EXPECT_GT(inkShare(shot, text.adjusted(-1, -1, 1, 1)), 0.05) << "\"0%\" not readable on its bar";
}

// Every device dialog keeps a margin under its title bar: the band along its
// top edge, sampled in the grab across the whole width, holds nothing drawn.
TEST_F(TextFit, DeviceDialogsKeepAMarginUnderTheTitleBar)
{
    constexpr int kTopMargin = 12;
    dlgtest::FollowPrimaryDevice follow;
    PrimaryDrive drive;
    const std::shared_ptr<Device> device = drive.device();
    const std::vector<std::pair<const char*, std::function<QDialog*()>>> dialogs = {
        {"factory reset", [] { return new FactoryResetDialog(); }},
        {"factory reset of another drive", [device] { return new FactoryReset4OtherDevDialog(device); }},
        {"reset choice", [] { return new FactoryResetSelectDialog(); }},
        {"factory-reset password", [] { return new ChangeFactoryResetPassword(); }},
        {"sign-in (user)", [] { return new SigninDialog(SigninDialog::User); }},
        {"connection", [] { return new ConnectSecurePartDialog(1); }},
        {"integrity control", [] { return new IntegrityCtrlDialog(); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.first);
        std::unique_ptr<QDialog> dialog(d.second());
        dialog->show();
        QCoreApplication::processEvents();
        const QImage shot = dialog->grab().toImage();
        EXPECT_EQ(inkShare(shot, QRect(0, 0, shot.width(), kTopMargin)), 0.0);
        // The first row's widgets start below the band too.
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(dialog.get()) || !w->findChildren<QWidget*>().isEmpty())
                continue;
            const QRect r(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
            if (inkShare(shot, r) > 0) {
                EXPECT_GE(r.top(), kTopMargin) << w->objectName().toStdString();
            }
        }
    }
}

// Every language of the program has a font with its letters on the system,
// so its texts show as glyphs and not as empty boxes.
TEST(FontsByLanguage, TheSystemLanguageHasAFont)
{
    QFontDatabase::WritingSystem script = QFontDatabase::Latin;
    switch (apptest::languageUnderTest()) {
    case apptest::Lang::Russian:
        script = QFontDatabase::Cyrillic;
        break;
    case apptest::Lang::Japanese:
        script = QFontDatabase::Japanese;
        break;
    case apptest::Lang::Chinese:
        script = QFontDatabase::SimplifiedChinese;
        break;
    case apptest::Lang::English:
        break;
    }
    EXPECT_FALSE(QFontDatabase().families(script).isEmpty()) << "no font for the language; see scripts/install-deps";
}
