#include "imaging/canvas/view_shrink.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace mvcam {

namespace {

// The image library runs a call on the calling thread when its target has
// under 2^16 pixels (it then does not split the work): rows of `width`
// target pixels in bands that small.
int BandRows(int width) { return std::max(1, ((1 << 16) - 1) / std::max(width, 1)); }

}  // namespace

void HalveByAverages(const cv::Mat& src, cv::Mat& dst) {
  const int w = src.cols / 2, h = src.rows / 2;
  dst.create(h, w, CV_8UC3);
  if (w < 1 || h < 1) return;
  // The area filter's exact halving reads only the band's own source
  // rows, so the bands give the pixels of one whole resize.
  const int bandRows = BandRows(w);
  for (int top = 0; top < h; top += bandRows) {
    const int bottom = std::min(h, top + bandRows);
    cv::Mat band = dst.rowRange(top, bottom);
    cv::resize(src(cv::Rect(0, 2 * top, 2 * w, 2 * (bottom - top))), band, band.size(), 0, 0, cv::INTER_AREA);
  }
}

void BgrToGrey(const cv::Mat& src, cv::Mat& dst) {
  dst.create(src.rows, src.cols, CV_8UC1);
  const int bandRows = BandRows(src.cols);
  for (int top = 0; top < src.rows; top += bandRows) {
    const int bottom = std::min(src.rows, top + bandRows);
    cv::Mat band = dst.rowRange(top, bottom);
    cv::cvtColor(src.rowRange(top, bottom), band, cv::COLOR_BGR2GRAY);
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
  // Blended along y first (whole rows, a loop of vector multiplies), then
  // along x; the weights and the one rounding at the end are those of the
  // x-first order.
  const int n = src.cols * 3;
  std::vector<uint16_t> blended(static_cast<size_t>(n));
  uint16_t* __restrict line = blended.data();
  for (int y = 0; y < dst.rows; ++y) {
    const uint8_t* __restrict a = src.ptr<uint8_t>(rows.first[y]);
    const uint8_t* __restrict b = src.ptr<uint8_t>(rows.second[y]);
    const int wy = rows.weight[y];
    for (int k = 0; k < n; ++k) line[k] = static_cast<uint16_t>(a[k] * (256 - wy) + b[k] * wy);
    uint8_t* __restrict out = dst.ptr<uint8_t>(y);
    for (int x = 0; x < dst.cols; ++x) {
      const int p = cols.first[x], q = cols.second[x];
      const uint32_t wx = static_cast<uint32_t>(cols.weight[x]);
      for (int c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<uint8_t>((line[p + c] * (256 - wx) + line[q + c] * wx + 32768) >> 16);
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
