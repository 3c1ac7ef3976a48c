// Between a native transfer's device-independent bitmap and a page held
// whole, for files whose name asks for another format than BMP.
#pragma once

#include "dib_file.h"
#include "page_image.h"

#include <cstdint>
#include <vector>

namespace velmora {

// The page that the DIB at `dib` holds, once PrepareDib has accepted it.
// Uncompressed 1, 8, 24 and 32 bits, bottom-up or top-down: a two-colour
// palette gives 1 bit with black as 0, a grey palette 8 bits, any other
// palette and 32 bits give colour. The resolution is the DIB's own;
// `fallbackDpi` stands in where it gives none. False for a compressed DIB
// or one whose bits do not cover its rows.
bool PageFromDib(const uint8_t* dib, const DibLayout& layout, uint32_t fallbackDpi, PageImage* page);

// The page as an uncompressed bottom-up DIB (information header, palette,
// bits) with its resolution in pels per metre.
std::vector<uint8_t> DibFromPage(const PageImage& page);

}  // namespace velmora
