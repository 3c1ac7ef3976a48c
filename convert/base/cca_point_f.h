// Float point {x, y}; millimetres in the OFD model, pixels in the device.
#pragma once

class CCA_PointF {
 public:
  CCA_PointF() = default;
  CCA_PointF(float px, float py) : x(px), y(py) {}
  bool operator==(const CCA_PointF& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CCA_PointF& o) const { return !(*this == o); }

  float x = 0;
  float y = 0;
};
