#include "imaging/geometry/median_filter.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>

namespace mvcam {

namespace {
// Below this many rows per stripe the rows borrowed from the neighbours
// cost more than the stripe saves.
constexpr int kMinStripeRows = 32;
// The filter's work grows with the pixels and the aperture. Below this
// much one core filters the picture in about a millisecond, hardly more
// than waking the worker threads costs; and a worker pool that was woken
// keeps spinning for a while after, taking cores from the rest of the
// process (a live preview searches small frames several times a second).
constexpr int64_t kMinStripedWork = 1 << 19;
}  // namespace

cv::Mat MedianFilter(const cv::Mat& channel, int aperture) {
  CV_Assert(channel.type() == CV_8UC1);
  cv::Mat out(channel.size(), channel.type());
  const int reach = aperture / 2;
  const int stripes =
      std::max(1, std::min(cv::getNumberOfCPUs(), channel.rows / kMinStripeRows));
  if (stripes == 1 || aperture < 3 || int64_t(channel.rows) * channel.cols * aperture < kMinStripedWork) {
    cv::medianBlur(channel, out, aperture);
    return out;
  }
  cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
    for (int s = range.start; s < range.end; ++s) {
      const int y0 = channel.rows * s / stripes;
      const int y1 = channel.rows * (s + 1) / stripes;
      const int top = std::max(0, y0 - reach);
      const int bottom = std::min(channel.rows, y1 + reach);
      // A copy, so that the stripe's own border rule applies only to rows
      // that are thrown away, or that are the picture's border anyway.
      const cv::Mat stripe = channel.rowRange(top, bottom).clone();
      cv::Mat filtered;
      cv::medianBlur(stripe, filtered, aperture);
      filtered.rowRange(y0 - top, y1 - top).copyTo(out.rowRange(y0, y1));
    }
  });
  return out;
}

}  // namespace mvcam
