#include "imaging/barcode/zbar_scan.h"

#include <zbar.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "imaging/barcode/grey_picture.h"
#include "imaging/barcode/linear_readings.h"
#include "imaging/barcode/qr_segments.h"
#include "imaging/barcode/qr_text.h"
#include "imaging/barcode/symbol_names.h"
#include "imaging/messages/library_messages.h"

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

// The texts a QR symbol stands for. A code alone or a whole group: its
// text. A group with a code missing holds a NUL where each gap is (and
// starts with one when the first code is missing): each run of parts read
// one after another is handed out with its own text, so that no part read
// comes back empty or hidden behind a gap. (The parts' own pointers into
// the text do not count the gaps, so the runs are cut from the text.)
std::vector<std::string> QrTexts(const zbar::zbar_symbol_t* s) {
  const char* data = zbar::zbar_symbol_get_data(s);
  const unsigned length = zbar::zbar_symbol_get_data_length(s);
  std::vector<std::string> texts;
  if (!data) return texts;
  const char* end = data + length;
  for (const char* run = data; run < end;) {
    const char* gap = static_cast<const char*>(std::memchr(run, 0, static_cast<size_t>(end - run)));
    const char* runEnd = gap ? gap : end;
    std::string text = SymbolText(run, static_cast<unsigned>(runEnd - run), true);
    if (!text.empty()) texts.push_back(std::move(text));
    run = runEnd + 1;
  }
  return texts;
}

// A code alone whose bytes may hold kanji-mode characters: read again
// where the library found it; when it holds kanji segments and no ECI
// designator (or FNC1), its text is the UTF-8 of KanjiCodeText. Otherwise
// (or when the reading does not give the library's bytes) empty.
std::string KanjiText(const cv::Mat& grey, const zbar::zbar_symbol_t* s) {
  const char* data = zbar::zbar_symbol_get_data(s);
  const unsigned length = zbar::zbar_symbol_get_data_length(s);
  if (!data || zbar::zbar_symbol_get_components(s)) return std::string();
  const std::string bytes(data, length);
  // Shift JIS pairs start at 0x81 or above.
  if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x81; }))
    return std::string();
  if (zbar::zbar_symbol_get_loc_size(s) != 4) return std::string();
  std::vector<cv::Point2f> corners;
  for (unsigned i = 0; i < 4; ++i)
    corners.emplace_back(float(zbar::zbar_symbol_get_loc_x(s, i)), float(zbar::zbar_symbol_get_loc_y(s, i)));
  std::vector<QrSegment> segments;
  if (!ReadQrSegments(grey, corners, bytes, &segments)) return std::string();
  bool kanji = false;
  for (const QrSegment& segment : segments) {
    if (segment.mode == QrMode::kEci || segment.mode == QrMode::kFnc1First ||
        segment.mode == QrMode::kFnc1Second || segment.mode == QrMode::kStructuredAppend)
      return std::string();
    kanji = kanji || segment.mode == QrMode::kKanji;
  }
  return kanji ? KanjiCodeText(segments) : std::string();
}

// A reading with the place the library found the symbol at.
SymbolReading Reading(const zbar::zbar_symbol_t* s, int type, std::string text) {
  SymbolReading r;
  r.type = SymbolTypeName(type);
  r.text = std::move(text);
  const unsigned points = zbar::zbar_symbol_get_loc_size(s);
  for (unsigned i = 0; i < points; ++i) {
    const int x = zbar::zbar_symbol_get_loc_x(s, i), y = zbar::zbar_symbol_get_loc_y(s, i);
    if (i == 0) {
      r.left = r.right = x;
      r.top = r.bottom = y;
    }
    r.left = std::min(r.left, x);
    r.right = std::max(r.right, x);
    r.top = std::min(r.top, y);
    r.bottom = std::max(r.bottom, y);
  }
  return r;
}

}  // namespace

ScanOutcome ZbarReadings(const cv::Mat& picture, std::vector<SymbolReading>& readings, int density) {
  ScanOutcome outcome;
  if (picture.empty() || picture.depth() != CV_8U) return outcome;
  // The library's decoders print their warnings on the standard error
  // stream whatever its verbosity; they go to the trace instead.
  const StandardErrorToTrace quiet;

  Processor processor(zbar::zbar_processor_create(0), &zbar::zbar_processor_destroy);
  if (!processor) return outcome;
  // Unlabelled QR bytes stay as they are instead of being guessed into UTF-8.
  zbar::zbar_processor_set_config(processor.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
  if (density > 1) {
    zbar::zbar_processor_set_config(processor.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_X_DENSITY, density);
    zbar::zbar_processor_set_config(processor.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_Y_DENSITY, density);
  }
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

  readings.clear();
  for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(image.get()); s;
       s = zbar::zbar_symbol_next(s)) {
    int type = zbar::zbar_symbol_get_type(s);
    if (type == zbar::ZBAR_PARTIAL) {
      if (!IsIncompleteQrGroup(s)) continue;
      type = zbar::ZBAR_QRCODE;
    }
    if (type == zbar::ZBAR_QRCODE) {
      std::string kanji = KanjiText(grey, s);
      if (!kanji.empty()) {
        readings.push_back(Reading(s, type, std::move(kanji)));
        continue;
      }
      for (std::string& text : QrTexts(s)) readings.push_back(Reading(s, type, std::move(text)));
      continue;
    }
    std::string text = SymbolText(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s), false);
    // A reading with no text is no reading.
    if (!text.empty()) readings.push_back(Reading(s, type, std::move(text)));
  }
  PutBestLinearReadingsFirst(readings);
  outcome.symbols = static_cast<int>(readings.size());
  return outcome;
}

ScanOutcome ZbarScan(const cv::Mat& picture, std::vector<std::string>& results, int density) {
  std::vector<SymbolReading> readings;
  const ScanOutcome outcome = ZbarReadings(picture, readings, density);
  for (SymbolReading& r : readings) {
    results.push_back(std::move(r.type));
    results.push_back(std::move(r.text));
  }
  return outcome;
}

}  // namespace mvcam
