/*
 * Turns a Page into an image file. PDF requests go to WritePdf and the other formats are saved by
 * FreeImage from a bitmap built by ToBitmap, with ForJpeg in between where JPEG data is wanted.
 * Failures come back as a null bitmap or image and end as false, while unique_ptr deleters release
 * the library objects on each return path.
 */
#include "image_files.h"

#include "twain_types.h"

#include <FreeImage.h>
#include <hpdf.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace twaindsm {
namespace {

struct BitmapDeleter {
  void operator()(FIBITMAP* b) const { FreeImage_Unload(b); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
  void operator()(FIMEMORY* m) const { FreeImage_CloseMemory(m); }
};

struct PdfDeleter {
  void operator()(HPDF_Doc d) const { HPDF_Free(d); }
};

// FreeImage's own layout: top-down here, BGR on this byte order.
Bitmap ToBitmap(const Page& page) {
  Bitmap bmp(FreeImage_Allocate(page.width, page.height, page.bitsPerPixel));
  if (!bmp) return nullptr;
  int rowBytes = page.BytesPerRow();
  for (int y = 0; y < page.height; ++y) {
    // FreeImage numbers scanlines from the bottom, so with height 3 page row 0 goes to scanline 2.
    BYTE* dst = FreeImage_GetScanLine(bmp.get(), page.height - 1 - y);
    const uint8_t* src = page.Row(y);
    if (page.bitsPerPixel == 24) {
      for (int x = 0; x < page.width; ++x) {
        dst[x * 3 + FI_RGBA_RED] = src[x * 3];
        dst[x * 3 + FI_RGBA_GREEN] = src[x * 3 + 1];
        dst[x * 3 + FI_RGBA_BLUE] = src[x * 3 + 2];
      }
    } else {
      // Copies the packed bytes only; FreeImage's scanline may be longer because it is padded to 4
      // bytes.
      std::memcpy(dst, src, rowBytes);
    }
  }
  if (page.bitsPerPixel != 24) {
    RGBQUAD* pal = FreeImage_GetPalette(bmp.get());
    int n = page.bitsPerPixel == 1 ? 2 : 256;
    for (int i = 0; i < n; ++i) {
      // One-bit pages get 0 and 255, keeping 0 as black; 8-bit pages get a grey ramp in which
      // index equals brightness.
      BYTE v = static_cast<BYTE>(n == 2 ? i * 255 : i);
      pal[i].rgbRed = pal[i].rgbGreen = pal[i].rgbBlue = v;
      pal[i].rgbReserved = 0;
    }
  }
  // An inch is 0.0254 m: 300 dpi gives 11811 dots per metre.
  unsigned dpm = static_cast<unsigned>(std::lround(page.dpi / 0.0254));
  FreeImage_SetDotsPerMeterX(bmp.get(), dpm);
  FreeImage_SetDotsPerMeterY(bmp.get(), dpm);
  return bmp;
}

// JPEG takes no 1-bit data.
Bitmap ForJpeg(const Page& page) {
  Bitmap bmp = ToBitmap(page);
  // The conversion runs before reset frees the old bitmap; if it fails, bmp becomes null and
  // callers see that.
  if (bmp && page.bitsPerPixel == 1) bmp.reset(FreeImage_ConvertToGreyscale(bmp.get()));
  return bmp;
}

bool WritePdf(const Page& page, bool jpeg, const std::string& hostPath) {
  std::unique_ptr<_HPDF_Doc_Rec, PdfDeleter> pdf(HPDF_New(nullptr, nullptr));
  if (!pdf) return false;
  HPDF_Image image = nullptr;
  std::vector<uint8_t> jpegBytes;
  if (jpeg) {
    Bitmap bmp = ForJpeg(page);
    std::unique_ptr<FIMEMORY, MemoryDeleter> mem(FreeImage_OpenMemory());
    if (!bmp || !mem || !FreeImage_SaveToMemory(FIF_JPEG, bmp.get(), mem.get(), JPEG_QUALITYGOOD))
      return false;
    BYTE* data = nullptr;
    DWORD size = 0;
    FreeImage_AcquireMemory(mem.get(), &data, &size);
    // The memory stream owns data and is closed at the end of this block, so the bytes are copied
    // out first.
    jpegBytes.assign(data, data + size);
    image = HPDF_LoadJpegImageFromMem(pdf.get(), jpegBytes.data(), static_cast<HPDF_UINT>(jpegBytes.size()));
  } else {
    image = HPDF_LoadRawImageFromMem(pdf.get(), page.pixels.data(), page.width, page.height,
                                     page.bitsPerPixel == 24 ? HPDF_CS_DEVICE_RGB : HPDF_CS_DEVICE_GRAY,
                                     page.bitsPerPixel == 1 ? 1 : 8);
    HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_ALL);
  }
  if (!image) return false;
  HPDF_Page p = HPDF_AddPage(pdf.get());
  // PDF points are 1/72 inch: 850 pixels at 100 dpi make 612. The dpi must not be 0.
  HPDF_REAL w = static_cast<HPDF_REAL>(page.width * 72.0 / page.dpi);
  HPDF_REAL h = static_cast<HPDF_REAL>(page.height * 72.0 / page.dpi);
  HPDF_Page_SetWidth(p, w);
  HPDF_Page_SetHeight(p, h);
  HPDF_Page_DrawImage(p, image, 0, 0, w, h);
  return HPDF_SaveToFile(pdf.get(), hostPath.c_str()) == HPDF_OK;
}

}  // namespace

bool WriteImageFile(const Page& page, int format, bool jpeg, const std::string& hostPath) {
  if (format == TWFF_PDF) return WritePdf(page, jpeg, hostPath);
  Bitmap bmp;
  FREE_IMAGE_FORMAT fif;
  int flags = 0;
  switch (format) {
    case TWFF_TIFF: fif = FIF_TIFF; flags = TIFF_NONE; bmp = ToBitmap(page); break;
    case TWFF_BMP: fif = FIF_BMP; bmp = ToBitmap(page); break;
    case TWFF_PNG: fif = FIF_PNG; bmp = ToBitmap(page); break;
    case TWFF_JFIF: fif = FIF_JPEG; flags = JPEG_QUALITYGOOD; bmp = ForJpeg(page); break;
    // Leaves before fif, still unset here, could be read.
    default: return false;
  }
  return bmp && FreeImage_Save(fif, bmp.get(), hostPath.c_str(), flags);
}

}  // namespace twaindsm
