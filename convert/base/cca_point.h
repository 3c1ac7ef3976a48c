// Integer point {x, y}: pixel positions on bitmaps and devices.
#pragma once

#include <cstdint>

class CCA_Point {
 public:
  CCA_Point() = default;
  CCA_Point(int32_t px, int32_t py) : x(px), y(py) {}
  bool operator==(const CCA_Point& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CCA_Point& o) const { return !(*this == o); }

  int32_t x = 0;
  int32_t y = 0;
};
