#include "image_to_ofd_source.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "base/ca_image_type.h"
#include "base/ca_stream.h"
#include "convert_frame.h"
#include "convert_log.h"
#include "convert_qt.h"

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
  Resample(image, ratio);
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
  if (!copy.empty() && image.SaveScaled(width, height, target, copy, &widthMM, &heightMM)) {
    widthMM_ = widthMM;
    heightMM_ = heightMM;
    if (convert_qt::CanReadImage(copy)) stored_ = copy;
  } else {
    widthMM_ = image.WidthMM();
    heightMM_ = image.HeightMM();
  }
}

ImagePageSource::~ImagePageSource() {
  if (folder_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}
