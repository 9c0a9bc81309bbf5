/*
 * Gives names to the configuration applet's status words. The table belongs to the exception type
 * because applets reuse codes: 0x6F00 is SW_UNKNOWN_ERR here but CS_MISSING for the checksum
 * applet. The 0xFFFF of a failed exchange has no entry.
 */
#include "stolvex/ConfigurationAppletException.h"

const Remote2Exception::ErrorTable ConfigurationAppletException::Errors = {
    {0x6581, "SW_MEM_CORRUPT"},        {0x6700, "SW_INVALID_LEN"},   {0x6701, "SW_INVALID_LIFE_CYCLE"},
    {0x6702, "SW_MEM_NOT_ENOUGH"},     {0x6703, "SW_INVALID_ID"},    {0x6704, "SW_INVALID_TLV"},
    {0x6705, "SW_ACC_DENIED"},         {0x6985, "SW_CMD_EXEC_ERR"},  {0x6A81, "SW_UNKNOWN_FUNC"},
    {0x6A82, "SW_FILE_APP_NOT_EXIST"}, {0x6A86, "SW_INVALID_PARAM"}, {0x6A89, "SW_APP_FILE_ALREADY_EXIST"},
    {0x6D00, "SW_INVALID_INS"},        {0x6E00, "SW_INVALID_CLA"},   {0x6F00, "SW_UNKNOWN_ERR"},
};

const Remote2Exception::ErrorTable& ConfigurationAppletException::getErrors() const noexcept
{
    return Errors;
}
