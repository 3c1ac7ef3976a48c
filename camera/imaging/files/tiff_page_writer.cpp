/*
 * Creates TIFF files and adds pages to them through libtiff. The writer's own handle only creates
 * the file and holds it open; appending takes just the resolutions and quality from the writer and
 * opens the path afresh. A picture becomes a TiffPage first, then goes out through a
 * RestorableFile, which is restored when writing the page fails. An image file is checked and
 * decoded, then appended the same way as a colour page.
 */
#include "imaging/files/tiff_page_writer.h"
#include "imaging/messages/library_messages.h"

#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>
#include <fstream>
#include <iterator>
#include <string>

#include "imaging/files/ansi_path.h"
#include "imaging/files/restorable_file.h"
#include "imaging/files/tiff_page.h"
#include "imaging/files/whole_jpeg.h"

namespace mvcam {

namespace {

// libtiff's client I/O over a RestorableFile.
tmsize_t ReadProc(thandle_t h, void* buffer, tmsize_t count) {
  return static_cast<tmsize_t>(static_cast<RestorableFile*>(h)->Read(buffer, count));
}
tmsize_t WriteProc(thandle_t h, void* data, tmsize_t count) {
  return static_cast<tmsize_t>(static_cast<RestorableFile*>(h)->Write(data, count));
}
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  return static_cast<RestorableFile*>(h)->Seek(static_cast<int64_t>(offset), whence);
}
int CloseProc(thandle_t) { return 0; }  // the RestorableFile closes itself
toff_t SizeProc(thandle_t h) { return static_cast<RestorableFile*>(h)->Size(); }
// Zero tells libtiff that the file cannot be mapped, so it reads through ReadProc instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's complaints about a file (a caller's file that is no TIFF)
// never reach the caller's standard error: the result says it.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns the open options that carry the Quiet handlers. libtiff copies the handlers when it opens a
// file, so the options may be freed while the TIFF stays in use, as happens in Open.
class QuietOptions {
 public:
  QuietOptions() : options_(TIFFOpenOptionsAlloc()) {
    if (!options_) return;
    TIFFOpenOptionsSetErrorHandlerExtR(options_, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, Quiet, nullptr);
  }
  ~QuietOptions() {
    if (options_) TIFFOpenOptionsFree(options_);
  }
  QuietOptions(const QuietOptions&) = delete;
  QuietOptions& operator=(const QuietOptions&) = delete;
  TIFFOpenOptions* get() const { return options_; }

 private:
  TIFFOpenOptions* options_;
};

bool WritePage(const TiffPage& page, const TiffPageWriter& writer, RestorableFile& file, const char* name) {
  QuietOptions quiet;
  if (!quiet.get()) return false;
  TIFF* tif = TIFFClientOpenExt(name, "a", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, quiet.get());
  if (!tif) return false;
  page.SetTags(tif, writer.XResolution(), writer.YResolution(), writer.JpegQuality());
  bool ok = page.WriteRows(tif) && TIFFWriteDirectory(tif) == 1;
  // Closing can still flush data, so it must come before the caller's Restore; CloseProc leaves
  // the file open for that.
  TIFFClose(tif);
  return ok;
}

}  // namespace

bool TiffPageWriter::Open(const wchar_t* path) {
  if (handle_) return false;
  std::string ansi;
  if (!ToAnsiPath(path, kTiffPathBuffer, &ansi)) return false;
  std::string host = HostPathOf(ansi);
  struct stat st;
  // Asked before opening, because mode w creates the file and the answer would then always be yes.
  bool existed = stat(host.c_str(), &st) == 0;
  QuietOptions quiet;
  handle_ = quiet.get() ? TIFFOpenExt(host.c_str(), "w", quiet.get()) : nullptr;
  if (!handle_) {
    // A header that could not be written leaves no empty file of ours.
    if (!existed) unlink(host.c_str());
    return false;
  }
  return true;
}

void TiffPageWriter::Close() {
  if (!handle_) return;
  TIFFClose(handle_);
  handle_ = nullptr;
}

bool AppendTiffPage(const cv::Mat& picture, const TiffPageWriter& writer, const wchar_t* tiffPath, int kind) {
  TiffPage page;
  // An unfit picture is turned away before the file is touched.
  if (!page.Prepare(picture, kind)) return false;
  std::string ansi;
  if (!ToAnsiPath(tiffPath, kTiffPathBuffer, &ansi)) return false;
  std::string host = HostPathOf(ansi);
  RestorableFile file;
  if (!file.Open(host)) return false;
  if (WritePage(page, writer, file, host.c_str())) return true;
  file.Restore();
  return false;
}

bool AppendImageFileToTiff(const TiffPageWriter& writer, const wchar_t* tiffPath, const wchar_t* imagePath) {
  std::string ansi;
  if (!ToAnsiPath(imagePath, kTiffPathBuffer, &ansi)) return false;
  const std::string host = HostPathOf(ansi);
  // A damaged or forged JPEG is no page: the picture library would hand
  // back a grey-filled picture of any size its header declares.
  std::string bytes;
  {
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The size must fit the int column count below. Bytes that do not start as a JPEG pass this
  // check and are left to imdecode.
  if (bytes.size() > static_cast<size_t>(INT_MAX) || !JpegIsWhole(bytes)) return false;
  cv::Mat picture;
  try {
    const StandardErrorToTrace quiet;  // the codecs report failures on std::cerr
    // The matrix borrows the bytes without copying them. IMREAD_COLOR gives three 8-bit channels
    // even for a grey image, as a colour page requires.
    picture = cv::imdecode(cv::Mat(1, static_cast<int>(bytes.size()), CV_8UC1, bytes.data()), cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return false;
  }
  // Undecodable data can come back as an empty picture instead of an exception; Prepare refuses
  // it.
  return AppendTiffPage(picture, writer, tiffPath, kTiffColourPage);
}

}  // namespace mvcam
