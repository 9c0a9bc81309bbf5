/*
 * Reports a departed drive and keeps its serial for the handler.
 */
#include "stolvex/DeviceRetired.h"

DeviceRetired::DeviceRetired(const std::string& serial)
    : std::runtime_error("The drive " + serial + " has left; nothing is sent to it"), m_serial(serial)
{
}
