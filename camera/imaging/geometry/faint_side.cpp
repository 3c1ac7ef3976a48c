#include "imaging/geometry/faint_side.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mvcam {

namespace {

// Contrast a page edge shows plainly, in grey levels of paper over desk.
constexpr double kPlainContrast = 20;
// A side is faint below this share of the weakest other side's contrast.
constexpr double kFaintShare = 0.35;
// Where nothing shows, the least contrast that still places a side.
constexpr double kLeastContrast = 6;
// Print beyond a candidate side: samples this much darker than the paper,
// within this many pixels, making up a share between these two.
constexpr double kPrintDarkness = 50;
constexpr double kPrintReach = 24;
constexpr double kPrintShareLow = 0.03, kPrintShareHigh = 0.8;
// The stretch of a side running to a placed side, as shares of its length
// from the far corner, where it must still show the page's edge.
constexpr double kBeforeCorner[2] = {0.75, 0.9};
// How far a placed sheet may be from a standard sheet's proportions.
constexpr double kSheetTolerance = 0.04;
// Stations along a side, and how far on either side of it the two sides'
// brightness is taken (frame pixels, from, to).
constexpr int kStations = 48;
constexpr double kNear = 3, kFar = 10;
// Long over short side of the standard sheets: ISO A and B series, US
// Letter, US Legal.
constexpr double kSheetProportions[] = {1.41421356, 1.29411765, 1.64705882};
// A document camera's focal length in frame diagonals, for the direction a
// side parallel to a seen one runs in.
constexpr double kTypicalFocal = 0.8;

cv::Vec3d Homogeneous(const EdgeLine& l) { return cv::Vec3d(std::cos(l.theta), std::sin(l.theta), -l.rho); }

EdgeLine FromHomogeneous(const cv::Vec3d& h) {
  const double n = std::hypot(h[0], h[1]);
  EdgeLine l;
  l.theta = std::atan2(h[1] / n, h[0] / n);
  l.rho = -h[2] / n;
  return l;
}

bool Cross(const cv::Vec3d& a, const cv::Vec3d& b, cv::Point2d* p) {
  const cv::Vec3d x = a.cross(b);
  if (std::fabs(x[2]) < 1e-12) return false;
  *p = cv::Point2d(x[0] / x[2], x[1] / x[2]);
  return std::isfinite(p->x) && std::isfinite(p->y);
}

// Mean brightness of the three channels at a point, or -1 outside.
double Brightness(const cv::Mat& frame, cv::Point2d p) {
  const int x = int(std::lround(p.x)), y = int(std::lround(p.y));
  if (x < 0 || y < 0 || x >= frame.cols || y >= frame.rows) return -1;
  if (frame.channels() == 1) return frame.at<uchar>(y, x);
  const uchar* px = frame.ptr<uchar>(y) + x * frame.channels();
  return (px[0] + px[1] + px[2]) / 3.0;
}

// The `share` quantile over stations along a to b (0.5 the median) of the
// brightness just inside the page (towards `inside`) less that just
// outside; `valid` the share of stations whose samples all lay in the
// frame.
double SideContrast(const cv::Mat& frame, cv::Point2d a, cv::Point2d b, cv::Point2d inside, double* valid,
                    double share = 0.5) {
  const cv::Point2d along = b - a;
  const double length = std::hypot(along.x, along.y);
  *valid = 0;
  if (!(length > 1)) return 0;
  cv::Point2d n(-along.y / length, along.x / length);
  if (n.dot(inside - a) < 0) n = -n;
  std::vector<double> contrasts;
  for (int i = 0; i < kStations; ++i) {
    const cv::Point2d p = a + along * (0.1 + 0.8 * i / (kStations - 1));
    double in = 0, out = 0;
    int count = 0;
    bool inFrame = true;
    for (double d = kNear; d <= kFar && inFrame; d += 1) {
      const double bi = Brightness(frame, p + n * d), bo = Brightness(frame, p - n * d);
      if (bi < 0 || bo < 0) inFrame = false;
      in += bi;
      out += bo;
      ++count;
    }
    if (inFrame) contrasts.push_back((in - out) / count);
  }
  *valid = double(contrasts.size()) / kStations;
  if (contrasts.empty()) return 0;
  const size_t at = std::min(contrasts.size() - 1, size_t(share * double(contrasts.size())));
  std::nth_element(contrasts.begin(), contrasts.begin() + long(at), contrasts.end());
  return contrasts[at];
}

// Whether print lies just beyond a to b (away from `inside`): among the
// samples of a strip there, some but not most are much darker than the
// paper inside. A desk beyond a page's edge is either all dark or all
// pale; a line of print beyond a candidate side means the side is inside
// the page.
bool PrintBeyond(const cv::Mat& frame, cv::Point2d a, cv::Point2d b, cv::Point2d inside) {
  const cv::Point2d along = b - a;
  const double length = std::hypot(along.x, along.y);
  if (!(length > 1)) return false;
  cv::Point2d n(-along.y / length, along.x / length);
  if (n.dot(inside - a) < 0) n = -n;
  std::vector<double> paper;
  for (int i = 0; i < kStations; ++i) {
    const double v = Brightness(frame, a + along * (0.1 + 0.8 * i / (kStations - 1)) + n * kFar);
    if (v >= 0) paper.push_back(v);
  }
  if (paper.empty()) return false;
  std::nth_element(paper.begin(), paper.begin() + long(paper.size() / 2), paper.end());
  const double dark = paper[paper.size() / 2] - kPrintDarkness;
  int samples = 0, darker = 0;
  for (int i = 0; i < kStations * 2; ++i) {
    const cv::Point2d p = a + along * (0.1 + 0.8 * i / (kStations * 2 - 1));
    for (double d = 2; d <= kPrintReach; d += 2) {
      const double v = Brightness(frame, p - n * d);
      if (v < 0) continue;
      ++samples;
      darker += v < dark;
    }
  }
  if (samples == 0) return false;
  const double share = double(darker) / samples;
  return share > kPrintShareLow && share < kPrintShareHigh;
}

// Long over short side of the rectangle whose picture is the quad p (in
// order round it), seen by a camera of focal length f with its axis through
// `principal`: the quad's corners taken back onto the page's plane.
double WorldProportion(const std::array<cv::Point2d, 4>& p, cv::Point2d principal, double f) {
  // Rays through the corners; the plane's points are s_i * ray_i with
  // s_0 ray_0 + s_2 ray_2 = s_1 ray_1 + s_3 ray_3 (a parallelogram).
  std::array<cv::Vec3d, 4> r;
  for (size_t i = 0; i < 4; ++i) r[i] = cv::Vec3d((p[i].x - principal.x) / f, (p[i].y - principal.y) / f, 1);
  // Solve s_1 r1 + s_3 r3 - s_2 r2 = r0 (s_0 = 1).
  const cv::Matx33d m(r[1][0], r[3][0], -r[2][0], r[1][1], r[3][1], -r[2][1], r[1][2], r[3][2], -r[2][2]);
  cv::Vec3d s;
  if (!cv::solve(m, r[0], s, cv::DECOMP_LU)) return 0;
  const cv::Vec3d q0 = r[0], q1 = s[0] * r[1], q3 = s[1] * r[3];
  const double a = cv::norm(q1 - q0), b = cv::norm(q3 - q0);
  if (!(a > 0) || !(b > 0)) return 0;
  return std::max(a, b) / std::min(a, b);
}

}  // namespace

namespace {

// Whether the side from `start` to `corner` still shows the page's edge
// over kBeforeCorner of its length (or lies outside the frame there).
bool EdgeBeforeCorner(const cv::Mat& frame, cv::Point2d start, cv::Point2d corner, cv::Point2d inside) {
  double valid = 0;
  const double c = SideContrast(frame, start + (corner - start) * kBeforeCorner[0],
                                start + (corner - start) * kBeforeCorner[1], inside, &valid);
  return valid < 0.5 || c >= kPlainContrast;
}

// How far a side that shows little is looked for along its normal, in
// frame diagonals.
constexpr double kShiftReach = 0.06;
// The share of the best side's contrast a moved side must show.
constexpr double kMovedShare = 0.5;
// And how far it may be turned, radians, in steps of this much.
constexpr double kTurnReach = 3 * 3.141592653589793 / 180;
constexpr double kTurnStep = 0.5 * 3.141592653589793 / 180;

// Moves each side that shows far less contrast than the best side (set off
// the page's edge onto the desk or the print by its neighbours' faults)
// along its normal, turning it by a few degrees, to where its edge shows
// plainly, when it does anywhere within reach. True when any side moved.
bool ShiftWeakSides(const cv::Mat& frame, std::array<EdgeLine, 4>& lines) {
  bool moved = false;
  for (int pass = 0; pass < 2; ++pass) {
    std::array<cv::Vec3d, 4> h;
    for (size_t k = 0; k < 4; ++k) h[k] = Homogeneous(lines[k]);
    std::array<cv::Point2d, 4> corners;
    for (size_t k = 0; k < 4; ++k)
      if (!Cross(h[k], h[(k + 1) % 4], &corners[k])) return moved;
    const cv::Point2d centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;
    std::array<double, 4> contrast{};
    for (size_t k = 0; k < 4; ++k) {
      double valid = 0;
      contrast[k] = SideContrast(frame, corners[(k + 3) % 4], corners[k], centre, &valid);
      if (valid < 0.5) return moved;
    }
    const double strongest = *std::max_element(contrast.begin(), contrast.end());
    if (strongest < kPlainContrast) return moved;
    bool any = false;
    for (size_t k = 0; k < 4; ++k) {
      if (contrast[k] >= kFaintShare * strongest) continue;
      const double reach = kShiftReach * std::hypot(frame.cols, frame.rows);
      // Turned about the side's middle and moved along its normal: the
      // line through middle + shift * normal at normal angle theta + turn.
      const cv::Point2d middle = (corners[(k + 3) % 4] + corners[k]) * 0.5;
      const cv::Point2d normal(std::cos(lines[k].theta), std::sin(lines[k].theta));
      const auto lineAt = [&](double turn, double shift) {
        EdgeLine l;
        l.theta = lines[k].theta + turn;
        const cv::Point2d through = middle + normal * shift;
        l.rho = through.x * std::cos(l.theta) + through.y * std::sin(l.theta);
        return l;
      };
      const auto score = [&](const EdgeLine& l) {
        const cv::Vec3d hl = Homogeneous(l);
        cv::Point2d from, to;
        if (!Cross(h[(k + 3) % 4], hl, &from) || !Cross(hl, h[(k + 1) % 4], &to)) return -1e9;
        double valid = 0;
        const double c = SideContrast(frame, from, to, centre, &valid);
        if (valid < 0.5 || PrintBeyond(frame, from, to, centre)) return -1e9;
        return c;
      };
      double best = contrast[k], bestTurn = 0, bestShift = 0;
      for (double turn = -kTurnReach; turn <= kTurnReach + 1e-9; turn += kTurnStep)
        for (double shift = -reach; shift <= reach; shift += 2) {
          const double c = score(lineAt(turn, shift));
          if (c > best) best = c, bestTurn = turn, bestShift = shift;
        }
      // Refined to the pixel about the best.
      const double coarseTurn = bestTurn, coarseShift = bestShift;
      for (double turn = coarseTurn - kTurnStep / 2; turn <= coarseTurn + kTurnStep / 2 + 1e-9; turn += kTurnStep / 4)
        for (double shift = coarseShift - 2; shift <= coarseShift + 2; shift += 1) {
          const double c = score(lineAt(turn, shift));
          if (c > best) best = c, bestTurn = turn, bestShift = shift;
        }
      // Moved only onto an edge that shows like the page's others.
      if (best >= kMovedShare * strongest && (bestShift != 0 || bestTurn != 0)) {
        lines[k] = lineAt(bestTurn, bestShift);
        any = moved = true;
      }
    }
    if (!any) break;
  }
  return moved;
}

}  // namespace

bool PlaceFaintSide(const cv::Mat& frame, std::array<EdgeLine, 4>& lines) {
  if (frame.empty() || frame.depth() != CV_8U) return false;
  const bool shifted = ShiftWeakSides(frame, lines);
  std::array<cv::Vec3d, 4> h;
  for (size_t k = 0; k < 4; ++k) h[k] = Homogeneous(lines[k]);
  std::array<cv::Point2d, 4> corners;  // corners[k]: side k meets side k + 1
  for (size_t k = 0; k < 4; ++k)
    if (!Cross(h[k], h[(k + 1) % 4], &corners[k])) return shifted;
  const cv::Point2d centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25;

  std::array<double, 4> contrast{};
  for (size_t k = 0; k < 4; ++k) {
    double valid = 0;
    contrast[k] = SideContrast(frame, corners[(k + 3) % 4], corners[k], centre, &valid);
    // A side mostly outside the frame shows nothing either way.
    if (valid < 0.5) return shifted;
  }
  const size_t k = size_t(std::min_element(contrast.begin(), contrast.end()) - contrast.begin());
  double others = 1e9;
  for (size_t j = 0; j < 4; ++j)
    if (j != k) others = std::min(others, contrast[j]);
  if (others < kPlainContrast || contrast[k] >= kFaintShare * others) return shifted;

  // The opposite side o and the two sides a1, a2 that run from it to the
  // faint side.
  const size_t o = (k + 2) % 4, a1 = (k + 1) % 4, a2 = (k + 3) % 4;
  const cv::Point2d c1 = corners[a1];  // a1 meets o
  const cv::Point2d c2 = corners[o];   // o meets a2
  // Where the faint side's direction vanishes: on o, at right angles (seen
  // through the camera) to where a1 and a2 meet.
  const cv::Point2d principal((frame.cols - 1) / 2.0, (frame.rows - 1) / 2.0);
  const double f = kTypicalFocal * std::hypot(frame.cols, frame.rows);
  const cv::Vec3d va = h[a1].cross(h[a2]);
  const cv::Vec3d perpendicular((va[0] - principal.x * va[2]) / (f * f), (va[1] - principal.y * va[2]) / (f * f),
                                va[2] - principal.x * (va[0] - principal.x * va[2]) / (f * f) -
                                    principal.y * (va[1] - principal.y * va[2]) / (f * f));
  cv::Vec3d vo = h[o].cross(perpendicular);
  if (cv::norm(vo) < 1e-12) return shifted;

  // The faint side through the point t along a1 from c1, towards the old
  // faint side; its corners and proportion.
  const cv::Point2d farCorner = corners[k];  // a1 meets the faint side
  const double length = cv::norm(farCorner - c1);
  if (!(length > 1)) return shifted;
  const cv::Point2d u = (farCorner - c1) / length;
  struct Placement {
    cv::Vec3d line;
    cv::Point2d p1, p2;
    double proportion = 0, contrast = -1e9;
    bool ok = false;
  };
  auto place = [&](double t) {
    Placement pl;
    pl.p1 = c1 + u * t;
    const cv::Vec3d point(pl.p1.x, pl.p1.y, 1);
    pl.line = point.cross(vo);
    if (cv::norm(cv::Vec2d(pl.line[0], pl.line[1])) < 1e-12) return pl;
    if (!Cross(pl.line, h[a2], &pl.p2)) return pl;
    pl.proportion = WorldProportion({c1, c2, pl.p2, pl.p1}, principal, f);
    pl.ok = pl.proportion > 0;
    return pl;
  };
  // Positions that give about the proportions of a standard sheet.
  const auto sheetLike = [](double proportion) {
    for (double p : kSheetProportions)
      if (std::fabs(proportion / p - 1) <= kSheetTolerance) return true;
    return false;
  };
  Placement best;
  std::vector<Placement> tried;
  const double step = std::max(1.0, length / 1000);
  for (double t = 0.4 * length; t <= 1.8 * length; t += step) {
    Placement pl = place(t);
    if (!pl.ok || !sheetLike(pl.proportion)) continue;
    double valid = 0;
    pl.contrast = SideContrast(frame, pl.p1, pl.p2, (c1 + c2) * 0.5, &valid);
    if (valid < 0.5 || PrintBeyond(frame, pl.p1, pl.p2, (c1 + c2) * 0.5)) continue;
    // The two sides that run to it still show the page's edge shortly
    // before they reach it: beyond the page they would run over desk alone.
    const cv::Point2d inside = (c1 + c2 + pl.p1 + pl.p2) * 0.25;
    if (!EdgeBeforeCorner(frame, c1, pl.p1, inside) || !EdgeBeforeCorner(frame, c2, pl.p2, inside)) continue;
    if (pl.contrast > best.contrast) best = pl;
    tried.push_back(pl);
  }
  if (tried.empty()) return shifted;
  if (best.contrast < kLeastContrast) {
    // Nothing shows: an A-series sheet, the commonest.
    const double target = kSheetProportions[0];
    best = tried.front();
    for (const Placement& pl : tried)
      if (std::fabs(pl.proportion - target) < std::fabs(best.proportion - target)) best = pl;
  }
  lines[k] = FromHomogeneous(best.line);
  return true;
}

}  // namespace mvcam
