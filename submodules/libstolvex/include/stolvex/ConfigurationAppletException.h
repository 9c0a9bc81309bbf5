#pragma once
#include "stolvex/Remote2Exception.h"

// A status word of the configuration applet.
class ConfigurationAppletException : public Remote2Exception {
public:
    explicit ConfigurationAppletException(int64_t c) : Remote2Exception(c) {}
    const ErrorTable& getErrors() const noexcept override;

    static const ErrorTable Errors;
};
