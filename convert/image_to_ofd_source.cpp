#include "image_to_ofd_source.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <cmath>

#include "base/ca_image_type.h"
#include "base/ca_stream.h"
#include "convert_frame.h"
#include "convert_log.h"
#include "convert_qt.h"
#include "image_source_probe.h"

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The library's own sniffer, for images Qt has no reader for (JPEG 2000,
// JBIG2 ...).
bool LibrarySeesImage(const std::string& path) {
  std::unique_ptr<ICA_StreamReader> reader(CA_CreateFileStreamReaderA(path.c_str()));
  return reader && CA_DetectImageType(reader.get()) != 0;
}

// 96 dpi in dots per metre: what an image storing no resolution counts as.
constexpr int kDotsPerMetre96 = 3780;

// Dots per metre as Qt's JPEG reader takes them from the JFIF header, 96
// dpi when it gives none.
int JfifDotsPerMetre(int unit, int density) {
  int dpm = 0;
  if (unit == 1) dpm = static_cast<int>(100. * density / 2.54);
  else if (unit == 2) dpm = static_cast<int>(100. * density);
  return dpm > 0 ? dpm : kDotsPerMetre96;
}

// Whole millimetres of `pixels` at `dpm`, rounded as Qt rounds them.
int WholeMillimetres(int pixels, int dpm) { return static_cast<int>(std::floor(pixels * 1000.0 / dpm + 0.5)); }

bool IsTiff(const std::string& path) {
  std::unique_ptr<ICA_StreamReader> reader(CA_CreateFileStreamReaderA(path.c_str()));
  return reader && CA_DetectImageType(reader.get()) == 7;
}

// A new folder only this user can enter, under Qt's temporary folder.
std::string MakePrivateFolder() {
  std::string pattern = convert_qt::TempPath() + "/pemdarconvert-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return std::string();
  return std::string(buffer.data());
}

}  // namespace

int ImagePageSource::TargetDpi(int dpi, float ratio) {
  if (ratio == 100.0f) return dpi;
  const int target = static_cast<int>(dpi * (ratio / 100.0f));
  return target < 75 ? 75 : target;
}

ImagePageSource::ImagePageSource(const std::string& hostPath, float ratio)
    : stored_(hostPath), suffix_(LowerAscii(FileSuffix(hostPath))) {
  if (!IsRegularFile(hostPath)) return;
  // A JPEG kept as it is needs no pixels: its size and resolution come
  // from its header.
  if (ratio == 100.0f && SizeFromJpegHeader(hostPath)) {
    ready_ = true;
    if (suffix_.empty()) suffix_ = convert_qt::ImageFormat(hostPath);
    return;
  }
  convert_qt::Image image(hostPath);
  if (image.IsNull()) {
    LogMessage("AddImageToOfd image is null");
    ready_ = LibrarySeesImage(hostPath);
    return;
  }
  ready_ = true;
  // A source without a suffix is stored (and copied) under the suffix of
  // the format Qt found in it, not as "image.".
  if (suffix_.empty()) suffix_ = convert_qt::ImageFormat(hostPath);
  NoteLeftOutPages(hostPath);
  Resample(image, ratio);
}

bool ImagePageSource::SizeFromJpegHeader(const std::string& hostPath) {
  JpegFacts facts;
  // Anything the header path cannot vouch for (not a JPEG, broken data,
  // an image larger than Qt decodes) goes the way of a full read.
  if (!ReadJpegFacts(hostPath, &facts)) return false;
  if (static_cast<long long>(facts.width) * facts.height * 4 > convert_qt::ImageAllocationLimit()) return false;
  widthMM_ = WholeMillimetres(facts.width, JfifDotsPerMetre(facts.densityUnit, facts.xDensity));
  heightMM_ = WholeMillimetres(facts.height, JfifDotsPerMetre(facts.densityUnit, facts.yDensity));
  return true;
}

void ImagePageSource::NoteLeftOutPages(const std::string& hostPath) {
  TiffFacts facts;
  if (!IsTiff(hostPath) || !ReadTiffFacts(hostPath, &facts) || facts.pages <= 1) return;
  LogMessage("AddImageToOfd image has " + std::to_string(facts.pages) + " pages, pages 2 to " +
             std::to_string(facts.pages) + " left out");
}

void ImagePageSource::Resample(const convert_qt::Image& image, float ratio) {
  const int dpiX = image.LogicalDpiX();
  const int target = TargetDpi(dpiX, ratio);
  if (target <= 0 || target == dpiX || dpiX <= 0 || image.LogicalDpiY() <= 0) {
    widthMM_ = image.WidthMM();
    heightMM_ = image.HeightMM();
    return;
  }
  const int width = static_cast<int>(static_cast<long long>(image.Width()) * target / dpiX);
  const int height = static_cast<int>(static_cast<long long>(image.Height()) * target / image.LogicalDpiY());
  folder_ = MakePrivateFolder();
  const std::string copy = folder_.empty() ? std::string() : folder_ + "/" + convert_qt::NewUuidText() + "." + suffix_;
  int widthMM = 0, heightMM = 0;
  // A TIFF copy keeps the source's compression: a bilevel scan stays
  // bilevel in its own (G4) coding, any other compressed TIFF takes LZW;
  // written plain it would be many times the source's size.
  TiffFacts tiff;
  const bool isTiff = !copy.empty() && IsTiff(stored_) && ReadTiffFacts(stored_, &tiff);
  if (isTiff && image.IsOneBit() && ResampleOneBitTiff(image, width, height, target, tiff.compression, copy)) return;
  if (!copy.empty() && image.SaveScaled(width, height, target, copy, &widthMM, &heightMM,
                                        isTiff && tiff.compression != 1)) {
    widthMM_ = widthMM;
    heightMM_ = heightMM;
    if (convert_qt::CanReadImage(copy)) stored_ = copy;
  } else {
    widthMM_ = image.WidthMM();
    heightMM_ = image.HeightMM();
  }
}

bool ImagePageSource::ResampleOneBitTiff(const convert_qt::Image& image, int width, int height, int target,
                                         int compression, const std::string& copy) {
  std::vector<unsigned char> rows;
  int stride = 0, w = 0, h = 0;
  if (!image.ScaledOneBitRows(width, height, &rows, &stride, &w, &h) ||
      !WriteOneBitTiff(copy, w, h, rows, stride, target, compression))
    return false;
  const int dpm = static_cast<int>(target / 0.0254);
  widthMM_ = WholeMillimetres(w, dpm);
  heightMM_ = WholeMillimetres(h, dpm);
  if (convert_qt::CanReadImage(copy)) stored_ = copy;
  return true;
}

ImagePageSource::~ImagePageSource() {
  if (folder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}
