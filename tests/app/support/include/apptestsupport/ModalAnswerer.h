// Answers the modal boxes a test provokes, so that no test blocks in exec().
//
// Create the answerer with the boxes you expect, in order, then run the code
// that opens them. A zero-delay timer (and a show-event hook) finds the active
// modal widget (QApplication::activeModalWidget, or any visible QMessageBox,
// MessageFBox or MessageDialog), records what it shows and presses the chosen
// button. Boxes beyond the expected ones, boxes whose button cannot be found
// and boxes still open long after their answer (see setStuckTimeout) are
// recorded as errors and rejected (closed), so the code under test never
// hangs. finish() waits a bounded time for every expected box.
//
//     apptest::ModalAnswerer answerer({apptest::ModalAnswer::accept()});
//     someWindow.doSomethingThatAsks();
//     ASSERT_TRUE(answerer.finish()) << answerer.report().toStdString();
//     EXPECT_EQ(answerer.records().at(0).title, "Confirmation");
//
// The program's boxes are told by their properties: MessageFBox's
// "messageType" is recorded, MessageDialogButton's "action" (1 accept,
// 2 reject) decides the accepting and rejecting buttons of a MessageDialog.
// GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

class QTimer;
class QWidget;
class QAbstractButton;

namespace apptest {

// How to answer one box.
struct ModalAnswer {
    enum class By { Accept, Reject, ObjectName, Text };
    By by = By::Accept;
    QString key;            // object name or visible caption ('&' ignored)
    bool staysOpen = false; // the press is expected to leave the box open

    // The box's accepting button (QMessageBox/QDialogButtonBox accept or yes
    // role, a MessageDialogButton whose action is Accept, the default button),
    // or QDialog::accept() when it has none.
    static ModalAnswer accept();
    // The rejecting button (reject or no role, action Reject, the escape
    // button), or QDialog::reject() when it has none.
    static ModalAnswer reject();
    static ModalAnswer button(const QString& objectName);
    static ModalAnswer text(const QString& caption);
    // The same answer, but the box is expected to stay open afterwards: the
    // next answer goes to that same box.
    ModalAnswer keepOpen() const;
};

// What one box showed, and how it was answered.
struct ModalRecord {
    QString className;    // metaObject()->className(), e.g. "MessageFBox"
    int messageType = -1; // the "messageType" property (MessageFBox), else -1
    QString title;        // window title
    QString parentClass;  // class of the box's parent widget, empty without one
    QRect frame;          // where the box was on the screen when answered
    QString text;         // every label's text, in child order, '\n'-joined
    QStringList labels;   // the same texts, one per label
    QStringList buttons;  // captions of the box's buttons, in child order
    QString pressed;      // caption or object name of the pressed button,
                          // "accept()" / "reject()" when none was pressed
    bool expected = true; // false: an extra box, rejected
    QString error;        // why the answer failed, empty when it worked
};

class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    explicit ModalAnswerer(QList<ModalAnswer> answers, QObject* parent = nullptr);
    ~ModalAnswerer() override;

    // Adds answers for further boxes.
    void expect(const QList<ModalAnswer>& answers);

    // Spins the event loop until every expected box was answered or timeoutMs
    // passed. True when all were answered and no error was recorded.
    bool finish(int timeoutMs = 5000);

    const QList<ModalRecord>& records() const { return m_records; }
    // Number of expected answers not given yet.
    int pending() const { return m_answers.size(); }
    // A box still on screen this long after its answer (not keepOpen) is
    // rejected as an error. Default 10 s; raise it for a dialog that stays
    // up while slow work started by the press runs.
    void setStuckTimeout(int ms) { m_stuckMs = ms; }
    // Answers message boxes only (QMessageBox, MessageFBox, MessageDialog):
    // another modal window, such as the dialog the boxes come from, is left
    // alone once the boxes are answered.
    void setBoxesOnly(bool only) { m_boxesOnly = only; }
    // Every record and error in one readable text, for test messages.
    QString report() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Answered {
        QPointer<QWidget> box;
        QElapsedTimer since;
    };

    void poll();
    QWidget* findBox() const;
    int answeredIndex(const QWidget* box) const;
    void answer(QWidget* box);
    void rejectBox(QWidget* box, ModalRecord& record, const QString& why);

    QList<ModalAnswer> m_answers;
    QList<ModalRecord> m_records;
    QTimer* m_timer;
    // Boxes pressed and still on screen (an outer box stays up while the box
    // its button opened is answered); forgotten when shown again.
    QList<Answered> m_answered;
    int m_stuckMs = 10000;
    bool m_boxesOnly = false;
    bool m_busy = false; // a press is queued
};

} // namespace apptest
