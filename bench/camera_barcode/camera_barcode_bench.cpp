// Reading the barcodes of a 2592 x 1944 camera frame of a printed page, as
// M_RecognizeBarcode reads a picture: with a QR code and a Code 128 on the
// page, and with none. Beside it, one scan of the whole grey frame by the
// barcode library (what reading the frame as it is costs at the least).
// Aims: under 100 ms with symbols, under 150 ms without (goal_ms).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zbar.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/barcode/barcode_reader.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;

// A symbol drawn by a command-line tool into the scratch folder; empty when
// the tool is missing.
cv::Mat ToolPicture(const std::string& command, const std::string& out) {
  if (std::system((command + " -o '" + out + "' >/dev/null 2>&1").c_str()) != 0) return cv::Mat();
  return cv::imread(out, cv::IMREAD_COLOR);
}

// Lines of print on paper, lit a little unevenly, slightly soft.
cv::Mat Page(bool withSymbols) {
  cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(228, 234, 238));
  cv::RNG rng(7);
  for (int line = 0; line < 58; ++line) {
    const int y = 90 + line * 30;
    for (int x = 120; x < kWidth - 160;) {
      const int word = rng.uniform(30, 160);
      cv::rectangle(page, cv::Rect(x, y, word, 14), cv::Scalar(45, 45, 50), cv::FILLED);
      x += word + rng.uniform(12, 30);
    }
  }
  if (withSymbols) {
    const cv::Mat qr = ToolPicture("qrencode -s 8 -m 3 'https://counter.example/receipt/20261218-0001'",
                                   ck_bench::ScratchPath("qr.png"));
    const cv::Mat code = ToolPicture("zint -b 20 --scale=2 -d 'CK-2026-000123'", ck_bench::ScratchPath("c128.png"));
    if (!qr.empty()) qr.copyTo(page(cv::Rect(1900, 1250, qr.cols, qr.rows)));
    if (!code.empty()) code.copyTo(page(cv::Rect(300, 1500, code.cols, code.rows)));
  }
  cv::GaussianBlur(page, page, cv::Size(3, 3), 0.8);
  return page;
}

int BareScan(const cv::Mat& frame) {
  cv::Mat grey;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  zbar::zbar_image_scanner_t* scanner = zbar::zbar_image_scanner_create();
  zbar::zbar_image_t* image = zbar::zbar_image_create();
  zbar::zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image, unsigned(grey.cols), unsigned(grey.rows));
  zbar::zbar_image_set_data(image, grey.data, grey.total(), nullptr);
  const int symbols = zbar::zbar_scan_image(scanner, image);
  zbar::zbar_image_destroy(image);
  zbar::zbar_image_scanner_destroy(scanner);
  return symbols;
}

void Read(benchmark::State& state, bool withSymbols) {
  const cv::Mat frame = Page(withSymbols);
  std::vector<std::string> results;
  ck_bench::Compare(
      state,
      [&] { mvcam::RecognizeBarcodesInSteps(results, frame, 131, 30); },
      [&] { benchmark::DoNotOptimize(BareScan(frame)); }, "bare_scan_ms");
  state.counters["symbols"] = double(results.size() / 2);
  state.counters["goal_ms"] = withSymbols ? 100 : 150;
}

void BM_FrameWithSymbols(benchmark::State& state) { Read(state, true); }
void BM_FrameWithoutSymbols(benchmark::State& state) { Read(state, false); }

BENCHMARK(BM_FrameWithSymbols)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameWithoutSymbols)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
