#pragma once
#include <cstdint>
#include <exception>
#include <map>

// An error from the drive or the PC/SC service: a numeric code whose name
// comes from the class's own table. Thrown by value, caught by reference.
class Remote2Exception : public std::exception {
public:
    using ErrorTable = std::map<int, const char*>;

    explicit Remote2Exception(int64_t c) : code(c) {}
    ~Remote2Exception() override = default;

    const char* what() const noexcept override;
    virtual const ErrorTable& getErrors() const noexcept;

    // The table's name for the code (low 32 bits as a signed key), else
    // "VQ_GOST_UNKNOWN_EXCEPTION (code %04X)" formatted into a per-thread
    // buffer that stays valid until the same thread formats the next one.
    static const char* description(const ErrorTable& errors, int64_t code) noexcept;
    static const char* unknownException(int64_t code) noexcept;

    static const ErrorTable Errors;

    int64_t code;
};
