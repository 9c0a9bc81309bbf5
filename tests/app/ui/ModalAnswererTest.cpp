// The modal-box answerer that every widget test relies on: it must answer the
// box it was told to, record what the box showed, and never let a test hang.
#include <gtest/gtest.h>

#include "apptestsupport/ModalAnswerer.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

using apptest::ModalAnswer;
using apptest::ModalAnswerer;

namespace {

int askQuestion(QMessageBox::StandardButtons buttons, QAbstractButton** clicked = nullptr, QWidget* parent = nullptr)
{
    QMessageBox box(QMessageBox::Question, "Confirm", "Erase the journal?", buttons, parent);
    box.setInformativeText("This cannot be undone.");
    const int r = box.exec();
    if (clicked)
        *clicked = box.clickedButton();
    return r;
}

} // namespace

TEST(ModalAnswerer, PressesTheChosenButtonOfAMessageBox)
{
    struct Case {
        ModalAnswer answer;
        int result;
    } cases[] = {
        {ModalAnswer::accept(), QMessageBox::Yes},
        {ModalAnswer::reject(), QMessageBox::No},
        {ModalAnswer::text("No"), QMessageBox::No},
        {ModalAnswer::text("Yes"), QMessageBox::Yes},
    };
    for (const Case& c : cases) {
        ModalAnswerer answerer({c.answer});
        EXPECT_EQ(askQuestion(QMessageBox::Yes | QMessageBox::No), c.result) << c.answer.key.toStdString();
        ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
        ASSERT_EQ(answerer.records().size(), 1);
        const apptest::ModalRecord& r = answerer.records().front();
        EXPECT_EQ(r.className, "QMessageBox");
        EXPECT_EQ(r.messageType, -1);
        EXPECT_EQ(r.title, "Confirm");
        EXPECT_EQ(r.parentClass, "");
        EXPECT_TRUE(r.text.contains("Erase the journal?")) << r.text.toStdString();
        EXPECT_TRUE(r.labels.contains("This cannot be undone."));
        EXPECT_TRUE(r.buttons.contains("Yes") && r.buttons.contains("No"));
    }
}

TEST(ModalAnswerer, AnswersASequenceAndNestedBoxes)
{
    // The second box opens from the first box's button handler, inside its
    // click: the answerer must not be stuck in its own callback.
    QDialog outer;
    outer.setWindowTitle("Outer");
    auto* layout = new QVBoxLayout(&outer);
    auto* go = new QPushButton("Go", &outer);
    go->setObjectName("pbGo");
    layout->addWidget(go);
    int inner = -1;
    QObject::connect(go, &QPushButton::clicked, &outer, [&] {
        inner = askQuestion(QMessageBox::Ok | QMessageBox::Cancel, nullptr, &outer);
        outer.accept();
    });

    ModalAnswerer answerer({ModalAnswer::button("pbGo"), ModalAnswer::reject()});
    EXPECT_EQ(outer.exec(), QDialog::Accepted);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(inner, QMessageBox::Cancel);
    ASSERT_EQ(answerer.records().size(), 2);
    EXPECT_EQ(answerer.records().at(0).title, "Outer");
    EXPECT_EQ(answerer.records().at(0).pressed, "Go");
    EXPECT_EQ(answerer.records().at(1).title, "Confirm");
    EXPECT_EQ(answerer.records().at(1).parentClass, "QDialog");
}

TEST(ModalAnswerer, UsesAcceptAndRejectOfADialogWithoutButtons)
{
    for (const bool accept : {true, false}) {
        QDialog d;
        new QLabel("Just text", &d);
        ModalAnswerer answerer({accept ? ModalAnswer::accept() : ModalAnswer::reject()});
        EXPECT_EQ(d.exec(), accept ? QDialog::Accepted : QDialog::Rejected);
        ASSERT_TRUE(answerer.finish());
        EXPECT_EQ(answerer.records().front().pressed, accept ? "accept()" : "reject()");
        EXPECT_EQ(answerer.records().front().text, "Just text");
    }
}

TEST(ModalAnswerer, DialogButtonBoxRoles)
{
    QDialog d;
    auto* bb = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(bb, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(bb, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    int cancelled = 0;
    QObject::connect(bb->button(QDialogButtonBox::Cancel), &QPushButton::clicked, [&] { ++cancelled; });
    ModalAnswerer answerer({ModalAnswer::reject()});
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    ASSERT_TRUE(answerer.finish());
    EXPECT_EQ(cancelled, 1); // the real button, not reject()
}

TEST(ModalAnswerer, KeepOpenAnswersTheSameBoxAgain)
{
    QDialog d;
    auto* layout = new QVBoxLayout(&d);
    auto* stay = new QPushButton("Stay", &d);
    auto* close = new QPushButton("Close", &d);
    layout->addWidget(stay);
    layout->addWidget(close);
    int stays = 0;
    QObject::connect(stay, &QPushButton::clicked, [&] { ++stays; });
    QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
    ModalAnswerer answerer({ModalAnswer::text("Stay").keepOpen(), ModalAnswer::text("Close")});
    EXPECT_EQ(d.exec(), QDialog::Rejected);
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(stays, 1);
    EXPECT_EQ(answerer.records().size(), 2);
}

TEST(ModalAnswerer, FailsInsteadOfHanging)
{
    {
        // A button that is not there: the box is closed, the answer fails.
        ModalAnswerer answerer({ModalAnswer::button("pbMissing")});
        askQuestion(QMessageBox::Ok); // returns: the box was closed
        EXPECT_FALSE(answerer.finish(200));
        EXPECT_TRUE(answerer.report().contains("pbMissing"));
    }
    {
        // More boxes than expected: the extra one is rejected and reported.
        ModalAnswerer answerer({ModalAnswer::accept()});
        askQuestion(QMessageBox::Yes | QMessageBox::No);
        askQuestion(QMessageBox::Yes | QMessageBox::No);
        EXPECT_FALSE(answerer.finish(200));
        ASSERT_EQ(answerer.records().size(), 2);
        EXPECT_FALSE(answerer.records().at(1).expected);
    }
    {
        // A press that leaves the box open, unannounced: closed after the
        // stuck timeout instead of blocking exec() for good.
        QDialog d;
        auto* idle = new QPushButton("Idle", &d);
        (void)idle;
        ModalAnswerer answerer({ModalAnswer::text("Idle")});
        answerer.setStuckTimeout(100);
        EXPECT_EQ(d.exec(), QDialog::Rejected);
        EXPECT_FALSE(answerer.finish(200));
        ASSERT_EQ(answerer.records().size(), 2);
        EXPECT_EQ(answerer.records().at(1).error, "still open long after its answer");
    }
    {
        // A box that never comes: a bounded wait.
        ModalAnswerer answerer({ModalAnswer::accept()});
        EXPECT_FALSE(answerer.finish(50));
        EXPECT_EQ(answerer.pending(), 1);
        EXPECT_TRUE(answerer.report().contains("never appeared"));
    }
}

TEST(ModalAnswerer, AnswersABoxShownWithoutExec)
{
    QMessageBox* box = new QMessageBox(QMessageBox::Information, "Note", "Shown modeless", QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QMessageBox> guard(box);
    ModalAnswerer answerer({ModalAnswer::accept()});
    box->show();
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard.isNull() || !guard->isVisible(); }));
}

// Boxes only: the modal dialog the box comes from is not taken for a box,
// neither before the box shows nor after its answer, while the answerer's
// polls run on.
TEST(ModalAnswerer, BoxesOnlyLeavesTheDialogTheBoxComesFrom)
{
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &dialog; }));
    ModalAnswerer answerer({ModalAnswer::accept()});
    answerer.setBoxesOnly(true);
    QTimer::singleShot(100, &dialog, [&dialog] { askQuestion(QMessageBox::Yes | QMessageBox::No, nullptr, &dialog); });
    ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
    EXPECT_EQ(answerer.records().at(0).className, "QMessageBox");
    // Twenty polls of the answerer after the box's answer.
    QTest::qWait(200);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(answerer.records().size(), 1) << answerer.report().toStdString();
}
