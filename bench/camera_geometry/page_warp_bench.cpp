// The capture pipeline's perspective step on a 2592 x 1944 frame (a
// slanted A4 page on a desk, a soft shadow over one corner, sensor noise),
// beside OpenCV's bare warpPerspective of the same frame into the same
// page: the step's cost is the ratio of the two.
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"
#include "synthetic_page.h"

namespace {

const cv::Mat& Frame() {
  static const cv::Mat frame = [] {
    mvcam_test::Scene scene;
    scene.frame = {2592, 1944};
    scene.desk = {95, 100, 110};
    scene.noise = 2.5;
    scene.blur = 1.0;
    scene.lightFalloff = 0.25;
    scene.shadowFrom = {0, 1300};
    scene.shadowTo = {1200, 1944};
    scene.shadowDepth = 0.4;
    scene.shadowSoftness = 80;
    mvcam_test::Quad page = mvcam_test::TurnedPage({1300, 970}, {1240, 1754}, -12);
    const cv::Point2f mid = (page[0] + page[1]) * 0.5f;
    page[0] += (mid - page[0]) * 0.06f;
    page[1] += (mid - page[1]) * 0.06f;
    return mvcam_test::RenderScene(scene, {page});
  }();
  return frame;
}

// The pipeline's arguments: outline 9, 3, 0.2, 0.01, 8.0; warp 9, margin 0,
// 0.2, 8.0, 3; bilinear warp with a black border.
void PerspectiveStep(const cv::Mat& frame, cv::Mat& page) {
  cv::RotatedRect outline;
  if (!mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0)) return;
  cv::Size size;
  const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, frame, 8.0, 3);
  if (m.empty()) return;
  cv::warpPerspective(frame, page, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
}

void BM_OutlineAndPerspective(benchmark::State& state) {
  const cv::Mat& frame = Frame();
  cv::Mat page;
  for (auto _ : state) {
    PerspectiveStep(frame, page);
    benchmark::DoNotOptimize(page.data);
  }
  state.counters["page_w"] = page.cols;
  state.counters["page_h"] = page.rows;
}
BENCHMARK(BM_OutlineAndPerspective)->Unit(benchmark::kMillisecond);

void BM_OutlineOnly(benchmark::State& state) {
  const cv::Mat& frame = Frame();
  cv::RotatedRect outline;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0));
  }
}
BENCHMARK(BM_OutlineOnly)->Unit(benchmark::kMillisecond);

void BM_PageWarpOnly(benchmark::State& state) {
  const cv::Mat& frame = Frame();
  cv::RotatedRect outline;
  mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0);
  cv::Size size;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, frame, 8.0, 3));
  }
}
BENCHMARK(BM_PageWarpOnly)->Unit(benchmark::kMillisecond);

// The yardstick: warpPerspective alone, same frame, transform and size.
void BM_BareWarpPerspective(benchmark::State& state) {
  const cv::Mat& frame = Frame();
  cv::RotatedRect outline;
  mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0);
  cv::Size size;
  const cv::Mat m = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, frame, 8.0, 3);
  cv::Mat page;
  for (auto _ : state) {
    cv::warpPerspective(frame, page, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
    benchmark::DoNotOptimize(page.data);
  }
}
BENCHMARK(BM_BareWarpPerspective)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
