// Exceptions that escape event handlers: the application object hands them
// to the receiving window, which shows them, or declines and is closed.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "apptestsupport/ModalAnswerer.h"
#include "stolvex/CardException.h"
#include "stolvex/Logger.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/framework/BaseDialog.h"
#include "ui/framework/BaseMainWindow.h"
#include "ui/framework/ErrorAwareApplication.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

// Level and text of the messages logged during a test, in order. It is global because the sink is
// a plain function that cannot carry a pointer to the fixture.
std::vector<std::pair<int, std::string>> g_log;

// Stands in for the system log while a test runs. The text is copied into a std::string, so an
// entry does not depend on how long the caller keeps its buffer.
void captureLog(int level, const char* message)
{
    g_log.emplace_back(level, message);
}

// Level and full text must both match; a message that merely contains the wanted one does not
// count. Tests can therefore check for exactly one entry, and for none.
int countLog(int level, const std::string& message)
{
    int n = 0;
    for (const auto& line : g_log)
        n += line.first == level && line.second == message;
    return n;
}

// Printed when a count is wrong, to show what was logged instead.
std::string logText()
{
    std::string all;
    for (const auto& line : g_log)
        all += std::to_string(line.first) + " " + line.second + "\n";
    return all;
}

using Thrower = std::function<void()>;

// A button inside window whose click runs thrower.
QPushButton* addThrowingButton(QWidget* window, Thrower thrower)
{
    auto* button = new QPushButton(QStringLiteral("Go"), window);
    button->setObjectName(QStringLiteral("go_btn"));
    // The exception leaves the slot while the button is handling its mouse event, so the button is
    // the receiver the application object starts from when it looks for a window.
    QObject::connect(button, &QPushButton::clicked, button, [thrower] { thrower(); });
    return button;
}

// Adds nothing but the throwing button, so the handling seen in the tests is that of BaseDialog.
// Classes with Q_OBJECT in a .cpp file need the .moc include at its end.
class TestDialog : public BaseDialog {
    Q_OBJECT
public:
    TestDialog(Thrower thrower, QWidget* parent = nullptr) : BaseDialog(parent)
    {
        button = addThrowingButton(this, std::move(thrower));
    }
    QPushButton* button;
};

class TestMainWindow : public BaseMainWindow {
    Q_OBJECT
public:
    explicit TestMainWindow(Thrower thrower)
    {
        // The button sits in the central widget and not directly in the window, so its window has
        // to be found through more than one level of parents.
        auto* central = new QWidget(this);
        setCentralWidget(central);
        button = addThrowingButton(central, std::move(thrower));
    }
    QPushButton* button;
};

// A window without the invokable handler: it declines every exception.
class PlainDialog : public QDialog {
    Q_OBJECT
public:
    PlainDialog(Thrower thrower, QWidget* parent) : QDialog(parent)
    {
        button = addThrowingButton(this, std::move(thrower));
    }
    QPushButton* button;
};

// A dialog whose own handler declines.
class DecliningDialog : public BaseDialog {
    Q_OBJECT
public:
    DecliningDialog(Thrower thrower, QWidget* parent) : BaseDialog(parent)
    {
        button = addThrowingButton(this, std::move(thrower));
    }
    bool handleLocalException(const std::exception&) override
    {
        // Counted so a test can tell a handler that was asked and declined from one that was never
        // reached.
        ++asked;
        return false;
    }
    QPushButton* button;
    int asked = 0;
};

// Refuses to close, so a test can tell an attempt to close a window from its success.
class StubbornDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// A receiver that is no widget and belongs to no window. Only the User event throws; everything
// else takes the normal way.
class ThrowingObject : public QObject {
    Q_OBJECT
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("from a plain object");
        return QObject::event(e);
    }
};

// Chooses between the two expected texts in the tests that run under more than one language.
bool russianSystem()
{
    return QLocale::system().language() == QLocale::Russian;
}

// Swaps the log sink for the duration of a test and puts the previous one back, so entries of one
// test do not reach another.
class ErrorRouting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With an ordinary QApplication the exceptions thrown here would not be routed to any
        // window, so the test stops at once.
        ASSERT_NE(qobject_cast<ErrorAwareApplication*>(qApp), nullptr);
        g_log.clear();
        m_oldSink = sxlog::setSyslogSink(captureLog);
    }
    void TearDown() override { sxlog::setSyslogSink(m_oldSink); }

    sxlog::SyslogSink m_oldSink = nullptr;
};

// The same fixture under its own suite name, so that tests whose texts follow the system language
// can be selected separately.
class AppletErrorByLanguage : public ErrorRouting {};

} // namespace

// The click makes the slot throw, the application object passes the exception to the dialog, and
// the dialog shows a message box. The box is modal, so mouseClick() returns only after it is
// answered; the answerer therefore has to exist before the click.
TEST_F(AppletErrorByLanguage, DialogShowsTheStatusWordsTextAndStaysOpen)
{
    TestDialog dialog([] { throw StolvexAppletException(0x6703); });
    dialog.show();
    ModalAnswerer answerer({ModalAnswer::accept()});
    QTest::mouseClick(dialog.button, Qt::LeftButton);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();

    const std::string text = russianSystem() ? "Введён неверный пароль" : "Incorrect password entered";
    ASSERT_EQ(answerer.records().size(), 1);
    const apptest::ModalRecord& box = answerer.records().front();
    EXPECT_EQ(box.className, QStringLiteral("MessageFBox"));
    EXPECT_EQ(box.messageType, 3);
    EXPECT_TRUE(box.labels.contains(QString::fromStdString(text))) << box.text.toStdString();
    // The log has the status word in decimal: 0x6703 is 26371. Status words of the applet are
    // logged as warnings, while the other failures below are logged as errors.
    EXPECT_EQ(countLog(SX_LOG_WARNING, "BaseWindow handled AppletException(code 26371): " + text), 1) << logText();
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(AppletErrorByLanguage, MainWindowShowsAppletErrorsToo)
{
    TestMainWindow window([] { throw StolvexAppletException(0x6704); });
    window.show();
    ModalAnswerer answerer({ModalAnswer::accept()});
    QTest::mouseClick(window.button, Qt::LeftButton);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    const QString text = russianSystem() ? QStringLiteral("Аккаунт заблокирован") : QStringLiteral("Account blocked");
    ASSERT_EQ(answerer.records().size(), 1);
    // Only the beginning and the end are compared, because advice on unblocking follows the
    // applet's text in the same message.
    EXPECT_TRUE(answerer.records().front().text.startsWith(text)) << answerer.records().front().text.toStdString();
    EXPECT_TRUE(answerer.records().front().text.endsWith(DeviceErrors::unblockAdvice()));
    // This entry is written when a top-level window declines, so its absence shows that the main
    // window dealt with the error itself.
    EXPECT_EQ(countLog(SX_LOG_ERROR, "Error in top-level window was not handled locally"), 0);
    EXPECT_TRUE(window.isVisible());
}

// A code without a text appears in two notations: 670A in the box and 26378, the same number in
// decimal, in the log.
TEST_F(ErrorRouting, StatusWordWithoutTextNamesItsCode)
{
    TestDialog dialog([] { throw StolvexAppletException(0x670A); });
    dialog.show();
    ModalAnswerer answerer({ModalAnswer::accept()});
    QTest::mouseClick(dialog.button, Qt::LeftButton);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    ASSERT_EQ(answerer.records().size(), 1);
    EXPECT_EQ(answerer.records().front().messageType, 3);
    EXPECT_TRUE(answerer.records().front().labels.contains(QStringLiteral("The device reported error 670A")))
        << answerer.records().front().text.toStdString();
    EXPECT_EQ(
        countLog(SX_LOG_WARNING, "BaseWindow handled AppletException(code 26378): The device reported error 670A"), 1)
        << logText();
}

TEST_F(ErrorRouting, DialogShowsEveryOtherFailureWithAUserText)
{
    // Each row pairs the line for the log, which names the PC/SC constant or the exception's
    // message, with the sentence for the user.
    struct Case {
        Thrower thrower;
        const char* log; // the internal name goes here, and only here
        const char* shown;
    };
    const char* const silent = "The drive did not answer. Check that it is connected and try again";
    const Case cases[] = {
        {[] { throw CardException(0x8010000A); }, "BaseWindow handled CardException: SCARD_E_TIMEOUT", silent},
        {[] { throw CardException(0x80100066); }, "BaseWindow handled CardException: SCARD_W_UNRESPONSIVE_CARD",
         silent},
        {[] { throw CardException(0x80100069); }, "BaseWindow handled CardException: SCARD_W_REMOVED_CARD", silent},
        {[] { throw CardException(0x80100017); }, "BaseWindow handled CardException: SCARD_E_READER_UNAVAILABLE",
         "The drive was removed"},
        {[] { throw CardException(0x8010001D); }, "BaseWindow handled CardException: SCARD_E_NO_SERVICE",
         "The smart-card service is not running. Start it and try again"},
        {[] { throw CardException(0x8010000B); }, "BaseWindow handled CardException: SCARD_E_SHARING_VIOLATION",
         "The drive is in use by another program. Close that program and try again"},
        {[] { throw std::runtime_error("No answer from the device"); },
         "BaseWindow handled std::exception: No answer from the device", silent},
        {[] { throw std::runtime_error("vector::_M_range_check"); },
         "BaseWindow handled std::exception: vector::_M_range_check", "The operation on the drive failed. Try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        // SetUp() runs once for the whole loop, so earlier rows' entries must be cleared here or
        // the count of one could be met by an old line.
        g_log.clear();
        TestDialog dialog(c.thrower);
        dialog.show();
        ModalAnswerer answerer({ModalAnswer::accept()});
        QTest::mouseClick(dialog.button, Qt::LeftButton);
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_EQ(answerer.records().size(), 1);
        EXPECT_EQ(answerer.records().front().messageType, 3);
        // One of the box's labels must equal the sentence as a whole, so an internal name appended
        // to it would fail the test.
        EXPECT_TRUE(answerer.records().front().labels.contains(QString::fromUtf8(c.shown)))
            << answerer.records().front().text.toStdString();
        EXPECT_EQ(countLog(SX_LOG_ERROR, c.log), 1) << logText();
        EXPECT_TRUE(dialog.isVisible());
    }
}

// The main window takes applet errors but declines this CardException. As a top-level window it is
// not closed for that; the refusal is logged and no box appears.
TEST_F(ErrorRouting, MainWindowDeclinesOtherErrorsAndStaysOpen)
{
    TestMainWindow window([] { throw CardException(0x8010000A); });
    window.show();
    // An empty script, because no box is expected.
    ModalAnswerer answerer({});
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_TRUE(answerer.finish(200)) << answerer.report().toStdString();
    EXPECT_TRUE(answerer.records().isEmpty());
    EXPECT_EQ(countLog(SX_LOG_ERROR, "Error in top-level window was not handled locally"), 1) << logText();
    EXPECT_TRUE(window.isVisible());
}

// The declining dialog closes first, and its parent later closes its other direct child windows.
// Here failing, other and stubborn are children of the main window, grandChild belongs to other,
// and inner is an ordinary widget inside the central widget. Both ways of declining, a handler
// that returns false and no handler at all, must end the same.
TEST_F(ErrorRouting, DecliningChildClosesAndItsParentClosesItsOtherChildWindows)
{
    for (bool ownHandler : {true, false}) {
        SCOPED_TRACE(ownHandler ? "handler declines" : "no handler");
        g_log.clear();
        TestMainWindow window([] {});
        window.show();
        const Thrower thrower = [] { throw std::runtime_error("declined"); };
        // One of the two dialogs is created per round and the other pointer stays null, so later
        // uses must go by ownHandler. The window owns the dialogs and deletes them at the end of
        // the round.
        DecliningDialog* declining = ownHandler ? new DecliningDialog(thrower, &window) : nullptr;
        PlainDialog* plain = ownHandler ? nullptr : new PlainDialog(thrower, &window);
        QDialog* failing = ownHandler ? static_cast<QDialog*>(declining) : plain;
        failing->setObjectName(QStringLiteral("failing"));
        auto* other = new QDialog(&window);
        other->setObjectName(QStringLiteral("other"));
        auto* stubborn = new StubbornDialog(&window);
        stubborn->setObjectName(QStringLiteral("stubborn"));
        auto* grandChild = new QDialog(other);
        grandChild->setObjectName(QStringLiteral("grandChild"));
        auto* inner = new QWidget(window.centralWidget());
        inner->setObjectName(QStringLiteral("inner"));
        for (QWidget* w : {static_cast<QWidget*>(failing), static_cast<QWidget*>(other),
                           static_cast<QWidget*>(stubborn), static_cast<QWidget*>(grandChild), inner})
            w->show();

        ModalAnswerer answerer({});
        QTest::mouseClick(ownHandler ? declining->button : plain->button, Qt::LeftButton);
        if (ownHandler) {
            EXPECT_EQ(declining->asked, 1);
        }
        // These two checks rely on running directly after the click. Once the event loop has
        // turned, the parent's step may have happened and other may be closed too.
        EXPECT_FALSE(failing->isVisible()); // closed at once
        EXPECT_TRUE(other->isVisible());    // the parent's turn comes later
        // The parent acts from the event loop, so the loop has to run before the result can be
        // seen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !other->isVisible(); }, 2000));
        EXPECT_TRUE(answerer.finish(100)) << answerer.report().toStdString();
        EXPECT_TRUE(answerer.records().isEmpty());

        EXPECT_EQ(countLog(SX_LOG_INFO, "Closing child window: 'other'"), 1) << logText();
        // The line is logged for the attempt: stubborn refuses and stays visible, yet it is
        // counted once like other.
        EXPECT_EQ(countLog(SX_LOG_INFO, "Closing child window: 'stubborn'"), 1);
        EXPECT_EQ(countLog(SX_LOG_INFO, "Closing child window: 'grandChild'"), 0);
        EXPECT_EQ(countLog(SX_LOG_INFO, "Closing child window: 'inner'"), 0);
        EXPECT_TRUE(stubborn->isVisible());
        EXPECT_TRUE(grandChild->isVisible()); // children of children are not visited
        EXPECT_TRUE(inner->isVisible());
        EXPECT_TRUE(window.isVisible());
        // The parent was asked to close child windows, not to handle an error as a top-level
        // window, so this entry must not appear.
        EXPECT_EQ(countLog(SX_LOG_ERROR, "Error in top-level window was not handled locally"), 0);
    }
}

TEST_F(ErrorRouting, ExceptionOutsideAnyWindowIsOnlyLogged)
{
    ThrowingObject plain;
    QEvent event(QEvent::User);
    // The exception does not come back to the sender. sendEvent() returns false, as for an event
    // nobody handled.
    EXPECT_FALSE(QCoreApplication::sendEvent(&plain, &event));
    EXPECT_EQ(countLog(SX_LOG_INFO, "Error occured outside of a known window. Can't processed"), 1) << logText();

    // A timer's slot: the receiver is the timer.
    QTimer timer;
    timer.setSingleShot(true);
    // Connected without a context object, so no window is tied to the slot, and the exception
    // leaves through the timer's own event.
    QObject::connect(&timer, &QTimer::timeout, [] { throw std::runtime_error("from a timer"); });
    timer.start(0);
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return countLog(SX_LOG_INFO, "Error occured outside of a known window. Can't processed") == 2; }, 2000));
}

// The main window hidden to the tray, a box shown alone and answered: the
// program runs on, since it ends only by its quit.
TEST_F(ErrorRouting, ClosingTheLastVisibleWindowLeavesTheProgramRunning)
{
    // Exists but is never shown, so the box below is the last visible window when it closes.
    BaseMainWindow hidden;
    QDialog box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTimer::singleShot(100, &box, &QDialog::reject);
    QTimer guard;
    guard.setSingleShot(true);
    // The guard ends the loop with 7 after 1500 ms, long after the box is rejected at 100 ms. If
    // closing the box ended the program, exec() would return earlier and with another code, so 7
    // is the result wanted here.
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
    guard.start(1500);
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_FALSE(box.isVisible());
}

// The loop ends with 1, the status of a failure, never with an orderly 0.
TEST_F(ErrorRouting, UnknownExceptionShowsCriticalErrorAndEndsTheLoopWithFailure)
{
    // The toolkit's own critical box, over the receiver when that is a widget.
    TestDialog dialog([] { throw 42; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The two rows differ in who receives the failing event. The box gets no parent when that is
    // not a widget, and otherwise the receiver itself: the button, not the dialog around it.
    struct Case {
        const char* name;
        std::function<void()> provoke;
        QString parentClass;
    } cases[] = {
        {"outside any widget", [] { QTimer::singleShot(0, qApp, [] { throw 42; }); }, QString()},
        {"in a button's click",
         [&dialog] { QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.button, Qt::LeftButton); }); },
         QStringLiteral("QPushButton")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        ModalAnswerer answerer({ModalAnswer::accept()});
        // Only queues the throw. It has to happen inside exec() below, because an exit requested
        // before the loop runs would have no effect on it.
        c.provoke();
        // Guard: should the quit not come, end the loop with another code.
        QTimer guard;
        guard.setSingleShot(true);
        // Here 7 means failure, unlike in the test above: the loop should already have ended with
        // 1 when the box was answered.
        QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(7); });
        guard.start(5000);
        EXPECT_EQ(QCoreApplication::exec(), 1);
        // Checked after the loop, because the box appears and is answered while exec() is running.
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_EQ(answerer.records().size(), 1);
        const apptest::ModalRecord& box = answerer.records().front();
        EXPECT_EQ(box.className, QStringLiteral("QMessageBox"));
        EXPECT_EQ(box.title, QStringLiteral("Critical error"));
        EXPECT_TRUE(box.labels.contains(
            QStringLiteral("An unknown critical exception wasn't processed. The application terminationg")));
        // With a single button the user can acknowledge the failure but is offered no way to carry
        // on.
        EXPECT_EQ(box.buttons.size(), 1) << box.buttons.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(box.parentClass, c.parentClass);
        EXPECT_EQ(countLog(SX_LOG_ERROR, "CRIT: Caught an unknown exception"), 1) << logText();
    }
}

#include "ErrorRoutingTest.moc"
