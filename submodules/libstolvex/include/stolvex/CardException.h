#pragma once
#include "stolvex/Remote2Exception.h"

// A PC/SC failure; code is the PC/SC result.
class CardException : public Remote2Exception {
public:
    explicit CardException(int64_t c) : Remote2Exception(c) {}
    const ErrorTable& getErrors() const noexcept override;

    static const ErrorTable Errors;
};
