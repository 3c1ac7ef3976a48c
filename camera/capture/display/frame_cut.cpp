/*
 * Copies the part of a frame inside the margins into a pool or new buffer, directly or through a
 * rotation.
 */
#include "capture/display/frame_cut.h"

#include "capture/handoff/rotate_image.h"

namespace mvcam {

cv::Mat CutAndTurn(const cv::Mat& whole, const cv::Rect& inside, int turn, FramePool* pool) {
  const auto take = [pool](int rows, int cols) { return pool ? pool->Take(rows, cols, CV_8UC3) : cv::Mat(rows, cols, CV_8UC3); };
  if (turn == 0) {
    cv::Mat copy = take(inside.height, inside.width);
    whole(inside).copyTo(copy);
    return copy;
  }
  const bool all = inside.width == whole.cols && inside.height == whole.rows && whole.isContinuous();
  // The rotation gets bare pointers and no row step, so a cut or padded frame is first cloned into
  // packed rows.
  const cv::Mat source = all ? whole : whole(inside).clone();
  const bool quarter = turn == 90 || turn == 270;
  // A 640 x 480 cut turned by 90 needs 640 rows of 480 columns.
  cv::Mat turned = take(quarter ? source.cols : source.rows, quarter ? source.rows : source.cols);
  if (!RotateBgrBuffer(turn, source.cols, source.rows, source.data, turned.data)) return cv::Mat();
  return turned;
}

}  // namespace mvcam
