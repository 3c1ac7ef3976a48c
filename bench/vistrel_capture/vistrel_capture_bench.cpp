// 2592 x 1944 frames through the capture build's frame function and
// GetPreviewImage (one copy in, one copy out), beside a bare memcpy of the
// same bytes; the counters give both times and the ratio.
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>

#include <cstring>
#include <vector>

#include "capture_adapter.h"

namespace {

using ck_bench::Compare;

constexpr int kWidth = 2592, kHeight = 1944;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight * 3;

void BM_FrameToPreview(benchmark::State& state) {
  adapters::VendorLibrary none;  // unturned frames need no capture library
  vistrel_capture::CaptureAdapter adapter(&none);
  std::vector<unsigned char> frame(kBytes), preview(kBytes), bare(kBytes);
  for (size_t i = 0; i < kBytes; ++i) frame[i] = static_cast<unsigned char>(i * 7);
  Compare(
      state,
      [&] {
        adapter.OnFrame(frame.data(), kWidth, kHeight, static_cast<int>(kBytes));
        if (adapter.GetPreviewImage(preview.data(), 0) != 1) state.SkipWithError("no frame");
        benchmark::DoNotOptimize(preview.data());
      },
      [&] {
        std::memcpy(bare.data(), frame.data(), kBytes);
        benchmark::DoNotOptimize(bare.data());
      },
      "memcpy_ms");
}
BENCHMARK(BM_FrameToPreview)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
