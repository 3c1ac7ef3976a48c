// M_CaptureImage with perspective correction and the automatic cut, through
// the exports, from a virtual 2592 x 1944 MJPG document camera filming a
// desk photo (a sheet seen by a leaning camera, desk_scene.h), beside the
// same steps written directly with OpenCV and libjpeg-turbo on the same
// camera frame: decode the JPEG, find the page's four corners on a grey
// frame reduced to a fifth, warp, encode. Each iteration runs both; the
// ratio ours / direct is reported beside its aim (goal_ratio 1.3).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <ck_bench/turbo_jpeg_file.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <turbojpeg.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MVCameraInterface.h"
#include "desk_scene.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;

mvcam_test::DeskScene Scene() {
  mvcam_test::DeskScene scene;
  scene.turn = 14;
  scene.pitch = 7;
  scene.roll = -4;
  scene.fill = 0.7f;
  scene.look.noise = 2;
  scene.look.blur = 0.8;
  scene.look.lightFalloff = 0.25;
  return scene;
}

// The JPEG the camera sends for the picture (as the virtual camera encodes
// it: 4:2:2, quality 85).
std::vector<unsigned char> CameraJpeg(const cv::Mat& picture) {
  tjhandle compressor = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(compressor, picture.data, picture.cols, 0, picture.rows, TJPF_BGR, &jpeg, &size, TJSAMP_422, 85,
              TJFLAG_FASTDCT);
  std::vector<unsigned char> bytes(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(compressor);
  return bytes;
}

// The page's corners the plain way: edges of a grey frame reduced to a
// fifth, the largest contour, its four-cornered approximation.
bool FindCorners(const cv::Mat& frame, std::vector<cv::Point2f>& corners) {
  cv::Mat small, grey, edges;
  cv::resize(frame, small, cv::Size(), 0.2, 0.2, cv::INTER_AREA);
  cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
  cv::GaussianBlur(grey, grey, cv::Size(5, 5), 0);
  cv::Canny(grey, edges, 30, 90);
  cv::dilate(edges, edges, cv::Mat());
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  double best = 0;
  std::vector<cv::Point> quad;
  for (const auto& c : contours) {
    std::vector<cv::Point> approx;
    cv::approxPolyDP(c, approx, 0.02 * cv::arcLength(c, true), true);
    const double area = std::fabs(cv::contourArea(approx));
    if (approx.size() == 4 && area > best) {
      best = area;
      quad = approx;
    }
  }
  if (quad.empty()) return false;
  corners.clear();
  for (const cv::Point& p : quad) corners.emplace_back(p.x / 0.2f, p.y / 0.2f);
  return true;
}

bool DirectCapture(const std::vector<unsigned char>& jpeg, const std::string& path) {
  tjhandle decompressor = tjInitDecompress();
  cv::Mat frame(kHeight, kWidth, CV_8UC3);
  const int decoded = tjDecompress2(decompressor, jpeg.data(), jpeg.size(), frame.data, kWidth, 0, kHeight,
                                    TJPF_BGR, 0);
  tjDestroy(decompressor);
  std::vector<cv::Point2f> corners;
  if (decoded != 0 || !FindCorners(frame, corners)) return false;
  // Top left, top right, bottom right, bottom left by the sums and
  // differences of the coordinates.
  std::vector<cv::Point2f> ordered(4);
  auto pick = [&](auto better) {
    cv::Point2f chosen = corners[0];
    for (const cv::Point2f& p : corners)
      if (better(p, chosen)) chosen = p;
    return chosen;
  };
  ordered[0] = pick([](cv::Point2f a, cv::Point2f b) { return a.x + a.y < b.x + b.y; });
  ordered[2] = pick([](cv::Point2f a, cv::Point2f b) { return a.x + a.y > b.x + b.y; });
  ordered[1] = pick([](cv::Point2f a, cv::Point2f b) { return a.x - a.y > b.x - b.y; });
  ordered[3] = pick([](cv::Point2f a, cv::Point2f b) { return a.x - a.y < b.x - b.y; });
  const int w = int(std::max(cv::norm(ordered[1] - ordered[0]), cv::norm(ordered[2] - ordered[3])));
  const int h = int(std::max(cv::norm(ordered[3] - ordered[0]), cv::norm(ordered[2] - ordered[1])));
  const std::vector<cv::Point2f> targets = {{0, 0}, {float(w - 1), 0}, {float(w - 1), float(h - 1)}, {0, float(h - 1)}};
  cv::Mat page;
  cv::warpPerspective(frame, page, cv::getPerspectiveTransform(ordered, targets), cv::Size(w, h));
  return ck_bench::WriteTurboJpeg(page, path, 60);
}

void BM_CaptureThroughTheExports(benchmark::State& state) {
  const cv::Mat picture = mvcam_test::RenderDeskScene(Scene()).frame;
  const std::string folder = ck_bench::ScratchPath("camera");
  std::filesystem::create_directories(folder);
  cv::imwrite(folder + "/desk.png", picture);
  std::ofstream(folder + "/cameras.ini") << "[camera]\nvid = 3C4D\npid = A640\nformats = MJPG " << kWidth << "x"
                                         << kHeight << "@15\npictures = desk.png\n";
  setenv("W32_VIRTUAL_CAMERAS", (folder + "/cameras.ini").c_str(), 1);
  setenv("W32_CAPTURE_BACKENDS", "virtual", 1);
  setenv("TMP", folder.c_str(), 1);
  setenv("TEMP", folder.c_str(), 1);
  if (M_InitDevice() != 1 || M_SetResolution(0, kWidth, kHeight) != 1 || M_StartDevice(0, nullptr) != 1) {
    state.SkipWithError("the virtual document camera did not start");
    M_ReleaseDevice();
    return;
  }
  M_SetCutPageType(0, 1);
  M_SetImageProperty(0, 5, 1);  // perspective correction
  sleep(2);                     // frames reach the display
  const std::vector<unsigned char> jpeg = CameraJpeg(picture);
  const std::string ours = ck_bench::ScratchPath("ours.jpg"), direct = ck_bench::ScratchPath("direct.jpg");
  const std::wstring oursWide(ours.begin(), ours.end());
  ck_bench::Compare(
      state,
      [&] {
        if (M_CaptureImage(0, oursWide.c_str()) != 1) state.SkipWithError("capture");
      },
      [&] {
        if (!DirectCapture(jpeg, direct)) state.SkipWithError("direct");
      },
      "direct_ms");
  state.counters["goal_ratio"] = 1.3;
  M_ReleaseDevice();
}

BENCHMARK(BM_CaptureThroughTheExports)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
