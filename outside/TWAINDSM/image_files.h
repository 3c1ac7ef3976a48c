// A page as an image file in one of the formats the source offers.
#pragma once

#include "page.h"

#include <string>

namespace twaindsm {

// Writes the page as TWFF `format` to the host path; `jpeg` asks for JPEG
// compression inside a PDF. False when the format is not offered or the file
// cannot be written.
bool WriteImageFile(const Page& page, int format, bool jpeg, const std::string& hostPath);

}  // namespace twaindsm
