// How exactly the capture's perspective correction cuts the page out of
// synthetic desk photos with known corners (desk_scene.h): per scene, the
// worst corner error as a percentage of the page's diagonal (aim under
// 1.5) and the error of the output's proportions in percent (aim under 2),
// with the page search and correction the capture pipeline runs. The time
// is that of one search and correction of the frame. Two sets of scenes:
// the page-cut scenes (BM_PageCut) and the scenes with one faint side
// (BM_FaintEdge); the last line of each set (".../worst") gives the set's
// worst corner and proportion errors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desk_scene.h"
#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"

namespace {

struct Worst {
  double corner = 0, proportion = 0;
};

void CutScene(benchmark::State& state, const mvcam_test::DeskScene& scene, Worst* worst) {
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
  worst->corner = std::max(worst->corner, figures.cornerError);
  worst->proportion = std::max(worst->proportion, figures.proportionError);
}

void ReportWorst(benchmark::State& state, const Worst* worst) {
  for (auto _ : state) {
  }
  state.counters["worst_corner_pct"] = worst->corner * 100;
  state.counters["corner_goal_pct"] = 1.5;
  state.counters["worst_proportion_pct"] = worst->proportion * 100;
  state.counters["met"] = worst->corner < 0.015 && worst->proportion < 0.02;
}

void RegisterSet(const char* set, const std::vector<mvcam_test::DeskScene>& scenes) {
  Worst* worst = new Worst;  // lives as long as the benchmarks
  for (const mvcam_test::DeskScene& scene : scenes) {
    std::string name = std::string(set) + "/" + scene.name;
    for (char& c : name)
      if (c == ' ' || c == ',' || c == ':') c = '_';
    benchmark::RegisterBenchmark(name.c_str(), CutScene, scene, worst)->Iterations(2)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark((std::string(set) + "/worst").c_str(), ReportWorst, worst)->Iterations(1);
}

const bool registered = [] {
  RegisterSet("BM_PageCut", mvcam_test::PageCutScenes());
  RegisterSet("BM_FaintEdge", mvcam_test::FaintEdgeScenes());
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
