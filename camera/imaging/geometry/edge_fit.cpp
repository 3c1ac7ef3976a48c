#include "imaging/geometry/edge_fit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mvcam {

namespace {

constexpr int kMaxChannels = 4;
constexpr float kStationStep = 4.0f;     // frame pixels between stations, at least
constexpr int kMaxStations = 160;
constexpr float kEndSkip = 0.04f;        // corners are rounded by every filter
constexpr float kMinStrength = 6.0f;     // summed change per pixel, grey levels
constexpr float kRelativeStrength = 0.35f;
constexpr float kPeakShare = 0.2f;      // of the strongest change at a station
constexpr double kMinAgreement = 0.3;    // share of stations on the line
constexpr double kMinCoverage = 0.3;     // share of the segment they span

struct Station {
  double t;
  double offset;
  float strength;
};

// Bilinear sample of the first N channels of a frame of n channels at
// (x, y); false outside the frame. N is known when the search is compiled
// for the frame's channel count, so that the per-pixel loop unrolls.
template <int N>
bool SamplePixel(const cv::Mat& frame, int n, float x, float y, float* out) {
  if (!(x >= 0 && y >= 0 && x <= frame.cols - 1 && y <= frame.rows - 1)) return false;
  const int x0 = std::min(int(x), frame.cols - 2 < 0 ? 0 : frame.cols - 2);
  const int y0 = std::min(int(y), frame.rows - 2 < 0 ? 0 : frame.rows - 2);
  const int x1 = std::min(x0 + 1, frame.cols - 1);
  const int y1 = std::min(y0 + 1, frame.rows - 1);
  const float fx = x - x0, fy = y - y0;
  const uchar* r0 = frame.ptr<uchar>(y0);
  const uchar* r1 = frame.ptr<uchar>(y1);
  for (int c = 0; c < N; ++c) {
    const float top = r0[x0 * n + c] * (1 - fx) + r0[x1 * n + c] * fx;
    const float bottom = r1[x0 * n + c] * (1 - fx) + r1[x1 * n + c] * fx;
    out[c] = top * (1 - fy) + bottom * fy;
  }
  return true;
}

// Profiles across the segment, kept from one station to the next.
struct Scratch {
  std::vector<float> profile;
  std::vector<float> change;
};

// The strongest change across the segment at one station: offset along the
// outward normal with sub-pixel precision, and its strength. N is the
// number of channels looked at (the frame's, at most kMaxChannels).
template <int N>
bool MeasureStation(const cv::Mat& frame, const EdgeSearch& s, cv::Point2f base,
                    cv::Point2f along, Station& station, Scratch& scratch) {
  const int n = frame.channels();
  const int first = -int(std::ceil(s.inward)) - 2;
  const int last = int(std::ceil(s.outside)) + 2;
  const int count = last - first + 1;
  std::vector<float>& profile = scratch.profile;
  profile.assign(size_t(count) * N, 0.0f);
  float sample[N];
  // Three parallel lines a pixel apart average out noise and print specks.
  for (int i = 0; i < count; ++i) {
    const float d = float(first + i);
    for (int k = -1; k <= 1; ++k) {
      const cv::Point2f p = base + s.outward * d + along * float(k);
      if (!SamplePixel<N>(frame, n, p.x, p.y, sample)) return false;
      for (int c = 0; c < N; ++c) profile[size_t(i * N + c)] += sample[c];
    }
  }
  // Change per pixel, summed over the channels, on a [1 2 1] smoothed profile.
  std::vector<float>& change = scratch.change;
  change.assign(size_t(count), 0.0f);
  for (int i = 2; i < count - 2; ++i) {
    float sum = 0;
    for (int c = 0; c < N; ++c) {
      auto at = [&](int j) { return profile[size_t(j * N + c)]; };
      const float ahead = at(i) + 2 * at(i + 1) + at(i + 2);
      const float behind = at(i - 2) + 2 * at(i - 1) + at(i);
      sum += std::fabs(ahead - behind);
    }
    change[size_t(i)] = sum / (3 * 4 * 2);
  }
  // The sheet's edge is the outermost strong change: print, rules and folds
  // lie inside it, and may well be stronger.
  float strongest = 0;
  for (int i = 2; i < count - 2; ++i) {
    const float d = float(first + i);
    if (d >= -s.inward && d <= s.outside) strongest = std::max(strongest, change[size_t(i)]);
  }
  if (strongest <= 0) return false;
  int best = -1;
  for (int i = count - 3; i >= 2; --i) {
    const float d = float(first + i);
    if (d < -s.inward || d > s.outside) continue;
    if (change[size_t(i)] >= kPeakShare * strongest && change[size_t(i)] >= change[size_t(i - 1)] &&
        change[size_t(i)] >= change[size_t(i + 1)]) {
      best = i;
      break;
    }
  }
  if (best < 0) return false;
  double peak = first + best;
  const float l = change[size_t(best - 1)], m = change[size_t(best)], r = change[size_t(best + 1)];
  const float curvature = l - 2 * m + r;
  if (curvature < 0) peak += std::clamp(0.5 * (l - r) / curvature, -0.5, 0.5);
  station.offset = peak;
  station.strength = m;
  return true;
}

template <int N>
void MeasureStations(const cv::Mat& frame, const EdgeSearch& s, cv::Point2f along, double length,
                     double usable, int count, std::vector<Station>& stations) {
  Scratch scratch;
  for (int i = 0; i < count; ++i) {
    Station st;
    st.t = length * kEndSkip + usable * (i + 0.5) / count;
    if (MeasureStation<N>(frame, s, s.from + along * float(st.t), along, st, scratch)) stations.push_back(st);
  }
}

struct Line {
  double offset = 0, slope = 0;
};

Line FitLeastSquares(const std::vector<Station>& points) {
  double st = 0, so = 0, stt = 0, sto = 0;
  for (const Station& p : points) {
    st += p.t;
    so += p.offset;
    stt += p.t * p.t;
    sto += p.t * p.offset;
  }
  const double n = double(points.size());
  const double den = n * stt - st * st;
  Line line;
  if (std::fabs(den) < 1e-9) {
    line.offset = so / n;
    return line;
  }
  line.slope = (n * sto - st * so) / den;
  line.offset = (so - line.slope * st) / n;
  return line;
}

}  // namespace

EdgeFit FitEdgeNear(const cv::Mat& frame, const EdgeSearch& s) {
  EdgeFit fit;
  if (frame.empty() || frame.depth() != CV_8U) return fit;
  const cv::Point2f span = s.to - s.from;
  const double length = std::hypot(span.x, span.y);
  if (!(length > 8)) return fit;
  const cv::Point2f along = span * float(1.0 / length);

  const double usable = length * (1 - 2 * kEndSkip);
  const int count = std::clamp(int(usable / kStationStep), 2, kMaxStations);
  std::vector<Station> stations;
  stations.reserve(count);
  switch (std::min(frame.channels(), kMaxChannels)) {
    case 1: MeasureStations<1>(frame, s, along, length, usable, count, stations); break;
    case 2: MeasureStations<2>(frame, s, along, length, usable, count, stations); break;
    case 3: MeasureStations<3>(frame, s, along, length, usable, count, stations); break;
    default: MeasureStations<kMaxChannels>(frame, s, along, length, usable, count, stations); break;
  }
  fit.stations = count;
  if (stations.empty()) return fit;

  // Weak stations see no edge at all; keep those comparable to the typical
  // strong one.
  std::vector<float> strengths;
  for (const Station& st : stations) strengths.push_back(st.strength);
  std::nth_element(strengths.begin(), strengths.begin() + strengths.size() * 3 / 4,
                   strengths.end());
  const float floor =
      std::max(kMinStrength, kRelativeStrength * strengths[strengths.size() * 3 / 4]);
  std::vector<Station> strong;
  for (const Station& st : stations)
    if (st.strength >= floor) strong.push_back(st);

  // Least squares, trimmed three times around the median deviation, so that
  // a run of print or a shadow along part of the side does not pull the line.
  std::vector<Station> inliers = strong;
  Line line;
  for (int round = 0; round < 4 && inliers.size() >= 2; ++round) {
    line = FitLeastSquares(inliers);
    std::vector<double> residuals;
    for (const Station& st : strong)
      residuals.push_back(std::fabs(st.offset - (line.offset + line.slope * st.t)));
    std::vector<double> sorted = residuals;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double limit = std::max(1.0, 2.5 * 1.4826 * sorted[sorted.size() / 2]);
    std::vector<Station> next;
    for (size_t i = 0; i < strong.size(); ++i)
      if (residuals[i] <= limit) next.push_back(strong[i]);
    inliers.swap(next);
  }
  if (inliers.size() < 2) return fit;
  line = FitLeastSquares(inliers);

  double lo = inliers.front().t, hi = inliers.front().t;
  for (const Station& st : inliers) {
    lo = std::min(lo, st.t);
    hi = std::max(hi, st.t);
  }
  fit.support = int(inliers.size());
  fit.offset = line.offset;
  fit.slope = line.slope;
  fit.found = inliers.size() >= std::max<size_t>(6, size_t(kMinAgreement * count)) &&
              hi - lo >= kMinCoverage * length && std::fabs(line.slope) <= s.maxSlope;
  return fit;
}

}  // namespace mvcam
