// The page search's own parallel loops and the image library calls that the
// library would split across its thread pool, kept on the calling thread
// when the caller confines its work to one thread (a one-thread TBB arena,
// as the live preview's outline search does a few times a second). The
// library runs its loops in an arena of its own, which passes by the
// caller's, wakes every core, and leaves its pool spinning for a while after
// each call; a capture running beside the preview keeps its pool as it is.
#pragma once

#include <opencv2/core/mat.hpp>
#include <opencv2/core/utility.hpp>

namespace mvcam {

// Whether the calling thread runs in a one-thread TBB arena.
bool ConfinedToOneThread();

// body(k) for k in [0, count): side by side on the image library's pool,
// or one after the other on the calling thread when it is confined.
template <typename Body>
void ForEachIndex(int count, const Body& body) {
  if (ConfinedToOneThread()) {
    for (int k = 0; k < count; ++k) body(k);
    return;
  }
  cv::parallel_for_(cv::Range(0, count), [&](const cv::Range& range) {
    for (int k = range.start; k < range.end; ++k) body(k);
  }, double(count));
}

// cv::threshold, the same pixels; on a confined thread it runs in bands of
// rows small enough that the library does not split them.
double ThresholdOnCaller(const cv::Mat& src, cv::Mat& dst, double thresh, double maxval, int type);

// cv::resize(src, dst, cv::Size(), scale, scale, cv::INTER_LINEAR), the same
// pixels. On a confined thread it runs in bands of rows when the scale is a
// ratio p / q of small whole numbers with p a power of two (the preview's
// 0.8 = 4 / 5): each band then starts a whole number of source rows down,
// its interpolation weights are those of the whole call, and a margin of
// rows around it keeps the band's own edges out of the rows it gives.
// Other scales fall back to one whole call.
void ResizeLinearOnCaller(const cv::Mat& src, cv::Mat& dst, double scale);

}  // namespace mvcam
