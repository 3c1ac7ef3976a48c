// RebuildThumbnails over 30 camera pictures of 2592 x 1944, beside the same
// job written directly: libjpeg-turbo decoding, then OpenCV's cubic resize
// into the white 100 x 90 canvas. Reports the ratio ours / direct.
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <ck_bench/turbo_jpeg_file.h>
#include <turbojpeg.h>

#include <opencv2/imgproc.hpp>

#include <fstream>
#include <iterator>
#include <vector>

#include "module_state.h"
#include "picture_dialog.h"

namespace {

// Draws one text page, saves it as thirty identical JPEGs and times two ways of turning them into
// thumbnails. The dialog's way reads the global picture list, which the benchmark fills with the
// same paths the direct way walks through, so both sides work on the same files. The files must
// exist before timing starts, and filling the list sees to that.
constexpr int kWidth = 2592, kHeight = 1944, kCount = 30;

// The static is built on the first call, which comes while the picture list is being filled. Later
// calls inside the timed part only return the reference, so drawing and encoding the pages are not
// measured.
const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(235, 240, 245));
    for (int y = 180; y < kHeight - 100; y += 120)
      cv::putText(page, "The quick brown fox jumps over the lazy dog", cv::Point(100, y),
                  cv::FONT_HERSHEY_SIMPLEX, 2.6, cv::Scalar(30, 30, 30), 6);
    std::vector<std::string> out;
    for (int i = 0; i < kCount; ++i) {
      out.push_back(ck_bench::ScratchPath("p" + std::to_string(i) + ".jpg"));
      ck_bench::WriteTurboJpeg(page, out.back(), 85);
    }
    return out;
  }();
  return files;
}

void Direct() {
  tjhandle tj = tjInitDecompress();
  for (const auto& path : Files()) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
    int w = 0, h = 0, sub = 0, space = 0;
    tjDecompressHeader3(tj, data.data(), data.size(), &w, &h, &sub, &space);
    cv::Mat picture(h, w, CV_8UC3);
    tjDecompress2(tj, data.data(), data.size(), picture.data, w, 0, h, TJPF_BGR, 0);
    // The smaller ratio keeps the whole picture inside the canvas: 100 / 2592 is about 0.0386 and
    // 90 / 1944 about 0.0463, so the width decides and the result is roughly 100 x 75, centred
    // with about 7 white rows above it.
    double scale = std::min(100.0 / w, 90.0 / h);
    cv::Mat small;
    cv::resize(picture, small, cv::Size(static_cast<int>(w * scale), static_cast<int>(h * scale)), 0, 0,
               cv::INTER_CUBIC);
    cv::Mat canvas(90, 100, CV_8UC3, cv::Scalar(255, 255, 255));
    small.copyTo(canvas(cv::Rect((100 - small.cols) / 2, (90 - small.rows) / 2, small.cols, small.rows)));
    benchmark::DoNotOptimize(canvas.data);
  }
  tjDestroy(tj);
}

void RebuildThumbnails(benchmark::State& state) {
  velmora::CMyVideo dialog;
  if (!dialog.Create(nullptr)) {
    state.SkipWithError("the picture dialog could not be made");
    return;
  }
  velmora::Pictures() = velmora::PictureLists{};
  for (int i = 0; i < kCount; ++i) {
    velmora::PictureRecord r;
    r.name = L"p" + std::to_wstring(i);
    r.path = std::wstring(Files()[i].begin(), Files()[i].end());
    r.id = i;
    velmora::Pictures().pictures.push_back(r);
  }
  ck_bench::Compare(state, [&] { dialog.RebuildThumbnails(); }, Direct, "direct_ms");
}
BENCHMARK(RebuildThumbnails)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
