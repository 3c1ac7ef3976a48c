#include "imaging/geometry/rotated_cut.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <algorithm>

namespace mvcam {

namespace {
// The quarter-turn rule and the maps use pi to five decimals.
constexpr double kPi5 = 3.14159;
constexpr float kMaxSide = 32767.0f;
// Rows of the cut worked on at a time.
constexpr int kBandRows = 32;
}  // namespace

cv::Mat CutRotatedRect(const cv::Mat& source, const cv::RotatedRect& rect) {
  if (source.empty()) return cv::Mat();
  const float w = rect.size.width;
  const float h = rect.size.height;
  const float a = rect.angle;
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(a) ||
      !std::isfinite(rect.center.x) || !std::isfinite(rect.center.y))
    return cv::Mat();
  // remap addresses pixels with 16-bit coordinates.
  if (std::fabs(w) >= kMaxSide || std::fabs(h) >= kMaxSide) return cv::Mat();

  float used;
  int rows, cols;
  float xc, yc;
  if (std::fabs(a) > 45.0f) {
    used = a > 45.0f ? a - 90.0f : a + 90.0f;
    rows = int(w);
    cols = int(h);
    xc = h / 2;
    yc = w / 2;
  } else {
    used = a;
    rows = int(h);
    cols = int(w);
    xc = cols / 2.0f;
    yc = rows / 2.0f;
  }
  if (rows <= 0 || cols <= 0) return cv::Mat();

  const double theta = used * kPi5 / 180.0;
  const float c = float(std::cos(theta));
  const float s = float(std::sin(theta));
  const float cx = rect.center.x;
  const float cy = rect.center.y;
  const float maxX = float(source.cols - 1);
  const float maxY = float(source.rows - 1);
  const size_t pixelBytes = source.elemSize();
  // Every pixel of the cut is written by the remap (outside the source with
  // the border value), then whitened where its map leaves the source. Done
  // in bands of rows on all cores, each with maps of its own rows only.
  cv::Mat cut(rows, cols, source.type());
  cv::parallel_for_(cv::Range(0, (rows + kBandRows - 1) / kBandRows), [&](const cv::Range& bands) {
    cv::Mat mapX, mapY;
    for (int band = bands.start; band < bands.end; ++band) {
      const int top = band * kBandRows, bottom = std::min(rows, top + kBandRows);
      mapX.create(bottom - top, cols, CV_32F);
      mapY.create(bottom - top, cols, CV_32F);
      for (int i = top; i < bottom; ++i) {
        float* mx = mapX.ptr<float>(i - top);
        float* my = mapY.ptr<float>(i - top);
        const float di = i - yc;
        for (int j = 0; j < cols; ++j) {
          const float dj = j - xc;
          mx[j] = cx + dj * c - di * s;
          my[j] = cy + dj * s + di * c;
        }
      }
      cv::Mat part = cut.rowRange(top, bottom);
      cv::remap(source, part, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
      for (int i = top; i < bottom; ++i) {
        const float* mx = mapX.ptr<float>(i - top);
        const float* my = mapY.ptr<float>(i - top);
        uchar* out = cut.ptr<uchar>(i);
        for (int j = 0; j < cols; ++j) {
          if (mx[j] < 0 || mx[j] > maxX || my[j] < 0 || my[j] > maxY)
            std::fill_n(out + j * pixelBytes, pixelBytes, uchar(255));
        }
      }
    }
  });
  return cut;
}

cv::Mat CropRotatedRect(const cv::Mat& source, const cv::RotatedRect& rect) {
  if (!(rect.size.width >= 1) || !(rect.size.height >= 1)) return cv::Mat();
  return CutRotatedRect(source, rect);
}

}  // namespace mvcam
