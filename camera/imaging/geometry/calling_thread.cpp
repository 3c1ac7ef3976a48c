#include "imaging/geometry/calling_thread.h"

#include <opencv2/imgproc.hpp>

#if MVCAM_GEOMETRY_TBB
#include <tbb/task_arena.h>
#endif

#include <algorithm>
#include <cmath>

namespace mvcam {

namespace {

// The library splits a call into one stripe per 65536 pixels; a band of
// fewer pixels stays whole, on the calling thread.
int BandRows(int width) { return std::max(1, ((1 << 16) - 1) / std::max(width, 1)); }

}  // namespace

bool ConfinedToOneThread() {
#if MVCAM_GEOMETRY_TBB
  return tbb::this_task_arena::max_concurrency() == 1;
#else
  return false;
#endif
}

double ThresholdOnCaller(const cv::Mat& src, cv::Mat& dst, double thresh, double maxval, int type) {
  // Otsu and triangle choose the level from the whole picture.
  if (!ConfinedToOneThread() || (type & (cv::THRESH_OTSU | cv::THRESH_TRIANGLE)) || src.dims > 2 ||
      src.empty())
    return cv::threshold(src, dst, thresh, maxval, type);
  // Every pixel is decided alone, so bands give the pixels of one call.
  cv::Mat out(src.size(), src.type());
  const int bandRows = BandRows(src.cols * src.channels());
  double used = thresh;
  for (int top = 0; top < src.rows; top += bandRows) {
    const int bottom = std::min(src.rows, top + bandRows);
    cv::Mat band = out.rowRange(top, bottom);
    used = cv::threshold(src.rowRange(top, bottom), band, thresh, maxval, type);
  }
  dst = out;
  return used;
}

namespace {

// The scale as p / q: p destination rows for every q source rows.
struct RowPeriod {
  int p = 0, q = 0;
};

RowPeriod PeriodOf(double scale) {
  for (int q = 1; q <= 16; ++q) {
    const int p = int(std::lround(scale * q));
    // Weights are kept in 1/2048ths; they come out the same in every band
    // when every fraction, a multiple of 1 / (2 p), is a whole number of those.
    if (p < 1 || p > 1024 || (p & (p - 1)) != 0) continue;
    if (std::fabs(scale * q - p) < 1e-5) return {p, q};
  }
  return {};
}

}  // namespace

void ResizeLinearOnCaller(const cv::Mat& src, cv::Mat& dst, double scale) {
  const auto whole = [&] { cv::resize(src, dst, cv::Size(), scale, scale, cv::INTER_LINEAR); };
  if (!ConfinedToOneThread() || src.empty() || src.dims > 2 || !(scale > 0)) return whole();
  const RowPeriod period = PeriodOf(scale);
  const cv::Size size(cv::saturate_cast<int>(src.cols * scale), cv::saturate_cast<int>(src.rows * scale));
  if (period.p == 0 || size.width <= 0 || size.height <= 0) return whole();
  // Rows of margin, whole periods, at least two source rows each side.
  const int margin = std::max(1, (2 + period.q - 1) / period.q);
  const int bandRows =
      (BandRows(size.width * src.channels()) - (2 * margin + 1) * period.p) / period.p * period.p;
  if (bandRows < period.p) return whole();
  cv::Mat out(size, src.type()), piece;
  for (int top = 0; top < size.height; top += bandRows) {
    const int bottom = std::min(size.height, top + bandRows);
    const int first = std::max(0, top / period.p - margin);
    const int s0 = first * period.q;
    const int s1 = std::min(src.rows, (bottom / period.p + margin + 1) * period.q);
    cv::resize(src.rowRange(s0, s1), piece, cv::Size(), scale, scale, cv::INTER_LINEAR);
    const int offset = top - first * period.p;
    if (piece.cols != size.width || piece.rows < offset + (bottom - top)) return whole();
    piece.rowRange(offset, offset + (bottom - top)).copyTo(out.rowRange(top, bottom));
  }
  dst = out;
}

}  // namespace mvcam
