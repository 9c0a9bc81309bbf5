// The tray icon and its menu. Offscreen there is no tray host, but the icon
// object keeps its visibility and its signals work as on a desktop.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <future>
#include <utility>

#include "apptestsupport/ModalAnswerer.h"
#include "core/async_task.h"
#include "core/device_change_hold.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/StartupTranslations.h"
#include "mainwindow/TrayAction.h"
#include "ui/framework/BaseDialog.h"

namespace {

// Runs a callback whenever a widget of the given class is shown.
class ShowWatcher : public QObject {
public:
    ShowWatcher(const char* className, std::function<void()> onShow)
        : m_className(className), m_onShow(std::move(onShow))
    {
        qApp->installEventFilter(this);
    }
    ~ShowWatcher() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits(m_className))
            m_onShow();
        return false;
    }

private:
    const char* m_className;
    std::function<void()> m_onShow;
};

class TrayActionByLanguage : public ::testing::Test {
protected:
    // The program's translation, installed as start-up installs it, before
    // the window and the tray are built.
    static QTranslator* installProgramTranslation()
    {
        static QTranslator translator;
        static bool installed = false;
        if (!installed) {
            (void)translator.load(Resourses[translationFiles().second]);
            QCoreApplication::installTranslator(&translator);
            installed = true;
        }
        return &translator;
    }
    void SetUp() override
    {
        tray = new TrayAction(&window);
        QObject::connect(&window, &MainWindow::hasHidden_sig, tray, &TrayAction::showTrayIcon_sig);
        window.show();
    }
    // Runs the close action inside the application's event loop; true when
    // it asked the application to quit (the loop then ends with 0). The
    // application's own loop also clears the quit request afterwards, so
    // later modal loops run again.
    bool closeQuits()
    {
        QTimer::singleShot(0, tray->closeAction(), &QAction::trigger);
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        timeout.start(1000);
        return QCoreApplication::exec() == 0;
    }
    static QString expectedTitle()
    {
        return QLocale::system().language() == QLocale::Russian ? QString::fromUtf8("Внимание")
                                                                : QStringLiteral("Attention");
    }

    QTranslator* translator = installProgramTranslation();
    MainWindow window;
    TrayAction* tray = nullptr;
};

} // namespace

TEST_F(TrayActionByLanguage, MenuAndHiddenIcon)
{
    ASSERT_NE(tray->trayIcon(), nullptr);
    EXPECT_FALSE(tray->trayIcon()->isVisible());
    EXPECT_EQ(tray->trayIcon()->contextMenu(), tray->trayMenu());
    const QList<QAction*> actions = tray->trayMenu()->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0], tray->openAction());
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2], tray->closeAction());
    // The menu speaks the system language.
    std::pair<const char*, const char*> texts{"Open application", "Close application"};
    switch (QLocale::system().language()) {
    case QLocale::Russian:
        texts = {"Открыть приложение", "Закрыть приложение"};
        break;
    case QLocale::Japanese:
        texts = {"アプリケーションを開く", "アプリケーションを閉じる"};
        break;
    case QLocale::Chinese:
        texts = {"打开应用程序", "关闭应用程序"};
        break;
    default:
        break;
    }
    EXPECT_EQ(tray->openAction()->text(), QString::fromUtf8(texts.first));
    EXPECT_EQ(tray->closeAction()->text(), QString::fromUtf8(texts.second));
}

TEST_F(TrayActionByLanguage, ClosingTheWindowShowsTheIconAndAClickBringsItBack)
{
    window.close();
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(tray->trayIcon()->isVisible());

    // The context menu's click and the middle button do nothing.
    Q_EMIT tray->trayIcon()->activated(QSystemTrayIcon::Context);
    Q_EMIT tray->trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(window.isHidden());
    Q_EMIT tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());

    window.close();
    Q_EMIT tray->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
    // The icon stays once shown.
    EXPECT_TRUE(tray->trayIcon()->isVisible());

    window.close();
    tray->openAction()->trigger();
    EXPECT_TRUE(window.isVisible());
}

// The tray's own widget lies over the window's top-left corner, where the
// back arrows are: the arrows must still be what a click there reaches.
TEST_F(TrayActionByLanguage, TheTrayTakesNoClickMeantForTheWindow)
{
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("stackedWidget"));
    ASSERT_NE(pages, nullptr);
    const std::pair<int, const char*> arrows[] = {{1, "back_btn"}, {2, "back_btn_2"}, {3, "back_btn_3"}};
    for (const auto& arrow : arrows) {
        SCOPED_TRACE(arrow.second);
        pages->setCurrentIndex(arrow.first);
        QCoreApplication::processEvents();
        auto* button = window.findChild<QToolButton*>(QString::fromLatin1(arrow.second));
        ASSERT_NE(button, nullptr);
        // The upper half of the arrow, and its centre.
        for (const QPoint& at : {QPoint(button->width() / 2, button->height() / 4), button->rect().center()}) {
            const QPoint inWindow = button->mapTo(&window, at);
            QWidget* hit = window.childAt(inWindow);
            EXPECT_TRUE(hit == button || (hit && button->isAncestorOf(hit)))
                << "at " << inWindow.x() << "," << inWindow.y() << ": "
                << (hit ? hit->metaObject()->className() : "nothing");
        }
    }
}

TEST_F(TrayActionByLanguage, RefusedCloseWhileHiddenKeepsRunningHidden)
{
    window.close();
    // The question is asked over the window, shown for it.
    int shownWithWindow = 0;
    int shownWithout = 0;
    ShowWatcher watcher("MessageDialog", [&] { ++(window.isVisible() ? shownWithWindow : shownWithout); });
    apptest::ModalAnswerer answerer({apptest::ModalAnswer::reject()});
    EXPECT_FALSE(closeQuits());
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).title, expectedTitle());
    EXPECT_EQ(shownWithWindow, 1);
    EXPECT_EQ(shownWithout, 0);
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(tray->trayIcon()->isVisible());
}

TEST_F(TrayActionByLanguage, ConfirmedCloseHidesTheIconAndQuits)
{
    window.close();
    window.show();
    apptest::ModalAnswerer answerer({apptest::ModalAnswer::accept()});
    EXPECT_TRUE(closeQuits());
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    const apptest::ModalRecord& box = answerer.records().at(0);
    EXPECT_EQ(box.title, expectedTitle());
    const bool russian = QLocale::system().language() == QLocale::Russian;
    EXPECT_TRUE(box.text.contains(russian ? QString::fromUtf8("Вы действительно хотите закрыть программу?")
                                          : QStringLiteral("Are you sure you want to close the program?")))
        << box.text.toStdString();
    EXPECT_EQ(box.buttons, (QStringList{russian ? QString::fromUtf8("Закрыть") : "Close",
                                        russian ? QString::fromUtf8("Отмена") : "Cancel"}));
    EXPECT_FALSE(tray->trayIcon()->isVisible());
}

TEST_F(TrayActionByLanguage, ConfirmedCloseWhileHiddenQuitsAndStaysHidden)
{
    window.close();
    bool windowShown = false;
    ShowWatcher watcher("MessageDialog", [&] { windowShown = window.isVisible(); });
    apptest::ModalAnswerer answerer({apptest::ModalAnswer::accept()});
    EXPECT_TRUE(closeQuits());
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_TRUE(windowShown);
    EXPECT_TRUE(window.isHidden());
    EXPECT_FALSE(tray->trayIcon()->isVisible());
}

// A change of the drive under way (a dialog's hold, its work waiting for the
// drive): the tray's close is refused with the dialog's busy note and asks
// nothing; once the change has ended the close asks again.
TEST_F(TrayActionByLanguage, CloseIsRefusedWithTheNoteWhileAChangeOfTheDriveRuns)
{
    BaseDialog changing(&window);
    changing.resize(400, 300);
    changing.show();
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    DeviceChangeHold::take(&changing, "test change");
    AsyncTask::runDeviceWork(
        &changing, [answered] { answered.wait(); }, [](AsyncTask::Outcome<void>) {});
    int asked = 0;
    ShowWatcher watcher("MessageDialog", [&asked] {
        ++asked;
        QTimer::singleShot(0, [] {
            if (QWidget* question = QApplication::activeModalWidget())
                question->close();
        });
    });

    EXPECT_FALSE(closeQuits());
    EXPECT_EQ(asked, 0);
    const auto* note = changing.findChild<QLabel*>(QStringLiteral("busy_note_lbl"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());

    answer.set_value();
    for (int waited = 0; DeviceChangeHold::count() > 0 && waited < 5000; waited += 10)
        QTest::qWait(10);
    EXPECT_EQ(DeviceChangeHold::count(), 0);
    EXPECT_FALSE(closeQuits()); // the question, answered by closing it
    EXPECT_EQ(asked, 1);
}
