// Kept apart: FreeImage's header declares Windows records of its own.
#include "dpi_pictures.h"

#include <FreeImage.h>

namespace velmora {

void WriteJpegWithDpm(const std::string& hostPath, unsigned dpmX, unsigned dpmY) {
  // JPEG stores 24-bit colour. The resolution must be set before the save, which writes it into
  // the file.
  FIBITMAP* picture = FreeImage_Allocate(16, 8, 24);
  FreeImage_SetDotsPerMeterX(picture, dpmX);
  FreeImage_SetDotsPerMeterY(picture, dpmY);
  FreeImage_Save(FIF_JPEG, picture, hostPath.c_str(), JPEG_DEFAULT);
  FreeImage_Unload(picture);
}

void ReadDpm(const std::string& hostPath, int* dpmX, int* dpmY) {
  *dpmX = *dpmY = -1;
  FIBITMAP* picture = FreeImage_Load(FIF_JPEG, hostPath.c_str(), JPEG_DEFAULT);
  // Both outputs were set to -1 above, so a failed load leaves that answer and has no bitmap to
  // unload.
  if (!picture) return;
  *dpmX = static_cast<int>(FreeImage_GetDotsPerMeterX(picture));
  *dpmY = static_cast<int>(FreeImage_GetDotsPerMeterY(picture));
  FreeImage_Unload(picture);
}

int ReadBitsPerPixel(const std::string& hostPath) {
  // The type is detected from the file's leading bytes, not its extension, and FIF_UNKNOWN must
  // not reach the loader.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(hostPath.c_str(), 0);
  FIBITMAP* picture = format == FIF_UNKNOWN ? nullptr : FreeImage_Load(format, hostPath.c_str(), 0);
  if (!picture) return -1;
  int bpp = static_cast<int>(FreeImage_GetBPP(picture));
  FreeImage_Unload(picture);
  return bpp;
}

}  // namespace velmora
