// The preview timer's tick for camera type 1: GetPreviewImage of a
// 2592 x 1944 virtual camera frame through the camera library's standard
// interface, the fit, and a HALFTONE StretchDIBits into a 768 x 500
// control 207. Beside it: a copy of the same frame and OpenCV's INTER_AREA
// resize to the same size. Reports the ratio ours / bare.
#include <benchmark/benchmark.h>
#include <ck_bench/scratch_main.h>
#include <ck_bench/side_by_side.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <w32/gdi.h>
#include <w32/path.h>
#include <w32/user.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "module_state.h"
#include "picture_dialog.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;

void FilmAPage() {
  cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(235, 240, 245));
  for (int y = 180; y < kHeight - 100; y += 120)
    cv::putText(page, "The quick brown fox jumps over the lazy dog", cv::Point(100, y),
                cv::FONT_HERSHEY_SIMPLEX, 2.6, cv::Scalar(30, 30, 30), 6);
  std::string picture = ck_bench::ScratchPath("page.png");
  cv::imwrite(picture, page);
  std::string ini = ck_bench::ScratchPath("cameras.ini");
  std::ofstream(ini) << "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\n"
                        "formats = YUY2 2592x1944\npictures = " << picture << "\n";
  setenv("W32_VIRTUAL_CAMERAS", ini.c_str(), 1);
  setenv("W32_CAPTURE_BACKENDS", "virtual", 1);
}

void PreviewTick(benchmark::State& state) {
  FilmAPage();
  velmora::theApp.moduleFolder = w32::ToWindowsPath(std::string(CK_BIN_DIR)) + L"\\";
  velmora::CMyVideo dialog;
  if (!dialog.Create(nullptr) || !dialog.gpy.bLoadDllFlag) {
    state.SkipWithError("the dialog or the camera library could not be made");
    return;
  }
  ::MoveWindow(::GetDlgItem(dialog.m_hWnd, 207), 0, 0, 768, 500, TRUE);
  dialog.gpy.InitTPRFormats();
  if (dialog.gpy.OpenTPRCamera(1, 0, 8) != 1) {  // YUY2 2592 x 1944
    state.SkipWithError("the virtual camera did not open");
    return;
  }
  for (int i = 0; i < 500 && dialog.gpy.imageRect.right == 0; ++i) {
    dialog.OnTimer(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (dialog.gpy.imageRect.right == 0) {
    state.SkipWithError("no frame reached the preview");
    return;
  }
  std::vector<unsigned char> source(dialog.gpy.frame), copy(source.size());
  cv::Mat shown;
  auto bare = [&] {
    std::memcpy(copy.data(), source.data(), source.size());
    cv::Mat frame(kHeight, kWidth, CV_8UC3, copy.data());
    cv::resize(frame, shown, cv::Size(666, 500), 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(shown.data);
  };
  const velmora::GpyEntryPoints& e = dialog.gpy.Entries();
  switch (state.range(0)) {
    case 0:  // the whole tick
      ck_bench::Compare(state, [&] { dialog.OnTimer(1); }, bare);
      break;
    case 1:  // the library's frame copy alone, beside a bare copy
      ck_bench::Compare(state, [&] { e.GetPreviewImage(dialog.gpy.frame.data(), 0); },
                        [&] { std::memcpy(copy.data(), source.data(), source.size()); });
      break;
    case 3: {  // the three size questions of a tick alone; nothing bare to set beside them
      int sum = 0;
      for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        sum += e.GetSize() + e.GetWidth() + e.GetHeight();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      }
      benchmark::DoNotOptimize(sum);
      break;
    }
    default: {  // the halftone stretch alone, beside the area resize
      HWND control = ::GetDlgItem(dialog.m_hWnd, 207);
      BITMAPINFO info{};
      info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, kHeight, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      auto stretch = [&] {
        HDC dc = ::GetDC(control);
        SetStretchBltMode(dc, HALFTONE);
        StretchDIBits(dc, 51, 0, 666, 500, 0, 0, kWidth, kHeight, source.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
        ::ReleaseDC(control, dc);
      };
      ck_bench::Compare(state, stretch, [&] {
        cv::Mat frame(kHeight, kWidth, CV_8UC3, source.data());
        cv::resize(frame, shown, cv::Size(666, 500), 0, 0, cv::INTER_AREA);
      });
    }
  }
  dialog.gpy.CloseTPRCamera();
}
// 0 the tick, 1 its frame copy, 2 its stretch, 3 its size questions.
BENCHMARK(PreviewTick)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) { return ck_bench::RunInScratch(argc, argv); }
