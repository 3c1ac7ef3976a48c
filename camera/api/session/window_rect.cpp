/*
 * Reads a window's client size and builds range-checked rectangles from a caller's numbers.
 */
#include "api/session/window_rect.h"

#include <cstdint>

#include <w32/user.h>

namespace mvcam {

RECT WindowClientRect(HWND window) {
  RECT rect = {0, 0, 0, 0};
  if (!window || !GetClientRect(window, &rect)) return RECT{0, 0, 0, 0};
  return rect;
}

bool RectOfSize(int x, int y, int width, int height, RECT& rect) {
  if (width < 0 || height < 0) return false;
  // Added in 64 bits: x = 2147483647 with width 1 would overflow an int before the check.
  const int64_t right = static_cast<int64_t>(x) + width, bottom = static_cast<int64_t>(y) + height;
  if (right > INT32_MAX || bottom > INT32_MAX) return false;
  rect = RECT{x, y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
  return true;
}

}  // namespace mvcam
