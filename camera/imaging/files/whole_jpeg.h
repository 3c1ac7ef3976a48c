// Whether a JPEG file holds the whole picture its header promises, before
// a picture library (which fills what is missing with grey, and makes room
// for any size a header declares) turns it into a page.
#pragma once

#include <string>

namespace mvcam {

// The most pixels a picture read from a file may have.
constexpr long long kLargestFilePicturePixels = 100LL * 1000 * 1000;

// False when the bytes start as a JPEG but the decoder meets damage, a
// stream cut short or any other warning, or the header declares more than
// kLargestFilePicturePixels; true otherwise (also for bytes that are no
// JPEG, which other readers judge). Decodes one row at a time and stops at
// the first fault, so a forged header costs no memory.
bool JpegIsWhole(const std::string& bytes);

}  // namespace mvcam
