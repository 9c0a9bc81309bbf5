#pragma once
#include "stolvex/Remote2Exception.h"

// A status word of the checksum applet.
class ChecksumAppletException : public Remote2Exception {
public:
    explicit ChecksumAppletException(int64_t c) : Remote2Exception(c) {}
    const ErrorTable& getErrors() const noexcept override;

    static const ErrorTable Errors;
};
