#include "stolvex/Remote2Exception.h"

#include <cstdio>

const Remote2Exception::ErrorTable Remote2Exception::Errors = {
    {0, "VQ_GOST_COMMON_EXCEPTION"},
};

const char* Remote2Exception::what() const noexcept
{
    return description(getErrors(), code);
}

const Remote2Exception::ErrorTable& Remote2Exception::getErrors() const noexcept
{
    return Errors;
}

const char* Remote2Exception::unknownException(int64_t code) noexcept
{
    // One buffer per thread: two threads naming unknown codes never share it.
    thread_local char buffer[50];
    snprintf(buffer, sizeof buffer, "VQ_GOST_UNKNOWN_EXCEPTION (code %04X)",
             static_cast<unsigned>(static_cast<uint32_t>(code)));
    return buffer;
}

const char* Remote2Exception::description(const ErrorTable& errors, int64_t code) noexcept
{
    const int key = static_cast<int>(static_cast<uint32_t>(code));
    const auto it = errors.find(key);
    if (it != errors.end())
        return it->second;
    return unknownException(code);
}
