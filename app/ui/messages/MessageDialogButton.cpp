/*
 * Builds the push buttons that MessageDialog lays out, each carrying the action and callback the
 * dialog reads when it is clicked. The look is one style sheet joined from the common style, the
 * colour scheme and a weight rule, in that order, since a later rule wins over an equal earlier
 * one. The two factories fill in the constructor's arguments for the usual confirming and
 * cancelling buttons.
 */
#include "ui/messages/MessageDialogButton.h"

namespace {

const MessageDialogButton::ButtonSize kStandardMinimum(90, 40);
const MessageDialogButton::ButtonSize kStandardMaximum(32767, 32767);

} // namespace

// fetch_add() returns the value before the addition, so the 1 is added again for the id: a counter
// at 4 moves to 5 and the button gets id 5. A colour without a scheme adds an empty string and
// leaves the common style and the weight.
MessageDialogButton::MessageDialogButton(const QString& text, FontSize weight, ButtonColour colour,
                                         Global_UID_Generator::UID& counter, ActionOnClick action,
                                         ButtonSize minimumSize, ButtonSize maximumSize, std::function<void()> callback)
    : QPushButton(text, nullptr), m_id(static_cast<int>(counter.fetch_add(1) + 1)), m_action(action),
      m_callback(std::move(callback))
{
    // The weight rule comes last, so it wins over the scheme's own weight.
    setStyleSheet(getCommonStyle() + getColourSchemes().value(colour) +
                  QStringLiteral("\nQPushButton { %1 }").arg(QStringLiteral("font-weight: %1;").arg(weight)));
    setMinimumSize(minimumSize.first, minimumSize.second);
    setMaximumSize(maximumSize.first, maximumSize.second);
}

const QString& MessageDialogButton::getCommonStyle()
{
    // The :disabled rule holds although the scheme's plain QPushButton rule follows it, because a
    // selector with a state is more specific than one without.
    static const QString style =
        QStringLiteral("QPushButton { border: 1px solid rgba(35, 35, 35, 0.15); border-radius: 5px; text-align: center;"
                       " font-style: normal; font-size: 14px; }\n"
                       "QPushButton:disabled { color: rgba(0, 0, 0, 0.24); background-color: rgba(32, 32, 32, 0.06);"
                       " border: 0px solid rgba(35, 35, 35, 0.24); }");
    return style;
}

const QMap<MessageDialogButton::ButtonColour, QString>& MessageDialogButton::getColourSchemes()
{
    // In each scheme :pressed must stay after :hover. A button held down under the mouse matches
    // both, and the later rule wins: Accent then shows #C93813, not #E03F16.
    static const QMap<ButtonColour, QString> schemes = {
        {White, QStringLiteral("\nQPushButton { background-color: #FFFFFF; color: #000000; }"
                               "\nQPushButton:hover { background-color: #D7D7D7; }"
                               "\nQPushButton:pressed { background-color: rgba(215, 215, 215, 0.12); }")},
        {Accent, QStringLiteral("\nQPushButton { background-color: #E74117; color: #FFFFFF; font-weight: 700;"
                                " line-height: 105%; }"
                                "\nQPushButton:hover { background-color: #E03F16; }"
                                "\nQPushButton:pressed { background-color: #C93813; }")},
        {Dark, QStringLiteral("\nQPushButton { background-color: #232323; color: #FFFFFF; font-weight: 700; }"
                              "\nQPushButton:hover { background-color: #5E5E5E; }"
                              "\nQPushButton:pressed { background-color: #000000; }")},
        {Transparent, QStringLiteral("\nQPushButton { background-color: rgba(0, 0, 0, 0); color: #232323;"
                                     " font-weight: 700; }"
                                     "\nQPushButton:hover { background-color: rgba(35, 35, 35, 0.15); }"
                                     "\nQPushButton:pressed { background-color: rgba(35, 35, 35, 0.09); }")},
    };
    return schemes;
}

MessageDialogButton* MessageDialogButton::confirming(const QString& text, std::function<void()> callback)
{
    // The callback returns nothing, so it cannot keep the dialog open: once it returns,
    // MessageDialog calls accept().
    return new MessageDialogButton(text, 700, Accent, Global_UID_Generator::instance("dialog_button"), Accept,
                                   kStandardMinimum, kStandardMaximum, std::move(callback));
}

MessageDialogButton* MessageDialogButton::cancelling(const QString& text, std::function<void()> callback)
{
    // The 400 overrides the 700 that the Transparent scheme sets. The counter name is the same as
    // in confirming(), so the ids run on across both kinds.
    return new MessageDialogButton(text, 400, Transparent, Global_UID_Generator::instance("dialog_button"), Reject,
                                   kStandardMinimum, kStandardMaximum, std::move(callback));
}
