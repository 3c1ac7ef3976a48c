// A camera frame reaching the preview: the canvas's rendering at the fit
// and at a zoom level below 1 (halftone), the bare stretches, and the JPEG
// decode of a camera frame whole and at the half size a small view needs. The
// camera-sized cases count the CPU time of the whole process: a resize
// that wakes the image library's thread pool costs its spinning too.
#include "imaging/canvas/object_container.h"
#include "imaging/canvas/view_shrink.h"

#include <w32/gdi.h>
#include <w32/imaging.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace {

cv::Mat Frame(int w, int h) {
  cv::Mat m(h, w, CV_8UC3);
  cv::randu(m, cv::Scalar::all(0), cv::Scalar::all(255));
  return m;
}

struct PreviewWindow {
  HWND parent = nullptr;
  mvcam::CObjectContainer canvas;
  PreviewWindow(int w, int h) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"BenchParent";
    RegisterClassW(&wc);
    parent = CreateWindowExW(0, L"BenchParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, w + 2, h + 2,
                             nullptr, nullptr, nullptr, nullptr);
    canvas.Create(parent, RECT{0, 0, w + 2, h + 2}, 1);
    w32::testing::PumpPending();
  }
  ~PreviewWindow() { DestroyWindow(parent); }
};

// A w x h frame shown at the fit of an 800 x 600 canvas, frame after frame.
void CanvasFrameAtFit(benchmark::State& state, int w, int h) {
  PreviewWindow win(800, 600);
  cv::Mat frame = Frame(w, h);
  win.canvas.SetImage(frame);
  for (auto _ : state) {
    win.canvas.SetImage(frame);
    w32::testing::PumpPending();
  }
}

void BM_CanvasFrameAtFit(benchmark::State& state) { CanvasFrameAtFit(state, 1600, 1200); }
BENCHMARK(BM_CanvasFrameAtFit)->Unit(benchmark::kMillisecond);

void BM_CanvasFrameAtHalf(benchmark::State& state) {
  PreviewWindow win(800, 600);
  cv::Mat frame = Frame(2048, 1536);  // fit 0.39: the step up is 0.5, halftone
  win.canvas.SetImage(frame);
  win.canvas.ZoomIn();
  for (auto _ : state) {
    win.canvas.SetImage(frame);
    w32::testing::PumpPending();
  }
}
BENCHMARK(BM_CanvasFrameAtHalf)->Unit(benchmark::kMillisecond);

void BM_HalftoneStretch(benchmark::State& state) {
  w32::Image src, dst;
  src.Create(1600, -1200, 24);
  dst.Create(800, -600, 24);
  HDC s = src.GetDC(), d = dst.GetDC();
  SetStretchBltMode(d, HALFTONE);
  for (auto _ : state) StretchBlt(d, 0, 0, 800, 600, s, 0, 0, 1600, 1200, SRCCOPY);
  src.ReleaseDC();
  dst.ReleaseDC();
}
BENCHMARK(BM_HalftoneStretch)->Unit(benchmark::kMillisecond);

void BM_OpenCvAreaResize(benchmark::State& state) {
  cv::Mat src = Frame(1600, 1200), dst;
  for (auto _ : state) cv::resize(src, dst, cv::Size(800, 600), 0, 0, cv::INTER_AREA);
}
BENCHMARK(BM_OpenCvAreaResize)->Unit(benchmark::kMillisecond);

// A 5 MP camera frame shown in an 800 x 600 window, as the preview does
// 15 times a second.
void BM_CanvasCameraFrameAtFit(benchmark::State& state) { CanvasFrameAtFit(state, 2592, 1944); }
BENCHMARK(BM_CanvasCameraFrameAtFit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The canvas's shrink of that frame to the fitted view, and the same steps
// through OpenCV's resizers (what the canvas used before).
void BM_ShrinkCameraFrameToView(benchmark::State& state) {
  cv::Mat src = Frame(2592, 1944), dst(600, 800, CV_8UC3);
  for (auto _ : state) mvcam::ShrinkByArea(src, dst);
}
BENCHMARK(BM_ShrinkCameraFrameToView)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_OpenCvShrinkCameraFrameToView(benchmark::State& state) {
  cv::Mat src = Frame(2592, 1944), half, dst(600, 800, CV_8UC3);
  for (auto _ : state) {
    cv::resize(src, half, cv::Size(1296, 972), 0, 0, cv::INTER_AREA);
    cv::resize(half, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
  }
}
BENCHMARK(BM_OpenCvShrinkCameraFrameToView)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A 5 MP camera frame from an MJPG stream: decoded whole (what every
// preview frame cost before), decoded at half size while decoding (what a
// view at the fit of an 800 x 600 window needs), and the canvas's work for
// that half-size copy standing for the whole frame.
cv::Mat CameraLikeFrame() {
  cv::Mat frame(1944, 2592, CV_8UC3, cv::Scalar(70, 80, 90));
  frame(cv::Rect(300, 150, 2000, 1650)).setTo(cv::Scalar(235, 238, 240));
  cv::RNG rng(7);
  for (int line = 0; line < 60; ++line)
    for (int x = 400; x < 2180;) {
      const int word = rng.uniform(30, 160);
      cv::rectangle(frame, cv::Rect(x, 230 + line * 25, word, 14), cv::Scalar(40, 40, 45), cv::FILLED);
      x += word + rng.uniform(12, 30);
    }
  cv::Mat noise(frame.size(), CV_8UC3);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
  cv::add(frame, noise, frame, cv::noArray(), CV_8UC3);
  return frame;
}

const std::vector<uchar>& CameraJpeg() {
  static const std::vector<uchar> jpeg = [] {
    std::vector<uchar> bytes;
    cv::imencode(".jpg", CameraLikeFrame(), bytes, {cv::IMWRITE_JPEG_QUALITY, 90});
    return bytes;
  }();
  return jpeg;
}

void DecodeCameraFrame(benchmark::State& state, int reduction) {
  const std::vector<uchar>& jpeg = CameraJpeg();
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitDecompress(), tjDestroy);
  const tjscalingfactor factor{1, reduction};
  cv::Mat picture(TJSCALED(1944, factor), TJSCALED(2592, factor), CV_8UC3);
  for (auto _ : state)
    tjDecompress2(tj.get(), jpeg.data(), jpeg.size(), picture.data, picture.cols, 0, picture.rows, TJPF_BGR, 0);
}

void BM_DecodeCameraFrameWhole(benchmark::State& state) { DecodeCameraFrame(state, 1); }
BENCHMARK(BM_DecodeCameraFrameWhole)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_DecodeCameraFrameAtHalf(benchmark::State& state) { DecodeCameraFrame(state, 2); }
BENCHMARK(BM_DecodeCameraFrameAtHalf)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_CanvasHalfDecodedCameraFrameAtFit(benchmark::State& state) {
  PreviewWindow win(800, 600);
  const cv::Mat half = Frame(1296, 972);
  win.canvas.SetImage(half, 2592, 1944);
  for (auto _ : state) {
    win.canvas.SetImage(half, 2592, 1944);
    w32::testing::PumpPending();
  }
}
BENCHMARK(BM_CanvasHalfDecodedCameraFrameAtFit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
