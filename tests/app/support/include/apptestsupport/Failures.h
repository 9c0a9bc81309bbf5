// Small helpers for tests of what a failure reads as.
#pragma once
#include <QString>

#include <cstdint>
#include <exception>
#include <functional>

#include "ui/messages/TextTables.h"

namespace apptest {

// The main applet's own text for a status word.
inline QString appletText(uint16_t sw)
{
    return AppletExceptionToUser::errorsInstance[static_cast<StolvexAppletError>(sw)];
}

// What thrower throws, as an exception_ptr (null when it returns).
inline std::exception_ptr caught(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace apptest
