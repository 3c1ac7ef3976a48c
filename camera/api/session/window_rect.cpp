#include "api/session/window_rect.h"

#include <w32/user.h>

namespace mvcam {

RECT WindowClientRect(HWND window) {
  RECT rect = {0, 0, 0, 0};
  if (!window || !GetClientRect(window, &rect)) return RECT{0, 0, 0, 0};
  return rect;
}

}  // namespace mvcam
