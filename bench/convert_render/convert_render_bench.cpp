// OfdtoImage rendering an A4 test page at 150 dpi to PPM, beside pdftoppm
// (a child process) rendering the page's PDF twin at 150 dpi to PPM. Aim:
// ours / pdftoppm at most 1.0. A second entry renders both at 96 dpi once
// and reports how far the pictures differ after averaging 2 x 2 blocks:
// the share of blocks more than 48 levels apart (aim at most 1%) and the
// mean absolute difference (aim at most 3).
#include <benchmark/benchmark.h>
#include <ck_bench/scratch_main.h>
#include <ck_bench/side_by_side.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_page.h"

namespace {

using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

OfdtoImageFn OfdtoImage() {
  static OfdtoImageFn fn = [] {
    void* library = dlopen("libPemdarConvert.so", RTLD_NOW);
    return library ? reinterpret_cast<OfdtoImageFn>(dlsym(library, "OfdtoImage")) : nullptr;
  }();
  return fn;
}

struct Twins {
  std::string pdf, ofd;
  bool ok = false;
};

const Twins& TestPage() {
  static const Twins twins = [] {
    Twins t{ck_bench::ScratchPath("page.pdf"), ck_bench::ScratchPath("page.ofd")};
    t.ok = render_bench::WriteTestPage(t.pdf, t.ofd);
    return t;
  }();
  return twins;
}

bool Pdftoppm(int dpi, const std::string& format, const std::string& outRoot) {
  const std::string command = "pdftoppm " + format + " -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" +
                              TestPage().pdf + "' '" + outRoot + "'";
  return std::system(command.c_str()) == 0;
}

bool Ready(benchmark::State& state) {
  if (!OfdtoImage()) {
    state.SkipWithError("libPemdarConvert.so");
    return false;
  }
  if (!TestPage().ok) {
    state.SkipWithError("test page");
    return false;
  }
  return true;
}

void BM_A4PageAt150Dpi(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string ours = ck_bench::ScratchPath("ours");
  const std::string bare = ck_bench::ScratchPath("pdftoppm");
  std::filesystem::create_directories(ours);
  ck_bench::Compare(
      state,
      [&] {
        if (!OfdtoImage()(TestPage().ofd.c_str(), ours.c_str(), "ppm", 150)) state.SkipWithError("OfdtoImage");
      },
      [&] {
        if (!Pdftoppm(150, "", bare)) state.SkipWithError("pdftoppm");
      },
      "pdftoppm_ms");
}

BENCHMARK(BM_A4PageAt150Dpi)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mean of a 2 x 2 block of one channel (shift 16, 8 or 0).
int Block(const QImage& image, int x, int y, int shift) {
  int sum = 0;
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) sum += (image.pixel(x + dx, y + dy) >> shift) & 0xFF;
  return (sum + 2) / 4;
}

void BM_A4PageAt96DpiMatchesPdftoppm(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string dir = ck_bench::ScratchPath("match");
  std::filesystem::create_directories(dir);
  QImage ours, theirs;
  for (auto _ : state) {
    if (!OfdtoImage()(TestPage().ofd.c_str(), dir.c_str(), "png", 96) || !Pdftoppm(96, "-png", dir + "/pdf")) {
      state.SkipWithError("render");
      return;
    }
    ours = QImage(QString::fromStdString(dir + "/page_1.png")).convertToFormat(QImage::Format_RGB32);
    theirs = QImage(QString::fromStdString(dir + "/pdf.png")).convertToFormat(QImage::Format_RGB32);
  }
  if (ours.isNull() || theirs.isNull()) {
    state.SkipWithError("reading the pictures");
    return;
  }
  const int w = std::min(ours.width(), theirs.width()) & ~1, h = std::min(ours.height(), theirs.height()) & ~1;
  long blocks = 0, far = 0;
  double diffSum = 0;
  for (int y = 0; y < h; y += 2)
    for (int x = 0; x < w; x += 2) {
      int worst = 0;
      for (int shift : {16, 8, 0}) {
        const int d = std::abs(Block(ours, x, y, shift) - Block(theirs, x, y, shift));
        worst = std::max(worst, d);
        diffSum += d;
      }
      ++blocks;
      far += worst > 48;
    }
  state.counters["size_dx"] = std::abs(ours.width() - theirs.width());
  state.counters["size_dy"] = std::abs(ours.height() - theirs.height());
  state.counters["far_blocks_pct"] = blocks ? 100.0 * far / blocks : 100;
  state.counters["mean_abs_diff"] = blocks ? diffSum / (3.0 * blocks) : 255;
}

BENCHMARK(BM_A4PageAt96DpiMatchesPdftoppm)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ck_bench::RunInScratch(argc, argv); }
