#include "stolvex/AppletVersion.h"

AppletVersion AppletVersion::fromAnswer(const std::vector<uint8_t>& answer)
{
    // Too short an answer gives the default version, not an error.
    if (answer.size() < 4)
        return AppletVersion();
    return AppletVersion(answer[0], answer[1], answer[2], answer[3]);
}

std::string AppletVersion::str() const
{
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
           std::to_string(bytes[3]);
}
