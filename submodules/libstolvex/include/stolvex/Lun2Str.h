#pragma once
// Names of the LUN access modes (two bits per LUN in a privilege or state word).

#include <map>
#include <string>

namespace stolvex {
inline const std::map<unsigned, std::string> Lun2Str = {
    {0, "Not available"},
    {1, "Dissconnect only"},
    {2, "Read only"},
    {3, "R/W"},
};
} // namespace stolvex
