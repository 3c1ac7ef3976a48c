#include "imaging/barcode/zbar_scan.h"

#include <zbar.h>

#include <memory>

#include "imaging/barcode/grey_picture.h"
#include "imaging/barcode/qr_text.h"
#include "imaging/barcode/symbol_names.h"

namespace mvcam {

namespace {

using Processor = std::unique_ptr<zbar::zbar_processor_t, decltype(&zbar::zbar_processor_destroy)>;
using Image = std::unique_ptr<zbar::zbar_image_t, decltype(&zbar::zbar_image_destroy)>;

// zbar marks a structured-append group with a missing code as partial as a
// whole; its QR parts still make one QR result.
bool IsIncompleteQrGroup(const zbar::zbar_symbol_t* symbol) {
  const zbar::zbar_symbol_set_t* parts = zbar::zbar_symbol_get_components(symbol);
  if (!parts) return false;
  for (const zbar::zbar_symbol_t* p = zbar::zbar_symbol_set_first_symbol(parts); p;
       p = zbar::zbar_symbol_next(p)) {
    if (zbar::zbar_symbol_get_type(p) == zbar::ZBAR_QRCODE) return true;
  }
  return false;
}

}  // namespace

ScanOutcome ZbarScan(const cv::Mat& picture, std::vector<std::string>& results) {
  ScanOutcome outcome;
  if (picture.empty() || picture.depth() != CV_8U) return outcome;

  Processor processor(zbar::zbar_processor_create(0), &zbar::zbar_processor_destroy);
  if (!processor) return outcome;
  // Unlabelled QR bytes stay as they are instead of being guessed into UTF-8.
  zbar::zbar_processor_set_config(processor.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  // A failure here is the caller's answer; the library says nothing on the
  // caller's standard error.
  if (zbar::zbar_processor_init(processor.get(), nullptr, 0) != 0) return outcome;
  outcome.started = true;

  const cv::Mat grey = GreyPicture(picture);
  Image image(zbar::zbar_image_create(), &zbar::zbar_image_destroy);
  if (!image) return outcome;
  zbar::zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  zbar::zbar_image_set_size(image.get(), unsigned(grey.cols), unsigned(grey.rows));
  zbar::zbar_image_set_data(image.get(), grey.data, grey.total(), nullptr);
  if (zbar::zbar_process_image(processor.get(), image.get()) < 0) return outcome;

  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image.get()); s;
       s = zbar::zbar_symbol_next(s)) {
    int type = zbar::zbar_symbol_get_type(s);
    if (type == zbar::ZBAR_PARTIAL) {
      if (!IsIncompleteQrGroup(s)) continue;
      type = zbar::ZBAR_QRCODE;
    }
    results.emplace_back(SymbolTypeName(type));
    results.push_back(SymbolText(zbar::zbar_symbol_get_data(s),
                                 zbar::zbar_symbol_get_data_length(s),
                                 type == zbar::ZBAR_QRCODE));
    ++outcome.symbols;
  }
  return outcome;
}

}  // namespace mvcam
