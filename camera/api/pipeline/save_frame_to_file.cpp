/*
 * Writes a finished picture in the format its path names and answers with the matching error code.
 * SaveFrameToFile settles the folder and the file type first, then lets WriteWholeFile call
 * WriteFrameFile with a temporary path; that function picks the JPEG, image, TIFF or PDF writer.
 * The colour mode matters only to the last two: it is the kind of a TIFF page and decides how a
 * PDF stores its image.
 */
#include "api/pipeline/save_frame_to_file.h"

#include <string>
#include <vector>

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/pipeline/pdf_images.h"
#include "imaging/files/ansi_path.h"
#include "imaging/files/jpeg_file.h"
#include "imaging/files/pdf_document.h"
#include "imaging/files/save_image_file.h"
#include "imaging/files/tiff_page_writer.h"
#include "imaging/files/whole_file.h"

namespace mvcam {

namespace {

// File type codes of CheckFileType that the step writes.
constexpr int kTypeJpeg = 0;
constexpr int kTypeLastImage = 6;  // 1 to 6: bmp, png, gif, tga, ras, pcx
constexpr int kTypeTiff = 7;
constexpr int kTypePdf = 8;

// The fixed page settings of TIFF captures.
constexpr int kTiffDpi = 200;
constexpr int kTiffJpegQuality = 50;

// The 8-bit path the PDF is saved to, terminator included.
constexpr size_t kPdfPathBuffer = 260;

int WriteSinglePageTiff(const wchar_t* path, const cv::Mat& picture, int kind) {
  TiffPageWriter writer(kTiffDpi, kTiffDpi, kTiffJpegQuality);
  if (!writer.Open(path)) return err::kTiffNotCreated;
  bool appended = AppendTiffPage(picture, writer, path, kind);
  // Closed before the code is returned, so the writer is done with the file when WriteWholeFile
  // goes on.
  writer.Close();
  return appended ? err::kOk : err::kTiffPageNotWritten;
}

}  // namespace

int WritePicturePdf(const wchar_t* path, const cv::Mat& picture, const DeviceSettings& settings) {
  PdfDocument doc;
  if (!doc.IsCreated()) return err::kPdfNotCreated;
  // Set before the image and the page are added, and a failure here ends the job.
  if (!doc.UseWriterSettings()) return err::kPdfLibraryError;
  HPDF_Image image = nullptr;
  // Mode 2 skips JPEG, which would blur the sharp edges of a two-level page and take 8 bits per
  // pixel where 1 is enough.
  if (settings.colorMode == 2) {
    image = LoadBlackWhitePicture(doc, picture);
  } else {
    std::vector<uint8_t> jpeg;
    // An encoding failure answers the same code as a failed JPEG file, not one of the PDF codes.
    if (!EncodeJpeg(picture, settings.jpegQuality, jpeg)) return err::kWriteFailed;
    image = LoadJpegBytes(doc, jpeg);
  }
  if (!image || !doc.AddImagePage(image)) return err::kPdfLibraryError;
  std::string ansi;
  // The library opens files by 8-bit name, so a path that cannot be converted within the buffer
  // ends like a failed save.
  if (!ToAnsiPath(path, kPdfPathBuffer, &ansi) || !doc.SaveToFile(ansi)) return err::kPdfLibraryError;
  return err::kOk;
}

namespace {

int WriteFrameFile(int type, const wchar_t* path, const cv::Mat& picture, const DeviceSettings& settings) {
  if (type == kTypeJpeg) {
    std::string written;
    return WriteJpegFile(picture, written, path, settings.xDpi, settings.yDpi, settings.jpegQuality)
               ? err::kOk
               : err::kWriteFailed;
  }
  if (type >= 1 && type <= kTypeLastImage) return SaveImageFile(path, picture) ? err::kOk : err::kWriteFailed;
  if (type == kTypeTiff) return WriteSinglePageTiff(path, picture, settings.colorMode);
  if (type == kTypePdf) return WritePicturePdf(path, picture, settings);
  return err::kBadFileType;
}

}  // namespace

int SaveFrameToFile(const wchar_t* path, const cv::Mat& picture, const DeviceSettings& settings) {
  // The folder is checked before the extension, so a path that fails on both answers
  // kFolderNotMade.
  if (!CStringAndFilePro::CheckPath(path)) return err::kFolderNotMade;
  // Read from the caller's path, so the choice of writer does not hang on how the temporary file
  // is named.
  const int type = CStringAndFilePro::CheckFileType(path);
  if (type < kTypeJpeg || type > kTypePdf) return err::kBadFileType;
  // A writer that fails part way leaves nothing behind, and an old file
  // stays as it was.
  return WriteWholeFile(
      path, [&](const wchar_t* temporary) { return WriteFrameFile(type, temporary, picture, settings); },
      err::kWriteFailed);
}

}  // namespace mvcam
