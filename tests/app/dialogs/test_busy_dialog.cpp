// The busy state of BaseDialog while device work runs off the GUI thread.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <future>
#include <memory>

#include "apptestsupport/ModalAnswerer.h"
#include "core/async_task.h"
#include "stolvex/StolvexAppletException.h"
#include "ui/framework/BaseDialog.h"
#include "ui/messages/MessageFBox.h"
#include "ui/messages/TextTables.h"

using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

// A dialog with a field, a button and a control that was off already.
class Form : public BaseDialog {
public:
    Form()
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        button = new QPushButton(QStringLiteral("Go"), this);
        off = new QPushButton(QStringLiteral("Off"), this);
        // Disabled before any work starts, so a test can tell restoring the earlier state from
        // simply enabling every control afterwards.
        off->setEnabled(false);
        layout->addWidget(field);
        layout->addWidget(button);
        layout->addWidget(off);
        resize(320, 160);
    }
    // Work that waits until released.
    void startGated(int* calls)
    {
        // A promise hands out its future only once, so a second call on the same Form would throw
        // std::future_error. The shared future is captured by copy, which keeps the work lambda
        // copyable.
        std::shared_future<void> open = gate.get_future().share();
        // The callback ignores the outcome and only counts, through a pointer, so the caller's
        // counter has to outlive the work.
        AsyncTask::runDeviceWork(
            this, [open]() { open.wait(); }, [calls](AsyncTask::Outcome<void>) { ++*calls; });
    }
    // Found by object name, and null if there is no such label, hence the null checks before the
    // tests read it.
    QLabel* note() const { return findChild<QLabel*>(QStringLiteral("busy_note_lbl")); }

    QLineEdit* field;
    QPushButton* button;
    QPushButton* off;
    // Destroying an unset promise also makes its future ready, so a test that stops early on a
    // failed ASSERT doesn't leave the work waiting forever.
    std::promise<void> gate;
};

TEST(BusyDialog, RefusesToCloseWithANoteUntilTheWorkHasAnswered)
{
    Form form;
    form.show();
    int calls = 0;
    form.startGated(&calls);
    // No event has been processed since the start, so these checks require the busy state to be
    // set inside runDeviceWork itself.
    EXPECT_TRUE(form.isBusy());
    EXPECT_FALSE(form.field->isEnabled());
    EXPECT_FALSE(form.button->isEnabled());
    EXPECT_EQ(form.cursor().shape(), Qt::WaitCursor);

    QSignalSpy finished(&form, &QDialog::finished);
    // Three routes to closing are tried: a direct call, the key and the window's close. None may
    // hide the dialog or emit finished.
    form.reject();
    QTest::keyClick(&form, Qt::Key_Escape);
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(finished.count(), 0);
    ASSERT_NE(form.note(), nullptr);
    EXPECT_TRUE(form.note()->isVisible());
    EXPECT_EQ(form.note()->text(), BaseDialog::busyText());
    EXPECT_TRUE(form.rect().contains(form.note()->geometry()));

    form.gate.set_value();
    // Waiting this way keeps events running on this thread, up to five seconds, while the callback
    // is awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 5000));
    EXPECT_FALSE(form.isBusy());
    EXPECT_TRUE(form.field->isEnabled());
    EXPECT_TRUE(form.button->isEnabled());
    EXPECT_FALSE(form.off->isEnabled()) << "a control that was off stays off";
    EXPECT_NE(form.cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(form.note()->isVisible());
    // Nothing was remembered: the dialog is still open, and now closes.
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST(BusyDialog, AReadingDialogClosesOnceTheWorkHasAnsweredWithoutItsCallback)
{
    Form form;
    form.setBusyClose(BaseDialog::BusyClose::AfterWork);
    form.show();
    int calls = 0;
    form.startGated(&calls);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    ASSERT_NE(form.note(), nullptr);
    EXPECT_EQ(form.note()->text(), BaseDialog::closesAfterWorkText());
    EXPECT_NE(BaseDialog::closesAfterWorkText(), BaseDialog::busyText());

    // The spy has to exist before the gate opens, or the signal could be missed.
    QSignalSpy finished(&form, &QDialog::finished);
    form.gate.set_value();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // A little more event processing gives a stray callback the chance to show up before the count
    // is checked.
    QTest::qWait(20);
    EXPECT_EQ(calls, 0);
}

// A device error rethrown in the callback takes the path of an error thrown
// in a slot: the dialog's handleLocalException shows its user text.
TEST(BusyDialog, AnErrorOfTheWorkReachesTheDialogsErrorBox)
{
    Form form;
    form.show();
    ModalAnswerer box({ModalAnswer::accept()});
    bool after = false;
    AsyncTask::runDeviceWork(
        &form, []() { throw StolvexAppletException(0x6703); },
        [&after](AsyncTask::Outcome<void> outcome) {
            // get() rethrows the 0x6703 exception here, so the next line is skipped and after
            // stays false.
            outcome.get();
            after = true;
        });
    ASSERT_TRUE(box.finish(5000)) << box.report().toStdString();
    EXPECT_EQ(box.records().at(0).messageType, MessageFBox::Error);
    EXPECT_EQ(box.records().at(0).text, AppletExceptionToUser::errorsInstance[StolvexAppletError(0x6703)]);
    EXPECT_FALSE(after);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isBusy());
    EXPECT_TRUE(form.button->isEnabled());
}

} // namespace
