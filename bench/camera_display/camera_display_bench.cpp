// A virtual 2592 x 1944 MJPG camera at 15 frames a second, started through
// the device holder, previewed for 10 seconds by a display of either kind:
//   - own window: the library's own preview window on its own thread
//     (hidden and 0 x 0, as the session keeps it for capture only);
//   - in window: the canvas inside an 800 x 600 caller's window whose
//     thread handles its messages;
// each without and with the live page outline (outline mode).
// Reported per run:
//   shown_fps     frames the display window kept per second
//   camera_fps    frames the camera put into the display's slot per second
//   dropped       frames the camera should have delivered at 15 a second
//                 (less the two MJPG frames every stream drops at its start)
//                 that were not shown
//   display_ms    CPU time per shown frame spent by everything but the
//                 camera (the camera alone is measured first and taken off)
//   display_cores that CPU time as a share of one core
//   total_ms      CPU time per shown frame of the whole process
//   goal_cores    the aim for display_cores: under half a core, every frame
//                 shown
// The frame-read cases time what a capture's read of the newest frame
// (GetFrame) just after a frame was shown costs (the Time column): a deep
// copy of the kept frame for the own hidden window, which keeps whole
// frames for capture; the whole decode of the kept JPEG data and the copy
// for the caller's window, whose view takes its frames decoded reduced
// (view_reduction).
// The camera films a camera-like page (paper with print on a desk, sensor
// noise), so its JPEGs are as hard to decode as a real camera's.
#include "capture/holder/device_holder.h"
#include "capture/usbcamera/usb_camera.h"

#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 2592;
constexpr int kHeight = 1944;
constexpr int kFps = 15;
constexpr double kSeconds = 10;
constexpr double kWarmUpSeconds = 1.5;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// A printed page on a darker desk with sensor noise.
cv::Mat CameraLikePage() {
  cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(70, 80, 90));
  cv::RNG rng(7);
  const cv::Rect paper(300, 150, 2000, 1650);
  page(paper).setTo(cv::Scalar(235, 238, 240));
  for (int line = 0; line < 60; ++line) {
    const int y = paper.y + 80 + line * 25;
    for (int x = paper.x + 100; x < paper.x + paper.width - 120;) {
      const int word = rng.uniform(30, 160);
      cv::rectangle(page, cv::Rect(x, y, word, 14), cv::Scalar(40, 40, 45), cv::FILLED);
      x += word + rng.uniform(12, 30);
    }
  }
  cv::circle(page, cv::Point(1900, 1500), 180, cv::Scalar(40, 40, 200), 12);
  cv::Mat noise(page.size(), CV_8UC3);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
  cv::Mat noisy;
  cv::add(page, noise, noisy, cv::noArray(), CV_8UC3);
  cv::GaussianBlur(noisy, noisy, cv::Size(3, 3), 0.8);
  return noisy;
}

class Setting {
 public:
  Setting() {
    folder_ = std::filesystem::temp_directory_path() / ("camera_display_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    cv::imwrite((folder_ / "page.png").string(), CameraLikePage());
    const std::string ini = (folder_ / "cameras.ini").string();
    std::ofstream(ini) << "[camera]\nvid = 3C4D\npid = A1F4\nformats = MJPG " << kWidth << "x" << kHeight
                       << "@" << kFps << "\npictures = page.png\n";
    setenv("W32_VIRTUAL_CAMERAS", ini.c_str(), 1);
    setenv("W32_CAPTURE_BACKENDS", "virtual", 1);
    setenv("TMP", folder_.c_str(), 1);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"CameraDisplayBenchCaller";
    RegisterClassW(&wc);
    caller_ = CreateWindowExW(0, L"CameraDisplayBenchCaller", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                              nullptr, nullptr, nullptr, nullptr);
  }
  ~Setting() {
    DestroyWindow(caller_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  HWND caller() const { return caller_; }

 private:
  std::filesystem::path folder_;
  HWND caller_ = nullptr;
};

Setting& TheSetting() {
  static Setting setting;
  return setting;
}

// Lets time pass; the caller's thread handles its messages when the
// display lives in its window.
void Spend(double seconds, bool pump) {
  const double end = Now() + seconds;
  if (!pump) {
    Sleep(static_cast<DWORD>(seconds * 1000));
    return;
  }
  while (Now() < end) {
    w32::testing::PumpPending();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

// CPU seconds per second of the camera streaming with nobody taking its
// frames: what the camera itself costs.
double CameraAloneCoreShare() {
  static double share = -1;
  if (share >= 0) return share;
  CUSBCamra camera;
  camera.SetPreferMjpg(1);
  if (camera.SetupVideo(L"3C4D", L"A1F4", nullptr, nullptr, 0, 0) < 0 || !camera.Run()) return share = 0;
  Spend(kWarmUpSeconds, false);
  const double cpu0 = ProcessCpuSeconds(), t0 = Now();
  Spend(kSeconds / 2, false);
  share = (ProcessCpuSeconds() - cpu0) / (Now() - t0);
  camera.Stop();
  return share;
}

void Preview(benchmark::State& state, int displayMode, bool outline) {
  Setting& setting = TheSetting();
  const double cameraShare = CameraAloneCoreShare();
  const bool inWindow = displayMode == 0;
  for (auto _ : state) {
    mvcam::DeviceHolder holder(displayMode);
    holder.EnsureSource()->SetPreferMjpg(1);
    RECT area{0, 0, 800, 600};
    if (!inWindow) area = RECT{0, 0, 0, 0};
    if (holder.Start(inWindow ? setting.caller() : nullptr, L"3C4D", L"A1F4", 0, area.left, area.top,
                     area.right, area.bottom) < 0 ||
        !holder.Run()) {
      state.SkipWithError("the virtual camera did not start");
      return;
    }
    if (!inWindow) holder.display()->Show(false);
    if (outline) holder.display()->SetOutlineMode(true, false, 0.03f);
    Spend(kWarmUpSeconds, inWindow);
    CShowVideoPro* display = holder.display();
    const uint64_t received0 = display->FramesReceived(), shown0 = display->FramesShown();
    const double cpu0 = ProcessCpuSeconds(), t0 = Now();
    Spend(kSeconds, inWindow);
    const double cpu = ProcessCpuSeconds() - cpu0, elapsed = Now() - t0;
    const double received = static_cast<double>(display->FramesReceived() - received0);
    const double shown = static_cast<double>(display->FramesShown() - shown0);
    holder.Release();

    const double expected = elapsed * kFps;
    state.counters["shown_fps"] = shown / elapsed;
    state.counters["camera_fps"] = received / elapsed;
    state.counters["dropped"] = expected > shown ? std::round(expected - shown) : 0;
    const double displayCpu = cpu - cameraShare * elapsed;
    state.counters["display_ms"] = shown > 0 ? displayCpu * 1000 / shown : 0;
    state.counters["display_cores"] = displayCpu / elapsed;
    state.counters["total_ms"] = shown > 0 ? cpu * 1000 / shown : 0;
    state.counters["camera_cores"] = cameraShare;
    state.counters["goal_cores"] = 0.5;
  }
}

// Waits until the display kept one more frame.
bool NextFrameShown(CShowVideoPro* display, bool pump) {
  const uint64_t shown = display->FramesShown();
  const double end = Now() + 2;
  while (display->FramesShown() == shown) {
    if (Now() > end) return false;
    Spend(0.002, pump);
  }
  return true;
}

void ReadNewestFrame(benchmark::State& state, int displayMode) {
  Setting& setting = TheSetting();
  const bool inWindow = displayMode == 0;
  mvcam::DeviceHolder holder(displayMode);
  holder.EnsureSource()->SetPreferMjpg(1);
  RECT area{0, 0, 800, 600};
  if (!inWindow) area = RECT{0, 0, 0, 0};
  if (holder.Start(inWindow ? setting.caller() : nullptr, L"3C4D", L"A1F4", 0, area.left, area.top, area.right,
                   area.bottom) < 0 ||
      !holder.Run()) {
    state.SkipWithError("the virtual camera did not start");
    return;
  }
  CShowVideoPro* display = holder.display();
  if (!inWindow) display->Show(false);
  Spend(kWarmUpSeconds, inWindow);
  for (auto _ : state) {
    state.PauseTiming();
    const bool shown = NextFrameShown(display, inWindow);
    state.ResumeTiming();
    if (!shown || display->GetFrame().cols != kWidth) state.SkipWithError("no frame");
  }
  state.counters["view_reduction"] = display->ViewReduction();
  holder.Release();
}

void BM_OwnWindowPreview(benchmark::State& state) { Preview(state, 1, state.range(0) != 0); }
void BM_InWindowPreview(benchmark::State& state) { Preview(state, 0, state.range(0) != 0); }

BENCHMARK(BM_OwnWindowPreview)->ArgName("outline")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_InWindowPreview)->ArgName("outline")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_OwnWindowFrameRead(benchmark::State& state) { ReadNewestFrame(state, 1); }
void BM_InWindowFrameRead(benchmark::State& state) { ReadNewestFrame(state, 0); }

BENCHMARK(BM_OwnWindowFrameRead)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InWindowFrameRead)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
