// The scanner control's camera preview shown in a page: a 2592 x 1944 MJPG
// virtual camera at 15 fps, the control's 30 ms preview timer painting it
// into an 800 x 600 control 207, and the page presenter sending what
// changed to the page's socket (here a recorder in place of the socket).
//
// The camera films a moving pattern (a small change per frame), or two
// pages in turn (the whole preview changes), so every frame differs from
// the one before: a watcher counts the frames the camera library gives, the
// recorder the frames the page gets (rounds with a band of the preview).
// Reported: both frame rates, the frames the host skipped (camera frames
// the page never got), the host's latency from a painted frame to its last
// band at the page's socket (mean and worst; the preview timer adds at most
// its 30 ms before, the browser's decoding comes after), and the
// presenter's own CPU as a share of one core.
#include <benchmark/benchmark.h>
#include <ck_bench/scratch_main.h>
#include <ck_bench/side_by_side.h>


#include <w32/gdi.h>
#include <w32/path.h>
#include <w32/presenter.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "frame_wire.h"
#include "module_state.h"
#include "page_presenter.h"
#include "picture_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 2592, kHeight = 1944, kFps = 15;

// 0: a moving pattern (a small part of each frame changes); 1: two pages
// in turn (the whole preview changes with every frame).
void Film(int what) {
  std::string ini = ck_bench::ScratchPath("cameras.ini");
  std::ofstream out(ini);
  out << "[camera]\nvid = 3C4D\npid = A1F4\nname = Document Camera\nformats = MJPG " << kWidth << "x" << kHeight
      << "@" << kFps << "\n";
  if (what == 0) {
    out << "pattern = moving\n";
  } else {
    std::string folder = ck_bench::ScratchPath("pages");
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 2; ++i) {
      w32::Image page;
      page.Create(kWidth, -kHeight, 24);
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; x += 1) {
          auto* p = static_cast<uint8_t*>(page.GetPixelAddress(x, y));
          bool ink = ((x / 37 + y / 53 + i) % 5) == 0;
          p[0] = p[1] = p[2] = ink ? 40 : static_cast<uint8_t>(200 + i * 30);
        }
      page.Save(w32::Utf8ToWide(folder + "/page" + std::to_string(i) + ".jpg").c_str());
    }
    out << "frames_per_picture = 1\npictures = " << folder << "\n";
  }
  setenv("W32_VIRTUAL_CAMERAS", ini.c_str(), 1);
  setenv("W32_CAPTURE_BACKENDS", "virtual", 1);
}

// A cheap fingerprint of a frame: a sparse sample of its bytes.
uint64_t Fingerprint(const std::vector<unsigned char>& frame) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < frame.size(); i += 4099) h = (h ^ frame[i]) * 1099511628211ull;
  return h;
}

void PagePreview(benchmark::State& state) {
  Film(static_cast<int>(state.range(0)));
  velmora::theApp.moduleFolder = w32::ToWindowsPath(std::string(CK_BIN_DIR)) + L"\\";
  webhost::HostConfig config;
  webhost::PagePresenter presenter(config);

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"BenchSite";
  RegisterClassW(&wc);
  HWND site = CreateWindowExW(0, L"BenchSite", L"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  velmora::CMyVideo dialog;
  if (!site || !dialog.Create(site) || !dialog.gpy.bLoadDllFlag) {
    state.SkipWithError("the dialog or the camera library could not be made");
    return;
  }
  ::MoveWindow(dialog.m_hWnd, 0, 0, 800, 600, TRUE);
  ::MoveWindow(::GetDlgItem(dialog.m_hWnd, 207), 0, 0, 800, 600, TRUE);

  // The page: rounds that brought bands.
  std::atomic<uint64_t> bytes{0}, pageFrames{0};
  std::mutex roundLock;
  Clock::time_point lastBand{};
  webhost::Outlet outlet;
  outlet.text = [](std::string) {};
  outlet.pending = [] { return size_t{0}; };
  outlet.binary = [&](std::string message) {
    auto now = Clock::now();
    bytes += message.size();
    auto h = webhost::DecodeFrameHeader(message);
    if (!h) return;
    // The bands of one round come together; a new round is a new frame.
    std::lock_guard<std::mutex> g(roundLock);
    if (now - lastBand > std::chrono::milliseconds(5)) ++pageFrames;
    lastBand = now;
  };
  presenter.Add(site, 1, outlet);

  dialog.gpy.InitTPRFormats();
  if (dialog.gpy.OpenTPRCamera(1, 0, 1) != 1) {  // MJPG 2592 x 1944
    state.SkipWithError("the virtual camera did not open");
    return;
  }
  // The camera side: every new frame the camera library gives.
  std::atomic<uint64_t> cameraFrames{0};
  std::atomic<bool> watching{true}, counting{false};
  const velmora::GpyEntryPoints& e = dialog.gpy.Entries();
  std::thread watcher([&] {
    std::vector<unsigned char> frame(static_cast<size_t>(kWidth) * kHeight * 3);
    uint64_t last = 0;
    while (watching) {
      if (e.GetPreviewImage(frame.data(), 0) == 1) {
        uint64_t f = Fingerprint(frame);
        if (f != last && counting) ++cameraFrames;
        last = f;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  });

  const auto warmUp = std::chrono::seconds(2), measured = std::chrono::seconds(8);
  webhost::PagePresenter::Stats before{};
  uint64_t pageBefore = 0;
  Clock::time_point start{}, end{};
  for (auto _ : state) {
    auto deadline = Clock::now() + warmUp + measured;
    MSG msg;
    while (Clock::now() < deadline) {
      if (!counting && Clock::now() >= deadline - measured) {
        start = Clock::now();
        before = presenter.stats();
        pageBefore = pageFrames;
        counting = true;
      }
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    end = Clock::now();
  }
  counting = false;
  webhost::PagePresenter::Stats after = presenter.stats();
  if (getenv("PAGE_PREVIEW_SHOT")) {
    w32::Image shot;
    w32::present::ComposeWindow(site, RECT{0, 0, 800, 600}, &shot);
    shot.Save(w32::Utf8ToWide(getenv("PAGE_PREVIEW_SHOT")).c_str());
    fprintf(stderr, "bands %llu rounds %llu notices %llu\n", (unsigned long long)after.bands,
            (unsigned long long)after.rounds, (unsigned long long)after.damageNotices);
  }
  const uint64_t page = pageFrames - pageBefore, camera = cameraFrames;
  watching = false;
  watcher.join();
  dialog.gpy.CloseTPRCamera();
  presenter.Remove(site);

  const double seconds = std::chrono::duration<double>(end - start).count();
  const uint64_t latencies = after.latencyCount - before.latencyCount;
  state.counters["camera_fps"] = camera / seconds;
  state.counters["page_fps"] = page / seconds;
  state.counters["skipped"] = static_cast<double>(camera > page ? camera - page : 0);
  state.counters["host_latency_mean_ms"] = latencies ? (after.latencySumMs - before.latencySumMs) / latencies : 0.0;
  state.counters["host_latency_max_ms"] = after.latencyMaxMs;
  state.counters["host_cpu_cores"] = (after.cpuSeconds - before.cpuSeconds) / seconds;
  state.counters["held_rounds"] = static_cast<double>(after.held - before.held);
  state.counters["jpeg_share"] =
      after.bands > before.bands ? double(after.jpegBands - before.jpegBands) / double(after.bands - before.bands) : 0.0;
  state.counters["MB_per_s"] = bytes / seconds / 1e6;
  DestroyWindow(site);
}
BENCHMARK(PagePreview)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return ck_bench::RunInScratch(argc, argv); }
