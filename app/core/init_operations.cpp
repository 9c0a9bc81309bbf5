#include "core/init_operations.h"

#include "stolvex/AdditionalInitInformation.h"

namespace InitOperations {

bool initializationFinished(const AdditionalData& record)
{
    // Cleared before it is written the record is all zero; a factory-fresh
    // storage is all FF.
    return record._DataExist == 1 && record._unix_time_of_device_initialized != 0 &&
           record._unix_time_of_device_initialized != 0xFFFFFFFFu;
}

} // namespace InitOperations
