#include "imaging/geometry/document_outline.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "imaging/geometry/calling_thread.h"
#include "imaging/geometry/corner_region.h"
#include "imaging/geometry/edge_mask.h"
#include "imaging/geometry/legacy_min_area_rect.h"
#include "imaging/geometry/region_refine.h"
#include "imaging/geometry/rotated_rect_corners.h"

namespace mvcam {

namespace {

using Contour = std::vector<cv::Point>;
using Contours = std::vector<Contour>;

constexpr double kFirstPassMinArea = 0.0325;
constexpr float kMaxElongation = 0.125f;
constexpr double kMinHullFill = 0.8;
constexpr float kMergeOverlap = 0.5f;
// Thinner than this disc (reduced pixels) is a line, not a sheet.
constexpr int kSolidRadius = 4;
// Where a side's edge may lie around the side found on the reduced frame,
// in reduced pixels.
constexpr float kReachInward = 5.0f;
constexpr float kReachOutside = 2.0f;
// How far inside its outline's outermost point a side may move: the edge
// band lies up to this much outside the edge itself.
constexpr float kSlack = 2.0f;

bool UsableParameters(int medianAperture, int gradientAperture, float scale,
                      const cv::Mat& frame) {
  if (frame.empty() || frame.depth() != CV_8U) return false;
  if (medianAperture < 1 || medianAperture % 2 == 0) return false;
  if (gradientAperture != 1 && gradientAperture != 3 && gradientAperture != 5 &&
      gradientAperture != 7)
    return false;
  return std::isfinite(scale);
}

bool GoodProportion(const cv::RotatedRect& r) {
  return r.size.width / r.size.height >= kMaxElongation &&
         r.size.height / r.size.width >= kMaxElongation;
}

Contours ExternalContours(const cv::Mat& mask) {
  Contours contours;
  cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  return contours;
}

// Page-like contours of the border-cleared mask: large enough, not a sliver,
// and nearly filling their rectangle.
Contours FirstPass(const cv::Mat& cleared, float minAreaFraction) {
  const double minArea =
      std::max(kFirstPassMinArea, double(minAreaFraction)) * cleared.rows * cleared.cols;
  Contours kept;
  Contour hull;
  for (Contour& c : ExternalContours(cleared)) {
    const cv::RotatedRect r = LegacyMinAreaRect(c);
    const float area = r.size.width * r.size.height;
    if (area < minArea) continue;
    if (r.size.width / r.size.height < kMaxElongation ||
        r.size.height / r.size.width < kMaxElongation)
      continue;
    cv::convexHull(c, hull);
    if (cv::contourArea(hull) / area >= kMinHullFill) kept.push_back(std::move(c));
  }
  return kept;
}

// Second chance on the uncleared mask for pages that reach the frame border:
// plain contours are kept by size and proportion, large pieces in a frame
// corner are closed through the corner, thin pieces in a corner are erased.
Contours FallbackPass(cv::Mat& edges, float minAreaFraction) {
  const int rows = edges.rows;
  const int cols = edges.cols;
  const double minArea = double(rows) * minAreaFraction * cols;
  Contours plain, largeCorners, thinCorners;
  for (Contour& c : ExternalContours(edges)) {
    const cv::Rect b = cv::boundingRect(c);
    const cv::RotatedRect r = LegacyMinAreaRect(c);
    if (r.size.width == 0 || r.size.height == 0) continue;
    const bool top = b.y <= 1;
    const bool bottom = b.y + b.height >= rows - 1;
    const bool left = b.x <= 1;
    const bool right = b.x + b.width >= cols - 1;
    const bool good = GoodProportion(r);
    if (top != bottom && left != right) {
      if (!good) {
        thinCorners.push_back(std::move(c));
        continue;
      }
      if (b.width * b.height > (rows * cols) / 3) {
        largeCorners.push_back(std::move(c));
        continue;
      }
    }
    if (good && r.size.width * r.size.height > minArea) plain.push_back(std::move(c));
  }
  edges.setTo(0);
  for (size_t i = 0; i < plain.size(); ++i)
    cv::drawContours(edges, plain, int(i), cv::Scalar(255), cv::FILLED, cv::LINE_8);
  for (const Contour& c : largeCorners) CloseCornerRegion(edges, false, c);
  for (const Contour& c : thinCorners) CloseCornerRegion(edges, true, c);
  return ExternalContours(edges);
}

bool BoxesOverlapByHalf(const cv::Rect& bi, const cv::Rect& bj) {
  const int x1 = std::max(bi.x, bj.x);
  const int x2 = std::min(bi.x + bi.width, bj.x + bj.width);
  const int y1 = std::max(bi.y, bj.y);
  const int y2 = std::min(bi.y + bi.height, bj.y + bj.height);
  if (x1 > x2 || y1 > y2) return false;
  const float overlap = float((x2 - x1) * (y2 - y1));
  return overlap / float(bi.width * bi.height) >= kMergeOverlap ||
         overlap / float(bj.width * bj.height) >= kMergeOverlap;
}

// Joins contours whose upright boxes overlap by half of either box, until
// no pair is left to join.
void MergeOverlapping(Contours& contours) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (size_t i = 0; i < contours.size() && !merged; ++i) {
      for (size_t j = i + 1; j < contours.size(); ++j) {
        if (!BoxesOverlapByHalf(cv::boundingRect(contours[i]), cv::boundingRect(contours[j])))
          continue;
        contours[i].insert(contours[i].end(), contours[j].begin(), contours[j].end());
        contours.erase(contours.begin() + j);
        merged = true;
        break;
      }
    }
  }
}

}  // namespace

namespace {

bool SearchDocumentRegions(std::vector<cv::RotatedRect>& regions, int medianAperture,
                           int gradientAperture, float scale, float minAreaFraction,
                           const cv::Mat& frame, double thresholdFactor) {
  regions.clear();
  if (!UsableParameters(medianAperture, gradientAperture, scale, frame)) return false;
  if (double(scale) < 0.1) scale = 0.1f;

  cv::Mat reduced;
  ResizeLinearOnCaller(frame, reduced, scale);
  if (reduced.empty()) return false;
  cv::Mat edges = BuildEdgeMask(reduced, medianAperture, gradientAperture, thresholdFactor);

  // Lines that run into a sheet's outline and on to the frame border (the
  // edge of a hard shadow, a cable) would take the sheet with them when the
  // border is cleared, and stubs of them would widen its rectangle; the
  // first look is at solid areas only.
  cv::Mat solid = SolidAreas(edges, kSolidRadius);
  ClearBorderEdges(solid);
  Contours kept = FirstPass(solid, minAreaFraction);
  if (kept.empty()) {
    cv::Mat cleared = edges.clone();
    ClearBorderEdges(cleared);
    kept = FirstPass(cleared, minAreaFraction);
  }
  if (kept.empty()) kept = FallbackPass(edges, minAreaFraction);
  MergeOverlapping(kept);
  if (kept.empty()) return false;

  // The reduced search places sides to within a reduced pixel and the
  // width of the edge band; the frame itself places them to about a frame
  // pixel. Sides are then moved in by the gradient aperture's half, as the
  // band was meant to be taken off.
  RegionReach reach;
  reach.inward = kReachInward / scale;
  reach.outside = kReachOutside / scale;
  reach.slack = kSlack / scale;
  reach.shrink = 0.5f * gradientAperture / scale;
  // Reduced pixel centres sit at (x + 0.5) / scale - 0.5 in the frame.
  auto toFrame = [scale](cv::Point2f p) {
    return cv::Point2f((p.x + 0.5f) / scale - 0.5f, (p.y + 0.5f) / scale - 0.5f);
  };
  Contour hull;
  std::vector<cv::Point2f> outline;
  for (const Contour& c : kept) {
    const cv::RotatedRect r = ChooseRegionRect(LegacyMinAreaRect(c), cv::boundingRect(c));
    const cv::RotatedRect full(toFrame(r.center),
                               cv::Size2f(r.size.width / scale, r.size.height / scale), r.angle);
    cv::convexHull(c, hull);
    outline.clear();
    for (const cv::Point& p : hull) outline.push_back(toFrame(cv::Point2f(p)));
    regions.push_back(RefineRegion(frame, full, outline, reach));
  }
  return true;
}

}  // namespace

// Frames come from outside (cameras, servers, callers): one too small for
// the reduced search, or anything else OpenCV refuses, is "nothing found",
// never an exception on a worker thread or through an export.
bool FindDocumentRegions(std::vector<cv::RotatedRect>& regions, int medianAperture,
                         int gradientAperture, float scale, float minAreaFraction,
                         const cv::Mat& frame, double thresholdFactor) {
  regions.clear();
  const double s = double(scale) < 0.1 ? 0.1 : double(scale);
  if (frame.empty() || !(frame.cols * s >= 1.0) || !(frame.rows * s >= 1.0)) return false;
  try {
    return SearchDocumentRegions(regions, medianAperture, gradientAperture, scale, minAreaFraction, frame,
                                 thresholdFactor);
  } catch (const cv::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  regions.clear();
  return false;
}

bool FindDocumentOutline(cv::RotatedRect& outline, int medianAperture, int gradientAperture,
                         float scale, float minAreaFraction, const cv::Mat& frame,
                         double thresholdFactor) {
  std::vector<cv::RotatedRect> regions;
  if (!FindDocumentRegions(regions, medianAperture, gradientAperture, scale, minAreaFraction,
                           frame, thresholdFactor) ||
      regions.empty())
    return false;
  std::vector<cv::Point> corners;
  for (const cv::RotatedRect& r : regions) {
    const std::vector<cv::Point> c = RotatedRectCorners(r);
    corners.insert(corners.end(), c.begin(), c.end());
  }
  outline = LegacyMinAreaRect(corners);
  return true;
}

}  // namespace mvcam
