// main() of a benchmark whose library under test writes its log and
// temporary files under HOME and TMPDIR: both point at the scratch folder.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "side_by_side.h"

namespace ck_bench {

inline int RunInScratch(int argc, char** argv) {
  const std::string scratch = std::filesystem::path(ScratchPath("x")).parent_path().string();
  setenv("HOME", scratch.c_str(), 1);
  setenv("TMPDIR", scratch.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace ck_bench
