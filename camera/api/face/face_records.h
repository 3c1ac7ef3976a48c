// The records the face engine library fills: a face box and, per face,
// five landmark points.
#pragma once

#include <cstdint>

namespace mvcam {

struct FaceRecord {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};
static_assert(sizeof(FaceRecord) == 16, "four 32-bit integers");

// 0 and 1 the eyes, 2 the nose, 3 and 4 the mouth corners.
struct FaceLandmarks {
  struct Point {
    int32_t x;
    int32_t y;
  } points[5];
};
static_assert(sizeof(FaceLandmarks) == 40, "five points of two 32-bit integers");

}  // namespace mvcam
