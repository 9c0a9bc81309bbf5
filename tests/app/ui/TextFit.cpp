/*
 * Measures whether the texts and pictures of a shown window fit the room their widgets give them,
 * and whether widgets collide. textFaults() settles the layout, then sends each visible descendant
 * to the check for its class, which compares a needed size with the available one and appends a
 * line to a shared list. Controls and text labels outside scrolled contents are gathered on the
 * way and compared pairwise for overlap at the end. textFaultsOnEveryPage() repeats this with the
 * pages of each stacked widget in front and merges the results.
 */
#include "TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <QtMath>

#include "ui/widgets/BasicDelegate.h"

namespace layouttest {
namespace {

// A side length no real text reaches: measuring in a rectangle this wide keeps a text from being
// limited by its room.
constexpr int kHuge = 100000;

QString nameOf(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString quoted(const QString& text)
{
    // Line breaks become a visible \n so that each fault stays on one line of the report.
    QString t = text;
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString describe(const QWidget* w, const QString& text, const QSize& need, const QSize& room)
{
    return QStringLiteral("%1 %2: needs %3x%4, has %5x%6")
        .arg(nameOf(w), quoted(text))
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

bool fits(const QSize& need, const QSize& room)
{
    // One pixel for rounding of fractional font sizes.
    return need.width() <= room.width() + 1 && need.height() <= room.height() + 1;
}

// Shows the window if needed and brings its layout to rest. One round is not enough in general:
// activating a layout resizes children, which can post new layout requests for their own contents,
// so posting, processing and activating are repeated three times.
void settle(QWidget* window)
{
    if (!window->isVisible())
        window->show();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (window->layout())
            window->layout()->activate();
    }
}

// Requires window to be a top-level widget, because w->window() is compared with it; for an
// embedded widget nothing would count as shown. The same comparison leaves out child dialogs,
// which are windows of their own.
bool shownIn(const QWidget* w, const QWidget* window)
{
    return w->window() == window && w->isVisibleTo(window) && !w->size().isEmpty();
}

QString withoutMnemonics(QString text)
{
    // Removes each & that no other & follows, then halves the pairs that remain. "&Save" gives
    // "Save"; "&&&File" first becomes "&&File" and then "&File", the text as the user sees it.
    static const QRegularExpression single(QStringLiteral("&(?!&)"));
    return text.remove(single).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void checkLabel(QLabel* l, QStringList& faults)
{
    // The contents rectangle already excludes the frame; the label's margin comes off on all four
    // sides, so a margin of 3 costs 6 pixels each way.
    QRect room = l->contentsRect();
    const int m = l->margin();
    room.adjust(m, m, -m, -m);
    const QPixmap pixmap = l->pixmap(Qt::ReturnByValue);
    if (!pixmap.isNull()) {
        // A label that scales its contents shrinks the picture to whatever room there is, so only
        // an unscaled picture can be cut.
        if (!l->hasScaledContents()) {
            // Widget sizes are in logical pixels: a 64x64 picture with a device pixel ratio of 2
            // needs only 32x32.
            const QSize need = pixmap.size() / pixmap.devicePixelRatio();
            if (!fits(need, room.size()))
                faults << describe(l, QStringLiteral("(picture)"), need, room.size());
        }
        return;
    }
    const QString text = l->text();
    if (text.trimmed().isEmpty())
        return;
    QSize need;
    const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        // A text document has a margin of its own by default, which would be counted as text here.
        doc.setDocumentMargin(0);
        doc.setDefaultFont(l->font());
        doc.setHtml(text);
        if (l->wordWrap())
            doc.setTextWidth(room.width());
        need = QSize(qCeil(l->wordWrap() ? doc.size().width() : doc.idealWidth()), qCeil(doc.size().height()));
        // A wrapped document reports the width it was given.
        if (l->wordWrap())
            need.setWidth(qMin(need.width(), qCeil(doc.idealWidth())));
    } else {
        // A framed label without an explicit indent moves its text in by half the width of an x,
        // so that much room is gone.
        if (l->frameWidth() > 0 && l->indent() < 0)
            room.adjust(QFontMetrics(l->font()).horizontalAdvance(QLatin1Char('x')) / 2, 0, 0, 0);
        const int flags = Qt::TextExpandTabs | (l->wordWrap() ? Qt::TextWordWrap : 0);
        // A wrapped text is laid out in the label's real width, so too much of it shows up as
        // height; an unwrapped one gets unlimited width and shows up as width.
        need = QFontMetrics(l->font())
                   .boundingRect(QRect(0, 0, l->wordWrap() ? room.width() : kHuge, kHuge), flags, text)
                   .size();
    }
    if (!fits(need, room.size()))
        faults << describe(l, text, need, room.size());
}

QSize textSize(const QWidget* w, const QString& text)
{
    // Nothing wraps at this width, but explicit line breaks still count, so a two-line caption is
    // measured two lines high.
    return QFontMetrics(w->font()).boundingRect(QRect(0, 0, kHuge, kHuge), Qt::TextShowMnemonic, text).size();
}

// The style option a button paints itself with: its text and icon.
QStyleOptionButton buttonOption(const QAbstractButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    return opt;
}

void checkPushButton(QPushButton* b, QStringList& faults)
{
    const QString text = withoutMnemonics(b->text());
    if (text.trimmed().isEmpty())
        return;
    QStyleOptionButton opt = buttonOption(b);
    if (b->isFlat())
        opt.features |= QStyleOptionButton::Flat;
    // The style answers for this very button, so padding and borders from a style sheet are
    // already taken off the room.
    const QSize room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).size();
    QSize need = textSize(b, text);
    // The icon shares the line with the text: a 16 pixel icon adds 16 + 4 = 20 to the width
    // needed.
    if (!b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    // In a dialog, a text that fills its button to both edges reads as cut:
    // the style's margin keeps it off them, as the button's own size hint does.
    if (qobject_cast<const QDialog*>(b->window()))
        need.rwidth() += QApplication::style()->pixelMetric(QStyle::PM_ButtonMargin);
    if (!fits(need, room))
        faults << describe(b, text, need, room);
}

// Serves check boxes and radio buttons alike; the caller names the style's contents area for the
// kind. That area lies beside the indicator, so the indicator is not added to the need.
void checkIndicatorButton(QAbstractButton* b, QStyle::SubElement contents, QStringList& faults)
{
    const QString text = withoutMnemonics(b->text());
    if (text.trimmed().isEmpty())
        return;
    const QStyleOptionButton opt = buttonOption(b);
    const QSize room = b->style()->subElementRect(contents, &opt, b).size();
    const QSize need = textSize(b, text);
    if (!fits(need, room))
        faults << describe(b, text, need, room);
}

void checkToolButton(QToolButton* b, QStringList& faults)
{
    const QString text = withoutMnemonics(b->text());
    // In the icon-only style the text is not drawn, so its length does not matter and only the
    // picture is measured.
    if (b->toolButtonStyle() == Qt::ToolButtonIconOnly || text.trimmed().isEmpty()) {
        // A picture larger than its button spills over its neighbours.
        if (!b->icon().isNull() && !fits(b->iconSize(), b->contentsRect().size()))
            faults << describe(b, QStringLiteral("(picture)"), b->iconSize(), b->contentsRect().size());
        return;
    }
    QSize need = textSize(b, text);
    if (b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !b->icon().isNull())
        need.rwidth() += b->iconSize().width() + 4;
    // Keeps two pixels free on each side: a 40x24 contents area leaves 36x20 for the text.
    const QSize room = b->contentsRect().size() - QSize(4, 4);
    if (!fits(need, room))
        faults << describe(b, text, need, room);
}

void checkComboBox(QComboBox* c, QStringList& faults)
{
    if (c->currentText().isEmpty())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.currentText = c->currentText();
    opt.frame = c->hasFrame();
    // The edit field is what the frame and the drop-down arrow leave. Only the current entry is
    // measured, not the others in the list.
    const QSize room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).size();
    const QSize need = textSize(c, c->currentText());
    if (!fits(need, room))
        faults << describe(c, c->currentText(), need, room);
}

// Every cell's text within its cell: the program's own cell painter draws in
// its cell font, wrapped when it wraps; another delegate draws one line in
// the view's font.
void checkItemView(QAbstractItemView* view, QStringList& faults)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // Walks the rows under the model's root; children of an item are not visited.
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QRect cell = view->visualRect(index);
            const auto* painter = qobject_cast<const BasicDelegate*>(view->itemDelegate(index));
            // The program's delegate tells which rectangle, text and flags it paints with. For
            // another delegate the whole cell and the display text stand in, with no flags and so
            // no wrapping.
            const BasicDelegate::ShownText shown =
                painter ? painter->shownText(index, cell)
                        : BasicDelegate::ShownText{cell, index.data(Qt::DisplayRole).toString(), 0};
            const QString& text = shown.text;
            // A cell without area, such as one in a hidden column, shows nothing that could be
            // cut.
            if (text.trimmed().isEmpty() || cell.isEmpty())
                continue;
            const QFont font = painter ? BasicDelegate::cellFont(index) : view->font();
            const bool wrap = shown.flags & Qt::TextWordWrap;
            const QRect& room = shown.rect;
            // When wrapping, the width is fixed to the room and an overlong text fails by its
            // height.
            const QSize need = QFontMetrics(font)
                                   .boundingRect(QRect(0, 0, wrap ? room.width() : kHuge, kHuge), shown.flags, text)
                                   .size();
            if (!fits(need, room.size()))
                faults << describe(view, QStringLiteral("row %1 column %2 ").arg(row).arg(column) + quoted(text), need,
                                   room.size());
        }
    }
}

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QTextEdit*>(w) ||
           (qobject_cast<const QAbstractSlider*>(w) && !qobject_cast<const QAbstractScrollArea*>(w->parentWidget()));
}

// A label with words in it: text must not run into a control or another text.
bool showsText(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    // The busy note lies over the disabled controls on purpose, for a moment.
    return label && !label->text().trimmed().isEmpty() && label->objectName() != QLatin1String("busy_note_lbl");
}

// Children of a scroll area's viewport move with its contents; their room is
// the contents, not the viewport.
bool insideScrolledContents(const QWidget* w)
{
    // Looks at each ancestor in turn and asks whether it is the viewport of the scroll area above
    // it. A button in a panel in a viewport is found on the second step, and the viewport itself
    // does not count as inside.
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p)
                return true;
    }
    return false;
}

QRect inWindow(const QWidget* w, const QWidget* window)
{
    // Brings widgets with different parents into one coordinate system so their rectangles can be
    // compared. The window must be an ancestor of the widget, which holds for the ones shownIn()
    // lets through.
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

} // namespace

QStringList textFaults(QWidget* window)
{
    settle(window);
    QStringList faults;
    QList<QWidget*> controls;
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (!shownIn(w, window))
            continue;
        // A style sheet's font is applied when the widget is polished; measured earlier, the text
        // would have the wrong size.
        w->ensurePolished();
        // A class with no branch here, such as a line edit, gets no text check but still goes
        // through the geometry checks below.
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, faults);
        else if (auto* push = qobject_cast<QPushButton*>(w))
            checkPushButton(push, faults);
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            checkIndicatorButton(check, QStyle::SE_CheckBoxContents, faults);
        else if (auto* radio = qobject_cast<QRadioButton*>(w))
            checkIndicatorButton(radio, QStyle::SE_RadioButtonContents, faults);
        else if (auto* tool = qobject_cast<QToolButton*>(w))
            checkToolButton(tool, faults);
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            checkComboBox(combo, faults);
        else if (auto* view = qobject_cast<QAbstractItemView*>(w))
            checkItemView(view, faults);

        QWidget* parent = w->parentWidget();
        // Both rectangles are in the parent's coordinates. Unlike fits(), this allows no pixel of
        // tolerance, and it applies to every shown widget, not only to controls.
        if (parent && !insideScrolledContents(w) && !parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 sticks out of %2").arg(nameOf(w), nameOf(parent));
        if ((isControl(w) || showsText(w)) && !insideScrolledContents(w))
            controls << w;
    }
    for (int i = 0; i < controls.size(); ++i) {
        // Starting at i + 1 visits each pair once and never pairs a widget with itself.
        for (int j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls.at(i);
            QWidget* b = controls.at(j);
            // A control lies within its own container by design, as the line edit inside an
            // editable combo box does.
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            // Widgets that only touch do not intersect: one covering x 0 to 9 and its neighbour
            // from 10 to 19 pass.
            if (inWindow(a, window).intersects(inWindow(b, window)))
                faults << QStringLiteral("%1 and %2 overlap").arg(nameOf(a), nameOf(b));
        }
    }
    return faults;
}

QStringList textFaultsOnEveryPage(QWidget* window)
{
    settle(window);
    QStringList faults = textFaults(window);
    const QList<QStackedWidget*> stacks = window->findChildren<QStackedWidget*>();
    for (QStackedWidget* stack : stacks) {
        const int shown = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            stack->setCurrentIndex(i);
            // textFaults() settles the window again, so the page just switched to is laid out
            // before it is measured.
            for (const QString& fault : textFaults(window))
                faults << fault;
        }
        // The page is put back before the next stack is turned, so each stack is tried with the
        // others as they were.
        stack->setCurrentIndex(shown);
    }
    // A fault outside the stacks turns up again for every page shown; one line of it is enough.
    faults.removeDuplicates();
    return faults;
}

} // namespace layouttest
