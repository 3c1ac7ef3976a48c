// A 2592 x 1944 camera frame turned into BGR: YUY2 through our conversion
// beside OpenCV's cvtColor, MJPG through our frame decoder beside a bare
// libjpeg-turbo decompression. Every benchmark runs both in each iteration
// and reports their times and the ratio ours / bare (aim: within 1.2).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <turbojpeg.h>

#include <opencv2/imgproc.hpp>

#include <vector>

#include "capture/handoff/jpeg_decoder.h"
#include "capture/handoff/yuy2_to_bgr.h"

namespace {

using ck_bench::Compare;

constexpr int kWidth = 2592, kHeight = 1944;

// A photographed page: text lines on paper with light falling off.
const cv::Mat& Scene() {
  static const cv::Mat scene = [] {
    cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(235, 240, 245));
    for (int y = 180; y < kHeight - 100; y += 120)
      cv::putText(page, "The quick brown fox jumps over the lazy dog 0123456789",
                  cv::Point(100, y), cv::FONT_HERSHEY_SIMPLEX, 2.6, cv::Scalar(30, 30, 30), 6);
    cv::rectangle(page, cv::Rect(1800, 1200, 500, 400), cv::Scalar(40, 90, 200), cv::FILLED);
    return page;
  }();
  return scene;
}

// The frame a camera sends for the scene: BT.601 studio-range YUY2.
const std::vector<BYTE>& Yuy2Frame() {
  static const std::vector<BYTE> frame = [] {
    cv::Mat yuv;
    cv::cvtColor(Scene(), yuv, cv::COLOR_BGR2YUV);  // full range; close enough for timing
    std::vector<BYTE> out(static_cast<size_t>(kWidth) * kHeight * 2);
    for (int y = 0; y < kHeight; ++y) {
      const BYTE* in = yuv.ptr(y);
      BYTE* o = out.data() + static_cast<size_t>(y) * kWidth * 2;
      for (int x = 0; x < kWidth; x += 2) {
        o[x * 2] = in[x * 3];
        o[x * 2 + 1] = in[x * 3 + 1];
        o[x * 2 + 2] = in[x * 3 + 3];
        o[x * 2 + 3] = in[x * 3 + 2];
      }
    }
    return out;
  }();
  return frame;
}

// The frame an MJPG camera sends: 4:2:2 at quality 85.
const std::vector<BYTE>& MjpgFrame() {
  static const std::vector<BYTE> frame = [] {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, Scene().data, kWidth, 0, kHeight, TJPF_BGR, &jpeg, &size, TJSAMP_422, 85, 0);
    std::vector<BYTE> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
  }();
  return frame;
}

void BM_Yuy2ToBgr(benchmark::State& state) {
  const std::vector<BYTE>& frame = Yuy2Frame();
  std::vector<BYTE> ours(static_cast<size_t>(kWidth) * kHeight * 3);
  cv::Mat bare;
  cv::Mat input(kHeight, kWidth, CV_8UC2, const_cast<BYTE*>(frame.data()));
  Compare(
      state,
      [&] {
        if (!mvcam::ConvertYuy2ToBgr(frame.data(), static_cast<long>(frame.size()), ours.data(),
                                     kWidth, kHeight))
          state.SkipWithError("convert");
      },
      [&] { cv::cvtColor(input, bare, cv::COLOR_YUV2BGR_YUY2); });
}

void BM_MjpgDecode(benchmark::State& state) {
  const std::vector<BYTE>& frame = MjpgFrame();
  std::vector<BYTE> ours(static_cast<size_t>(kWidth) * kHeight * 3);
  std::vector<BYTE> bare(ours.size());
  tjhandle tj = tjInitDecompress();
  Compare(
      state,
      [&] {
        int w = 0, h = 0, step = 0;
        if (!mvcam::DecodeMjpgFrame(frame.data(), static_cast<long>(frame.size()), ours.data(), &w,
                                    &h, &step))
          state.SkipWithError("decode");
      },
      [&] {
        tjDecompress2(tj, frame.data(), frame.size(), bare.data(), kWidth, 0, kHeight, TJPF_BGR, 0);
      });
  tjDestroy(tj);
}

BENCHMARK(BM_Yuy2ToBgr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MjpgDecode)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
