#include "imaging/geometry/page_warp.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>

#include "imaging/geometry/edge_fit.h"
#include "imaging/geometry/edge_line.h"
#include "imaging/geometry/edge_mask.h"
#include "imaging/geometry/faint_side.h"
#include "imaging/geometry/median_filter.h"
#include "imaging/geometry/rotated_rect_corners.h"

namespace mvcam {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kStripFraction = 0.03f;
constexpr double kThetaStep = 0.003490658503988659;  // 0.2 degrees
constexpr double kWindow = 10.0;                       // degrees either side
constexpr double kDirectionTolerance = 20.0;           // degrees
// Largest page side we build; beyond it the crossing is numerically meaningless.
constexpr float kMaxSide = 1 << 20;
// How far from a side's coarse line its edge is looked for, reduced pixels,
// and how steeply it may run against that line.
constexpr float kFitReach = 3.0f;
constexpr float kFitMaxSlope = 0.1f;

cv::Mat ToGrey(const cv::Mat& source) {
  if (source.channels() == 1) return source;
  cv::Mat grey;
  cv::cvtColor(source, grey, source.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  return grey;
}

PageEdges ReducedGradients(const cv::Mat& source, float s, int medianAperture,
                           int gradientAperture, double thresholdFactor) {
  // Reduced before it is made grey: the grey conversion then works on a
  // twenty-fifth of the pixels. At the scale the capture uses (a fifth) the
  // reduction only picks pixels, and the two orders give the same picture.
  cv::Mat reduced;
  cv::resize(source, reduced, cv::Size(), s, s, cv::INTER_LINEAR);
  reduced = MedianFilter(ToGrey(reduced), medianAperture);
  cv::Mat gx, gy;
  cv::Sobel(reduced, gx, CV_32F, 1, 0, gradientAperture, 1, 0, cv::BORDER_DEFAULT);
  cv::Sobel(reduced, gy, CV_32F, 0, 1, gradientAperture, 1, 0, cv::BORDER_DEFAULT);
  PageEdges g;
  cv::phase(gx, gy, g.direction, true);
  const cv::Mat magnitude = cv::abs(gx) + cv::abs(gy);
  g.edges = ThresholdGradient(magnitude, EdgeThreshold(magnitude, thresholdFactor));
  return g;
}

// One wrap into [-90, 90] the way side and edge directions are compared.
double WrapDirection(double d) {
  if (d > 90) return d - 180;
  if (d < -90) return d + 180;
  return d;
}

bool DirectionMatches(double e, double d) {
  return std::fabs(e - d) < kDirectionTolerance ||
         (e > 70 && std::fabs(e - 180 - d) < kDirectionTolerance) ||
         (e < -70 && std::fabs(e + 180 - d) < kDirectionTolerance);
}

// Edge pixels inside the strip whose edge runs along direction d (degrees).
cv::Mat SideMask(const PageEdges& g, const cv::RotatedRect& strip, double d) {
  cv::Mat stripMask = cv::Mat::zeros(g.edges.size(), CV_8U);
  const std::vector<std::vector<cv::Point>> polys = {RotatedRectCorners(strip)};
  cv::fillPoly(stripMask, polys, cv::Scalar(255), cv::LINE_8);
  cv::Mat side = cv::Mat::zeros(g.edges.size(), CV_8U);
  const cv::Rect bounds = cv::boundingRect(polys[0]) & cv::Rect(0, 0, side.cols, side.rows);
  for (int y = bounds.y; y < bounds.y + bounds.height; ++y) {
    const uchar* e = g.edges.ptr<uchar>(y);
    const uchar* m = stripMask.ptr<uchar>(y);
    const float* dir = g.direction.ptr<float>(y);
    uchar* out = side.ptr<uchar>(y);
    for (int x = bounds.x; x < bounds.x + bounds.width; ++x) {
      if (e[x] && m[x] && DirectionMatches(WrapDirection(dir[x] + 90.0), d)) out[x] = 255;
    }
  }
  return side;
}

// A line of the reduced picture in frame pixels: reduced pixel centres sit
// at (x + 0.5) / s - 0.5 in the frame.
EdgeLine ReducedLineInFrame(const EdgeLine& line, float s) {
  EdgeLine out = line;
  const double shift = (0.5 * s - 0.5) * (std::cos(line.theta) + std::sin(line.theta));
  out.rho = (line.rho - shift) / s;
  return out;
}

// A side of the outline, which was only scaled down: scaled back up.
EdgeLine OutlineSideInFrame(const EdgeLine& line, float s) {
  EdgeLine out = line;
  out.rho = line.rho / s;
  return out;
}

// corners[k] is where side k meets side k + 1; false for parallel sides.
bool CrossNeighbours(const std::array<EdgeLine, 4>& lines, std::array<cv::Point2f, 4>& corners) {
  for (size_t k = 0; k < 4; ++k) {
    cv::Point2d p;
    if (!IntersectLines(lines[k], lines[(k + 1) % 4], p)) return false;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    corners[k] = cv::Point2f(float(p.x), float(p.y));
  }
  return true;
}

// Replaces each side's line by the edge fitted in the frame along the side
// between its corners, where one is found. True when any line changed.
bool FitSidesInFrame(const cv::Mat& frame, float reach, std::array<EdgeLine, 4>& lines,
                     const std::array<cv::Point2f, 4>& corners) {
  const cv::Point2f centroid = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
  std::array<EdgeSearch, 4> searches;
  std::array<bool, 4> searched{};
  for (size_t k = 0; k < 4; ++k) {
    EdgeSearch& search = searches[k];
    search.from = corners[(k + 3) % 4];
    search.to = corners[k];
    const cv::Point2f span = search.to - search.from;
    const double length = cv::norm(span);
    if (!(length > 0) || length > kMaxSide) continue;
    cv::Point2f normal(-span.y / float(length), span.x / float(length));
    if (normal.dot((search.from + search.to) * 0.5f - centroid) < 0) normal = -normal;
    search.outward = normal;
    search.inward = reach;
    search.outside = reach;
    search.maxSlope = kFitMaxSlope;
    searched[k] = true;
  }
  // The four sides side by side: each writes only its own entry.
  std::array<EdgeFit, 4> fits;
  cv::parallel_for_(cv::Range(0, 4), [&](const cv::Range& range) {
    for (int k = range.start; k < range.end; ++k)
      if (searched[size_t(k)]) fits[size_t(k)] = FitEdgeNear(frame, searches[size_t(k)]);
  }, 4);
  bool changed = false;
  for (size_t k = 0; k < 4; ++k) {
    const EdgeFit& fit = fits[k];
    if (!fit.found) continue;
    const EdgeSearch& search = searches[k];
    const cv::Point2f normal = search.outward;
    const double length = cv::norm(search.to - search.from);
    const cv::Point2f p0 = search.from + normal * float(fit.offset);
    const cv::Point2f p1 = search.to + normal * float(fit.offset + fit.slope * length);
    lines[k] = LineFromPoints(p0, p1);
    changed = true;
  }
  return changed;
}

// Opposite sides whose vanishing point's scale k lies this close to 1 are
// parallel in the picture, to within what corners found to a pixel can
// tell (a camera leaning less than about half a degree).
constexpr double kParallel = 0.004;
// Focal lengths of document cameras, in frame diagonals.
constexpr double kShortestFocal = 0.5;
constexpr double kTypicalFocal = 0.8;
constexpr double kLongestFocal = 1.5;

// Width over height of the rectangle whose picture the four corners are
// (sorted as below: bottom right, bottom left, top left, top right of the
// upright page), for a camera with square pixels whose axis meets the
// frame at its centre: the two vanishing points of the page's sides give
// the focal length, and with it the sides' true directions and lengths up
// to one scale. 0 when a pair of opposite sides is parallel in the picture
// (a vanishing point at infinity: the camera's focal length cannot be told,
// and with a camera square above one pair of sides the side lengths are
// right as they are).
double PageProportion(const std::array<cv::Point2f, 4>& corners, cv::Size frame) {
  const cv::Point2d principal((frame.width - 1) / 2.0, (frame.height - 1) / 2.0);
  auto point = [&](int i) {
    const cv::Point2d p = cv::Point2d(corners[size_t(i)]) - principal;
    return cv::Vec3d(p.x, p.y, 1);
  };
  // m1 the page's origin (top left), m2 along its width, m3 along its
  // height, m4 the far corner.
  const cv::Vec3d m1 = point(2), m2 = point(3), m3 = point(1), m4 = point(0);
  const double d2 = m2.cross(m4).dot(m3), d3 = m3.cross(m4).dot(m2);
  if (std::fabs(d2) < 1e-9 || std::fabs(d3) < 1e-9) return 0;
  const double k2 = m1.cross(m4).dot(m3) / d2;
  const double k3 = m1.cross(m4).dot(m2) / d3;
  if (!std::isfinite(k2) || !std::isfinite(k3)) return 0;
  if (std::fabs(k2 - 1) < kParallel || std::fabs(k3 - 1) < kParallel) return 0;
  const cv::Vec3d n2 = k2 * m2 - m1, n3 = k3 * m3 - m1;
  // The focal length the vanishing points give, kept within what document
  // cameras have (a field of view of about 35 to 90 degrees across the
  // diagonal): with little perspective the vanishing points lie far out and
  // the estimate is loose, but then the proportions hardly depend on it.
  const double diagonal = std::hypot(frame.width, frame.height);
  double focal = kTypicalFocal * diagonal;
  const double estimate = -(n2[0] * n3[0] + n2[1] * n3[1]) / (n2[2] * n3[2]);
  if (estimate > 0 && std::isfinite(estimate))
    focal = std::clamp(std::sqrt(estimate), kShortestFocal * diagonal, kLongestFocal * diagonal);
  const double ff = focal * focal;
  const double across = (n2[0] * n2[0] + n2[1] * n2[1]) / ff + n2[2] * n2[2];
  const double along = (n3[0] * n3[0] + n3[1] * n3[1]) / ff + n3[2] * n3[2];
  if (!(across > 0) || !(along > 0)) return 0;
  const double proportion = std::sqrt(across / along);
  return std::isfinite(proportion) && proportion > 0 ? proportion : 0;
}

}  // namespace

namespace {

// The search arguments an edge search and a page warp are built with.
bool UsableArguments(const cv::Mat& source, int medianAperture, float scale, int gradientAperture) {
  if (source.empty() || source.depth() != CV_8U) return false;
  if (medianAperture < 1 || medianAperture % 2 == 0) return false;
  if (gradientAperture != 1 && gradientAperture != 3 && gradientAperture != 5 &&
      gradientAperture != 7)
    return false;
  return std::isfinite(scale);
}

// Large enough for the reduced search.
bool LargeEnough(const cv::Mat& source, float scale) {
  const double s = double(scale) < 0.1 ? 0.1 : double(scale);
  return !source.empty() && source.cols * s >= 1.0 && source.rows * s >= 1.0;
}

// `given` holds the edges of the reduced source when the caller built them
// already (FindPageEdges), else it is null and they are built here.
cv::Mat BuildPageWarp(const cv::RotatedRect& outline, cv::Size& pageSize, int medianAperture,
                      int margin, float scale, const cv::Mat& source, double thresholdFactor,
                      int gradientAperture, const PageEdges* given) {
  pageSize = cv::Size(0, 0);
  if (!UsableArguments(source, medianAperture, scale, gradientAperture)) return cv::Mat();
  const float s = double(scale) < 0.1 ? 0.1f : scale;
  if (!std::isfinite(outline.center.x) || !std::isfinite(outline.center.y) ||
      !std::isfinite(outline.angle) || !(std::fabs(outline.size.width) < kMaxSide) ||
      !(std::fabs(outline.size.height) < kMaxSide))
    return cv::Mat();

  const float L = std::max(outline.size.width, outline.size.height);
  const int t = int(int(L * kStripFraction) * s);
  const PageEdges g =
      given ? *given : ReducedGradients(source, s, medianAperture, gradientAperture, thresholdFactor);
  if (g.edges.empty() || g.edges.size() != g.direction.size()) return cv::Mat();

  const float cx = outline.center.x * s;
  const float cy = outline.center.y * s;
  const float w = outline.size.width * s;
  const float h = outline.size.height * s;
  const float a = outline.angle;
  const cv::RotatedRect reduced(cv::Point2f(cx, cy), cv::Size2f(w, h), a);
  const int q = t / 4;

  struct Side {
    cv::Point2f stripCentre;
    cv::Size2f stripSize;
    float direction;
    cv::Point2f from, to;
  };
  const std::array<Side, 4> sides = {{
      {{cx, cy - h / 2 + q}, {w, float(t)}, a, {cx - w / 2, cy - h / 2}, {cx + w / 2, cy - h / 2}},
      {{cx + w / 2 - q, cy}, {float(t), h}, a + 90, {cx + w / 2, cy - h / 2}, {cx + w / 2, cy + h / 2}},
      {{cx, cy + h / 2 - q}, {w, float(t)}, a, {cx + w / 2, cy + h / 2}, {cx - w / 2, cy + h / 2}},
      {{cx - w / 2 + q, cy}, {float(t), h}, a + 90, {cx - w / 2, cy + h / 2}, {cx - w / 2, cy - h / 2}},
  }};

  std::array<EdgeLine, 4> lines;
  // The four sides side by side: each writes only its own line.
  cv::parallel_for_(cv::Range(0, 4), [&](const cv::Range& range) {
    std::vector<EdgeLine> found;
    for (int k = range.start; k < range.end; ++k) {
      const Side& side = sides[size_t(k)];
      const cv::RotatedRect strip(RotateAboutCentre(reduced, side.stripCentre), side.stripSize, a);
      const double d = WrapDirection(side.direction);
      const int votes = int(std::max(side.stripSize.width, side.stripSize.height) / 3);
      FindStrongestLine(SideMask(g, strip, d), found, votes, 1, kThetaStep,
                        (d + 90 - kWindow) / 180 * kPi, (d + 90 + kWindow) / 180 * kPi);
      lines[size_t(k)] = found.empty()
                             ? OutlineSideInFrame(LineFromPoints(RotateAboutCentre(reduced, side.from),
                                                                 RotateAboutCentre(reduced, side.to)),
                                                  s)
                             : ReducedLineInFrame(found.front(), s);
    }
  }, 4);

  std::array<cv::Point2f, 4> corners;
  if (!CrossNeighbours(lines, corners)) return cv::Mat();
  // The reduced search is good to a reduced pixel; the frame places each
  // edge to about a frame pixel, and finds edges the strips missed next to
  // the outline's sides.
  if (FitSidesInFrame(source, kFitReach / s, lines, corners) && !CrossNeighbours(lines, corners))
    return cv::Mat();
  // A side that shows too little to be found (pale desk, shadow) is placed
  // from the other three rather than left on the print or the desk.
  if (PlaceFaintSide(source, lines) && !CrossNeighbours(lines, corners)) return cv::Mat();

  cv::Point2f centroid(0, 0);
  for (const cv::Point2f& p : corners) centroid += p;
  centroid *= 0.25f;
  auto turn = [&](const cv::Point2f& p) {
    double phi = std::atan2(p.y - centroid.y, p.x - centroid.x);
    return phi < 0 ? phi + kTwoPi : phi;
  };
  std::stable_sort(corners.begin(), corners.end(),
                   [&](const cv::Point2f& l, const cv::Point2f& r) { return turn(l) < turn(r); });

  // With perspective, the page's proportions follow from the corners and
  // the camera that saw them (PageProportion), not from the sides' lengths,
  // which it stretches unequally: the longer of the two sides across the
  // page keeps its length (the side nearer the camera, seen sharpest) and
  // the other direction follows from the proportions. Without, the bottom
  // and left sides give the size.
  const float bottomEdge = float(cv::norm(corners[0] - corners[1]));
  const float topEdge = float(cv::norm(corners[3] - corners[2]));
  const float leftEdge = float(cv::norm(corners[1] - corners[2]));
  const float rightEdge = float(cv::norm(corners[0] - corners[3]));
  if (!(bottomEdge < kMaxSide) || !(leftEdge < kMaxSide) || !(topEdge < kMaxSide) ||
      !(rightEdge < kMaxSide))
    return cv::Mat();
  float across = bottomEdge, along = leftEdge;
  const double proportion = PageProportion(corners, source.size());
  if (proportion > 0) {
    across = std::max(bottomEdge, topEdge);
    along = std::max(leftEdge, rightEdge);
    if (across / along >= proportion)
      across = float(along * proportion);
    else
      along = float(across / proportion);
  }
  const int64_t W64 = int64_t(int(across)) - 2 * int64_t(margin);
  const int64_t H64 = int64_t(int(along)) - 2 * int64_t(margin);
  if (W64 <= 0 || H64 <= 0 || W64 >= kMaxSide || H64 >= kMaxSide) return cv::Mat();
  const int W = int(W64);
  const int H = int(H64);

  const float m = float(margin);
  const cv::Point2f targets[4] = {{W + m - 1, H + m - 1}, {-m, H + m - 1}, {-m, -m}, {W + m - 1, -m}};
  pageSize = cv::Size(W, H);
  return cv::getPerspectiveTransform(corners.data(), targets);
}

}  // namespace

// A source too small for the reduced search, or anything else OpenCV
// refuses, gives no page rather than an exception through the capture.
cv::Mat ComputePageWarp(const cv::RotatedRect& outline, cv::Size& pageSize, int medianAperture,
                        int margin, float scale, const cv::Mat& source, double thresholdFactor,
                        int gradientAperture, const PageEdges* edges) {
  pageSize = cv::Size(0, 0);
  if (!LargeEnough(source, scale)) return cv::Mat();
  try {
    return BuildPageWarp(outline, pageSize, medianAperture, margin, scale, source, thresholdFactor,
                         gradientAperture, edges);
  } catch (const cv::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  pageSize = cv::Size(0, 0);
  return cv::Mat();
}

PageEdges FindPageEdges(const cv::Mat& source, int medianAperture, float scale, double thresholdFactor,
                        int gradientAperture) {
  if (!LargeEnough(source, scale) || !UsableArguments(source, medianAperture, scale, gradientAperture))
    return PageEdges();
  try {
    return ReducedGradients(source, double(scale) < 0.1 ? 0.1f : scale, medianAperture, gradientAperture,
                            thresholdFactor);
  } catch (const cv::Exception&) {
  } catch (const std::bad_alloc&) {
  }
  return PageEdges();
}

}  // namespace mvcam
