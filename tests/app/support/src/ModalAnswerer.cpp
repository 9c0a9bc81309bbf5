/*
 * Answers modal boxes from a prepared list while the code that opened them sits in its own event
 * loop. A show event or the timer leads to poll(), which picks a box and hands it to answer();
 * that takes the next answer, records what the box showed and queues the press. m_busy covers the
 * time between queueing and pressing, and m_answered remembers boxes already dealt with so that
 * they don't use up a second answer. Unexpected or stuck boxes are rejected with an error in their
 * record, which finish() turns into a failure and report() prints.
 */
#include "apptestsupport/ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace apptest {

ModalAnswer ModalAnswer::accept()
{
    return ModalAnswer{By::Accept, {}, false};
}

ModalAnswer ModalAnswer::reject()
{
    return ModalAnswer{By::Reject, {}, false};
}

ModalAnswer ModalAnswer::button(const QString& objectName)
{
    return ModalAnswer{By::ObjectName, objectName, false};
}

ModalAnswer ModalAnswer::text(const QString& caption)
{
    return ModalAnswer{By::Text, caption, false};
}

// Returns a changed copy. Such an answer leaves the box out of m_answered, so the next poll takes
// it as new and gives it the next answer: a keepOpen() press followed by reject() both go to the
// same box.
ModalAnswer ModalAnswer::keepOpen() const
{
    ModalAnswer a = *this;
    a.staysOpen = true;
    return a;
}

namespace {

// MessageDialogButton's action values.
constexpr int kActionAccept = 1;
constexpr int kActionReject = 2;

QString caption(const QAbstractButton* b)
{
    QString t = b->text();
    // Drops the mnemonic mark, so a button set up as "&Yes" is matched by "Yes".
    t.remove(QLatin1Char('&'));
    return t;
}

QList<QAbstractButton*> visibleButtons(QWidget* box)
{
    QList<QAbstractButton*> out;
    // Visibility is judged relative to the box, so buttons the box hides on purpose are left out.
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(box))
            out << b;
    return out;
}

bool isBoxClass(const QWidget* w)
{
    return w->inherits("QMessageBox") || w->inherits("MessageFBox") || w->inherits("MessageDialog");
}

// The button of the wanted role (accept when accept is true, else reject).
QAbstractButton* roleButton(QWidget* box, bool accept)
{
    auto matches = [accept](QDialogButtonBox::ButtonRole r) {
        if (accept)
            return r == QDialogButtonBox::AcceptRole || r == QDialogButtonBox::YesRole ||
                   r == QDialogButtonBox::ApplyRole;
        return r == QDialogButtonBox::RejectRole || r == QDialogButtonBox::NoRole;
    };
    // Tries the most explicit sign first: message box roles, then button box roles, then the
    // "action" property, and for accept alone the default button or a lone one. Null means no
    // button fits, and answer() then calls accept() or reject() on the dialog itself.
    if (auto* mb = qobject_cast<QMessageBox*>(box)) {
        for (QAbstractButton* b : mb->buttons())
            if (matches(static_cast<QDialogButtonBox::ButtonRole>(mb->buttonRole(b))))
                return b;
        // The escape button may have a role other than the two reject roles tested above.
        if (!accept && mb->escapeButton())
            return mb->escapeButton();
    }
    for (QDialogButtonBox* bb : box->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : bb->buttons())
            if (b->isVisibleTo(box) && matches(bb->buttonRole(b)))
                return b;
    const QList<QAbstractButton*> buttons = visibleButtons(box);
    for (QAbstractButton* b : buttons) {
        const QVariant action = b->property("action");
        if (action.isValid() && action.toInt() == (accept ? kActionAccept : kActionReject))
            return b;
    }
    if (accept) {
        for (QAbstractButton* b : buttons) {
            auto* pb = qobject_cast<QPushButton*>(b);
            if (pb && pb->isDefault())
                return b;
        }
        // A box with a single button (MessageFBox's OK) is answered by it.
        if (buttons.size() == 1 && !buttons.front()->property("action").isValid())
            return buttons.front();
    }
    return nullptr;
}

} // namespace

ModalAnswerer::ModalAnswerer(QList<ModalAnswer> answers, QObject* parent)
    : QObject(parent), m_answers(std::move(answers)), m_timer(new QTimer(this))
{
    // The show hook answers at once; the slow timer catches boxes whose show
    // event came before this answerer existed.
    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer->start();
    qApp->installEventFilter(this);
    // Catches a box that is already open, once control is back in the event loop. Until then the
    // creator can still change settings.
    QTimer::singleShot(0, this, &ModalAnswerer::poll);
}

ModalAnswerer::~ModalAnswerer()
{
    qApp->removeEventFilter(this);
}

void ModalAnswerer::expect(const QList<ModalAnswer>& answers)
{
    m_answers << answers;
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    // isWidgetType() has to come before the cast, because the filter sees events of objects that
    // are not widgets.
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // Shown (again): a new box to answer.
        const int i = answeredIndex(static_cast<QWidget*>(watched));
        if (i >= 0)
            m_answered.removeAt(i);
        // Deferred because the filter runs before the box has handled its own show event.
        QTimer::singleShot(0, this, &ModalAnswerer::poll);
    }
    return false;
}

int ModalAnswerer::answeredIndex(const QWidget* box) const
{
    for (int i = 0; i < m_answered.size(); ++i)
        if (m_answered.at(i).box == box)
            return i;
    return -1;
}

QWidget* ModalAnswerer::findBox() const
{
    QWidget* box = QApplication::activeModalWidget();
    if (box && m_boxesOnly && !isBoxClass(box))
        box = nullptr;
    // Without a usable active modal widget, unanswered boxes go first, so one that is still
    // closing does not hide a new one. Answered boxes are returned last, which lets poll() notice
    // a stuck one.
    if (!box) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && isBoxClass(w) && answeredIndex(w) < 0)
                return w;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && isBoxClass(w))
                return w;
    }
    return box && box->isVisible() ? box : nullptr;
}

void ModalAnswerer::poll()
{
    if (m_busy)
        return;
    // Forgets boxes that are gone or hidden. Runs backwards so that removeAt does not shift
    // entries still to be checked.
    for (int i = m_answered.size() - 1; i >= 0; --i)
        if (!m_answered.at(i).box || !m_answered.at(i).box->isVisible())
            m_answered.removeAt(i);
    QWidget* box = findBox();
    if (!box)
        return;
    const int i = answeredIndex(box);
    if (i >= 0) {
        // Pressed already: closing, or waiting on what the press started.
        if (m_answered.at(i).since.elapsed() < m_stuckMs)
            return;
        // rejectBox() adds a fresh entry. If the old one stayed, answeredIndex() would find it
        // first and the box would be rejected again at each poll.
        m_answered.removeAt(i);
        ModalRecord record;
        record.className = QString::fromLatin1(box->metaObject()->className());
        record.title = box->windowTitle();
        record.expected = false;
        rejectBox(box, record, QStringLiteral("still open long after its answer"));
        return;
    }
    answer(box);
}

void ModalAnswerer::answer(QWidget* box)
{
    // Filled in before the press, since the press may change or destroy the box.
    ModalRecord record;
    record.className = QString::fromLatin1(box->metaObject()->className());
    const QVariant type = box->property("messageType");
    if (type.isValid())
        record.messageType = type.toInt();
    record.title = box->windowTitle();
    record.frame = box->frameGeometry();
    if (const QWidget* parent = box->parentWidget())
        record.parentClass = QString::fromLatin1(parent->metaObject()->className());
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->isVisibleTo(box) && !label->text().isEmpty())
            record.labels << label->text();
    record.text = record.labels.join(QLatin1Char('\n'));
    for (QAbstractButton* b : visibleButtons(box))
        record.buttons << caption(b);

    // Rejecting a box nobody expected keeps the test from hanging in its event loop.
    if (m_answers.isEmpty()) {
        record.expected = false;
        rejectBox(box, record, QStringLiteral("unexpected box"));
        return;
    }
    // The answer is used up even if its button is not found.
    const ModalAnswer a = m_answers.takeFirst();
    QAbstractButton* target = nullptr;
    switch (a.by) {
    case ModalAnswer::By::Accept:
    case ModalAnswer::By::Reject:
        target = roleButton(box, a.by == ModalAnswer::By::Accept);
        break;
    case ModalAnswer::By::ObjectName:
        // This search also finds hidden buttons, unlike the caption search below.
        target = box->findChild<QAbstractButton*>(a.key);
        if (!target)
            return rejectBox(box, record, QStringLiteral("no button named ") + a.key);
        break;
    case ModalAnswer::By::Text:
        for (QAbstractButton* b : visibleButtons(box))
            if (caption(b) == a.key) {
                target = b;
                break;
            }
        if (!target)
            return rejectBox(box, record, QStringLiteral("no button reading ") + a.key);
        break;
    }

    // Entered before the press is queued, so polls after it see the box as answered and start
    // counting towards m_stuckMs.
    if (!a.staysOpen) {
        Answered entry{box, {}};
        entry.since.start();
        m_answered << entry;
    }
    m_busy = true;
    if (target) {
        // A button without a caption, such as one with only an icon, is recorded by its object
        // name.
        record.pressed = caption(target).isEmpty() ? target->objectName() : caption(target);
        QPointer<QAbstractButton> b(target);
        // Queued, so that a box opened by the click's own handler (a nested
        // exec) meets a poll that is not still running.
        QMetaObject::invokeMethod(
            this,
            [this, b] {
                // Cleared before the click, which may not return until a nested box is closed.
                // With the flag still set, poll() would never answer that box.
                m_busy = false;
                if (b)
                    b->click();
            },
            Qt::QueuedConnection);
    } else {
        const bool accept = a.by == ModalAnswer::By::Accept;
        record.pressed = accept ? QStringLiteral("accept()") : QStringLiteral("reject()");
        QPointer<QWidget> w(box);
        QMetaObject::invokeMethod(
            this,
            [this, w, accept] {
                m_busy = false;
                if (auto* d = qobject_cast<QDialog*>(w.data()))
                    accept ? d->accept() : d->reject();
                else if (w)
                    w->close();
            },
            Qt::QueuedConnection);
    }
    // The queued press has not run yet, so this record comes before those of boxes the press
    // opens.
    m_records << record;
}

// Records the error and closes the box through the event loop, as answer() does. A box that stays
// open is rejected again after another m_stuckMs.
void ModalAnswerer::rejectBox(QWidget* box, ModalRecord& record, const QString& why)
{
    record.error = why;
    record.pressed = QStringLiteral("reject()");
    m_records << record;
    Answered entry{box, {}};
    entry.since.start();
    m_answered << entry;
    m_busy = true;
    QPointer<QWidget> w(box);
    QMetaObject::invokeMethod(
        this,
        [this, w] {
            m_busy = false;
            if (auto* d = qobject_cast<QDialog*>(w.data()))
                d->reject();
            else if (w)
                w->close();
        },
        Qt::QueuedConnection);
}

bool ModalAnswerer::finish(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Runs the event loop until the answers are used up and no press is pending, or time runs out.
    // With an empty list and no press pending it does not wait at all.
    while ((!m_answers.isEmpty() || m_busy) && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    if (!m_answers.isEmpty())
        return false;
    for (const ModalRecord& r : m_records)
        if (!r.error.isEmpty())
            return false;
    return true;
}

QString ModalAnswerer::report() const
{
    QStringList lines;
    for (int i = 0; i < m_records.size(); ++i) {
        const ModalRecord& r = m_records.at(i);
        // The last five values go in through one arg() call, so a "%7" inside a title or text is
        // printed as it is and not replaced by a later value.
        lines << QStringLiteral("box %1: %2 type %3 title \"%4\" text \"%5\" buttons [%6] pressed %7%8")
                     .arg(i + 1)
                     .arg(r.className)
                     .arg(r.messageType)
                     .arg(r.title, r.text, r.buttons.join(QStringLiteral(", ")), r.pressed,
                          r.error.isEmpty() ? QString() : QStringLiteral(" ERROR: ") + r.error);
    }
    if (!m_answers.isEmpty())
        lines << QStringLiteral("%1 expected box(es) never appeared").arg(m_answers.size());
    return lines.join(QLatin1Char('\n'));
}

} // namespace apptest
