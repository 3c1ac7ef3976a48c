#include "imaging/geometry/calling_thread.h"

#include <opencv2/imgproc.hpp>

#if MVCAM_GEOMETRY_TBB
#include <tbb/task_arena.h>
#endif

#include <algorithm>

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

}  // namespace mvcam
