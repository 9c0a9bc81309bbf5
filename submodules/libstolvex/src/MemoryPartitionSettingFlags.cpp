#include "stolvex/MemoryPartitionSettingFlags.h"

namespace {
const char* yesNo(bool b)
{
    return b ? "Yes" : "No";
}

const char* encryptionName(unsigned t)
{
    switch (t) {
    case 0:
        return "No";
    case 1:
        return "VQ GOST Magma";
    case 2:
        return "VQ GOST Kuznechik";
    case 3:
        return "TRW Magma";
    case 4:
        return "TRW Kuznechik";
    case 5:
        return "VQ GOST usechonnaya Magma";
    default:
        return "Unable";
    }
}
} // namespace

std::string MemoryPartitionSettingFlags::str() const
{
    std::string s;
    s += std::string("Removable drive: ") + yesNo(removable()) + "\n";
    s += std::string("Read Only: ") + yesNo(readOnly()) + "\n";
    s += std::string("Support SCSI standart: ") + yesNo(supportsScsi()) + "\n";
    s += std::string("Encryption type: ") + encryptionName(encryptionType()) + "\n";
    s += std::string("Support of MSCD tunnel: ") + yesNo(supportsMscdTunnel()) + "\n";
    s += std::string("Write protection is on: ") + yesNo(writeProtected()) + "\n";
    return s;
}
