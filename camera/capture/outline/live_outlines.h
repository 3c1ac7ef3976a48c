// The outlines the preview draws live. Searching every frame of a 5 MP
// camera at full size costs more than decoding it, and an outline that
// follows the page a few times a second looks the same to the user; so the
// search runs on a reduced grey copy at most every kSearchIntervalMs, and
// the frames between reuse what it found.
//
// A preview's outlines (`Mode::kBackground`) are searched on a thread of
// their own: a frame is drawn with the newest outlines found so far and
// never waits for a search, so the outline costs the preview no frame.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace mvcam {

class LiveOutlines {
 public:
  static constexpr int64_t kSearchIntervalMs = 250;

  enum class Mode { kInline, kBackground };
  explicit LiveOutlines(Mode mode = Mode::kInline);
  ~LiveOutlines();
  LiveOutlines(const LiveOutlines&) = delete;
  LiveOutlines& operator=(const LiveOutlines&) = delete;

  // The outlines of `frame` (BGR), in its pixels: found now, or by the last
  // search when that was made less than kSearchIntervalMs before `nowMs`,
  // for a frame of the same size and with the same two settings. The whole
  // frame is the only outline when nothing was found. A `frame` reduced by
  // `reduction` (SearchReducedFrame) stands for a frame that many times its
  // size, in whose pixels the outlines are.
  //
  // In the background mode the answer is what the newest search finished
  // before this call found for a frame of this size with these settings
  // (the whole frame while there is none); a due search is then handed to
  // the search thread when it is not still busy with the last one. A frame
  // that holds a reference to its pixels (cv::Mat with a reference count)
  // is held by the search thread until it has been reduced there: its
  // owner must not write it meanwhile; any other frame is reduced at once.
  const std::vector<cv::RotatedRect>& Update(const cv::Mat& frame, bool several,
                                             float areaFraction, int64_t nowMs, int reduction = 1);

  // Forgets the last search; the next Update searches.
  void Reset();

  // Background mode: waits until the search thread has nothing to do (for
  // tests that want the answer of a search they started).
  void WaitForSearch();

 private:
  class Searcher;
  const std::vector<cv::RotatedRect>& Inline(const cv::Mat& frame, bool several, float areaFraction,
                                             int64_t nowMs, int reduction);
  const std::vector<cv::RotatedRect>& Background(const cv::Mat& frame, bool several, float areaFraction,
                                                 int64_t nowMs, int reduction);

  std::vector<cv::RotatedRect> outlines_;
  bool searched_ = false;
  int64_t searchedAt_ = 0;
  cv::Size size_;
  bool several_ = false;
  float areaFraction_ = 0;
  std::unique_ptr<Searcher> searcher_;  // background mode only
};

}  // namespace mvcam
