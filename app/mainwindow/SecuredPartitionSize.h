#pragma once
// The size text of a secured partition, from its count of 512-byte sectors.

#include <QString>

#include <cstdint>

// Two fractional digits, a blank and the unit: "1023.50 KB", "1.00 MB",
// "1.00 GB"; the units go through the main window's translations.
QString securedPartitionSizeText(uint32_t sectors);
