#include "imaging/barcode/barcode_reader.h"

#include "imaging/barcode/barcode_picture.h"
#include "imaging/barcode/flatten_background.h"
#include "imaging/barcode/grey_picture.h"
#include "imaging/barcode/zbar_scan.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

namespace mvcam {

namespace {

// The scan densities of the steps through a large picture.
constexpr int kHalfLookDensity = 2;
constexpr int kWholeLookDensity = 3;
constexpr int kFlattenedDensity = 2;
// The two bands of the flattened whole picture share this many rows: a
// symbol too fine for the half-size look is smaller, so it lies whole in
// one band.
constexpr int kBandOverlap = 600;

// Work on a thread of its own, started at once; without a thread to be had
// it runs on the caller's thread when waited for. Joined before it goes.
class Aside {
 public:
  explicit Aside(std::function<void()> work) : work_(std::move(work)) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;
  ~Aside() { Wait(); }
  void Wait() {
    if (thread_.joinable())
      thread_.join();
    else if (work_)
      Run();
  }

 private:
  void Run() {
    try {
      work_();
    } catch (const cv::Exception&) {
    } catch (const std::bad_alloc&) {
    }
    work_ = nullptr;
  }

  std::function<void()> work_;
  std::thread thread_;
};

bool Scan(std::vector<std::string>& results, const cv::Mat& grey, int density) {
  results.clear();
  if (grey.empty()) return false;
  const ScanOutcome outcome = ZbarScan(grey, results, density);
  return outcome.started && outcome.symbols > 0;
}

bool SameSymbol(const SymbolReading& a, const SymbolReading& b) {
  return a.type == b.type && a.text == b.text && a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
         b.top <= a.bottom;
}

// The flattened copy of the whole picture, read in two bands side by side
// (the second on a thread of its own); a symbol in the rows both share, read
// in both, counts once.
bool ReadFlattenedInBands(std::vector<std::string>& results, const cv::Mat& whole, int filterBase, int offset) {
  results.clear();
  const cv::Mat flat = FlattenBackground(whole, filterBase, offset);
  if (flat.empty()) return false;
  const int split = flat.rows / 2;
  const cv::Range upper(0, std::min(flat.rows, split + kBandOverlap / 2));
  const cv::Range lower(std::max(0, split - kBandOverlap / 2), flat.rows);
  std::vector<SymbolReading> lowerReadings, upperReadings;
  {
    Aside lowerRead([&] { ZbarReadings(flat.rowRange(lower), lowerReadings, kFlattenedDensity); });
    ZbarReadings(flat.rowRange(upper), upperReadings, kFlattenedDensity);
  }
  std::vector<SymbolReading> readings = std::move(upperReadings);
  for (SymbolReading& r : lowerReadings) {
    r.top += lower.start;
    r.bottom += lower.start;
    if (std::none_of(readings.begin(), readings.end(), [&](const SymbolReading& u) { return SameSymbol(u, r); }))
      readings.push_back(std::move(r));
  }
  for (SymbolReading& r : readings) {
    results.push_back(std::move(r.type));
    results.push_back(std::move(r.text));
  }
  return !results.empty();
}

}  // namespace

bool RecognizeBarcodes(std::vector<std::string>& results, const cv::Mat& picture,
                       int filterBase, int offset, bool asIs) {
  results.clear();
  if (picture.empty()) return false;
  const ScanOutcome outcome =
      ZbarScan(asIs ? picture : FlattenBackground(picture, filterBase, offset), results);
  return outcome.started && outcome.symbols > 0;
}

bool RecognizeBarcodesInSteps(std::vector<std::string>& results, BarcodePicture& picture, int filterBase,
                              int offset) {
  results.clear();
  if (picture.empty()) return false;
  if (static_cast<long long>(picture.size().area()) < kLargeBarcodePicture) {
    const cv::Mat& grey = picture.Whole();
    return RecognizeBarcodes(results, grey, filterBase, offset, true) ||
           RecognizeBarcodes(results, grey, filterBase, offset, false);
  }
  // A JPEG is decoded whole aside while the half-size look runs on its own
  // decoding at half size; any other picture is turned grey first.
  std::unique_ptr<Aside> wholeDecode;
  if (picture.DecodesHalfApart())
    wholeDecode = std::make_unique<Aside>([&] { picture.Whole(); });
  else
    picture.Whole();
  if (Scan(results, picture.Half(), kHalfLookDensity)) return true;
  if (wholeDecode) wholeDecode->Wait();
  const cv::Mat& whole = picture.Whole();
  // The whole picture as it is here, its flattened copy beside it.
  std::vector<std::string> flatResults;
  bool flatRead = false;
  bool asIs = false;
  {
    Aside flattened([&] { flatRead = ReadFlattenedInBands(flatResults, whole, filterBase, offset); });
    asIs = Scan(results, whole, kWholeLookDensity);
  }
  if (asIs) return true;
  results = std::move(flatResults);
  return flatRead;
}

bool RecognizeBarcodesInSteps(std::vector<std::string>& results, const cv::Mat& picture,
                              int filterBase, int offset) {
  BarcodePicture steps(picture);
  return RecognizeBarcodesInSteps(results, steps, filterBase, offset);
}

}  // namespace mvcam
