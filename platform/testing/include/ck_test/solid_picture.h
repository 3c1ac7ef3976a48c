// A picture of one colour, for tests that draw, scale or turn pictures.
#pragma once

#include <w32/imaging.h>

namespace ck_test {

inline w32::Image SolidPicture(int width, int height, COLORREF color) {
  w32::Image picture;
  picture.Create(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.SetPixel(x, y, color);
  return picture;
}

}  // namespace ck_test
