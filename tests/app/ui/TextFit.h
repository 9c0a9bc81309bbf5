#pragma once
// Whether a window shows every text whole: for each visible label, button and
// check box the text, measured in the widget's own font (style sheet
// included), must fit the room its style gives it (a dialog's push button
// keeps the style's button margin besides); no two visible controls may
// overlap, and no control may stick out of its parent. A window is shown and
// laid out before it is looked at.

#include <QString>
#include <QStringList>

class QWidget;

namespace layouttest {

// What is cut or covered in the window as it stands now, one line each,
// naming the widget by object name (or class) and its text.
QStringList textFaults(QWidget* window);

// The same for every page of every stacked widget of the window, each page
// shown in turn; the pages are left showing as they were.
QStringList textFaultsOnEveryPage(QWidget* window);

} // namespace layouttest
