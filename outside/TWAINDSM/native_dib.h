// A page as the native transfer hands it out.
#pragma once

#include "page.h"

#include <w32/types.h>

namespace twaindsm {

// A bottom-up DIB (information header, palette, rows padded to 4 bytes) in a
// moveable global block; null when memory runs out. `zeroSizeImage` leaves
// biSizeImage 0, as some drivers do.
HGLOBAL MakeDib(const Page& page, bool zeroSizeImage);

}  // namespace twaindsm
