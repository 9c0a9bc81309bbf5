// A push button of MessageDialog: its caption weight, colour scheme, what a
// click does to the dialog (accept, reject or nothing) and an optional
// callback run first. Each button takes its id from a named counter.
#pragma once

#include <functional>

#include <QMap>
#include <QPair>
#include <QPushButton>

#include "ui/framework/Global_UID_Generator.h"

class MessageDialogButton : public QPushButton {
    Q_OBJECT
    // Read by tests and tools that answer dialogs.
    Q_PROPERTY(int action READ actionValue)

public:
    using FontSize = int; // caption font weight: 700 bold, 400 normal
    enum ButtonColour : int { White = 0, Accent = 1, Dark = 2, Transparent = 3 };
    enum ActionOnClick : int { NoAction = 0, Accept = 1, Reject = 2 };
    using ButtonSize = QPair<int, int>; // width, height

    // The button has no parent until a MessageDialog lays it out. `counter`
    // is advanced by one and its new value becomes the id.
    MessageDialogButton(const QString& text, FontSize weight, ButtonColour colour, Global_UID_Generator::UID& counter,
                        ActionOnClick action, ButtonSize minimumSize, ButtonSize maximumSize,
                        std::function<void()> callback = {});

    int id() const { return m_id; }
    ActionOnClick action() const { return m_action; }
    const std::function<void()>& callback() const { return m_callback; }

    // Style applied to every button, before its colour scheme.
    static const QString& getCommonStyle();
    // Normal, hover and pressed looks per colour.
    static const QMap<ButtonColour, QString>& getColourSchemes();

    // The two buttons every dialog of the program builds, from the
    // "dialog_button" counter, 90 x 40 at least: the confirming one
    // (bold, accent, accepts) and the cancelling one (normal, transparent,
    // rejects). The caller owns the result until a dialog takes it.
    static MessageDialogButton* confirming(const QString& text, std::function<void()> callback = {});
    static MessageDialogButton* cancelling(const QString& text, std::function<void()> callback = {});

private:
    int actionValue() const { return m_action; }

    int m_id;
    ActionOnClick m_action;
    std::function<void()> m_callback;
};
