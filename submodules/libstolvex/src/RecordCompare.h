#pragma once
// Field-by-field comparison of two records, logging each verdict: the
// read-back checks of the device information storage report which field
// differs.

#include "stolvex/Logger.h"

#define SX_RECORD_COMPARE(equal, name)                                                                                 \
    do {                                                                                                               \
        if (!(equal)) {                                                                                                \
            SX_LOG(SX_LOG_ERROR, "FAILED: %s (Line: %d)", name, __LINE__);                                             \
            return false;                                                                                              \
        }                                                                                                              \
        SX_LOG(SX_LOG_DEBUG, "PASSED: %s", name);                                                                      \
    } while (0)
