// Black-and-white copies of captured pictures, for captures over the size
// limit that the user agrees to shrink.
#pragma once

#include <string>

namespace velmora {

// Writes `source` as a black-and-white picture (threshold 128) to `target`,
// in the format of the target's extension, keeping the resolution. False
// when the source does not load or the target is not written.
bool WriteBlackWhiteCopy(const std::string& sourceHost, const std::string& targetHost);

}  // namespace velmora
