// Kept apart: FreeImage's header declares Windows records of its own.
#include "picture_threshold.h"

#include <FreeImage.h>

#include <memory>

namespace velmora {

bool WriteBlackWhiteCopy(const std::string& sourceHost, const std::string& targetHost) {
  using Bitmap = std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)>;
  FREE_IMAGE_FORMAT in = FreeImage_GetFileType(sourceHost.c_str(), 0);
  if (in == FIF_UNKNOWN) in = FreeImage_GetFIFFromFilename(sourceHost.c_str());
  FREE_IMAGE_FORMAT out = FreeImage_GetFIFFromFilename(targetHost.c_str());
  if (in == FIF_UNKNOWN || out == FIF_UNKNOWN) return false;
  Bitmap picture(FreeImage_Load(in, sourceHost.c_str(), 0), &FreeImage_Unload);
  if (!picture) return false;
  Bitmap bw(FreeImage_Threshold(picture.get(), 128), &FreeImage_Unload);
  if (!bw) return false;
  // Formats without 1-bit pictures (JPEG) take the same two levels as grey.
  if (!FreeImage_FIFSupportsExportBPP(out, 1)) {
    bw.reset(FreeImage_ConvertToGreyscale(bw.get()));
    if (!bw) return false;
  }
  FreeImage_SetDotsPerMeterX(bw.get(), FreeImage_GetDotsPerMeterX(picture.get()));
  FreeImage_SetDotsPerMeterY(bw.get(), FreeImage_GetDotsPerMeterY(picture.get()));
  return FreeImage_Save(out, bw.get(), targetHost.c_str(), 0) != 0;
}

}  // namespace velmora
