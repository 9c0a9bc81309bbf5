// Tunnel frames as read from the tunnel file: the validity check and the
// parse of a sector that passed it.

#include "fs_tunel_obj.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    if (!fs_tunel_obj::isValid(data, size))
        return 0;
    const fs_tunel_obj frame(data, size);
    // The payload lies inside the sector and within the answer limit.
    if (frame.payload().size() > fs_tunel_obj::kMaxAnswerLength ||
        frame.payload().size() + fs_tunel_obj::kHeaderSize > size)
        __builtin_trap();
    return 0;
}
