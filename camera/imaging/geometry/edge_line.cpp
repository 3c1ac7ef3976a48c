#include "imaging/geometry/edge_line.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mvcam {

namespace {
constexpr double kPi = 3.141592653589793;
// Below this |sin| between two normals the lines count as parallel: the
// crossing would lie thousands of frame widths away.
constexpr double kParallel = 1e-6;
}  // namespace

void FindStrongestLine(const cv::Mat& mask, std::vector<EdgeLine>& lines, int threshold,
                       double rhoStep, double thetaStep, double thetaMin, double thetaMax) {
  lines.clear();
  if (mask.empty() || mask.type() != CV_8UC1 || !(rhoStep > 0) || !(thetaStep > 0)) return;
  const int R = int(std::sqrt(double(mask.rows) * mask.rows + double(mask.cols) * mask.cols) /
                    rhoStep) + 1;
  const int n = int((thetaMax - thetaMin) / thetaStep) - 1;
  if (n <= 0) return;
  std::vector<double> cosines(n), sines(n);
  for (int i = 0; i < n; ++i) {
    const double theta = thetaMin + i * thetaStep;
    cosines[i] = std::cos(theta);
    sines[i] = std::sin(theta);
  }

  cv::Mat raw = cv::Mat::zeros(n, 2 * R + 1, CV_64F);
  // The mask's pixels column by column, as the votes are summed in that
  // order; only the box around them, read from a transposed copy.
  struct Vote {
    int x, y;
    double weight;
  };
  std::vector<Vote> votes;
  const cv::Rect box = cv::boundingRect(mask);
  const cv::Mat columns = box.empty() ? cv::Mat() : cv::Mat(mask(box).t());
  for (int j = 0; j < columns.rows; ++j) {
    const uchar* column = columns.ptr<uchar>(j);
    for (int i = 0; i < columns.cols; ++i) {
      const uchar v = column[i];
      if (v != 0) votes.push_back({box.x + j, box.y + i, v == 255 ? 1.0 : double(v)});
    }
  }
  // Angle by angle: each cell of the accumulator belongs to one angle, so
  // its votes still come in the pixels' order and add up to the same sum.
  // A step of one needs no division (the quotient would be the same).
  auto accumulate = [&](auto distance) {
    for (int i = 0; i < n; ++i) {
      double* row = raw.ptr<double>(i);
      const double c = cosines[size_t(i)], s = sines[size_t(i)];
      for (const Vote& p : votes) {
        const double K = R + distance(p.x * c + p.y * s);
        const int k = int(K);
        row[k] += p.weight * (k + 1 - K);
        row[k + 1] += p.weight * (K - k);
      }
    }
  };
  if (rhoStep == 1.0)
    accumulate([](double d) { return d; });
  else
    accumulate([rhoStep](double d) { return d / rhoStep; });

  double maxVote = 0;
  cv::minMaxLoc(raw, nullptr, &maxVote);
  if (maxVote == 0) return;
  cv::Mat scaled, dilated;
  raw.convertTo(scaled, CV_8U, 255.0 / maxVote);
  const int side = int(5 / rhoStep);
  cv::dilate(scaled, dilated, cv::Mat::ones(std::max(side, 1), std::max(side, 1), CV_8U));

  // Among candidates with equal 8-bit votes the one with the larger raw vote
  // wins, then the first in angle and distance order.
  bool found = false;
  int bestVotes = -1;
  double bestRaw = 0;
  EdgeLine best;
  for (int i = 0; i < n; ++i) {
    const uchar* s = scaled.ptr<uchar>(i);
    const uchar* d = dilated.ptr<uchar>(i);
    const double* r = raw.ptr<double>(i);
    for (int k = 0; k < raw.cols; ++k) {
      if (s[k] < d[k] || r[k] < threshold) continue;
      if (s[k] > bestVotes || (s[k] == bestVotes && r[k] > bestRaw)) {
        found = true;
        bestVotes = s[k];
        bestRaw = r[k];
        best.theta = thetaMin + i * thetaStep;
        best.rho = (k - R) * rhoStep;
        best.votes = s[k];
      }
    }
  }
  if (found) lines.push_back(best);
}

EdgeLine LineFromPoints(cv::Point2f p1, cv::Point2f p2) {
  const double dx = double(p2.x) - p1.x;
  const double dy = double(p2.y) - p1.y;
  EdgeLine line;
  if (dy == 0) {
    line.theta = std::atan2(1.0, 0.0);
    line.rho = p1.y;
    return line;
  }
  const double B = -dx / dy;
  const double r = std::sqrt(1 + B * B);
  line.theta = std::atan2(B / r, 1 / r);
  line.rho = (p1.x - p1.y * dx / dy) / r;
  return line;
}

cv::Point2f RotateAboutCentre(const cv::RotatedRect& rect, cv::Point2f point) {
  const double a = rect.angle * kPi / 180.0;
  const float c = float(std::cos(a));
  const float s = float(std::sin(a));
  const float dx = point.x - rect.center.x;
  const float dy = point.y - rect.center.y;
  return {rect.center.x + dx * c - dy * s, rect.center.y + dx * s + dy * c};
}

bool IntersectLines(const EdgeLine& a, const EdgeLine& b, cv::Point2d& crossing) {
  const double s1 = std::sin(a.theta), c1 = std::cos(a.theta);
  const double s2 = std::sin(b.theta), c2 = std::cos(b.theta);
  const double den = c1 * s2 - s1 * c2;
  if (!(std::fabs(den) > kParallel)) return false;
  crossing.x = (a.rho * s2 - b.rho * s1) / den;
  crossing.y = (a.rho * c2 - b.rho * c1) / -den;
  return true;
}

}  // namespace mvcam
