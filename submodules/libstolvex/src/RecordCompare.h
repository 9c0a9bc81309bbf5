#pragma once
// Field-by-field comparison of two records, printing each verdict: the
// read-back checks of the device information storage report which field
// differs.

#include <cstdio>

#define SX_RECORD_COMPARE(equal, name)                                                                                 \
    do {                                                                                                               \
        if (!(equal)) {                                                                                                \
            std::fprintf(stderr, "FAILED: %s (Line: %d)\n", name, __LINE__);                                           \
            return false;                                                                                              \
        }                                                                                                              \
        std::printf("PASSED: %s\n", name);                                                                             \
    } while (0)
