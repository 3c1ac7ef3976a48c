// A libharu document that owns its error state: created with
// PdfErrorHandler, freed when it goes out of scope. Every call reports
// failure once the library has reported an error, so a writer can stop at
// the first failing step and hand back its code.
#pragma once

#include <hpdf.h>
#include <w32/imaging.h>

#include <string>

#include "imaging/files/pdf_error.h"

namespace mvcam {

class PdfDocument {
 public:
  PdfDocument();
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // False when the document could not be created.
  bool IsCreated() const { return doc_ != nullptr; }
  // True once the library has reported an error.
  bool Failed() const { return errors_.Raised(); }
  const PdfErrorState& Errors() const { return errors_; }
  HPDF_Doc Handle() const { return doc_; }

  // No outline or thumbnail panel (page mode 0), every stream compressed
  // (compression mode 15).
  bool UseWriterSettings();
  // A JPEG file embedded as it is; the path is an 8-bit Windows path.
  HPDF_Image LoadJpegFile(const std::string& ansiPath);
  // A 1-bit bitmap's rows, packed as stored, as a raw DeviceGray image of
  // 1 bit per component: 0 is black, 1 white.
  HPDF_Image LoadOneBitBitmap(const w32::Image& bitmap);
  // A page as many points wide and high as the image has pixels, the image
  // drawn at (0, 0) filling it.
  bool AddImagePage(HPDF_Image image);
  bool SaveToFile(const std::string& ansiPath);

 private:
  PdfErrorState errors_;
  HPDF_Doc doc_ = nullptr;
};

}  // namespace mvcam
