/*
 * Rejects a record image whose length differs from the expected one, naming the record and both
 * sizes in the exception.
 */
#include "stolvex/ByteOrder.h"

#include <stdexcept>
#include <string>

namespace stolvex {

void requireImageSize(const char* record, std::size_t expected, std::size_t got)
{
    if (got != expected)
        throw std::runtime_error(std::string(record) + " image must be " + std::to_string(expected) + " bytes, got " +
                                 std::to_string(got));
}

} // namespace stolvex
