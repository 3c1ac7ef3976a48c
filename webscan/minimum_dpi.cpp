// Kept apart: FreeImage's header declares Windows records of its own.
#include "minimum_dpi.h"

#include <FreeImage.h>

#include <memory>

namespace velmora {

bool EnsureMinimumDpi(const std::string& hostPath) {
  // 200 / 0.0254 is 7874.02, so 7875 is the first whole number not below 200 dpi.
  constexpr unsigned kFloorDotsPerMetre = 7875;  // 200 dpi
  std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> picture(
      FreeImage_Load(FIF_JPEG, hostPath.c_str(), JPEG_DEFAULT), &FreeImage_Unload);
  if (!picture) return false;
  unsigned x = FreeImage_GetDotsPerMeterX(picture.get());
  unsigned y = FreeImage_GetDotsPerMeterY(picture.get());
  if (x == y && x < kFloorDotsPerMetre) {
    FreeImage_SetDotsPerMeterX(picture.get(), kFloorDotsPerMetre);
    FreeImage_SetDotsPerMeterY(picture.get(), kFloorDotsPerMetre);
    // Saving encodes the JPEG anew, so it is done only when the resolution changes; the pixel
    // dimensions stay the same.
    FreeImage_Save(FIF_JPEG, picture.get(), hostPath.c_str(), JPEG_DEFAULT);
  }
  return true;
}

}  // namespace velmora
