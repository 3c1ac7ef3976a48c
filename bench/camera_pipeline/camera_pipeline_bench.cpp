// One capture of a 2592 x 1944 frame of a page on a desk, with perspective
// correction and the automatic cut, to a JPEG file: the library's pipeline
// beside the same work called directly (the page search, OpenCV's warp and
// libjpeg-turbo). Each iteration runs both and the ratio ours / direct is
// reported (aims: within 1.3, and under 150 ms per capture).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <ck_bench/turbo_jpeg_file.h>

#include <opencv2/imgproc.hpp>


#include <string>

#include "api/pipeline/run_capture_pipeline.h"
#include "desk_photo.h"
#include "imaging/geometry/cut_page.h"
#include "imaging/geometry/document_outline.h"
#include "imaging/geometry/page_warp.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;

const cv::Mat& Frame() {
  static const cv::Mat frame = mvcam_test::MakeDeskPhoto(cv::Size(kWidth, kHeight), 0.85, 0.08).frame;
  return frame;
}

// The holder hands out a copy of the newest frame, as a display does.
class FrameHolder : public mvcam::CaptureHolder {
 public:
  cv::Mat GetDisplayFrame() override { return Frame().clone(); }
  cv::Mat GetSourceFrame() override { return cv::Mat(); }
  cv::Mat GetComposedFrame() override { return cv::Mat(); }
  bool GetCropRect(RECT& box) override {
    box = RECT{};
    return true;
  }
  void GetResolution(int32_t& width, int32_t& height) override {
    width = kWidth;
    height = kHeight;
  }
};

bool DirectCapture(const cv::Mat& frame, const std::string& path, int margin, int quality) {
  cv::RotatedRect outline;
  if (!mvcam::FindDocumentOutline(outline, 9, 3, 0.2f, 0.01f, frame, 8.0)) return false;
  cv::Size pageSize;
  cv::Mat transform = mvcam::ComputePageWarp(outline, pageSize, 9, 0, 0.2f, frame, 8.0, 3);
  if (transform.empty()) return false;
  cv::Mat straight, cut;
  cv::warpPerspective(frame, straight, transform, pageSize, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  if (!mvcam::CutPageAuto(cut, margin, 9, 3, 0.2f, 0.03f, straight, 8.0) || cut.empty()) cut = straight;
  return ck_bench::WriteTurboJpeg(cut, path, quality);
}

void BM_CaptureStraightenedCutPageToJpeg(benchmark::State& state) {
  FrameHolder holder;
  mvcam::DeviceSettings settings;
  mvcam::ResetDeviceSettings(settings);
  settings.width = kWidth;
  settings.height = kHeight;
  settings.perspective = 1;
  settings.cutPageType = 1;
  std::string ours = ck_bench::ScratchPath("ours.jpg"), direct = ck_bench::ScratchPath("direct.jpg");
  std::wstring oursWide(ours.begin(), ours.end());
  ck_bench::Compare(
      state,
      [&] {
        if (mvcam::RunCapturePipeline(&holder, oursWide.c_str(), settings) != 0) state.SkipWithError("capture");
      },
      [&] {
        if (!DirectCapture(Frame(), direct, settings.cutMargin, settings.jpegQuality)) state.SkipWithError("direct");
      },
      "direct_ms");
}

BENCHMARK(BM_CaptureStraightenedCutPageToJpeg)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
