#pragma once
// A record kept in the chip's device information storage.

#include <cstdint>
#include <vector>

class IStorable {
public:
    virtual ~IStorable() = default;
    // The record's byte image.
    virtual std::vector<uint8_t> serialize() const = 0;
    // Fills the record from an image of exactly the record's length; an
    // all-0xFF image (never written) gives the empty record. Other lengths
    // throw std::runtime_error.
    virtual void deserialize(const std::vector<uint8_t> &image) = 0;
};
