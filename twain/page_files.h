// Image files that hold what their names say. The extension of a scanned
// page follows the chosen file format; a native transfer delivers a bitmap
// and a memory transfer rows, so the page is written in the format of its
// extension rather than as it arrived.
#pragma once

#include "page_image.h"
#include "twain_types.h"

#include <string>

namespace velmora {

enum class PageFormat {
  kAsDelivered,  // an extension no writer here knows: the transfer's own content
  kBmp,
  kTiff,  // the uncompressed single-strip TIFF of CTiffWriter
  kJpeg,
  kPng,
  kPdf,
};

// The format a TWFF value's extension stands for.
PageFormat PageFormatOf(TW_UINT16 fileFormat);
const char* PageFormatName(PageFormat format);

// Writes the page at the Windows path `name` in `format` (not
// kAsDelivered). False when it could not be written whole; nothing of it is
// then left on disk.
bool WritePageFile(const PageImage& page, PageFormat format, const std::string& name);

}  // namespace velmora
