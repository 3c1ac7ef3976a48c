// TIFF files through libtiff, read from and written to memory.
//
// Strip pictures of 1, 4 and 8 bits (grey or palette) and 8-bit RGB(A) are
// read row by row at their own depth; every other kind (tiles, 16-bit
// samples, CMYK, separate planes ...) goes through libtiff's RGBA reader
// and becomes 24-bit, or 32-bit when it carries alpha. Only the first page
// is read, as GDI+ loads a multi-page file.
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include <tiffio.h>

#include "codecs.h"
#include "pixel_rows.h"

namespace w32::imaging {

namespace {

// A TIFF "file" over a byte vector (writing) or a fixed block (reading).
struct MemoryTiff {
  const uint8_t* data = nullptr;
  // Non-null marks a file being written. The callbacks then take contents and length from the
  // vector and leave `data` and `size` alone.
  std::vector<uint8_t>* out = nullptr;
  size_t size = 0;
  // May lie past the end: ReadProc then returns nothing, and WriteProc fills the gap with zeros.
  uint64_t at = 0;
};

tmsize_t ReadProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryTiff*>(h);
  const uint8_t* base = f->out ? f->out->data() : f->data;
  size_t size = f->out ? f->out->size() : f->size;
  // Testing the position first keeps `size - f->at` below from wrapping round. A read that crosses
  // the end is cut short, and one at or past it returns 0.
  if (n < 0 || f->at >= size) return 0;
  size_t count = std::min(static_cast<size_t>(n), static_cast<size_t>(size - f->at));
  std::memcpy(buf, base + f->at, count);
  f->at += count;
  return static_cast<tmsize_t>(count);
}

// Overwrites in place where the vector already has bytes and grows it only for what lies beyond,
// because libtiff goes back to fill in offsets after writing the data they point to.
tmsize_t WriteProc(thandle_t h, void* buf, tmsize_t n) {
  auto* f = static_cast<MemoryTiff*>(h);
  if (!f->out || n < 0) return -1;
  size_t end = static_cast<size_t>(f->at) + static_cast<size_t>(n);
  try {
    if (end > f->out->size()) f->out->resize(end);
  } catch (const std::bad_alloc&) {
    // The exception is turned into a failed write here, since it must not unwind through libtiff's
    // C code.
    return -1;
  }
  std::memcpy(f->out->data() + f->at, buf, static_cast<size_t>(n));
  f->at = end;
  return n;
}

// The offset is unsigned, so a backward seek arrives as a huge number and the addition wraps to
// the right place: -8 from the end of 100 bytes gives 92.
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<MemoryTiff*>(h);
  uint64_t size = f->out ? f->out->size() : f->size;
  uint64_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? size : 0;
  f->at = base + offset;
  return f->at;
}

// Nothing to release: the block or vector belongs to the caller of the codec.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t h) {
  auto* f = static_cast<MemoryTiff*>(h);
  return f->out ? f->out->size() : f->size;
}

int MapProc(thandle_t h, void** base, toff_t* size) {
  auto* f = static_cast<MemoryTiff*>(h);
  if (f->out) return 0;
  *base = const_cast<uint8_t*>(f->data);
  *size = f->size;
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// A picture that cannot be read is a failed load, not a console message.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Handlers are set for this one handle, so the process-wide libtiff handlers stay as they are.
// libtiff keeps the address of `file`, which must therefore outlive the handle; both callers
// declare it first, so it is destroyed last.
TIFF* OpenMemory(MemoryTiff& file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
  TIFF* tif = TIFFClientOpenExt("memory", mode, &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc,
                                MapProc, UnmapProc, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

// Closes the handle on every return path. In write mode closing can still call WriteProc, another
// reason for the MemoryTiff to be alive.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Zero means "no usable resolution": the tag is absent, not positive, or has no absolute unit.
// 118.11 dots per centimetre times 2.54 gives 300 dpi.
float ToDpi(float value, uint16_t unit) {
  if (value <= 0) return 0;
  if (unit == RESUNIT_CENTIMETER) return value * 2.54f;
  if (unit == RESUNIT_INCH) return value;
  return 0;
}

// Decodes the whole picture into 32-bit pixels first and then repacks them into rows of blue,
// green, red and, if wanted, alpha. The raster is needed beside the final picture, so memory use
// is higher than on the row path.
HRESULT ReadThroughRgba(TIFF* tif, uint32_t width, uint32_t height, bool alpha, Image& out) {
  if (!FitsDecodeLimit(width, height, 32)) return E_FAIL;
  std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
  // Asking for a top-left origin makes raster row 0 the top row, matching the copy loop. The final
  // 0 lets libtiff carry on after a read error inside the picture.
  if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) return E_FAIL;
  if (!out.Create(static_cast<int>(width), -static_cast<int>(height), alpha ? 32 : 24,
                  alpha ? Image::createAlphaChannel : 0))
    return E_OUTOFMEMORY;
  int step = alpha ? 4 : 3;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* row = static_cast<uint8_t*>(out.GetPixelAddress(0, static_cast<int>(y)));
    const uint32_t* src = raster.data() + static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t p = src[x];
      uint8_t* d = row + x * step;
      d[0] = static_cast<uint8_t>(TIFFGetB(p));
      d[1] = static_cast<uint8_t>(TIFFGetG(p));
      d[2] = static_cast<uint8_t>(TIFFGetR(p));
      if (alpha) d[3] = static_cast<uint8_t>(TIFFGetA(p));
    }
  }
  return S_OK;
}

// The three arrays belong to libtiff and must not be freed here. Without a map the picture keeps
// the table Create gave it. The callers' depths stop at 8 bits, so at most 256 entries are filled.
void ReadColorMap(TIFF* tif, int bpp, Image& out) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return;
  int entries = 1 << bpp;
  // Old writers put 8-bit values into the 16-bit map.
  bool eightBit = true;
  for (int i = 0; i < entries; ++i)
    if (red[i] > 255 || green[i] > 255 || blue[i] > 255) eightBit = false;
  RGBQUAD table[256];
  for (int i = 0; i < entries; ++i) {
    // A 16-bit 0xC800 shifted by 8 gives 200. An old 8-bit 200 shifted the same way would give 0
    // and turn the palette black, hence the scan of the whole map first.
    int shift = eightBit ? 0 : 8;
    table[i] = RGBQUAD{static_cast<BYTE>(blue[i] >> shift), static_cast<BYTE>(green[i] >> shift),
                       static_cast<BYTE>(red[i] >> shift), 0};
  }
  out.SetColorTable(0, static_cast<UINT>(entries), table);
}

}  // namespace

// Reads the tags, picks a depth for direct row reading or leaves it at 0 for ReadThroughRgba, then
// applies the resolution to whichever picture resulted. `out` may already hold a picture when a
// failure is returned, so callers must go by the result.
HRESULT DecodeTiff(const uint8_t* data, size_t size, Image& out) {
  MemoryTiff file;
  file.data = data;
  file.size = size;
  // The "m" turns memory mapping off, so libtiff fetches its bytes through ReadProc.
  TiffHandle tif(OpenMemory(file, "rm"));
  if (!tif) return E_FAIL;
  TIFF* t = tif.get();

  uint32_t width = 0, height = 0;
  uint16_t bps = 1, spp = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_MINISWHITE;
  uint16_t compression = COMPRESSION_NONE, extraCount = 0, unit = RESUNIT_INCH;
  uint16_t* extraTypes = nullptr;
  if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height))
    return E_FAIL;
  TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(t, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
  // This tag has no default in libtiff, so a file without it is judged by its sample count: three
  // or more are colour, fewer are grey with black as zero.
  if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  // Tested at 32 bits a pixel, the deepest result either path can give, and before sizes are cast
  // to int or memory is taken.
  if (!FitsDecodeLimit(width, height, 32)) return E_FAIL;

  if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
    // Has libtiff's JPEG decoder convert to RGB itself. It must be set before the scanline size is
    // asked for and rows are read; afterwards the picture counts as plain RGB.
    TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    photometric = PHOTOMETRIC_RGB;
  }
  bool greyOrPalette = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE ||
                       photometric == PHOTOMETRIC_PALETTE;
  // Scanline reading does not work on tiles. Separate planes are no obstacle with one sample a
  // pixel, as there is just one plane.
  bool rowsReadable = !TIFFIsTiled(t) && (planar == PLANARCONFIG_CONTIG || spp == 1);
  // Zero stays for whatever neither branch accepts: 2-bit grey, for example, or grey with alpha,
  // which has two samples.
  int bpp = 0;
  if (rowsReadable && greyOrPalette && spp == 1 && (bps == 1 || bps == 4 || bps == 8)) {
    bpp = bps;
  } else if (rowsReadable && photometric == PHOTOMETRIC_RGB && bps == 8 && (spp == 3 || spp == 4)) {
    bpp = spp == 3 ? 24 : 32;
  }

  // Absent tags leave the zeros, which ToDpi passes on as "not usable".
  float xres = 0, yres = 0;
  TIFFGetField(t, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(t, TIFFTAG_YRESOLUTION, &yres);
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);

  HRESULT hr = S_OK;
  if (bpp == 0) {
    hr = ReadThroughRgba(t, width, height, extraCount > 0, out);
  } else {
    // A fourth sample is stored either way, but counts as alpha only when the file declares an
    // extra sample.
    DWORD flags = bpp == 32 && extraCount > 0 ? Image::createAlphaChannel : 0;
    if (!out.Create(static_cast<int>(width), -static_cast<int>(height), bpp, flags)) return E_OUTOFMEMORY;
    if (photometric == PHOTOMETRIC_PALETTE) ReadColorMap(t, bpp, out);
    // TIFFReadScanline writes a full scanline into the row, so one longer than the stride would
    // run into the next row or past the last. For 13 RGB pixels it is 39 bytes against a stride of
    // 40.
    if (static_cast<size_t>(TIFFScanlineSize64(t)) > out.GetStride()) return E_FAIL;
    for (uint32_t y = 0; y < height && SUCCEEDED(hr); ++y) {
      uint8_t* row = static_cast<uint8_t*>(out.GetPixelAddress(0, static_cast<int>(y)));
      if (TIFFReadScanline(t, row, y, 0) < 0) {
        // Rows already read stay; a picture with no readable row fails.
        if (y == 0) hr = E_FAIL;
        break;
      }
      if (photometric == PHOTOMETRIC_MINISWHITE) {
        // Only bytes holding pixels are inverted, not the row padding: 13 pixels of 1 bit take 2
        // bytes. Afterwards 0 is black, as in the grey ramp of a new picture.
        size_t bytes = (static_cast<size_t>(width) * bpp + 7) / 8;
        for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(~row[i]);
      } else if (bpp >= 24) {
        int step = bpp / 8;
        // TIFF stores red first and a DIB blue first, so the outer two samples change places;
        // green and a fourth byte stay put.
        for (uint32_t x = 0; x < width; ++x) std::swap(row[x * step], row[x * step + 2]);
      }
    }
  }
  if (FAILED(hr)) return hr;
  float dx = ToDpi(xres, unit), dy = ToDpi(yres, unit);
  // Both directions are needed; if either is missing, the picture keeps its default for both.
  if (dx > 0 && dy > 0) out.SetResolution(dx, dy);
  NormaliseOneBit(out);
  return S_OK;
}

// Chooses the layout from the picture's depth and colours, sets the tags, then writes the rows
// from the top. `out` has to come in empty, because writing starts at offset 0 and the vector is
// never shortened. After a failure it may hold part of a file.
HRESULT EncodeTiff(const Image& image, std::vector<uint8_t>& out) {
  MemoryTiff file;
  file.out = &out;
  TiffHandle tif(OpenMemory(file, "w"));
  if (!tif) return E_FAIL;
  TIFF* t = tif.get();
  int width = image.GetWidth(), height = image.GetHeight(), bpp = image.GetBPP();
  const std::vector<RGBQUAD>& palette = image.ColorTable();

  uint16_t photometric, spp = 1, bps = 8, compression = COMPRESSION_LZW;
  bool invertBits = false;
  // Fax compression knows only black and white, so the two entries must be exactly 0 and 255, in
  // either order. Testing the depth first ensures there are two entries to look at.
  bool blackWhite = bpp == 1 && IsGreyPicture(image) &&
                    ((palette[0].rgbRed == 0 && palette[1].rgbRed == 255) ||
                     (palette[0].rgbRed == 255 && palette[1].rgbRed == 0));
  if (blackWhite) {
    bps = 1;
    compression = COMPRESSION_CCITTFAX4;
    photometric = PHOTOMETRIC_MINISWHITE;
    // White-is-zero, the way fax pages are stored: a set bit is black.
    invertBits = palette[0].rgbRed == 0;
  } else if (image.IsIndexed()) {
    bps = static_cast<uint16_t>(bpp);
    // A full grey ramp needs no colour map, as the index is already the brightness. Other tables,
    // including two-colour ones that are not black and white, are written out.
    photometric = image.HasGreyRampPalette() ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_PALETTE;
  } else {
    photometric = PHOTOMETRIC_RGB;
    spp = image.HasAlphaChannel() ? 4 : 3;
  }
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  if (spp == 4) {
    // Declares the fourth sample as alpha with colours not multiplied by it. DecodeTiff relies on
    // this tag to restore the alpha flag.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  // A fax page goes into a single strip. The default strip size is computed from the scanline
  // size, so width, bits and samples must be set before this.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP,
               compression == COMPRESSION_CCITTFAX4 ? static_cast<uint32_t>(height) : TIFFDefaultStripSize(t, 0));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, image.GetHorizontalResolution());
  TIFFSetField(t, TIFFTAG_YRESOLUTION, image.GetVerticalResolution());
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  if (photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> red, green, blue;
    for (const RGBQUAD& c : palette) {
      // Multiplying by 257 stretches 0..255 over the full 0..65535: 255 becomes 65535 and 128
      // becomes 32896, which ReadColorMap shifts back to 128.
      red.push_back(static_cast<uint16_t>(c.rgbRed * 257));
      green.push_back(static_cast<uint16_t>(c.rgbGreen * 257));
      blue.push_back(static_cast<uint16_t>(c.rgbBlue * 257));
    }
    // libtiff copies the arrays, so the vectors may go at the end of this block.
    TIFFSetField(t, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }

  // TIFF rows end on a whole byte, without the 4-byte padding of a DIB: 13 RGB pixels take 39
  // bytes, not 40.
  size_t rowBytes = (static_cast<size_t>(width) * bps * spp + 7) / 8;
  std::vector<uint8_t> scratch(rowBytes);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(image.GetPixelAddress(0, y));
    if (invertBits) {
      for (size_t i = 0; i < rowBytes; ++i) scratch[i] = static_cast<uint8_t>(~row[i]);
    } else if (bpp >= 24) {
      int step = bpp / 8;
      for (int x = 0; x < width; ++x) {
        // Source and target advance by different steps: a 32-bit picture without alpha is read 4
        // bytes at a time and written 3, dropping the fourth.
        uint8_t* d = scratch.data() + static_cast<size_t>(x) * spp;
        const uint8_t* s = row + x * step;
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        if (spp == 4) d[3] = s[3];
      }
    } else {
      std::memcpy(scratch.data(), row, rowBytes);
    }
    if (TIFFWriteScanline(t, scratch.data(), static_cast<uint32_t>(y), 0) < 0) return E_FAIL;
  }
  // Called here because the closing handle has no way to report an error; this way a failed flush
  // or directory reaches the caller.
  if (!TIFFWriteDirectory(t)) return E_FAIL;
  return S_OK;
}

}  // namespace w32::imaging
