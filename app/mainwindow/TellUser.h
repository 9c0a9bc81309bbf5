#pragma once
// The program's message box, shown modally and gone when closed.

#include <QString>

#include "ui/messages/MessageFBox.h"

inline void tell(QWidget* parent, const QString& text, MessageFBox::Type type)
{
    MessageFBox::tell(text, parent, type);
}
