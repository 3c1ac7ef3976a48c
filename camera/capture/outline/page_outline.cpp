#include "capture/outline/page_outline.h"

#include "capture/handoff/rotate_point.h"
#include "capture/weak_link.h"
#include "imaging/canvas/view_shrink.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

#if __has_include("imaging/geometry/document_outline.h")
#include "imaging/geometry/document_outline.h"
#else
namespace mvcam {
// The document outline search of the page geometry. Without that component
// in the build these resolve to nothing: nothing is found and the whole
// frame counts as the outline.
bool FindDocumentRegions(std::vector<cv::RotatedRect>& regions, int medianAperture,
                         int gradientAperture, float scale, float minAreaFraction,
                         const cv::Mat& frame, double thresholdFactor) __attribute__((weak));
bool FindDocumentOutline(cv::RotatedRect& outline, int medianAperture, int gradientAperture,
                         float scale, float minAreaFraction, const cv::Mat& frame,
                         double thresholdFactor) __attribute__((weak));
}  // namespace mvcam
#endif

namespace mvcam {
namespace {

constexpr long long kLargeFrame = 5038848;  // 2592 x 1944

constexpr int kOutlineThickness = 9;

// The upright box around the centre, each corner turned by the angle, the
// first corner again at the end: four lines.
void DrawOutline(cv::Mat& image, const cv::RotatedRect& rect, const cv::Scalar& colour,
                 int thickness = kOutlineThickness) {
  const float cx = rect.center.x, cy = rect.center.y;
  const float hw = rect.size.width / 2, hh = rect.size.height / 2;
  const cv::Point2f corners[5] = {{cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh},
                                  {cx - hw, cy + hh}, {cx - hw, cy - hh}};
  cv::Point turned[5];
  for (int i = 0; i < 5; ++i) turned[i] = RotatePointAboutRect(rect, corners[i]);
  for (int i = 0; i < 4; ++i) cv::line(image, turned[i], turned[i + 1], colour, thickness, cv::LINE_8);
}

}  // namespace

cv::RotatedRect WholeFrameOutline(int width, int height) {
  return cv::RotatedRect(cv::Point2f(static_cast<float>(width / 2), static_cast<float>(height / 2)),
                         cv::Size2f(static_cast<float>(width), static_cast<float>(height)), 0);
}

void DrawOutlines(cv::Mat& image, const std::vector<cv::RotatedRect>& outlines,
                  const cv::Scalar& colour) {
  for (const cv::RotatedRect& rect : outlines) DrawOutline(image, rect, colour);
}

cv::RotatedRect ReducedOutline(const cv::RotatedRect& outline, int reduction) {
  if (reduction <= 1) return outline;
  const float r = static_cast<float>(reduction);
  // Pixel centres: x in the frame is (x + 0.5) / r - 0.5 in the copy.
  return cv::RotatedRect(cv::Point2f((outline.center.x + 0.5f) / r - 0.5f, (outline.center.y + 0.5f) / r - 0.5f),
                         cv::Size2f(outline.size.width / r, outline.size.height / r), outline.angle);
}

void DrawReducedOutlines(cv::Mat& image, const std::vector<cv::RotatedRect>& outlines, int reduction,
                         const cv::Scalar& colour) {
  if (reduction <= 1) return DrawOutlines(image, outlines, colour);
  // The line as wide as the frame's would look once shrunk as far; odd, so
  // that it stays centred on the outline.
  const int thickness = std::max(1, (kOutlineThickness / reduction) | 1);
  for (const cv::RotatedRect& rect : outlines) DrawOutline(image, ReducedOutline(rect, reduction), colour, thickness);
}

int SearchReductionOf(int width, int height) {
  const float scale = FirstOutlineThreshold(width, height);
  int k = 1;
  while (k < 8 && 2 * k * scale <= 1.0f + 1e-3f) k *= 2;
  return k;
}

ReducedSearchPicture PrepareReducedSearch(const cv::Mat& frame, int reduction) {
  ReducedSearchPicture prepared;
  if (frame.empty()) return prepared;
  if (reduction < 1) reduction = 1;
  const float scale = FirstOutlineThreshold(frame.cols * reduction, frame.rows * reduction);
  // Halved by 2 x 2 averages (the area filter's quick case; a trailing odd
  // column or row is left out) while that stays at or above the search's
  // own resolution, then turned grey; the search reduces the rest.
  cv::Mat small = frame;
  int k = reduction;
  // Three-channel pictures are halved and turned grey on this thread alone
  // (the preview's drawing worker): the image library's own calls would
  // wake its whole thread pool a few times a second.
  cv::Mat halved[2];
  for (int i = 0; 2 * k * scale <= 1.0f + 1e-3f && small.cols >= 4 && small.rows >= 4; i ^= 1) {
    const cv::Size half(small.cols / 2, small.rows / 2);
    if (small.type() == CV_8UC3)
      HalveByAverages(small, halved[i]);
    else
      cv::resize(small(cv::Rect(0, 0, half.width * 2, half.height * 2)), halved[i], half, 0, 0, cv::INTER_AREA);
    small = halved[i];
    k *= 2;
  }
  if (small.type() == CV_8UC3)
    BgrToGrey(small, prepared.grey);
  else if (small.channels() == 3)
    cv::cvtColor(small, prepared.grey, cv::COLOR_BGR2GRAY);
  else if (small.channels() == 4)
    cv::cvtColor(small, prepared.grey, cv::COLOR_BGRA2GRAY);
  else
    prepared.grey = small.data == frame.data ? small.clone() : small;
  prepared.factor = k;
  prepared.searchScale = std::min(1.0f, scale * static_cast<float>(k));
  return prepared;
}

std::vector<cv::RotatedRect> SearchPrepared(const ReducedSearchPicture& picture, bool several,
                                            float areaFraction) {
  std::vector<cv::RotatedRect> found;
  if (picture.grey.empty() || !Linked(&FindDocumentRegions) || !Linked(&FindDocumentOutline)) return found;
  if (several) {
    if (!FindDocumentRegions(found, 9, 3, picture.searchScale, areaFraction, picture.grey, 8.0)) found.clear();
  } else {
    cv::RotatedRect rect;
    if (FindDocumentOutline(rect, 9, 3, picture.searchScale, areaFraction, picture.grey, 8.0))
      found.push_back(rect);
  }
  // Pixel centres: x in the small picture is (x + 0.5) k - 0.5 in the frame.
  const float k = static_cast<float>(picture.factor);
  for (cv::RotatedRect& r : found) {
    r.center = cv::Point2f((r.center.x + 0.5f) * k - 0.5f, (r.center.y + 0.5f) * k - 0.5f);
    r.size = cv::Size2f(r.size.width * k, r.size.height * k);
  }
  return found;
}

std::vector<cv::RotatedRect> SearchReducedFrame(const cv::Mat& frame, bool several,
                                                float areaFraction, int reduction) {
  if (frame.empty() || !Linked(&FindDocumentRegions) || !Linked(&FindDocumentOutline)) return {};
  return SearchPrepared(PrepareReducedSearch(frame, reduction), several, areaFraction);
}

float FirstOutlineThreshold(int width, int height) {
  return static_cast<long long>(width) * height > kLargeFrame ? 0.1f : 0.2f;
}

cv::RotatedRect DrawPageOutline(CBGR24Data& frame, cv::RotatedRect* outline, float areaFraction,
                                const cv::Scalar& colour) {
  if (!frame.data()) return cv::RotatedRect();
  cv::Mat image(frame.height(), frame.width(), CV_8UC3, frame.data());
  cv::RotatedRect rect;
  bool found = Linked(&FindDocumentOutline) &&
               FindDocumentOutline(rect, 9, 3, FirstOutlineThreshold(frame.width(), frame.height()),
                                   areaFraction, image, 8.0);
  if (!found) rect = WholeFrameOutline(frame.width(), frame.height());
  DrawOutline(image, rect, colour);
  if (outline) *outline = rect;
  return rect;
}

std::vector<cv::RotatedRect> DrawPageRegions(CBGR24Data& frame,
                                             std::vector<cv::RotatedRect>* regions,
                                             float areaFraction, const cv::Scalar& colour) {
  std::vector<cv::RotatedRect> list;
  if (frame.data()) {
    cv::Mat image(frame.height(), frame.width(), CV_8UC3, frame.data());
    bool found = Linked(&FindDocumentRegions) &&
                 FindDocumentRegions(list, 9, 3,
                                     FirstOutlineThreshold(frame.width(), frame.height()),
                                     areaFraction, image, 8.0);
    if (!found || list.empty()) list.assign(1, WholeFrameOutline(frame.width(), frame.height()));
    for (const cv::RotatedRect& rect : list) DrawOutline(image, rect, colour);
  }
  if (regions) *regions = list;
  return list;
}

}  // namespace mvcam
