// The shell's large file icon, drawn by the layer.
#include <w32/shell.h>

#include <cstring>

namespace w32 {

bool LargeShellIcon(const wchar_t*, Image* out) {
  if (!out || !out->Create(32, -32, 24)) return false;
  for (int y = 0; y < 32; ++y) std::memset(out->GetPixelAddress(0, y), 0xFF, out->GetStride());
  const COLORREF edge = RGB(96, 96, 96), line = RGB(64, 96, 192);
  for (int y = 2; y < 30; ++y)
    for (int x = 5; x < 27; ++x) {
      if (x - 19 > y - 2) continue;  // the folded corner is cut away
      bool border = x == 5 || y == 29 || y == 2 || x == 26 || x - 19 == y - 2;
      if (border) out->SetPixel(x, y, edge);
      else if (y > 10 && y % 4 == 0 && x > 8 && x < 23) out->SetPixel(x, y, line);
    }
  return true;
}

}  // namespace w32
