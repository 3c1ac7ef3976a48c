// Stand-in for the ID card reader library: one call fills the person record
// and writes the holder's photo as a bitmap (README.md).
#include "script.h"

#include <w32/path.h>
#include <w32/unicode.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "IDCARDREADER_SCRIPT";

// The record: 189 UTF-16 units cut into fields at fixed places.
constexpr int kRecordUnits = 189;
struct Field {
  const char* key;
  int start;
  int width;  // terminator included
  const char* sample;
};
constexpr Field kFields[] = {
    {"name", 0, 16, "张三"},          {"sex", 16, 2, "男"},
    {"nation", 18, 10, "汉"},         {"birth", 28, 10, "19900101"},
    {"address", 38, 36, "北京市东城区景山前街4号"},
    {"id", 74, 20, "11010119900101123X"},
    {"authority", 94, 16, "北京市公安局东城分局"},
    {"valid_from", 110, 10, "20200101"},
    {"valid_to", 120, 10, "20400101"},
    {"field10", 130, 2, ""},          {"field11", 132, 4, ""},
    {"field12", 136, 36, ""},         {"field13", 172, 17, ""},
};

// The photo the card holds: 102 x 126 pixels, 24 bits.
constexpr int kPhotoWidth = 102;
constexpr int kPhotoHeight = 126;

// Results of this library.
constexpr int kBadArgument = 1;
constexpr int kPhotoNotWritten = 4;

cv::Mat SamplePhoto() {
  cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC3, cv::Scalar(235, 225, 215));
  cv::ellipse(photo, {51, 52}, {28, 36}, 0, 0, 360, cv::Scalar(150, 170, 205), cv::FILLED);
  cv::ellipse(photo, {51, 126}, {48, 34}, 0, 180, 360, cv::Scalar(90, 60, 40), cv::FILLED);
  cv::circle(photo, {40, 46}, 3, cv::Scalar(40, 40, 40), cv::FILLED);
  cv::circle(photo, {62, 46}, 3, cv::Scalar(40, 40, 40), cv::FILLED);
  cv::line(photo, {44, 70}, {58, 70}, cv::Scalar(60, 60, 140), 2);
  return photo;
}

bool WritePhoto(const standin::Script& script, const std::string& hostPath) {
  std::string source = script.Text("photo");
  if (source == "none") return true;  // a card read that leaves no photo behind
  cv::Mat photo = source.empty() ? SamplePhoto() : cv::imread(w32::ToHostPath(source), cv::IMREAD_COLOR);
  if (photo.empty()) return false;
  if (photo.cols != kPhotoWidth || photo.rows != kPhotoHeight)
    cv::resize(photo, photo, {kPhotoWidth, kPhotoHeight}, 0, 0, cv::INTER_AREA);
  // Encoded in memory: the bitmap goes to the path whatever its extension.
  std::vector<uchar> bytes;
  if (!cv::imencode(".bmp", photo, bytes)) return false;
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

void FillRecord(const standin::Script& script, char16_t* record) {
  if (script.Has("record")) {
    // The raw units, as a reader that fills every unit would leave them.
    std::u16string raw = w32::Utf8ToUtf16(script.Text("record"));
    std::memcpy(record, raw.data(), std::min<size_t>(raw.size(), kRecordUnits) * sizeof(char16_t));
    return;
  }
  for (const Field& f : kFields) {
    std::string value = script.empty() ? f.sample : script.Text(f.key);
    std::u16string units = w32::Utf8ToUtf16(value);
    size_t n = std::min<size_t>(units.size(), static_cast<size_t>(f.width - 1));
    std::memcpy(record + f.start, units.data(), n * sizeof(char16_t));
    record[f.start + n] = 0;
  }
}

int GetPersonMsgW(char16_t* record, const wchar_t* photoPath) {
  auto script = standin::Script::Load(kScript);
  std::string path = photoPath ? w32::WideToUtf8(photoPath) : "(null)";
  int result = static_cast<int>(script.Int("result", 0));
  if (!record || !photoPath) {
    result = kBadArgument;
  } else if (result == 0) {
    FillRecord(script, record);
    if (!WritePhoto(script, w32::ToHostPath(std::wstring_view(photoPath)))) result = kPhotoNotWritten;
  }
  standin::Journal(kScript, "GetPersonMsgW %s -> %d", path.c_str(), result);
  return result;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, GetPersonMsgW, GetPersonMsgW);
