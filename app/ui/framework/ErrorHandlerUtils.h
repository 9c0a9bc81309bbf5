#pragma once
#include <exception>

class QString;
class QWidget;

// Shared work of the window base classes.
class ErrorHandlerUtils {
public:
    // Closes every direct child window of widget (one info line each); a
    // child that refuses the close stays open. Null: nothing.
    static void implementHandleChildError(QWidget* widget);

    // A main-applet error: logs its code and user text and shows that text in
    // an Error box over parent; true. Any other exception: false, nothing done.
    static bool handleAppletException(const std::exception& e, QWidget* parent);

    // The modal Error box of the window bases.
    static void showErrorBox(const QString& text, QWidget* parent);
};
