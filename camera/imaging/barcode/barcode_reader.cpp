#include "imaging/barcode/barcode_reader.h"

#include "imaging/barcode/flatten_background.h"
#include "imaging/barcode/grey_picture.h"
#include "imaging/barcode/zbar_scan.h"

#include <opencv2/imgproc.hpp>

#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace mvcam {

namespace {

// The read of a picture's FlattenBackground copy on a thread of its own:
// the copy is made at once, the read waits for Go(true) and is skipped on
// Go(false). Without a thread to be had, both happen on the caller's thread
// in Finish. Whatever happens to the caller, the thread is told and joined
// before the object goes.
class FlattenedRead {
 public:
  FlattenedRead(const cv::Mat& grey, int filterBase, int offset)
      : grey_(grey), filterBase_(filterBase), offset_(offset) {
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }
  FlattenedRead(const FlattenedRead&) = delete;
  FlattenedRead& operator=(const FlattenedRead&) = delete;
  ~FlattenedRead() {
    Go(false);
    if (thread_.joinable()) thread_.join();
  }

  void Go(bool read) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (decided_) return;
      decided_ = true;
      read_ = read;
    }
    decision_.notify_one();
  }

  // Waits for the read and hands over what it found.
  bool Finish(std::vector<std::string>& results) {
    if (thread_.joinable()) {
      thread_.join();
    } else {
      Run();
    }
    results = std::move(results_);
    return found_;
  }

 private:
  void Run() {
    try {
      const cv::Mat flat = FlattenBackground(grey_, filterBase_, offset_);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        decision_.wait(lock, [this] { return decided_; });
        if (!read_) return;
      }
      found_ = !flat.empty() && ZbarScan(flat, results_).started && !results_.empty();
    } catch (const cv::Exception&) {
      results_.clear();
    } catch (const std::bad_alloc&) {
      results_.clear();
    }
  }

  const cv::Mat& grey_;
  const int filterBase_, offset_;
  std::mutex mutex_;
  std::condition_variable decision_;
  bool decided_ = false, read_ = false;
  std::vector<std::string> results_;
  bool found_ = false;
  std::thread thread_;
};

}  // namespace

bool RecognizeBarcodes(std::vector<std::string>& results, const cv::Mat& picture,
                       int filterBase, int offset, bool asIs) {
  results.clear();
  if (picture.empty()) return false;
  const ScanOutcome outcome =
      ZbarScan(asIs ? picture : FlattenBackground(picture, filterBase, offset), results);
  return outcome.started && outcome.symbols > 0;
}

bool RecognizeBarcodesInSteps(std::vector<std::string>& results, const cv::Mat& picture,
                              int filterBase, int offset) {
  results.clear();
  if (picture.empty()) return false;
  if (static_cast<long long>(picture.cols) * picture.rows < kLargeBarcodePicture) {
    return RecognizeBarcodes(results, picture, filterBase, offset, true) ||
           RecognizeBarcodes(results, picture, filterBase, offset, false);
  }
  const cv::Mat grey = GreyPicture(picture);
  // The flattened copy is made on a second thread while the half-size read
  // runs; the second thread then reads it only when the half-size read found
  // nothing, side by side with the whole picture as it is. The first of the
  // two full-size reads that reads anything wins, in that order.
  FlattenedRead flattened(grey, filterBase, offset);
  cv::Mat half;
  cv::resize(grey, half, cv::Size(grey.cols / 2, grey.rows / 2), 0, 0, cv::INTER_AREA);
  if (RecognizeBarcodes(results, half, filterBase, offset, true)) return true;
  flattened.Go(true);
  const bool asIs = RecognizeBarcodes(results, grey, filterBase, offset, true);
  std::vector<std::string> flatResults;
  const bool flatRead = flattened.Finish(flatResults);
  if (asIs) return true;
  results = std::move(flatResults);
  return flatRead;
}

}  // namespace mvcam
