// Bitmaps: CreateCompatibleBitmap, CreateBitmap, CreateDIBSection,
// GetDIBits, SetDIBits.
#include "gdi/bitmap_info.h"
#include "gdi/device_context.h"

#include <w32/error.h>

#include <algorithm>
#include <cstring>

namespace w32 {
namespace gdi {

// Turns a caller's BITMAPINFO into a DibFormat and a PixelView, then creates bitmaps from such
// descriptions or moves pixels between bitmaps and the caller's memory. ReadDibFormat has to
// succeed before ViewOfDib is called, because it supplies the size, stride and palette the view is
// built from. Row 0 of a view is the picture's top row whatever the storage order, so the copying
// code deals with scan-line numbers and not with memory layout. The creating functions end in
// InsertBitmap, which wraps the finished image in a surface and returns its handle.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DibFormat* out) {
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  bool supported = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  if (!supported || h.biWidth <= 0 || h.biHeight == 0 ||
      !(h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (h.biCompression == BI_BITFIELDS) {
    // Only the masks that equal the plain layouts are read.
    const DWORD* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
    // For 16 bits the accepted masks are five bits a channel, so a 5-6-5 picture is refused here
    // instead of being read with shifted colours.
    bool plain = bpp == 32 ? (masks[0] == 0xFF0000 && masks[1] == 0xFF00 && masks[2] == 0xFF)
                           : (masks[0] == 0x7C00 && masks[1] == 0x3E0 && masks[2] == 0x1F);
    if (!plain) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
  }
  // Nothing is stored in `out` until the checks have passed, so a refused header leaves it as it
  // was. A biHeight of -480 becomes topDown with height 480.
  out->width = h.biWidth;
  out->topDown = h.biHeight < 0;
  out->height = out->topDown ? -h.biHeight : h.biHeight;
  out->bpp = bpp;
  out->stride = static_cast<size_t>(DibStride(h.biWidth, bpp));
  // Deeper formats keep this empty palette, and ViewOfDib takes that as having no colour table.
  out->palette.clear();
  if (bpp <= 8) {
    // A biClrUsed of zero means a full table, and larger counts are cut to what the depth can
    // index: at 8 bits, 20 stays 20 and 300 becomes 256.
    int entries = h.biClrUsed ? static_cast<int>(std::min<DWORD>(h.biClrUsed, 1u << bpp)) : 1 << bpp;
    out->palette.resize(static_cast<size_t>(entries));
    if (usage == DIB_PAL_COLORS) {
      // Palette indexes into the system palette: read as a grey ramp.
      for (int i = 0; i < entries; ++i) {
        // With 16 entries the ramp climbs by 17, from 0 to 255. The max keeps a table of one entry
        // from dividing by zero.
        uint8_t l = static_cast<uint8_t>(i * 255 / std::max(1, entries - 1));
        out->palette[static_cast<size_t>(i)] = PaletteEntry{l, l, l, 0};
      }
    } else {
      // The bytes are copied as they stand, so PaletteEntry must keep the size and field order of
      // RGBQUAD.
      memcpy(out->palette.data(), info->bmiColors, static_cast<size_t>(entries) * sizeof(RGBQUAD));
    }
  }
  return true;
}

// The view owns nothing: it points at the caller's bits and at the palette inside `f`, so both
// must outlive it. Constness is cast away because one view type serves reading and writing;
// callers with const bits may only read through it.
PixelView ViewOfDib(const void* bits, const DibFormat& f) {
  PixelView v;
  if (!bits) return v;
  auto* base = static_cast<uint8_t*>(const_cast<void*>(bits));
  v.width = f.width;
  v.height = f.height;
  v.bpp = f.bpp;
  if (f.topDown) {
    v.top = base;
    v.pitch = static_cast<ptrdiff_t>(f.stride);
  } else {
    // A bottom-up DIB stores its last row first. With 3 rows of 8 bytes, top is base + 16 and the
    // pitch is -8, which puts row 2 at base.
    v.top = base + f.stride * static_cast<size_t>(f.height - 1);
    v.pitch = -static_cast<ptrdiff_t>(f.stride);
  }
  if (!f.palette.empty()) {
    v.palette = f.palette.data();
    v.paletteSize = static_cast<int>(f.palette.size());
  }
  return v;
}

namespace {

// The lowest address of a picture's rows: where a DIB's bits begin.
void* BitsStart(Image& image) {
  if (image.IsNull()) return nullptr;
  return image.IsTopDown() ? image.GetBits() : image.GetPixelAddress(0, image.GetHeight() - 1);
}

// A negative height asks for top-down storage. The result is null when the image can't be created,
// and callers turn that into an out-of-memory error.
std::shared_ptr<Image> NewImage(int width, int height, int bpp) {
  auto image = std::make_shared<w32::Image>();
  if (!image->Create(width, height, bpp)) return nullptr;
  if (bpp == 1) {
    // Index 0 is black and index 1 white, so one-bit images have defined colours before a caller
    // draws or copies into them.
    RGBQUAD mono[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    image->SetColorTable(0, 2, mono);
  }
  return image;
}

// Takes over the caller's reference to the image. The dibSection flag later decides whether
// DescribeBitmap reveals the address of the bits.
HBITMAP InsertBitmap(std::shared_ptr<Image> image, bool dibSection) {
  auto bmp = std::make_shared<BitmapObject>();
  bmp->surface = std::make_shared<ImageSurface>(std::move(image));
  bmp->dibSection = dibSection;
  return static_cast<HBITMAP>(InsertObject(bmp));
}

// Copies pixels between views, converting depth; rows [0, rows).
void CopyRows(const PixelView& from, int fromRow, const PixelView& to, int toRow, int rows,
              int width) {
  for (int y = 0; y < rows; ++y) {
    int fy = fromRow + y, ty = toRow + y;
    // Rows outside either view are skipped quietly, but columns aren't checked, so the caller must
    // pass a width that fits both views.
    if (fy < 0 || fy >= from.height || ty < 0 || ty >= to.height) continue;
    if (from.bpp == to.bpp && from.bpp >= 8 &&
        (from.bpp > 8 || (from.palette && to.palette && from.paletteSize == to.paletteSize &&
                          memcmp(from.palette, to.palette,
                                 static_cast<size_t>(from.paletteSize) * sizeof(PaletteEntry)) == 0))) {
      // Raw bytes may be copied only where they mean the same on both sides: equal depth and, at 8
      // bits, equal palettes. Depths below 8 go pixel by pixel, since 3 one-bit pixels would come
      // to 0 whole bytes here.
      memcpy(to.Row(ty), from.Row(fy), static_cast<size_t>(width) * from.bpp / 8);
      continue;
    }
    for (int x = 0; x < width; ++x) to.WriteBgra(x, ty, from.ReadBgra(x, fy));
  }
}

}  // namespace

DIBSECTION DescribeBitmap(const BitmapObject& bitmap) {
  DIBSECTION ds{};
  auto* image = bitmap.surface ? bitmap.surface->image() : nullptr;
  // A bitmap without a picture gives a record of zeros.
  if (!image || image->IsNull()) return ds;
  ds.dsBm.bmType = 0;
  ds.dsBm.bmWidth = image->GetWidth();
  ds.dsBm.bmHeight = image->GetHeight();
  ds.dsBm.bmPlanes = 1;
  ds.dsBm.bmBitsPixel = static_cast<WORD>(image->GetBPP());
  if (bitmap.dibSection) {
    ds.dsBm.bmWidthBytes = static_cast<LONG>(image->GetStride());
    ds.dsBm.bmBits = BitsStart(*image);
    ds.dsBmih = image->GetInfoHeader();
    // The sign of biHeight is how the caller learns the row order, so it is set from the image's
    // actual storage.
    ds.dsBmih.biHeight = image->IsTopDown() ? -image->GetHeight() : image->GetHeight();
    ds.dsBmih.biClrUsed = image->IsIndexed() ? static_cast<DWORD>(image->ColorTable().size()) : 0;
  } else {
    // Device-dependent bitmaps count their rows in whole words.
    ds.dsBm.bmWidthBytes = ((image->GetWidth() * image->GetBPP() + 15) / 16) * 2;
    ds.dsBm.bmBits = nullptr;
  }
  return ds;
}

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  auto dc = LookupDc(hdc);
  if (!dc) return nullptr;
  if (width < 0 || height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return static_cast<HBITMAP>(DefaultBitmap()->handle);
  // Contexts other than memory contexts give 32 bits.
  int bpp = 32;
  // Compatible with a memory context means with the bitmap it holds: the
  // one-pixel monochrome bitmap of a fresh context gives monochrome.
  if (dc->target == DeviceContext::Target::Memory) bpp = dc->View().bpp ? dc->View().bpp : 1;
  auto image = NewImage(width, -height, bpp);
  if (!image) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // One-bit images already have their table from NewImage. At 4 and 8 bits the held bitmap's
  // palette is taken over, so the same index means the same colour in both.
  if (bpp <= 8 && bpp > 1) {
    PixelView v = dc->View();
    if (v.palette)
      image->SetColorTable(0, static_cast<UINT>(v.paletteSize),
                           reinterpret_cast<const RGBQUAD*>(v.palette));
  }
  return InsertBitmap(std::move(image), false);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 ||
      !(bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 24 || bitCount == 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (width == 0 || height == 0) return static_cast<HBITMAP>(DefaultBitmap()->handle);
  auto image = NewImage(width, -height, static_cast<int>(bitCount));
  if (!image) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (bits) {
    // Rows of a device-dependent bitmap are padded to whole words.
    size_t srcStride = static_cast<size_t>(((width * static_cast<int>(bitCount) + 15) / 16) * 2);
    // The stride includes the padding and rowBytes does not: 3 pixels at 8 bits occupy 4 bytes in
    // the source, of which 3 are copied.
    size_t rowBytes = static_cast<size_t>((width * static_cast<int>(bitCount) + 7) / 8);
    for (int y = 0; y < height; ++y)
      memcpy(image->GetPixelAddress(0, y), static_cast<const uint8_t*>(bits) + srcStride * y,
             rowBytes);
  }
  return InsertBitmap(std::move(image), false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD) {
  // Cleared before the checks, so a failed call leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  DibFormat f;
  if (section || !ReadDibFormat(info, usage, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // ReadDibFormat accepts 16 bits for transfers, but a section of that depth is refused.
  if (f.bpp == 16) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto image = std::make_shared<w32::Image>();
  if (!image->Create(f.width, f.topDown ? -f.height : f.height, f.bpp)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (!f.palette.empty())
    image->SetColorTable(0, static_cast<UINT>(f.palette.size()),
                         reinterpret_cast<const RGBQUAD*>(f.palette.data()));
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Converts pixels per metre to pixels per inch: 3780 * 0.0254 is about 96.
  if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0)
    image->SetResolution(h.biXPelsPerMeter * 0.0254f, h.biYPelsPerMeter * 0.0254f);
  // Must be read before the image is moved into InsertBitmap, which leaves this pointer empty.
  void* start = image->IsTopDown() ? image->GetBits()
                                   : image->GetPixelAddress(0, image->GetHeight() - 1);
  HBITMAP handle = InsertBitmap(std::move(image), true);
  if (handle && bits) *bits = start;
  return handle;
}

// Works in three ways: null bits with a zero biBitCount describe the bitmap, null bits with a
// depth fill in the header and colour table, and real bits also receive the pixels.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
  if (!LookupDc(hdc)) return 0;
  auto bmp = LookupObjectAs<BitmapObject>(bitmap);
  if (!bmp || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PixelView src = bmp->surface->View();
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits && h.biBitCount == 0) {
    // The caller asks what the bitmap is.
    h.biWidth = src.width;
    h.biHeight = src.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(src.bpp);
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<DWORD>(DibStride(src.width, src.bpp) * src.height);
    h.biClrUsed = 0;
    return 1;
  }
  // The width test looks at biHeight too, so it has to run before the next line replaces a zero
  // height.
  if (h.biWidth <= 0 || h.biHeight == 0) h.biWidth = src.width;
  if (h.biHeight == 0) h.biHeight = src.height;
  h.biCompression = h.biCompression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
  DibFormat f;
  // The colour table is output here, so the format is read from a copy with biClrUsed cleared,
  // which gives a full-sized palette and ignores what the caller's table holds.
  BITMAPINFOHEADER probe = h;
  probe.biClrUsed = 0;
  BITMAPINFO probeInfo{probe, {}};
  if (!ReadDibFormat(&probeInfo, DIB_RGB_COLORS, &f)) return 0;
  h.biSizeImage = static_cast<DWORD>(f.stride * static_cast<size_t>(f.height));
  // The colour table of an indexed request: the bitmap's own for the same
  // depth, black and white for one bit, a grey ramp otherwise.
  if (f.bpp <= 8) {
    int entries = 1 << f.bpp;
    std::vector<PaletteEntry> table(static_cast<size_t>(entries));
    if (src.bpp == f.bpp && src.palette) {
      for (int i = 0; i < entries && i < src.paletteSize; ++i) table[static_cast<size_t>(i)] = src.palette[i];
    } else {
      for (int i = 0; i < entries; ++i) {
        uint8_t l = static_cast<uint8_t>(i * 255 / (entries - 1));
        table[static_cast<size_t>(i)] = PaletteEntry{l, l, l, 0};
      }
    }
    if (usage == DIB_RGB_COLORS)
      memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    // Has to be in place before the view is made, so that pixels are matched against the table the
    // caller receives.
    f.palette = table;
  }
  if (!bits) return static_cast<int>(src.height);
  PixelView dst = ViewOfDib(bits, f);
  // Scan lines count from the bottom row, whatever the storage order.
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);
    if (scan >= src.height || scan >= f.height) break;
    // With 10 rows in both and start 2, the first pass reads row 7 and writes row 9: the first
    // scan line asked for lands in the bottom row of the buffer.
    int srcRow = src.height - 1 - scan;
    int dstRow = f.height - 1 - static_cast<int>(i);
    CopyRows(src, srcRow, dst, dstRow, 1, std::min(src.width, f.width));
    ++copied;
  }
  return copied;
}

// The reverse of GetDIBits. The context plays no part.
int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage) {
  auto bmp = LookupObjectAs<BitmapObject>(bitmap);
  DibFormat f;
  if (!bmp || !bits || !ReadDibFormat(info, usage, &f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  PixelView dst = bmp->surface->View();
  PixelView src = ViewOfDib(bits, f);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);
    if (scan >= dst.height || static_cast<int>(i) >= f.height) break;
    // Buffer line i, counted from its bottom, goes to scan line start + i of the bitmap: with a
    // 3-row buffer, a 10-row bitmap and start 2, row 2 is copied to row 7 first.
    CopyRows(src, f.height - 1 - static_cast<int>(i), dst, dst.height - 1 - scan, 1,
             std::min(dst.width, f.width));
    ++copied;
  }
  return copied;
}

}  // extern "C"
