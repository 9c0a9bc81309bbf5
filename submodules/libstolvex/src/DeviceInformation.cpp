/*
 * Joins the collected drive details into text, with the account ids separated by spaces.
 */
#include "stolvex/DeviceInformation.h"

std::string DeviceInformation::str() const
{
    std::string s = name + "\n" + serial + "\n" + version.str() + "\n";
    for (uint32_t id : accountIds)
        s += std::to_string(id) + " ";
    s += memoryCardInfo.str();
    return s;
}
