#include <w32/imaging.h>

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/multipage/multipage_writers.h"
#include "imaging/files/bitmap_rows.h"
#include "imaging/files/tiff_page.h"
#include "imaging/files/tiff_page_writer.h"

namespace mvcam {

namespace {

constexpr int kTiffDpi = 200;
constexpr int kTiffJpegQuality = 50;

// A JPEG entry through the platform's loader, keeping the file's depth: a
// grey JPEG becomes a grey page rather than stopping the file.
bool AppendJpegEntry(const TiffPageWriter& writer, const wchar_t* path, const std::wstring& entry) {
  w32::Image bitmap;
  if (bitmap.Load(entry.c_str()) != S_OK) return false;
  cv::Mat picture = BitmapToPicture(bitmap);
  int kind = picture.channels() == 1 ? kTiffGreyPage : kTiffColourPage;
  return AppendTiffPage(picture, writer, path, kind);
}

}  // namespace

int WriteMultiPageTiff(const std::vector<std::wstring>& entries, const wchar_t* path) {
  if (!CStringAndFilePro::CheckPath(path)) return err::kFolderNotMade;
  TiffPageWriter writer(kTiffDpi, kTiffDpi, kTiffJpegQuality);
  if (!writer.Open(path)) return err::kTiffNotCreated;
  int pages = 0;
  for (const std::wstring& entry : entries) {
    if (!IsPageEntry(entry)) continue;
    bool appended = CStringAndFilePro::CheckFileType(entry.c_str()) == 0
                        ? AppendJpegEntry(writer, path, entry)
                        : AppendImageFileToTiff(writer, path, entry.c_str());
    if (!appended) return err::kTiffPageNotWritten;  // the pages before it stay
    ++pages;
  }
  return pages > 0 ? err::kOk : err::kMultiPageEmpty;
}

}  // namespace mvcam
