/*
 * Encodes one page held in memory as JPEG, PNG or PDF. JPEG and PNG output passes through a
 * FreeImage bitmap built by ToBitmap. The PDF writer embeds an image instead: raw grey samples for
 * a 1-bit page, otherwise a JPEG that JpegBytes makes in memory. Library handles sit in
 * unique_ptr, so an early return on failure still releases them.
 */
#include "page_encoders.h"

#include <FreeImage.h>
#include <hpdf.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace velmora {
namespace {

constexpr double kMetresPerInch = 0.0254;
// A page that gives no resolution is taken at the TIFF writer's default.
constexpr uint32_t kDefaultDpi = 100;

// FreeImage allocates these handles, so they must go back through its own call and not through
// delete.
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

// Zero means no resolution was given. Replacing it also keeps the PDF size calculation from
// dividing by zero.
uint32_t Dpi(uint32_t dpi) { return dpi ? dpi : kDefaultDpi; }

// The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1.
bool BitAt(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// The page's rows as one 8-bit grey byte per pixel (0 black, 255 white).
void ExpandBits(const PageImage& page, int32_t y, uint8_t* out) {
  const uint8_t* row = page.Row(y);
  for (int32_t x = 0; x < page.width; ++x) out[x] = BitAt(row, x) ? 255 : 0;
}

// FreeImage's bitmaps are bottom-up, and hold colour in this byte order's
// channel places. `greyForOneBit` widens a 1-bit page to 8 bits.
Bitmap ToBitmap(const PageImage& page, bool greyForOneBit) {
  int bpp = page.bitsPerPixel == 24 ? 24 : (page.bitsPerPixel == 1 && !greyForOneBit) ? 1 : 8;
  Bitmap bmp(FreeImage_Allocate(page.width, page.height, bpp));
  if (!bmp) return nullptr;
  for (int32_t y = 0; y < page.height; ++y) {
    BYTE* dst = FreeImage_GetScanLine(bmp.get(), page.height - 1 - y);
    const uint8_t* src = page.Row(y);
    if (bpp == 24) {
      for (int32_t x = 0; x < page.width; ++x) {
        dst[x * 3 + FI_RGBA_RED] = src[x * 3];
        dst[x * 3 + FI_RGBA_GREEN] = src[x * 3 + 1];
        dst[x * 3 + FI_RGBA_BLUE] = src[x * 3 + 2];
      }
    } else if (bpp == 8 && page.bitsPerPixel == 1) {
      ExpandBits(page, y, dst);
    } else {
      // Only the packed bytes are copied, since FreeImage pads its scan lines to four bytes and
      // the page's rows have no padding.
      std::memcpy(dst, src, page.BytesPerRow());
    }
  }
  // The palette is written as a grey ramp so that sample values keep their meaning: 0 and 255 for
  // one bit, entry i = i for eight.
  if (bpp != 24) {
    RGBQUAD* palette = FreeImage_GetPalette(bmp.get());
    int entries = bpp == 1 ? 2 : 256;
    for (int i = 0; i < entries; ++i) {
      BYTE v = static_cast<BYTE>(entries == 2 ? i * 255 : i);
      palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = v;
      palette[i].rgbReserved = 0;
    }
  }
  // FreeImage keeps dots per metre: 300 dpi / 0.0254 rounds to 11811.
  FreeImage_SetDotsPerMeterX(bmp.get(), static_cast<unsigned>(std::lround(Dpi(page.xDpi) / kMetresPerInch)));
  FreeImage_SetDotsPerMeterY(bmp.get(), static_cast<unsigned>(std::lround(Dpi(page.yDpi) / kMetresPerInch)));
  return bmp;
}

bool JpegBytes(const PageImage& page, std::vector<uint8_t>* out) {
  Bitmap bmp = ToBitmap(page, true);
  std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory());
  if (!bmp || !memory || !FreeImage_SaveToMemory(FIF_JPEG, bmp.get(), memory.get(), JPEG_QUALITYGOOD))
    return false;
  BYTE* data = nullptr;
  DWORD size = 0;
  // The pointer refers to the stream's own buffer, so the bytes are copied out before `memory`
  // closes it.
  if (!FreeImage_AcquireMemory(memory.get(), &data, &size)) return false;
  out->assign(data, data + size);
  return true;
}

}  // namespace

bool WritePageJpeg(const PageImage& page, const std::string& hostPath) {
  Bitmap bmp = ToBitmap(page, true);
  return bmp && FreeImage_Save(FIF_JPEG, bmp.get(), hostPath.c_str(), JPEG_QUALITYGOOD);
}

bool WritePagePng(const PageImage& page, const std::string& hostPath) {
  Bitmap bmp = ToBitmap(page, false);
  return bmp && FreeImage_Save(FIF_PNG, bmp.get(), hostPath.c_str(), PNG_DEFAULT);
}

bool WritePagePdf(const PageImage& page, const std::string& hostPath) {
  // With no error handler given, libharu reports failures through null handles and status codes,
  // which the checks below rely on.
  std::unique_ptr<_HPDF_Doc_Rec, PdfDeleter> pdf(HPDF_New(nullptr, nullptr));
  if (!pdf) return false;
  // Both stay alive until the document is saved.
  std::vector<uint8_t> grey, jpeg;
  HPDF_Image image = nullptr;
  if (page.bitsPerPixel == 1) {
    grey.resize(static_cast<size_t>(page.width) * page.height);
    for (int32_t y = 0; y < page.height; ++y) ExpandBits(page, y, grey.data() + static_cast<size_t>(y) * page.width);
    // libharu picks an image's filter when it is loaded, so the mode must be set before the raw
    // samples go in.
    if (HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_ALL) != HPDF_OK) return false;
    image = HPDF_LoadRawImageFromMem(pdf.get(), grey.data(), static_cast<HPDF_UINT>(page.width),
                                     static_cast<HPDF_UINT>(page.height), HPDF_CS_DEVICE_GRAY, 8);
  } else {
    if (!JpegBytes(page, &jpeg)) return false;
    image = HPDF_LoadJpegImageFromMem(pdf.get(), jpeg.data(), static_cast<HPDF_UINT>(jpeg.size()));
  }
  if (!image) return false;
  HPDF_Page sheet = HPDF_AddPage(pdf.get());
  if (!sheet) return false;
  // PDF units are 1/72 inch: 1700 pixels at 200 dpi become 612 points.
  auto width = static_cast<HPDF_REAL>(page.width * 72.0 / Dpi(page.xDpi));
  auto height = static_cast<HPDF_REAL>(page.height * 72.0 / Dpi(page.yDpi));
  HPDF_Page_SetWidth(sheet, width);
  HPDF_Page_SetHeight(sheet, height);
  HPDF_Page_DrawImage(sheet, image, 0, 0, width, height);
  return HPDF_SaveToFile(pdf.get(), hostPath.c_str()) == HPDF_OK;
}

}  // namespace velmora
