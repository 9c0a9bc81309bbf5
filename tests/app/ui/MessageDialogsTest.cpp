// The message box and the confirmation dialog, shown offscreen and answered
// by the shared answerer; their buttons and the named counters behind them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "LanguageUnderTest.h"
#include "apptestsupport/ModalAnswerer.h"
#include "ui/framework/Global_UID_Generator.h"
#include "ui/messages/MessageDialog.h"
#include "ui/messages/MessageDialogButton.h"
#include "ui/messages/MessageFBox.h"
#include "ui/framework/ResoursesWrapper.h"

using apptest::Lang;
using apptest::languageUnderTest;
using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

// Finds a child label by its object name and returns its picture as a value, so the image outlives
// the widget. A missing label and a label without a picture both give a null image, so a null
// result does not tell the two apart.
QImage shownImage(const QWidget* box, const char* labelName)
{
    const QLabel* label = box->findChild<QLabel*>(QString::fromLatin1(labelName));
    return label ? label->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

// Loads the expected picture from the resource table. It is converted to premultiplied ARGB32
// because QImage equality also compares the pixel format; callers convert the shown picture the
// same way before comparing.
QImage resourceImage(MessageICO key)
{
    return QImage(Resourses[key]).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The program's translation for the language under test, as start-up picks it.
class ProgramTranslation {
public:
    // Loads and installs the translator for as long as the object lives. A failed load is recorded
    // as a test failure but does not stop the test.
    ProgramTranslation()
    {
        // English is the starting value, so its case below has nothing to assign.
        Translations file = Translations::StolvexEn;
        switch (languageUnderTest()) {
        case Lang::Russian:
            file = Translations::StolvexRu;
            break;
        case Lang::Japanese:
            file = Translations::StolvexJa;
            break;
        case Lang::Chinese:
            file = Translations::StolvexZhCN;
            break;
        case Lang::English:
            break;
        }
        EXPECT_TRUE(m_translator.load(Resourses[file]));
        QCoreApplication::installTranslator(&m_translator);
    }
    // Uninstalls the translator when the scope ends, so later tests in the same process do not run
    // under this test's language.
    ~ProgramTranslation() { QCoreApplication::removeTranslator(&m_translator); }

private:
    QTranslator m_translator;
};

// Chooses the expected text for the language under test. The pointers are returned as they came
// in; the callers pass string literals, so the results can be kept in a table without copying.
const char* pick(const char* en, const char* ru, const char* ja, const char* zh)
{
    // English leaves the switch by break and reaches the final return, which also gives the
    // function a result for a value outside the enum.
    switch (languageUnderTest()) {
    case Lang::Russian:
        return ru;
    case Lang::Japanese:
        return ja;
    case Lang::Chinese:
        return zh;
    case Lang::English:
        break;
    }
    return en;
}

// Builds a button with fixed looks (weight 400, white, at least 90 by 40, practically no upper
// limit) so a test chooses just the text, action and callback. The result is a bare pointer
// without a parent; the tests hand it to a dialog, which puts it in its button frame.
MessageDialogButton* plainButton(const QString& text, MessageDialogButton::ActionOnClick action,
                                 std::function<void()> callback = {})
{
    return new MessageDialogButton(text, 400, MessageDialogButton::White, Global_UID_Generator::instance("test_button"),
                                   action, {90, 40}, {32767, 32767}, std::move(callback));
}

} // namespace

// Runs each of the five types through a real exec() and checks title, text, button and picture.
// The expected titles come from pick(), not from the translation file, so a wrong or missing
// translation shows up as a difference.
TEST(MessageBoxesByLanguage, MessageFBoxTitleIconAndButtonByType)
{
    ProgramTranslation translation;
    struct Case {
        MessageFBox::Type type;
        const char* title;
        MessageICO icon;
    } cases[] = {
        {MessageFBox::Information, pick("Information", "Информация", "情報", "信息"), MessageICO::Info},
        {MessageFBox::Confirmation, pick("Confirmation", "Подтверждение", "確認", "确认"), MessageICO::Question},
        {MessageFBox::Success, pick("Success", "Успех", "成功", "成功"), MessageICO::Success},
        // Error shows the error picture and Warning the warning picture.
        {MessageFBox::Error, pick("Error", "Ошибка", "エラー", "错误"), MessageICO::Error},
        {MessageFBox::Warning, pick("Warning", "Предупреждение", "警告", "警告"), MessageICO::Warning},
    };
    // "OK" in Latin letters except on a Russian system (Cyrillic "ОК").
    const QString ok = QString::fromUtf8(languageUnderTest() == Lang::Russian ? "\u041E\u041A" : "OK");
    // The answerer is created before exec() because exec() blocks in its own event loop: nothing
    // after it runs until the box has been answered.
    for (const Case& c : cases) {
        MessageFBox box(QStringLiteral("Device unlocked"), nullptr, c.type);
        ModalAnswerer answerer({ModalAnswer::accept()});
        EXPECT_EQ(box.exec(), QDialog::Accepted);
        // Stops the test when the answering failed, since front() on an empty list of records
        // would be undefined.
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        const apptest::ModalRecord& r = answerer.records().front();
        EXPECT_EQ(r.className, "MessageFBox");
        EXPECT_EQ(r.messageType, int(c.type));
        EXPECT_EQ(r.title.toStdString(), std::string(c.title));
        EXPECT_EQ(r.text, QStringLiteral("Device unlocked"));
        EXPECT_EQ(r.buttons, QStringList{ok});
        // The box is a local object and still exists after exec() returns, so its picture can be
        // read here, after it was closed.
        EXPECT_EQ(shownImage(&box, "labelIcon").convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  resourceImage(c.icon))
            << int(c.type);
    }
}

TEST(MessageBoxes, MessageFBoxShapeAndUnknownType)
{
    MessageFBox box(QStringLiteral("text"), nullptr, MessageFBox::Error);
    // Equal minimum and maximum sizes mean that the user cannot resize the box.
    EXPECT_EQ(box.minimumSize(), QSize(375, 170));
    EXPECT_EQ(box.maximumSize(), QSize(375, 170));
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    EXPECT_FALSE(box.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    EXPECT_EQ(box.objectName(), QStringLiteral("MessageBox"));

    // A type outside the five: no title, no picture, no out-of-range read.
    MessageFBox odd(QStringLiteral("text"), nullptr, static_cast<MessageFBox::Type>(9));
    EXPECT_TRUE(odd.windowTitle().isEmpty());
    EXPECT_TRUE(shownImage(&odd, "labelIcon").isNull());
}

// A box raised as its window opens is centred over it even when the window
// manager places the window after the box has opened: the box follows it
// while shown, and lets it go once hidden.
TEST(MessageBoxes, MessageFBoxFollowsItsWindowWhileShown)
{
    QWidget window;
    window.setGeometry(0, 0, 500, 400);
    window.show();
    // The window is the parent here, and the box is opened with show() rather than exec(), so the
    // test can go on moving the window while the box is up.
    MessageFBox box(QStringLiteral("text"), &window, MessageFBox::Warning);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    EXPECT_EQ(box.frameGeometry().center(), window.frameGeometry().center());

    window.move(250, 150);
    // The box may catch up through events rather than within move() itself, so this keeps
    // processing events until the centres match or the wait times out.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.frameGeometry().center() == window.frameGeometry().center(); }))
        << box.frameGeometry().center().x() << "," << box.frameGeometry().center().y();

    box.hide();
    // The position is taken after hiding, so the comparison below covers just the move that
    // follows.
    const QPoint left = box.pos();
    window.move(100, 50);
    // Delivers any pending move events; without this the check could pass merely because the box
    // had not yet had the chance to react.
    QCoreApplication::processEvents();
    EXPECT_EQ(box.pos(), left);
}

// Every kind of box opens over the window it speaks for, wherever that
// window was moved: its parent's window, or without a parent the window
// that is active (a box raised by a window's state, not by the window).
TEST(MessageBoxes, ABoxOpensOverItsMovedWindow)
{
    // Raises a two-button question and blocks until it is answered. A null window leaves the
    // dialog without a parent, which is the case where it has to find the active window.
    const auto question = [](QWidget* over) {
        MessageDialogButton* yes = MessageDialogButton::confirming(QStringLiteral("Yes"));
        MessageDialogButton* no = MessageDialogButton::cancelling(QStringLiteral("No"));
        MessageDialog dialog(QStringLiteral("Confirmation"), QStringLiteral("Clear?"), QStringLiteral("All of it."),
                             MessageDialog::Question, {yes, no}, over);
        dialog.exec();
    };
    // std::function lets plain lambdas and those that capture the question helper share one table.
    // The cases without a parent ignore the window they are given and pass null.
    const struct {
        const char* name;
        std::function<void(QWidget* window)> raise;
    } cases[] = {
        {"a message box", [](QWidget* w) { MessageFBox::tell(QStringLiteral("text"), w, MessageFBox::Warning); }},
        {"a message box without parent",
         [](QWidget*) { MessageFBox::tell(QStringLiteral("text"), nullptr, MessageFBox::Warning); }},
        {"a question", [&](QWidget* w) { question(w); }},
        {"a question without parent", [&](QWidget*) { question(nullptr); }},
        {"a shared table's message",
         [](QWidget* w) {
             MessageDialog::displayWarningMessage(QStringLiteral("Warning"), QStringLiteral("Header"),
                                                  QStringLiteral("Details"), w);
         }},
    };
    for (const auto& c : cases) {
        // Adds the case name to failures in this round, which would otherwise all point at the
        // same lines.
        SCOPED_TRACE(c.name);
        // Far left of the screen's centre, where a box of the screen opens.
        QWidget window;
        // The client area's centre is (219, 189). A box 375 wide and 170 high centred there starts
        // near x = 32 and y = 104, so it fits on the screen without being pushed inwards.
        window.setGeometry(10, 40, 420, 300);
        window.show();
        window.activateWindow();
        // The cases without a parent depend on this window being the active one, so the box must
        // not be raised before activation has arrived.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ModalAnswerer answerer({ModalAnswer::accept()});
        c.raise(&window);
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        // The box is gone once raise() returns, so its place is taken from the answerer's record.
        const QPoint off = answerer.records().at(0).frame.center() - window.frameGeometry().center();
        // The allowance is the sum of both offsets, to absorb rounding: (1, -1) gives 2 and
        // passes, (2, 1) gives 3 and fails.
        EXPECT_LE(off.manhattanLength(), 2) << "off its window by " << off.x() << "," << off.y();
    }
}

// Unlike the message box, these two helpers show the Cyrillic button text in each language, so the
// expected text below is not chosen by language.
TEST(MessageBoxesByLanguage, SuccessAndWarningMessagesSayOkInCyrillic)
{
    ProgramTranslation translation;
    // Both helpers have the same signature, so the table can hold them as plain function pointers.
    struct Case {
        void (*show)(const QString&, const QString&, const QString&, QWidget*);
        MessageICO icon;
    } cases[] = {
        {&MessageDialog::displaySuccessfullMessage, MessageICO::Success},
        {&MessageDialog::displayWarningMessage, MessageICO::Warning},
    };
    for (const Case& c : cases) {
        ModalAnswerer answerer({ModalAnswer::accept()});
        QImage icon;
        // Looks at the dialog while it is up, before the answer closes it.
        QTimer::singleShot(0, [&] {
            // The helper creates the dialog itself, so the test has no object to ask and finds it
            // as the active modal widget. If none is active, the icon stays null and the
            // comparison below fails.
            if (QWidget* w = QApplication::activeModalWidget())
                icon = shownImage(w, "icon_lable");
        });
        // Blocks until the dialog is answered; the timer set above fires inside its event loop,
        // while the captured icon is still in scope.
        c.show(QStringLiteral("Title"), QStringLiteral("Header"), QStringLiteral("Details"), nullptr);
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        const apptest::ModalRecord& r = answerer.records().front();
        EXPECT_EQ(r.className, "MessageDialog");
        EXPECT_EQ(r.title, QStringLiteral("Title"));
        EXPECT_EQ(r.labels, (QStringList{QStringLiteral("Header"), QStringLiteral("Details")}));
        EXPECT_EQ(r.buttons, QStringList{QString::fromUtf8("\u041E\u041A")});
        EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32_Premultiplied), resourceImage(c.icon));
    }
}

TEST(MessageDialogs, DetailsDecideTheGapAboveTheButtons)
{
    // Collects the spacers that sit directly in the dialog's top layout, in order. Spacers in
    // nested layouts, such as the one in the button row, are not counted.
    auto spacers = [](const MessageDialog& d) {
        QList<QSpacerItem*> out;
        QLayout* top = d.layout();
        for (int i = 0; i < top->count(); ++i)
            if (QSpacerItem* s = top->itemAt(i)->spacerItem())
                out << s;
        return out;
    };
    {
        MessageDialog d(QStringLiteral("T"), QStringLiteral("H"), QString(), MessageDialog::Info, {});
        // Only the fixed top spacer is left: the buttons follow the header.
        ASSERT_EQ(spacers(d).size(), 1);
        EXPECT_EQ(spacers(d).front()->sizeHint(), QSize(20, 23));
        // Index count - 2 is the item just above the last one. Finding the header's row there
        // shows that nothing lies between it and the final item.
        EXPECT_EQ(d.layout()->itemAt(d.layout()->count() - 2)->layout()->objectName(),
                  QStringLiteral("message_horizontalLayout"));
    }
    {
        const QString details = QStringLiteral("A long explanation that certainly needs more than one line "
                                               "at four hundred pixels, so it has to wrap.");
        MessageDialog d(QStringLiteral("T"), QStringLiteral("H"), details, MessageDialog::Info, {});
        ASSERT_EQ(spacers(d).size(), 2);
        // With details there is a second spacer, as high as the top one (23) but 10 wide instead
        // of 20.
        EXPECT_EQ(spacers(d).at(1)->sizeHint(), QSize(10, 23));
        EXPECT_EQ(spacers(d).at(1)->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        const QLabel* label = d.findChild<QLabel*>(QStringLiteral("description_label"));
        EXPECT_TRUE(label->wordWrap());
        // The cap on the width is what forces the long text to wrap instead of stretching the
        // dialog.
        EXPECT_EQ(label->maximumWidth(), 400);
        EXPECT_EQ(d.minimumSize(), d.maximumSize()); // fixed once laid out
    }
}

TEST(MessageDialogs, IconsByValue)
{
    struct Case {
        int ico;
        MessageICO shown;
    } cases[] = {
        {MessageDialog::Info, MessageICO::Info},       {MessageDialog::Question, MessageICO::Question},
        {MessageDialog::Success, MessageICO::Success}, {MessageDialog::Warning, MessageICO::Warning},
        {MessageDialog::Error, MessageICO::Error},
    };
    for (const Case& c : cases) {
        // The dialog is never shown: the picture must already be set when the constructor returns.
        MessageDialog d(QStringLiteral("T"), QStringLiteral("H"), QString(), static_cast<MessageDialog::ICO>(c.ico),
                        {});
        EXPECT_EQ(shownImage(&d, "icon_lable").convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  resourceImage(c.shown))
            << c.ico;
    }
    // The value 7 is none of the five listed icons; the dialog must still be built, just without a
    // picture.
    MessageDialog none(QStringLiteral("T"), QStringLiteral("H"), QString(), static_cast<MessageDialog::ICO>(7), {});
    EXPECT_TRUE(shownImage(&none, "icon_lable").isNull());
}

TEST(MessageDialogs, ButtonsActionsAndTheClickedButton)
{
    int yesCalls = 0, stayCalls = 0;
    auto* yes = MessageDialogButton::confirming(QStringLiteral("Yes"), [&] { ++yesCalls; });
    auto* stay = plainButton(QStringLiteral("Stay"), MessageDialogButton::NoAction, [&] { ++stayCalls; });
    auto* no = MessageDialogButton::cancelling(QStringLiteral("No"));
    // The null entry among the buttons is deliberate: it must be skipped without leaving a place
    // in the row.
    MessageDialog d(QStringLiteral("Erase"), QStringLiteral("Erase the journal?"), QString(), MessageDialog::Question,
                    {yes, stay, nullptr, no});
    EXPECT_EQ(d.clickedButton(), nullptr);
    EXPECT_EQ(yes->parentWidget()->objectName(), QStringLiteral("buttons_frame"));
    // In the frame: the spacer, then the buttons in the caller's order.
    QLayout* row = yes->parentWidget()->layout();
    // One spacer plus yes, stay and no make four items; the null entry adds none.
    ASSERT_EQ(row->count(), 4);
    EXPECT_NE(row->itemAt(0)->spacerItem(), nullptr);
    EXPECT_EQ(row->itemAt(1)->widget(), yes);
    EXPECT_EQ(row->itemAt(2)->widget(), stay);
    EXPECT_EQ(row->itemAt(3)->widget(), no);

    // A button without action runs its callback, is recorded, and the dialog
    // stays open for the next answer.
    ModalAnswerer answerer({ModalAnswer::text("Stay").keepOpen(), ModalAnswer::accept()});
    // One exec() takes both answers: the first presses Stay and leaves the dialog open, the second
    // presses Yes and closes it.
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(stayCalls, 1);
    EXPECT_EQ(yesCalls, 1);
    // The last press counts: Stay was recorded first and has been replaced by Yes.
    EXPECT_EQ(d.clickedButton(), yes);
    EXPECT_EQ(answerer.records().at(1).pressed, QStringLiteral("Yes"));

    ModalAnswerer rejecter({ModalAnswer::reject()});
    // The same dialog is run again, so the click left from the first run must be replaced by the
    // new one.
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    ASSERT_TRUE(rejecter.finish());
    EXPECT_EQ(d.clickedButton(), no);

    // A button deleted by its creator leaves no dangling clicked button.
    delete no;
    // Deleting a Qt child also takes it out of its parent, so the dialog will not delete this
    // button a second time when it is destroyed.
    EXPECT_EQ(d.clickedButton(), nullptr);
}

TEST(MessageDialogs, ClosingWithoutAButtonLeavesNoClick)
{
    MessageDialog d(QStringLiteral("T"), QStringLiteral("H"), QString(), MessageDialog::Info,
                    {MessageDialogButton::confirming(QStringLiteral("Go"))});
    // Queued before exec() and run by its event loop. Closing a visible QDialog rejects it, hence
    // the result below, with no button involved.
    QTimer::singleShot(0, &d, &QDialog::close);
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    EXPECT_EQ(d.clickedButton(), nullptr);
}

TEST(MessageDialogs, ACallbackMayDeleteItsButton)
{
    // Declared before the button is made because the callback captures the variable by reference;
    // it is read when the button is clicked, by which time it has been assigned.
    MessageDialogButton* self = nullptr;
    self = plainButton(QStringLiteral("Once"), MessageDialogButton::Accept, [&] {
        self->deleteLater();
        // Both ways of deleting are used at once. The immediate delete destroys the button while
        // its click is still being handled, and Qt drops the deletion posted by deleteLater()
        // along with the object.
        delete self;
    });
    MessageDialog d(QStringLiteral("T"), QStringLiteral("H"), QString(), MessageDialog::Info, {self});
    ModalAnswerer answerer({ModalAnswer::text("Once")});
    // The dialog must still be accepted, so the button's action has to take effect without
    // touching the button after its callback.
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    ASSERT_TRUE(answerer.finish());
    EXPECT_EQ(d.clickedButton(), nullptr);
}

TEST(MessageDialogButtons, IdsStylesAndSizes)
{
    // A counter name used by this test alone, so the ids start at 1 whatever order the tests run
    // in.
    Global_UID_Generator::UID& fresh = Global_UID_Generator::instance("ids_of_this_test");
    MessageDialogButton first(QStringLiteral("a"), 700, MessageDialogButton::Accent, fresh, MessageDialogButton::Accept,
                              {90, 40}, {200, 50});
    MessageDialogButton second(QStringLiteral("b"), 700, MessageDialogButton::Accent, fresh,
                               MessageDialogButton::Accept, {90, 40}, {200, 50});
    EXPECT_EQ(first.id(), 1);
    // Each button takes the next number from the counter it is given: the first gets 1, the second
    // 2.
    EXPECT_EQ(second.id(), 2);
    // Asking for the same name again gives the very same counter, not a copy, which is why buttons
    // made in different places can share one sequence.
    EXPECT_EQ(&Global_UID_Generator::instance("ids_of_this_test"), &fresh);
    EXPECT_EQ(first.minimumSize(), QSize(90, 40));
    EXPECT_EQ(first.maximumSize(), QSize(200, 50));
    EXPECT_EQ(first.parent(), nullptr);

    // These buttons have no parent to delete them, so the test owns them through unique_ptr.
    std::unique_ptr<MessageDialogButton> a(MessageDialogButton::confirming(QStringLiteral("x")));
    std::unique_ptr<MessageDialogButton> b(MessageDialogButton::cancelling(QStringLiteral("y")));
    // Just the difference is checked: both factories draw from one counter, and other tests may
    // already have advanced it.
    EXPECT_EQ(b->id(), a->id() + 1);
    EXPECT_EQ(a->action(), MessageDialogButton::Accept);
    EXPECT_EQ(b->action(), MessageDialogButton::Reject);
    EXPECT_EQ(a->minimumSize(), QSize(90, 40));

    // The weight rule wins over the scheme: transparent says 700, 400 shows.
    a->ensurePolished();
    // Style sheet fonts are applied when a widget is polished, which normally happens on first
    // show. These buttons are never shown, so polishing is forced before their fonts are read.
    b->ensurePolished();
    EXPECT_GE(a->font().weight(), int(QFont::Bold));
    EXPECT_EQ(b->font().weight(), QFont::Normal);

    // An unknown colour adds no scheme; the common style and weight stay.
    MessageDialogButton odd(QStringLiteral("z"), 400, static_cast<MessageDialogButton::ButtonColour>(9), fresh,
                            MessageDialogButton::NoAction, {90, 40}, {90, 40});
    // The whole text is compared, so any colour rule added for the unknown value 9 would fail. The
    // weight rule comes last, where it overrides an earlier rule for the same selector.
    EXPECT_EQ(odd.styleSheet(),
              MessageDialogButton::getCommonStyle() + QStringLiteral("\nQPushButton { font-weight: 400; }"));
    EXPECT_EQ(MessageDialogButton::getColourSchemes().size(), 4);
    EXPECT_TRUE(MessageDialogButton::getColourSchemes().value(MessageDialogButton::Accent).contains("#E74117"));
}

// Several threads raise one named counter while also creating other counters, so both the
// increment and the lookup by name are put under load.
TEST(MessageDialogButtons, CountersAreSharedAndSafeAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kSteps = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kSteps; ++i) {
                // The counter is looked up again in each step instead of keeping a reference, so
                // lookups run alongside the insertions made by other threads.
                ++Global_UID_Generator::instance("threaded_counter");
                // The remainder gives the names "0" to "49", so new counters appear early in the
                // run and later steps find existing ones.
                Global_UID_Generator::instance(QByteArray::number(i % 50)); // new names meanwhile
            }
        });
    // Joining each thread makes the total final before it is read; destroying a thread that is
    // still joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    // 4 threads of 20000 steps must give exactly 80000; a single lost increment, or a second
    // counter made under the same name, would leave it lower.
    EXPECT_EQ(Global_UID_Generator::instance("threaded_counter").load(), uint64_t(kThreads * kSteps));
}
