// Timing our code beside the bare library call doing the same work: both
// run once untimed first (first-use costs: loading, allocations, thread
// pools), then each iteration runs both, the benchmark's own time is ours,
// and the counters give both times and the ratio ours / bare.
#pragma once

#include <benchmark/benchmark.h>

#include <errno.h>
#include <stdlib.h>

#include <chrono>
#include <string>

namespace ck_bench {

// `bareName` names the bare side's counter ("bare_ms", "direct_ms").
template <class Ours, class Bare>
void Compare(benchmark::State& state, Ours ours, Bare bare, const char* bareName = "bare_ms") {
  using Clock = std::chrono::steady_clock;
  double oursTotal = 0, bareTotal = 0;
  ours();
  bare();
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours();
    auto t1 = Clock::now();
    bare();
    auto t2 = Clock::now();
    double o = std::chrono::duration<double>(t1 - t0).count();
    double b = std::chrono::duration<double>(t2 - t1).count();
    oursTotal += o;
    bareTotal += b;
    state.SetIterationTime(o);
  }
  double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = oursTotal / n * 1e3;
  state.counters[bareName] = bareTotal / n * 1e3;
  state.counters["ratio"] = oursTotal / bareTotal;
}

// `name` in a folder under /tmp, named after the program and made on first
// use, where both sides write their files.
inline std::string ScratchPath(const std::string& name) {
  static const std::string dir = [] {
    std::string pattern = std::string("/tmp/") + program_invocation_short_name + "XXXXXX";
    return std::string(mkdtemp(pattern.data()));
  }();
  return dir + "/" + name;
}

}  // namespace ck_bench
