// Turning pictures by multiples of 90 degrees.
#pragma once

#include <w32/types.h>

#include <opencv2/core/mat.hpp>

namespace mvcam {

// An affine warp by `degrees` (clockwise for 90): an empty picture for an
// angle that is not a multiple of 90, a deep copy for 0. 90, 180 and 270
// move the picture back into the frame; other multiples (360, 450,
// negative ones) turn it about the origin without moving it. The size is
// swapped unless the angle is a multiple of 180.
cv::Mat RotateImage(const cv::Mat& image, int degrees);

// A width x height BGR picture into `destination` (width x height x 3
// bytes), turned by degrees modulo 360: 0 copies, 180 reverses the pixel
// order, 90 and 270 swap the sides. False for null buffers, an angle not a
// multiple of 90, or a negative remainder.
bool RotateBgrBuffer(int degrees, int width, int height, const BYTE* source, BYTE* destination);
// 90 (clockwise) or 270 only.
bool RotateBgrBuffer90(int degrees, int width, int height, const BYTE* source, BYTE* destination);
// The pixels in reverse order: a turn by 180 degrees.
void ReverseBgrPixels(int width, int height, const BYTE* source, BYTE* destination);

}  // namespace mvcam
