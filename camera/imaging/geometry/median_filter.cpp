#include "imaging/geometry/median_filter.h"

#include "imaging/geometry/calling_thread.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace mvcam {

namespace {

// Below this many rows per stripe the stripes are not worth a task each.
constexpr int kMinStripeRows = 32;
// The filter's work grows with the pixels and the aperture. Below this
// much one core filters the picture in about a millisecond, hardly more
// than waking the worker threads costs; and a worker pool that was woken
// keeps spinning for a while after, taking cores from the rest of the
// process (a live preview searches small frames several times a second).
constexpr int64_t kMinStripedWork = 1 << 19;
// Apertures the sliding histogram below serves. Smaller ones OpenCV sorts
// faster; for much larger ones its column histograms win.
constexpr int kMinSlidingAperture = 7;
constexpr int kMaxSlidingAperture = 31;

// Rows y0 to y1 of the median of `src` by a histogram that slides along
// each row: one column of the aperture leaves and one enters per pixel, and
// the median moves from its last place by the few steps the change makes.
// Pixels beyond the picture repeat its edge pixels, as cv::medianBlur does,
// so the result is the same pixel for pixel.
void SlidingMedianRows(const cv::Mat& src, cv::Mat& dst, int aperture, int y0, int y1) {
  const int rows = src.rows, cols = src.cols, reach = aperture / 2;
  const int rank = aperture * aperture / 2;  // the median's place, counted from 0
  std::vector<const uchar*> lines(size_t(aperture), nullptr);
  std::array<uint16_t, 256> histogram;
  for (int y = y0; y < y1; ++y) {
    for (int i = 0; i < aperture; ++i) lines[size_t(i)] = src.ptr<uchar>(std::clamp(y - reach + i, 0, rows - 1));
    histogram.fill(0);
    for (int dx = -reach; dx <= reach; ++dx) {
      const int x = std::clamp(dx, 0, cols - 1);
      for (const uchar* line : lines) ++histogram[line[x]];
    }
    // `below` counts the window's values under `median`.
    int median = 0, below = 0;
    while (below + histogram[size_t(median)] <= rank) below += histogram[size_t(median++)];
    uchar* out = dst.ptr<uchar>(y);
    out[0] = uchar(median);
    for (int x = 1; x < cols; ++x) {
      const int leaving = std::max(x - reach - 1, 0), entering = std::min(x + reach, cols - 1);
      for (const uchar* line : lines) {
        const uchar gone = line[leaving], come = line[entering];
        --histogram[gone];
        ++histogram[come];
        below += int(come < median) - int(gone < median);
      }
      while (below > rank) below -= histogram[size_t(--median)];
      while (below + histogram[size_t(median)] <= rank) below += histogram[size_t(median++)];
      out[x] = uchar(median);
    }
  }
}

void FilterRows(const cv::Mat& src, cv::Mat& dst, int aperture, int y0, int y1) {
  if (aperture >= kMinSlidingAperture && aperture <= kMaxSlidingAperture) {
    SlidingMedianRows(src, dst, aperture, y0, y1);
    return;
  }
  // A copy, so that the stripe's own border rule applies only to rows that
  // are thrown away, or that are the picture's border anyway.
  const int reach = aperture / 2;
  const int top = std::max(0, y0 - reach), bottom = std::min(src.rows, y1 + reach);
  const cv::Mat stripe = src.rowRange(top, bottom).clone();
  cv::Mat filtered;
  cv::medianBlur(stripe, filtered, aperture);
  filtered.rowRange(y0 - top, y1 - top).copyTo(dst.rowRange(y0, y1));
}

}  // namespace

std::vector<cv::Mat> MedianFilterChannels(const std::vector<cv::Mat>& channels, int aperture) {
  std::vector<cv::Mat> out(channels.size());
  if (channels.empty()) return out;
  for (size_t c = 0; c < channels.size(); ++c) {
    CV_Assert(channels[c].type() == CV_8UC1 && channels[c].size() == channels[0].size());
    out[c].create(channels[c].size(), CV_8UC1);
  }
  const int rows = channels[0].rows, cols = channels[0].cols;
  const int stripes = std::max(1, std::min(cv::getNumberOfCPUs(), rows / kMinStripeRows));
  const int64_t work = int64_t(rows) * cols * aperture * int64_t(channels.size());
  if (aperture < 3) {
    for (size_t c = 0; c < channels.size(); ++c) cv::medianBlur(channels[c], out[c], aperture);
    return out;
  }
  if (stripes == 1 || work < kMinStripedWork || ConfinedToOneThread()) {
    for (size_t c = 0; c < channels.size(); ++c) FilterRows(channels[c], out[c], aperture, 0, rows);
    return out;
  }
  // One task for each stripe of each channel, all in one parallel run.
  const int tasks = stripes * int(channels.size());
  cv::parallel_for_(cv::Range(0, tasks), [&](const cv::Range& range) {
    for (int t = range.start; t < range.end; ++t) {
      const size_t c = size_t(t / stripes);
      const int s = t % stripes;
      FilterRows(channels[c], out[c], aperture, rows * s / stripes, rows * (s + 1) / stripes);
    }
  });
  return out;
}

cv::Mat MedianFilter(const cv::Mat& channel, int aperture) {
  return MedianFilterChannels({channel}, aperture).front();
}

}  // namespace mvcam
