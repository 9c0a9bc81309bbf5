/*
 * Sets the two process-wide limits on dumping, unless STOLVEX_CORE_DUMPS compiles both calls out.
 */
#include "core/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace proc {

void forbidCoreDumps()
{
#ifndef STOLVEX_CORE_DUMPS
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit none {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &none);
#endif
}

} // namespace proc
