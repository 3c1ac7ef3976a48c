#include <w32/imaging.h>

#include <string>
#include <vector>

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/multipage/multipage_writers.h"
#include "api/pipeline/pdf_images.h"
#include "imaging/files/ansi_path.h"
#include "imaging/files/pdf_document.h"

namespace mvcam {

namespace {

// 8-bit path buffers, terminator included: a JPEG entry read by the PDF
// library, and the saved document.
constexpr size_t kJpegEntryPathBuffer = 256;
constexpr size_t kPdfPathBuffer = 260;

HPDF_Image LoadJpegEntry(PdfDocument& doc, const std::wstring& entry) {
  std::string ansi;
  if (!ToAnsiPath(entry.c_str(), kJpegEntryPathBuffer, &ansi)) return nullptr;
  return doc.LoadJpegFile(ansi);
}

// 1-bit TIFF pages keep their bits; every other picture goes in as a JPEG
// of the platform encoder's default quality.
HPDF_Image LoadPictureEntry(PdfDocument& doc, const std::wstring& entry, bool tiff) {
  w32::Image bitmap;
  if (bitmap.Load(entry.c_str()) != S_OK) return nullptr;
  if (tiff && bitmap.GetBPP() == 1) return doc.LoadOneBitBitmap(bitmap);
  std::vector<uint8_t> jpeg;
  if (bitmap.SaveToMemory(&jpeg, w32::ImageFormat::Jpeg) != S_OK) return nullptr;
  return LoadJpegBytes(doc, jpeg);
}

}  // namespace

int WriteMultiPagePdf(const std::vector<std::wstring>& entries, const wchar_t* path) {
  if (!CStringAndFilePro::CheckPath(path)) return err::kFolderNotMade;
  if (entries.empty()) return err::kMultiPageEmpty;
  PdfDocument doc;
  if (!doc.IsCreated()) return err::kPdfNotCreated;
  if (!doc.UseWriterSettings()) return err::kPdfLibraryError;
  int pages = 0;
  for (const std::wstring& entry : entries) {
    if (!IsPageEntry(entry)) continue;
    int type = CStringAndFilePro::CheckFileType(entry.c_str());
    HPDF_Image image = type == 0 ? LoadJpegEntry(doc, entry) : LoadPictureEntry(doc, entry, type == 7);
    if (!image || !doc.AddImagePage(image)) return err::kPdfLibraryError;
    ++pages;
  }
  if (pages == 0) return err::kMultiPageEmpty;
  std::string ansi;
  if (!ToAnsiPath(path, kPdfPathBuffer, &ansi) || !doc.SaveToFile(ansi)) return err::kPdfLibraryError;
  return err::kOk;
}

}  // namespace mvcam
