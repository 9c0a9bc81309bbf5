#pragma once
// Texts for device errors that reach the user.

#include <QString>

#include <exception>

class StolvexAppletException;

// The user text of an applet status word (empty for an unknown word).
QString appletErrorText(const StolvexAppletException& e);

// The error text of a failed device operation: an applet error as its user
// text, another standard exception as STDFORMAT with its message for %1,
// anything else as UNDEFINEDTEXT.
QString deviceErrorText(std::exception_ptr error, const QString& stdFormat, const QString& undefinedText);
