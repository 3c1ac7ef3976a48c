/*
 * Gives a PageImage its dimensions and zeroed rows, leaving it untouched when the shape is
 * refused.
 */
#include "page_image.h"

#include <new>

namespace velmora {

bool AllocatePage(int32_t width, int32_t height, int32_t bitsPerPixel, PageImage* page) {
  if (width <= 0 || height <= 0) return false;
  if (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 24) return false;
  // Rounds up to whole bytes, so 10 one-bit pixels take 2. In 64 bits the products cannot wrap
  // before the limit check.
  uint64_t rowBytes = (static_cast<uint64_t>(width) * static_cast<uint64_t>(bitsPerPixel) + 7) / 8;
  uint64_t bytes = rowBytes * static_cast<uint64_t>(height);
  if (bytes > kMaxPageBytes) return false;
  page->width = width;
  page->height = height;
  page->bitsPerPixel = bitsPerPixel;
  try {
    page->rows.assign(static_cast<size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    page->rows.clear();
    return false;
  }
  return true;
}

}  // namespace velmora
