#pragma once
// A record kept in the chip's device information storage.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "stolvex/ByteOrder.h"

class IStorable {
public:
    virtual ~IStorable() = default;
    // The record's byte image.
    virtual std::vector<uint8_t> serialize() const = 0;
    // Fills the record from an image of exactly the record's length; an
    // all-0xFF image (never written) gives the empty record. Other lengths
    // throw std::runtime_error.
    virtual void deserialize(const std::vector<uint8_t>& image) = 0;
};

namespace stolvex {

// The byte image of a packed record.
template <typename T> std::vector<uint8_t> recordImage(const T& record)
{
    static_assert(std::is_standard_layout<T>::value, "records are plain bytes");
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof(T));
}

// Fills a packed record from an image of exactly its size; an all-0xFF image
// (storage never written) gives the value-initialised, empty record.
template <typename T> void loadRecordImage(T& record, const std::vector<uint8_t>& img, const char* name)
{
    static_assert(std::is_standard_layout<T>::value, "records are plain bytes");
    if (img.size() < sizeof(T))
        throw std::runtime_error(std::string("Not enough data to deserialize ") + name);
    if (img.size() > sizeof(T))
        throw std::runtime_error(std::string("Too much data to deserialize ") + name);
    if (isErasedImage(img.data(), img.size()))
        record = T{};
    else
        std::memcpy(static_cast<void*>(&record), img.data(), sizeof(T));
}

} // namespace stolvex
