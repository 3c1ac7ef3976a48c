// The PDF merge: one page per picture through libharu.
#include "merge.h"

#include <hpdf.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace yuconvert {
namespace {

// Pages are sized for pictures of 96 pixels to the inch.
constexpr float kPointsPerPixel = 72.0f / 96.0f;

// Returning quietly leaves a libharu failure to show up as a null handle or a status code, and the
// code below tests for those.
void IgnoreError(HPDF_STATUS, HPDF_STATUS, void*) {}

// Judges by content, not by extension: a JPEG starts with FF D8 FF. A file that cannot be opened
// or has fewer than three bytes counts as no JPEG and is left to OpenCV.
bool IsJpegFile(const std::string& path) {
  unsigned char head[3] = {};
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return n == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

HPDF_Image LoadPicture(HPDF_Doc doc, const std::string& path, int quality) {
  // A JPEG goes in as it is, without decoding and encoding again.
  if (IsJpegFile(path)) return HPDF_LoadJpegImageFromFile(doc, path.c_str());
  cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
  if (picture.empty()) return nullptr;
  std::vector<unsigned char> jpeg;
  // The clamp keeps the encoder in range: a quality of 0 becomes 1, and 250 becomes 100.
  if (!cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, std::clamp(quality, 1, 100)})) return nullptr;
  return HPDF_LoadJpegImageFromMem(doc, jpeg.data(), static_cast<HPDF_UINT>(jpeg.size()));
}

}  // namespace

bool MergeToPdf(const std::vector<std::string>& pictures, const std::string& pdf, int quality) {
  // The document owns its images and pages, so this one deleter frees everything on each way out.
  std::unique_ptr<_HPDF_Doc_Rec, void (*)(HPDF_Doc)> doc(HPDF_New(IgnoreError, nullptr), HPDF_Free);
  if (!doc) return false;
  HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
  for (const std::string& path : pictures) {
    HPDF_Image image = LoadPicture(doc.get(), path, quality);
    if (!image) return false;
    // A picture of 320 x 240 pixels gets a page of 240 x 180 points, which it fills without a
    // margin.
    float w = static_cast<float>(HPDF_Image_GetWidth(image)) * kPointsPerPixel;
    float h = static_cast<float>(HPDF_Image_GetHeight(image)) * kPointsPerPixel;
    HPDF_Page page = HPDF_AddPage(doc.get());
    if (!page || HPDF_Page_SetWidth(page, w) != HPDF_OK || HPDF_Page_SetHeight(page, h) != HPDF_OK ||
        HPDF_Page_DrawImage(page, image, 0, 0, w, h) != HPDF_OK)
      return false;
  }
  if (HPDF_SaveToFile(doc.get(), pdf.c_str()) == HPDF_OK) return true;
  // Only a failed save reaches this. When a picture fails, the function has returned earlier and a
  // file already at this path stays as it was.
  std::remove(pdf.c_str());
  return false;
}

}  // namespace yuconvert
