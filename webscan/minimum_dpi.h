// The resolution floor of taken pictures: a JPEG whose horizontal and
// vertical resolutions are equal and below 200 dpi is saved again at 200 dpi.
#pragma once

#include <string>

namespace velmora {

// False when the file does not load as a JPEG (other formats stay as they
// are); true otherwise, whether or not it was rewritten.
bool EnsureMinimumDpi(const std::string& hostPath);

}  // namespace velmora
