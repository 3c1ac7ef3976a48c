#include "imaging/barcode/barcode_reader.h"

#include "imaging/barcode/flatten_background.h"
#include "imaging/barcode/grey_picture.h"
#include "imaging/barcode/zbar_scan.h"

#include <opencv2/imgproc.hpp>

#include <system_error>
#include <thread>

namespace mvcam {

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
  cv::Mat half;
  cv::resize(grey, half, cv::Size(grey.cols / 2, grey.rows / 2), 0, 0, cv::INTER_AREA);
  if (RecognizeBarcodes(results, half, filterBase, offset, true)) return true;
  // Nothing at half size: the whole picture as it is and flattened, side by
  // side on two threads; the first of them that reads anything wins, in
  // that order.
  std::vector<std::string> flattened;
  bool flatRead = false;
  auto readFlattened = [&] { flatRead = RecognizeBarcodes(flattened, grey, filterBase, offset, false); };
  std::thread flat;
  try {
    flat = std::thread(readFlattened);
  } catch (const std::system_error&) {
    readFlattened();  // no thread to be had: one after the other
  }
  const bool asIs = RecognizeBarcodes(results, grey, filterBase, offset, true);
  if (flat.joinable()) flat.join();
  if (asIs) return true;
  results = std::move(flattened);
  return flatRead;
}

}  // namespace mvcam
