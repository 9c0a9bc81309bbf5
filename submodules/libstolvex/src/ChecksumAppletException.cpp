/*
 * Names the status word with which the checksum applet reports a missing checksum.
 */
#include "stolvex/ChecksumAppletException.h"

const Remote2Exception::ErrorTable ChecksumAppletException::Errors = {
    {0x6F00, "CS_MISSING"},
};

const Remote2Exception::ErrorTable& ChecksumAppletException::getErrors() const noexcept
{
    return Errors;
}
