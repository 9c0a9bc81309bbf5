// Every chip record's deserialization and its texts: the first input byte
// picks the record, the rest is its image.

#include <exception>
#include <vector>

#include "FuzzInput.h"
#include "stolvex/AccountParameters.h"
#include "stolvex/AdditionalInitInformation.h"
#include "stolvex/AdminTemplate.h"
#include "stolvex/AppletVersion.h"
#include "stolvex/JournalParameters.h"
#include "stolvex/MasterKeysStore.h"
#include "stolvex/MemoryCardInfo.h"

// Decodes the image with one of seven record classes, then checks the decoded size or runs the
// record's own output code. An exception derived from std::exception counts as a refused image and
// ends the run normally, while a trap kills the process and so is reported as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz::quietLog(), true);
    (void)quiet;
    fuzz::Input in(data, size);
    // Must come before rest(), which takes everything left; empty input gives 0 here, so case 0
    // runs with an empty image.
    const uint8_t which = in.byte();
    const std::vector<uint8_t> image = in.rest();
    try {
        // The remainder gives every byte a case: 9 % 7 = 2 picks MemoryCardInfo. Changing the
        // divisor remaps existing corpus files.
        switch (which % 7) {
        case 0: {
            const AccountParameters record(image);
            if (record.data().size() != 112)
                __builtin_trap();
            break;
        }
        case 1: {
            const JournalParameters header = JournalParameters::fromBytes(image);
            if (header.data().size() != JournalParameters::kSize)
                __builtin_trap();
            break;
        }
        case 2:
            MemoryCardInfo(image).str();
            break;
        case 3:
            AppletVersion::fromAnswer(image).str();
            break;
        case 4: {
            AdminTemplate record;
            record.deserialize(image);
            // The result is dropped: only a crash while writing back decoded fields matters.
            record.serialize();
            break;
        }
        case 5: {
            AdditionalInitInformation record;
            record.deserialize(image);
            record.serialize();
            break;
        }
        case 6: {
            MasterKeysStore store;
            store.deserialize(image);
            store.getKeys();
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
