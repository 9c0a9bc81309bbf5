#include "stolvex/JournalParameters.h"

#include <cstring>

#include "stolvex/ByteOrder.h"

JournalParameters JournalParameters::fromBytes(const uint8_t* p, std::size_t n)
{
    stolvex::requireImageSize("Journal parameters", kSize, n);
    JournalParameters jp;
    if (!stolvex::isErasedImage(p, n))
        std::memcpy(&jp, p, kSize);
    return jp;
}

std::vector<uint8_t> JournalParameters::data() const
{
    const auto* p = reinterpret_cast<const uint8_t*>(this);
    return std::vector<uint8_t>(p, p + kSize);
}
