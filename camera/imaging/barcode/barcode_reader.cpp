#include "imaging/barcode/barcode_reader.h"

#include "imaging/barcode/flatten_background.h"
#include "imaging/barcode/zbar_scan.h"

namespace mvcam {

bool RecognizeBarcodes(std::vector<std::string>& results, const cv::Mat& picture,
                       int filterBase, int offset, bool asIs) {
  results.clear();
  if (picture.empty()) return false;
  const ScanOutcome outcome =
      ZbarScan(asIs ? picture : FlattenBackground(picture, filterBase, offset), results);
  return outcome.started && outcome.symbols > 0;
}

}  // namespace mvcam
