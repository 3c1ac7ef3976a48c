// Reading the barcodes of a 2592 x 1944 camera picture file as
// M_RecognizeBarcode reads it (the file read included), with a QR code and
// a Code 128 on a printed page and with none, beside the bare work: the
// file read by the image library, turned grey and scanned whole by the
// barcode library once. Goals, as ratios to the bare work in the same run
// (goal_ratio): at most 0.25 with symbols, at most 0.6 without.
//
// The generated set: camera-like pictures of symbols of several kinds and
// sizes (large frames, some under uneven light, and small pictures), with
// the symbols read and misread by the library's steps (`read`, `misread`)
// and by the reference, the whole picture read as it is and then
// flattened, every row and column (`reference_read`, `reference_misread`):
// the steps must read no fewer.
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <zbar.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "imaging/barcode/barcode_picture.h"
#include "imaging/barcode/barcode_reader.h"

namespace {

constexpr int kWidth = 2592, kHeight = 1944;

// A symbol drawn by a command-line tool into the scratch folder; empty when
// the tool is missing.
cv::Mat ToolPicture(const std::string& command, const std::string& out) {
  if (std::system((command + " -o '" + out + "' >/dev/null 2>&1").c_str()) != 0) return cv::Mat();
  return cv::imread(out, cv::IMREAD_COLOR);
}

// Lines of print on paper.
cv::Mat PrintedPage(cv::Size size, unsigned seed) {
  cv::Mat page(size, CV_8UC3, cv::Scalar(228, 234, 238));
  cv::RNG rng(seed);
  for (int y = 90; y < size.height - 110; y += 30) {
    for (int x = 120; x < size.width - 160;) {
      const int word = rng.uniform(30, 160);
      cv::rectangle(page, cv::Rect(x, y, word, 14), cv::Scalar(45, 45, 50), cv::FILLED);
      x += word + rng.uniform(12, 30);
    }
  }
  return page;
}

// The page as a camera sees it: slightly soft, with sensor noise.
void AsCameraSees(cv::Mat& page, double blur = 0.8) {
  cv::GaussianBlur(page, page, cv::Size(3, 3), blur);
  cv::Mat noise(page.size(), CV_16SC3);
  cv::randn(noise, 0, 3);
  cv::Mat noisy;
  page.convertTo(noisy, CV_16SC3);
  noisy += noise;
  noisy.convertTo(page, CV_8UC3);
}

std::string WriteJpeg(const std::string& name, const cv::Mat& picture) {
  const std::string path = ck_bench::ScratchPath(name);
  cv::imwrite(path, picture, {cv::IMWRITE_JPEG_QUALITY, 90});
  return path;
}

// The bench's two frames as files.
std::string FramePath(bool withSymbols) {
  cv::Mat page = PrintedPage(cv::Size(kWidth, kHeight), 7);
  if (withSymbols) {
    const cv::Mat qr = ToolPicture("qrencode -s 8 -m 3 'https://counter.example/receipt/20261218-0001'",
                                   ck_bench::ScratchPath("qr.png"));
    const cv::Mat code = ToolPicture("zint -b 20 --scale=2 -d 'CK-2026-000123'", ck_bench::ScratchPath("c128.png"));
    if (!qr.empty()) qr.copyTo(page(cv::Rect(1900, 1250, qr.cols, qr.rows)));
    if (!code.empty()) code.copyTo(page(cv::Rect(300, 1500, code.cols, code.rows)));
  }
  AsCameraSees(page);
  return WriteJpeg(withSymbols ? "with_symbols.jpg" : "without_symbols.jpg", page);
}

// The bare work: the file read by the image library, grey, one scan.
int BareReadAndScan(const std::string& path) {
  const cv::Mat frame = cv::imread(path, cv::IMREAD_COLOR);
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

// What M_RecognizeBarcode does with a file.
bool LibraryRead(const std::string& path, std::vector<std::string>& results) {
  mvcam::BarcodePicture picture = mvcam::BarcodePicture::FromFile(path);
  return mvcam::RecognizeBarcodesInSteps(results, picture, 131, 30);
}

void Read(benchmark::State& state, bool withSymbols) {
  const std::string path = FramePath(withSymbols);
  std::vector<std::string> results;
  ck_bench::Compare(
      state, [&] { LibraryRead(path, results); }, [&] { benchmark::DoNotOptimize(BareReadAndScan(path)); },
      "bare_read_and_scan_ms");
  state.counters["symbols"] = double(results.size() / 2);
  state.counters["goal_ratio"] = withSymbols ? 0.25 : 0.6;
}

void BM_FileWithSymbols(benchmark::State& state) { Read(state, true); }
void BM_FileWithoutSymbols(benchmark::State& state) { Read(state, false); }

BENCHMARK(BM_FileWithSymbols)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileWithoutSymbols)->UseManualTime()->Unit(benchmark::kMillisecond);

// One picture of the generated set and the texts on it.
struct SetPicture {
  std::string path;
  std::multiset<std::string> texts;
};

struct SymbolKind {
  const char* command;  // the tool's command line without the data and output
  int nativeModule;     // pixels a module the tool draws
};

std::vector<SetPicture> GeneratedSet() {
  const SymbolKind kinds[] = {
      {"qrencode -s 8 -m 3", 8},   {"zint -b 58 --quietzones --scale=2", 4}, {"zint -b 20 --scale=2", 4},
      {"zint -b 13 --scale=2", 4}, {"zint -b 8 --scale=2", 4},  {"zint -b 18 --scale=2", 4},
  };
  const char* kindNames[] = {"QR", "ZINT QR", "CODE 128", "EAN-13", "CODE 39", "CODABAR"};
  std::vector<SetPicture> set;
  cv::RNG rng(2026);
  int n = 0;
  for (const double module : {4.0, 5.0, 8.0}) {
    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
      for (int light = 0; light < 2; ++light) {
        const bool large = n % 3 != 2;
        const cv::Size size = large ? cv::Size(kWidth, kHeight) : cv::Size(1024, 768);
        cv::Mat page = PrintedPage(size, unsigned(100 + n));
        const std::string kind = kinds[k].command;
        // EAN-13 gets its check digit from the tool; Codabar holds digits
        // between start and stop letters.
        const std::string data = kind.find("-b 13") != std::string::npos   ? "978020137962"
                                 : kind.find("-b 18") != std::string::npos ? "A" + std::to_string(40000 + n) + "B"
                                                                           : "SET-" + std::to_string(n) + "-" + kindNames[k];
        const std::string text = kind.find("-b 13") != std::string::npos ? "9780201379624" : data;
        const std::string quoted = "'" + data + "'";
        const std::string out = ck_bench::ScratchPath("symbol" + std::to_string(n) + ".png");
        const std::string command = std::string(kinds[k].command) +
                                    (kinds[k].command[0] == 'z' ? " -d " + quoted : " " + quoted);
        cv::Mat symbol = ToolPicture(command, out);
        ++n;
        if (symbol.empty()) continue;
        const double scale = (large ? module : module / 2) / kinds[k].nativeModule;
        cv::resize(symbol, symbol, cv::Size(), scale, scale, cv::INTER_AREA);
        if (symbol.cols + 200 > size.width || symbol.rows + 200 > size.height) continue;
        const cv::Point at(rng.uniform(100, size.width - symbol.cols - 100),
                           rng.uniform(100, size.height - symbol.rows - 100));
        page(cv::Rect(at, symbol.size())).setTo(cv::Scalar(255, 255, 255));
        symbol.copyTo(page(cv::Rect(at, symbol.size())));
        if (light) {
          // Lamp light falling off across the page, the symbol washed out.
          cv::Mat shade(page.size(), CV_32FC3);
          for (int y = 0; y < page.rows; ++y)
            for (int x = 0; x < page.cols; ++x) {
              const float f = 0.45f + 0.75f * float(x) / page.cols;
              shade.at<cv::Vec3f>(y, x) = cv::Vec3f(f, f, f);
            }
          cv::Mat lit;
          page.convertTo(lit, CV_32FC3);
          lit = lit.mul(shade) + cv::Scalar::all(35);
          lit.convertTo(page, CV_8UC3);
        }
        AsCameraSees(page);
        SetPicture picture;
        picture.path = WriteJpeg("set" + std::to_string(n) + ".jpg", page);
        picture.texts.insert(text);
        set.push_back(std::move(picture));
      }
    }
  }
  return set;
}

// Symbols of `results` that are on the picture, and those that are not.
void Count(const std::vector<std::string>& results, const SetPicture& picture, int* read, int* misread) {
  std::multiset<std::string> left = picture.texts;
  for (size_t i = 1; i < results.size(); i += 2) {
    auto it = left.find(results[i]);
    if (it == left.end()) {
      ++*misread;
    } else {
      ++*read;
      left.erase(it);
    }
  }
}

void BM_GeneratedSet(benchmark::State& state) {
  static const std::vector<SetPicture> set = GeneratedSet();
  int read = 0, misread = 0, referenceRead = 0, referenceMisread = 0;
  for (auto _ : state) {
    read = misread = referenceRead = referenceMisread = 0;
    for (const SetPicture& picture : set) {
      std::vector<std::string> results;
      LibraryRead(picture.path, results);
      Count(results, picture, &read, &misread);
      state.PauseTiming();
      const cv::Mat frame = cv::imread(picture.path, cv::IMREAD_COLOR);
      std::vector<std::string> reference;
      if (!mvcam::RecognizeBarcodes(reference, frame, 131, 30, true))
        mvcam::RecognizeBarcodes(reference, frame, 131, 30, false);
      Count(reference, picture, &referenceRead, &referenceMisread);
      if (std::getenv("BARCODE_SET_DETAILS")) {
        std::string a, b;
        for (size_t i = 1; i < results.size(); i += 2) a += results[i] + " ";
        for (size_t i = 1; i < reference.size(); i += 2) b += reference[i] + " ";
        std::fprintf(stderr, "%s want %s | steps %s | reference %s\n", picture.path.c_str(), picture.texts.begin()->c_str(),
                     a.c_str(), b.c_str());
      }
      state.ResumeTiming();
    }
  }
  state.counters["pictures"] = double(set.size());
  state.counters["read"] = read;
  state.counters["misread"] = misread;
  state.counters["reference_read"] = referenceRead;
  state.counters["reference_misread"] = referenceMisread;
}

BENCHMARK(BM_GeneratedSet)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
