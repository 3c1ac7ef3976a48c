#include "imaging/canvas/view_shrink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mvcam {

void HalveByAverages(const cv::Mat& src, cv::Mat& dst) {
  const int w = src.cols / 2, h = src.rows / 2;
  dst.create(h, w, CV_8UC3);
  const int n = w * 3;
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = src.ptr<uint8_t>(2 * y);
    const uint8_t* b = src.ptr<uint8_t>(2 * y + 1);
    uint8_t* out = dst.ptr<uint8_t>(y);
    for (int i = 0; i < n; i += 3) {
      const int j = 2 * i;
      for (int c = 0; c < 3; ++c)
        out[i + c] = static_cast<uint8_t>((a[j + c] + a[j + 3 + c] + b[j + c] + b[j + 3 + c] + 2) >> 2);
    }
  }
}

namespace {

// Where each target pixel's centre falls in the source along one axis:
// the first of the two source pixels (3 channels for columns) and the
// second's weight out of 256.
struct Taps {
  std::vector<int> first, second, weight;
};

Taps AxisTaps(int target, int source, int stride) {
  Taps t;
  t.first.resize(target);
  t.second.resize(target);
  t.weight.resize(target);
  const double scale = static_cast<double>(source) / target;
  for (int d = 0; d < target; ++d) {
    const double f = (d + 0.5) * scale - 0.5;
    int s = static_cast<int>(std::floor(f));
    double frac = f - s;
    if (s < 0) {
      s = 0;
      frac = 0;
    }
    if (s >= source - 1) {
      s = source - 1;
      frac = 0;
    }
    t.first[d] = s * stride;
    t.second[d] = std::min(s + 1, source - 1) * stride;
    t.weight[d] = static_cast<int>(std::lround(frac * 256));
  }
  return t;
}

}  // namespace

void StretchBilinear(const cv::Mat& src, cv::Mat& dst) {
  const Taps cols = AxisTaps(dst.cols, src.cols, 3);
  const Taps rows = AxisTaps(dst.rows, src.rows, 1);
  for (int y = 0; y < dst.rows; ++y) {
    const uint8_t* a = src.ptr<uint8_t>(rows.first[y]);
    const uint8_t* b = src.ptr<uint8_t>(rows.second[y]);
    const int wy = rows.weight[y];
    uint8_t* out = dst.ptr<uint8_t>(y);
    for (int x = 0; x < dst.cols; ++x) {
      const int p = cols.first[x], q = cols.second[x], wx = cols.weight[x];
      for (int c = 0; c < 3; ++c) {
        const int top = a[p + c] * (256 - wx) + a[q + c] * wx;
        const int bottom = b[p + c] * (256 - wx) + b[q + c] * wx;
        out[3 * x + c] = static_cast<uint8_t>((top * (256 - wy) + bottom * wy + 32768) >> 16);
      }
    }
  }
}

bool ShrinkByArea(const cv::Mat& src, cv::Mat& dst) {
  if (src.type() != CV_8UC3 || dst.type() != CV_8UC3 || dst.empty()) return false;
  if (dst.cols > src.cols || dst.rows > src.rows) return false;
  cv::Mat source = src;
  cv::Mat halved[2];
  for (int i = 0; source.cols >= 2 * dst.cols && source.rows >= 2 * dst.rows; i ^= 1) {
    HalveByAverages(source, halved[i]);
    source = halved[i];
  }
  StretchBilinear(source, dst);
  return true;
}

}  // namespace mvcam
