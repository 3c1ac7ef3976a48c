// The outlines the preview draws live. Searching every frame of a 5 MP
// camera at full size costs more than decoding it, and an outline that
// follows the page a few times a second looks the same to the user; so the
// search runs on a reduced grey copy at most every kSearchIntervalMs, and
// the frames between reuse what it found.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <cstdint>
#include <vector>

namespace mvcam {

class LiveOutlines {
 public:
  static constexpr int64_t kSearchIntervalMs = 250;

  // The outlines of `frame` (BGR), in its pixels: found now, or by the last
  // search when that was made less than kSearchIntervalMs before `nowMs`,
  // for a frame of the same size and with the same two settings. The whole
  // frame is the only outline when nothing was found. A `frame` reduced by
  // `reduction` (SearchReducedFrame) stands for a frame that many times its
  // size, in whose pixels the outlines are.
  const std::vector<cv::RotatedRect>& Update(const cv::Mat& frame, bool several,
                                             float areaFraction, int64_t nowMs, int reduction = 1);

  // Forgets the last search; the next Update searches.
  void Reset() { searched_ = false; }

 private:
  std::vector<cv::RotatedRect> outlines_;
  bool searched_ = false;
  int64_t searchedAt_ = 0;
  cv::Size size_;
  bool several_ = false;
  float areaFraction_ = 0;
};

}  // namespace mvcam
