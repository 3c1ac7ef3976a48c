/*
 * Builds a PDF through libharu in a fixed order: load an image, place it on a page of its own,
 * save. The error state that the library's handler fills is tested before and after the library
 * calls, so once an error is recorded the later steps return false or null without calling
 * libharu. Images come from this document's handle and belong with the same object.
 */
#include "imaging/files/pdf_document.h"

#include <vector>

#include "imaging/files/ansi_path.h"
#include "imaging/files/bitmap_rows.h"

namespace mvcam {

// errors_ is declared before doc_, so it is already initialised when its address goes to libharu.
PdfDocument::PdfDocument() : doc_(HPDF_New(PdfErrorHandler, &errors_)) {}

PdfDocument::~PdfDocument() {
  if (doc_) HPDF_Free(doc_);
}

bool PdfDocument::UseWriterSettings() {
  if (!doc_ || Failed()) return false;
  HPDF_SetPageMode(doc_, HPDF_PAGE_MODE_USE_NONE);
  HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
  return !Failed();
}

HPDF_Image PdfDocument::LoadJpegFile(const std::string& ansiPath) {
  if (!doc_ || Failed()) return nullptr;
  HPDF_Image image = HPDF_LoadJpegImageFromFile(doc_, HostPathOf(ansiPath).c_str());
  return Failed() ? nullptr : image;
}

HPDF_Image PdfDocument::LoadOneBitBitmap(const w32::Image& bitmap) {
  // Another depth would be misread, as the raw image is declared below with 1 bit per component.
  if (!doc_ || Failed() || bitmap.IsNull() || bitmap.GetBPP() != 1) return nullptr;
  std::vector<uint8_t> rows(PackedRowBytes(bitmap) * static_cast<size_t>(bitmap.GetHeight()), 0);
  if (!CopyBitmapRows(bitmap, rows.data(), rows.size())) return nullptr;
  HPDF_Image image = HPDF_LoadRawImageFromMem(doc_, rows.data(), static_cast<HPDF_UINT>(bitmap.GetWidth()),
                                              static_cast<HPDF_UINT>(bitmap.GetHeight()), HPDF_CS_DEVICE_GRAY, 1);
  return Failed() ? nullptr : image;
}

bool PdfDocument::AddImagePage(HPDF_Image image) {
  if (!doc_ || Failed() || !image) return false;
  HPDF_Page page = HPDF_AddPage(doc_);
  if (Failed()) return false;
  HPDF_REAL width = static_cast<HPDF_REAL>(HPDF_Image_GetWidth(image));
  HPDF_REAL height = static_cast<HPDF_REAL>(HPDF_Image_GetHeight(image));
  // A 600 x 800 pixel image gives a page of 600 x 800 points.
  HPDF_Page_SetWidth(page, width);
  if (!Failed()) HPDF_Page_SetHeight(page, height);
  if (!Failed()) HPDF_Page_DrawImage(page, image, 0, 0, width, height);
  return !Failed();
}

bool PdfDocument::SaveToFile(const std::string& ansiPath) {
  if (!doc_ || Failed()) return false;
  HPDF_SaveToFile(doc_, HostPathOf(ansiPath).c_str());
  return !Failed();
}

}  // namespace mvcam
