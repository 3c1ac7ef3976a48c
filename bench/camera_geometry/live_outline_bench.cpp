// The preview's live outline search as the drawing worker runs it: four
// times a second, on a grey frame already reduced to a quarter (648 x 486
// from 2592 x 1944), in a one-thread arena. What counts is the CPU the
// process spends beside the searching thread: the image library's pool
// woken by a call it splits keeps spinning for a while after each search.
//   search_ms     the searching thread's CPU per search
//   helper_cores  CPU of every other thread over the whole run, in cores
//   goal_helper   what the preview can spare for it: nothing
#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <tbb/task_arena.h>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "desk_scene.h"
#include "imaging/geometry/document_outline.h"

namespace {

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

const cv::Mat& ReducedGrey() {
  static const cv::Mat grey = [] {
    const mvcam_test::DeskPhoto photo = mvcam_test::RenderDeskScene(mvcam_test::PageCutScenes().front());
    cv::Mat small, g;
    cv::resize(photo.frame, small, cv::Size(648, 486), 0, 0, cv::INTER_AREA);
    cv::cvtColor(small, g, cv::COLOR_BGR2GRAY);
    return g;
  }();
  return grey;
}

void BM_LiveOutlineSearch(benchmark::State& state) {
  const cv::Mat& grey = ReducedGrey();
  constexpr int kSearches = 16;
  constexpr auto kInterval = std::chrono::milliseconds(250);
  tbb::task_arena alone(1);
  std::vector<cv::RotatedRect> found;
  alone.execute([&] { mvcam::FindDocumentRegions(found, 9, 3, 0.8f, 0.01f, grey, 8.0); });  // warm up
  std::this_thread::sleep_for(kInterval);
  for (auto _ : state) {
    double searchCpu = 0;
    const double process0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const double thread0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSearches; ++i) {
      const auto next = start + kInterval * (i + 1);
      const double t0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      alone.execute([&] { mvcam::FindDocumentRegions(found, 9, 3, 0.8f, 0.01f, grey, 8.0); });
      searchCpu += CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
      benchmark::DoNotOptimize(found.data());
      std::this_thread::sleep_until(next);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double helpers = (CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process0) -
                           (CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - thread0);
    state.counters["search_ms"] = searchCpu * 1000 / kSearches;
    state.counters["helper_cores"] = helpers / elapsed;
    state.counters["goal_helper"] = 0;
  }
}

}  // namespace

BENCHMARK(BM_LiveOutlineSearch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
