// The compressed formats a scanned page may be asked for, written through
// FreeImage and libharu (kept apart from the platform headers, whose
// Windows records FreeImage declares again). Paths are host paths.
#pragma once

#include "page_image.h"

#include <string>

namespace velmora {

// JFIF at FreeImage's good quality with the page's resolution as its
// density; a 1-bit page becomes 8-bit grey (JPEG has no 1-bit form).
bool WritePageJpeg(const PageImage& page, const std::string& hostPath);

// PNG with the page's depth and resolution.
bool WritePagePng(const PageImage& page, const std::string& hostPath);

// A one-page PDF as large as the page at its resolution: grey and colour
// pages as JPEG, 1-bit pages as flate-compressed grey, so text stays sharp.
bool WritePagePdf(const PageImage& page, const std::string& hostPath);

}  // namespace velmora
