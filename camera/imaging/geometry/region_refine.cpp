#include "imaging/geometry/region_refine.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "imaging/geometry/calling_thread.h"
#include "imaging/geometry/edge_fit.h"
#include "imaging/geometry/legacy_min_area_rect.h"

namespace mvcam {

namespace {

constexpr double kPi = 3.141592653589793;
// Sides must agree on a turn to within this many degrees to apply it.
constexpr double kTurnAgreement = 0.6;
constexpr double kMaxTurn = 4.0;

struct SideFits {
  std::array<EdgeFit, 4> fits;
  std::array<double, 4> lengths;
};

// Sides in clockwise order (top, right, bottom, left), each searched from
// the corner where it starts, so that walking along a side the outward
// normal points to the left: a turn of the page by phi shows on every side
// as the same slope -tan(phi).
SideFits FitSides(const cv::Mat& frame, const cv::RotatedRect& r, const RegionReach& reach) {
  const double a = r.angle * kPi / 180;
  const cv::Point2f u(float(std::cos(a)), float(std::sin(a)));
  const cv::Point2f v(-u.y, u.x);
  const float hw = r.size.width / 2, hh = r.size.height / 2;
  const cv::Point2f c = r.center;
  const cv::Point2f tl = c - u * hw - v * hh, tr = c + u * hw - v * hh;
  const cv::Point2f br = c + u * hw + v * hh, bl = c - u * hw + v * hh;
  const std::array<EdgeSearch, 4> searches = {{
      {tl, tr, -v, reach.inward, reach.outside},
      {tr, br, u, reach.inward, reach.outside},
      {br, bl, v, reach.inward, reach.outside},
      {bl, tl, -u, reach.inward, reach.outside},
  }};
  SideFits sides;
  // The four sides side by side: each writes only its own entry.
  ForEachIndex(4, [&](int k) {
    sides.fits[size_t(k)] = FitEdgeNear(frame, searches[size_t(k)]);
    sides.lengths[size_t(k)] = cv::norm(searches[size_t(k)].to - searches[size_t(k)].from);
  });
  return sides;
}

// The turn (degrees) all found sides agree on, or 0.
double AgreedTurn(const SideFits& sides) {
  std::vector<double> turns;
  for (const EdgeFit& f : sides.fits)
    if (f.found) turns.push_back(-std::atan(f.slope) * 180 / kPi);
  if (turns.size() < 2) return 0;
  std::sort(turns.begin(), turns.end());
  const double median = turns[turns.size() / 2];
  for (double t : turns)
    if (std::fabs(t - median) > kTurnAgreement) return 0;
  return std::fabs(median) <= kMaxTurn ? median : 0;
}

}  // namespace

cv::RotatedRect RefineRegion(const cv::Mat& frame, const cv::RotatedRect& rect,
                             const std::vector<cv::Point2f>& outline, const RegionReach& reach) {
  cv::RotatedRect r = rect;
  SideFits sides = FitSides(frame, r, reach);
  const double turn = AgreedTurn(sides);
  if (turn != 0) {
    r.angle += float(turn);
    sides = FitSides(frame, r, reach);
  }

  const double a = r.angle * kPi / 180;
  const cv::Point2f u(float(std::cos(a)), float(std::sin(a)));
  const cv::Point2f v(-u.y, u.x);
  const std::array<cv::Point2f, 4> normals = {-v, u, v, -u};
  const std::array<float, 4> halves = {r.size.height / 2, r.size.width / 2, r.size.height / 2,
                                       r.size.width / 2};

  // Outward movement of each side: onto the outermost point of its edge
  // when that lies within the slack of the outline's own outermost point.
  std::array<float, 4> move;
  for (size_t k = 0; k < 4; ++k) {
    float reachOut = -std::numeric_limits<float>::infinity();
    for (const cv::Point2f& p : outline)
      reachOut = std::max(reachOut, (p - r.center).dot(normals[k]) - halves[k]);
    if (outline.empty()) reachOut = 0;
    const EdgeFit& f = sides.fits[k];
    float m = reachOut;
    if (f.found) {
      m = float(std::max(f.offset, f.offset + f.slope * sides.lengths[k]));
      m = std::clamp(m, -reach.inward, reach.outside);
      // An edge further in than the band's width belongs to something else
      // than what the outline reaches out to there, a second sheet's
      // corner for one: the outline wins, so nothing of that is cut off.
      if (m < reachOut - reach.slack) m = reachOut;
    }
    move[k] = m - reach.shrink;
  }
  const float width = r.size.width + move[1] + move[3];
  const float height = r.size.height + move[0] + move[2];
  if (!(width > 0) || !(height > 0)) return rect;

  r.center += u * ((move[1] - move[3]) / 2) + v * ((move[2] - move[0]) / 2);
  r.size = cv::Size2f(width, height);
  return turn != 0 ? ToLegacyAngle(r) : r;
}

}  // namespace mvcam
