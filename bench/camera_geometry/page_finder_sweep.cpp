// How often the page finder gets it right on a seeded sweep of camera-like
// frames: desks dark, mid, light and wood-grained, pages turned up to 40
// degrees and slanted, light falling off, shadows soft and hard, noise and
// blur. Reported as counters of one run per scene family: frames, pages
// found, outlines that hold the page with little else (corners within the
// 15-pixel shrink, area within 3 % of the page's rectangle), and perspective
// corrections that put every page corner within 2 pixels of a corner of the
// straightened page.
// A tuning aid, not a test: read the counters, not the time.
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>

#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"
#include "synthetic_page.h"

namespace {

using mvcam_test::Quad;
using mvcam_test::Scene;

enum Family { kPlain = 0, kSlantedAndUnevenlyLit = 1, kShadowed = 2 };

struct Sample {
  Scene scene;
  Quad page;
};

Sample MakeSample(cv::RNG& rng, int index, int family, cv::Size frame) {
  Sample s;
  Scene& sc = s.scene;
  sc.seed = unsigned(index + 1);
  sc.frame = frame;
  const float k = frame.width / 1600.0f;
  switch (rng.uniform(0, 4)) {
    case 0: sc.desk = cv::Scalar(rng.uniform(30, 80), rng.uniform(30, 80), rng.uniform(30, 80)); break;
    case 1: sc.desk = cv::Scalar(rng.uniform(100, 150), rng.uniform(100, 150), rng.uniform(100, 150)); break;
    case 2: sc.desk = cv::Scalar(rng.uniform(170, 205), rng.uniform(170, 205), rng.uniform(170, 205)); break;
    default: sc.desk = cv::Scalar(60, 100, 150); sc.deskTexture = true; break;
  }
  sc.noise = rng.uniform(0.0, 4.0);
  sc.blur = rng.uniform(0.0, 1.5);
  if (family >= kSlantedAndUnevenlyLit) sc.lightFalloff = rng.uniform(0.0, 0.5);
  if (family >= kShadowed && rng.uniform(0, 2)) {
    sc.shadowFrom = cv::Vec2f(rng.uniform(0.0f, 1600.0f) * k, 0);
    sc.shadowTo = cv::Vec2f(rng.uniform(0.0f, 1600.0f) * k, 1200 * k);
    sc.shadowDepth = rng.uniform(0.2, 0.6);
    sc.shadowSoftness = rng.uniform(10.0, 120.0) * k;
  }
  // An A-series sheet, upright or landscape, as large as fits.
  float w = 700, h = 990;
  if (rng.uniform(0, 2)) std::swap(w, h);
  float angle = rng.uniform(-40.0f, 40.0f);
  const cv::Point2f centre(800 + rng.uniform(-80.0f, 80.0f), 600 + rng.uniform(-60.0f, 60.0f));
  s.page = mvcam_test::TurnedPage(centre, {w, h}, angle);
  if (family >= kSlantedAndUnevenlyLit) {
    const float keystone = rng.uniform(0.0f, 0.12f);
    const cv::Point2f mid = (s.page[0] + s.page[1]) * 0.5f;
    s.page[0] += (mid - s.page[0]) * keystone;
    s.page[1] += (mid - s.page[1]) * keystone;
  }
  // Keep the sheet inside the frame with 20 pixels to spare.
  cv::Rect2f box = cv::boundingRect(std::vector<cv::Point2f>(s.page.begin(), s.page.end()));
  const float fit = std::min({1.0f, 1560 / box.width, 1160 / box.height});
  for (cv::Point2f& p : s.page) p = centre + (p - centre) * fit;
  box = cv::boundingRect(std::vector<cv::Point2f>(s.page.begin(), s.page.end()));
  cv::Point2f shift(0, 0);
  if (box.x < 20) shift.x = 20 - box.x;
  if (box.br().x > 1580) shift.x = 1580 - box.br().x;
  if (box.y < 20) shift.y = 20 - box.y;
  if (box.br().y > 1180) shift.y = 1180 - box.br().y;
  for (cv::Point2f& p : s.page) p = (p + shift) * k;
  return s;
}

bool OutlineHoldsPage(const cv::RotatedRect& outline, const Quad& page, float shrink) {
  cv::Point2f c[4];
  outline.points(c);
  const std::vector<cv::Point2f> polygon(c, c + 4);
  for (const cv::Point2f& p : page)
    if (cv::pointPolygonTest(polygon, p, true) < -(shrink * 0.5f * 1.4142f + 3)) return false;
  cv::RotatedRect own = cv::minAreaRect(std::vector<cv::Point2f>(page.begin(), page.end()));
  own.size -= cv::Size2f(shrink, shrink);
  return outline.size.area() <= 1.03 * own.size.area();
}

bool WarpHitsCorners(const cv::Mat& m, cv::Size size, const Quad& page) {
  std::vector<cv::Point2f> corners(page.begin(), page.end()), mapped;
  cv::perspectiveTransform(corners, mapped, m);
  const float w = float(size.width - 1), h = float(size.height - 1);
  const Quad targets = {cv::Point2f(0, 0), cv::Point2f(w, 0), cv::Point2f(w, h), cv::Point2f(0, h)};
  // Which page corner becomes the top left depends on how far the page is
  // turned (the corners are ordered around their centre from the right),
  // so any quarter turn of the page counts.
  for (int turn = 0; turn < 4; ++turn) {
    bool all = true;
    for (int i = 0; i < 4 && all; ++i) all = cv::norm(mapped[i] - targets[(i + turn) % 4]) <= 2.0;
    if (all) return true;
  }
  return false;
}

void BM_PageFinderSweep(benchmark::State& state) {
  const int family = int(state.range(0));
  const cv::Size frame(int(state.range(1)), int(state.range(1)) * 3 / 4);
  const int count = 100;
  int found = 0, outlines = 0, warps = 0;
  for (auto _ : state) {
    cv::RNG rng(12345 + family);
    found = outlines = warps = 0;
    for (int i = 0; i < count; ++i) {
      const Sample s = MakeSample(rng, i, family, frame);
      const cv::Mat picture = mvcam_test::RenderScene(s.scene, {s.page});
      cv::RotatedRect outline;
      if (!mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, picture, 8.0)) continue;
      ++found;
      outlines += OutlineHoldsPage(outline, s.page, 15);
      cv::Size size;
      const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, picture, 8.0, 3);
      if (!m.empty()) warps += WarpHitsCorners(m, size, s.page);
    }
  }
  state.counters["frames"] = count;
  state.counters["found"] = found;
  state.counters["outline_ok"] = outlines;
  state.counters["warp_ok"] = warps;
}
BENCHMARK(BM_PageFinderSweep)
    ->ArgNames({"family", "width"})
    ->Args({kPlain, 1600})
    ->Args({kSlantedAndUnevenlyLit, 1600})
    ->Args({kShadowed, 1600})
    ->Args({kShadowed, 2592})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
