#include "imaging/geometry/median_filter.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdint>
#include <vector>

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

std::vector<cv::Mat> MedianFilterChannels(const std::vector<cv::Mat>& channels, int aperture) {
  std::vector<cv::Mat> out(channels.size());
  if (channels.empty()) return out;
  for (size_t c = 0; c < channels.size(); ++c) {
    CV_Assert(channels[c].type() == CV_8UC1 && channels[c].size() == channels[0].size());
    out[c].create(channels[c].size(), CV_8UC1);
  }
  const int rows = channels[0].rows, cols = channels[0].cols;
  const int reach = aperture / 2;
  const int stripes = std::max(1, std::min(cv::getNumberOfCPUs(), rows / kMinStripeRows));
  const int64_t work = int64_t(rows) * cols * aperture * int64_t(channels.size());
  if (stripes == 1 || aperture < 3 || work < kMinStripedWork) {
    for (size_t c = 0; c < channels.size(); ++c) cv::medianBlur(channels[c], out[c], aperture);
    return out;
  }
  // One task for each stripe of each channel, all in one parallel run.
  const int tasks = stripes * int(channels.size());
  cv::parallel_for_(cv::Range(0, tasks), [&](const cv::Range& range) {
    for (int t = range.start; t < range.end; ++t) {
      const cv::Mat& channel = channels[size_t(t / stripes)];
      const int s = t % stripes;
      const int y0 = rows * s / stripes;
      const int y1 = rows * (s + 1) / stripes;
      const int top = std::max(0, y0 - reach);
      const int bottom = std::min(rows, y1 + reach);
      // A copy, so that the stripe's own border rule applies only to rows
      // that are thrown away, or that are the picture's border anyway.
      const cv::Mat stripe = channel.rowRange(top, bottom).clone();
      cv::Mat filtered;
      cv::medianBlur(stripe, filtered, aperture);
      filtered.rowRange(y0 - top, y1 - top).copyTo(out[size_t(t / stripes)].rowRange(y0, y1));
    }
  });
  return out;
}

cv::Mat MedianFilter(const cv::Mat& channel, int aperture) {
  return MedianFilterChannels({channel}, aperture).front();
}

}  // namespace mvcam
