#pragma once
#include "stolvex/Remote2Exception.h"

// The main applet refused a command; code is the status word (SW1 high).
class StolvexAppletException : public Remote2Exception {
public:
    explicit StolvexAppletException(int64_t c) : Remote2Exception(c) {}
    const ErrorTable& getErrors() const noexcept override;

    static const ErrorTable Errors;
};
