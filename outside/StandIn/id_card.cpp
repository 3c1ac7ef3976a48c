/*
 * Fills a card record's text fields and writes the holder's photo, both steered by the same
 * script. Text goes from UTF-8 to UTF-16 and is copied either as one raw block or field by field
 * from the caller's table. The photo is drawn or loaded, brought to the fixed size, encoded and
 * written out.
 */
#include "id_card.h"

#include <w32/path.h>
#include <w32/unicode.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace standin {
namespace {

cv::Mat SamplePhoto() {
  cv::Mat photo(kIdPhotoHeight, kIdPhotoWidth, CV_8UC3, cv::Scalar(235, 225, 215));
  cv::ellipse(photo, {51, 52}, {28, 36}, 0, 0, 360, cv::Scalar(150, 170, 205), cv::FILLED);
  cv::ellipse(photo, {51, 126}, {48, 34}, 0, 180, 360, cv::Scalar(90, 60, 40), cv::FILLED);
  cv::circle(photo, {40, 46}, 3, cv::Scalar(40, 40, 40), cv::FILLED);
  cv::circle(photo, {62, 46}, 3, cv::Scalar(40, 40, 40), cv::FILLED);
  cv::line(photo, {44, 70}, {58, 70}, cv::Scalar(60, 60, 140), 2);
  return photo;
}

}  // namespace

void FillCardFields(const Script& script, char16_t* record, size_t units, const CardField* fields, size_t count) {
  if (script.Has("record")) {
    // The raw units, as a reader that fills every unit would leave them.
    std::u16string raw = w32::Utf8ToUtf16(script.Text("record"));
    // Units past a shorter text keep what they held, hence the zeroed record.
    std::memcpy(record, raw.data(), std::min(raw.size(), units) * sizeof(char16_t));
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    const CardField& f = fields[i];
    // Samples serve only a script with no entries at all; once it has one, a field without a key
    // becomes empty.
    std::string value = script.empty() ? f.sample : script.Text(f.key);
    std::u16string text = w32::Utf8ToUtf16(value);
    // A width of 5 takes at most 4 units plus the terminator. Widths must be at least 1.
    size_t n = std::min<size_t>(text.size(), static_cast<size_t>(f.width - 1));
    std::memcpy(record + f.start, text.data(), n * sizeof(char16_t));
    record[f.start + n] = 0;
  }
}

bool WriteIdPhoto(const Script& script, const std::string& hostPath) {
  std::string source = script.Text("photo");
  if (source == "none") return true;  // a card read that leaves no photo behind
  cv::Mat photo = source.empty() ? SamplePhoto() : cv::imread(w32::ToHostPath(source), cv::IMREAD_COLOR);
  if (photo.empty()) return false;
  if (photo.cols != kIdPhotoWidth || photo.rows != kIdPhotoHeight)
    cv::resize(photo, photo, {kIdPhotoWidth, kIdPhotoHeight}, 0, 0, cv::INTER_AREA);
  // Encoded in memory: the bitmap goes to the path whatever its extension.
  std::vector<uchar> bytes;
  if (!cv::imencode(".bmp", photo, bytes)) return false;
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts as failure, since
  // buffered bytes may be written only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace standin
