/*
 * Turns pictures in two ways: RotateImage warps a cv::Mat with an affine matrix, while
 * RotateBgrBuffer works on packed BGR bytes and chooses a copy, a reversal or a quarter turn by
 * the remainder of 360.
 */
#include "capture/handoff/rotate_image.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>

namespace mvcam {

cv::Mat RotateImage(const cv::Mat& image, int degrees) {
  // An empty picture (an undecodable still) stays empty rather than making
  // the warp throw on a streaming thread.
  if (degrees % 90 != 0 || image.empty()) return cv::Mat();
  if (degrees == 0) return image.clone();
  const double a = degrees * CV_PI / 180.0;
  // A turn about the origin sends pixels to negative coordinates; the shift brings them back. For
  // 90, (x, y) goes to (rows - 1 - y, x), so in a 4 x 2 picture (0, 0) lands at (1, 0).
  double tx = 0, ty = 0;
  if (degrees == 90) {
    tx = image.rows - 1;
  } else if (degrees == 180) {
    tx = image.cols - 1;
    ty = image.rows - 1;
  } else if (degrees == 270) {
    ty = image.cols - 1;
  }
  cv::Mat m = (cv::Mat_<float>(2, 3) << static_cast<float>(std::cos(a)),
               static_cast<float>(-std::sin(a)), static_cast<float>(tx),
               static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)),
               static_cast<float>(ty));
  cv::Size size = (degrees % 180 == 0) ? image.size() : cv::Size(image.rows, image.cols);
  cv::Mat rotated;
  cv::warpAffine(image, rotated, m, size, cv::INTER_LINEAR | cv::WARP_FILL_OUTLIERS,
                 cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return rotated;
}

void ReverseBgrPixels(int width, int height, const BYTE* source, BYTE* destination) {
  const size_t n = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < n; ++i) {
    // Pixels run backwards but the three bytes of each keep their order. With 3 x 2 pixels, the
    // first one written comes from byte 15. The buffers must not overlap, since later steps would
    // read pixels already replaced.
    const BYTE* s = source + (n - 1 - i) * 3;
    BYTE* d = destination + i * 3;
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

// With exact coefficients (cos 0, sin +-1) the warp moves whole pixels, so
// it is the plain quarter turn.
bool RotateBgrBuffer90(int degrees, int width, int height, const BYTE* source, BYTE* destination) {
  if (degrees != 90 && degrees != 270) return false;
  cv::Mat in(height, width, CV_8UC3, const_cast<BYTE*>(source));
  cv::Mat out(width, height, CV_8UC3, destination);
  cv::rotate(in, out, degrees == 90 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_90_COUNTERCLOCKWISE);
  // OpenCV keeps a destination of matching size and type; another address would mean the result is
  // not in the caller's buffer.
  return out.data == destination;
}

bool RotateBgrBuffer(int degrees, int width, int height, const BYTE* source, BYTE* destination) {
  if (!source || !destination || degrees % 90 != 0 || width <= 0 || height <= 0) return false;
  // 450 gives 90, while -90 stays -90 and is refused below.
  switch (degrees % 360) {
    case 0:
      std::memcpy(destination, source, static_cast<size_t>(width) * height * 3);
      return true;
    case 180:
      ReverseBgrPixels(width, height, source, destination);
      return true;
    case 90:
    case 270:
      return RotateBgrBuffer90(degrees % 360, width, height, source, destination);
    default:
      return false;
  }
}

}  // namespace mvcam
