#pragma once
// Released-heap scanning for tests: while a needle is set, every block given
// back through free, operator delete or delete[] is searched for it before
// it is released. Link the heapscan object library into the test executable
// (it brings -Wl,--wrap=free along).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace heapscan {

// Starts counting released blocks that hold these bytes (at most 64).
void setNeedle(const uint8_t* bytes, std::size_t length);
inline void setNeedle(const std::string& text)
{
    setNeedle(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}
// Stops scanning.
void clearNeedle();
// Released blocks that held the needle since it was set.
std::size_t hits();
// Blocks released while the needle was set (shows that scanning took place).
std::size_t scanned();

} // namespace heapscan
