// How exactly the capture's perspective correction cuts the page out of
// synthetic desk photos with known corners (desk_scene.h): per scene, the
// worst corner error as a percentage of the page's diagonal (aim under
// 1.5) and the error of the output's proportions in percent (aim under 2),
// with the page search and correction the capture pipeline runs. The time
// is that of one search and correction of the frame.
#include <benchmark/benchmark.h>

#include <string>

#include "desk_scene.h"
#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"

namespace {

void CutScene(benchmark::State& state, const mvcam_test::DeskScene& scene) {
  const mvcam_test::DeskPhoto photo = mvcam_test::RenderDeskScene(scene);
  mvcam_test::CutFigures figures;
  figures.cornerError = figures.proportionError = 1;
  for (auto _ : state) {
    cv::RotatedRect outline;
    cv::Size size;
    cv::Mat transform;
    if (mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, photo.frame, 8.0))
      transform = mvcam::ComputePageWarp(outline, size, 9, 0, 0.2f, photo.frame, 8.0, 3);
    figures = mvcam_test::MeasureCut(transform, size, photo, scene.sheet);
  }
  state.counters["corner_pct"] = figures.cornerError * 100;
  state.counters["corner_goal_pct"] = 1.5;
  state.counters["proportion_pct"] = figures.proportionError * 100;
  state.counters["proportion_goal_pct"] = 2;
  state.counters["met"] = figures.cornerError < 0.015 && figures.proportionError < 0.02;
}

const bool registered = [] {
  for (const mvcam_test::DeskScene& scene : mvcam_test::PageCutScenes()) {
    std::string name = "BM_PageCut/" + scene.name;
    for (char& c : name)
      if (c == ' ' || c == ',') c = '_';
    benchmark::RegisterBenchmark(name.c_str(), CutScene, scene)
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
