/*
 * Connects libtiff to the converter's streams through client procedures, then decodes a file into
 * a CCA_Dib or encodes one. For decoding, LoadStream opens the file and copies the header tags
 * into members; TargetFormat derives the bitmap format from them, and that format sends GetBitmap
 * through either ReadScanlines or ReadRgba before ApplyOrientation turns the result. LoadStream
 * must succeed first, because the later steps work on the open TIFF handle, which still reads from
 * the caller's reader. The encoder keeps no state between calls: it sets the tags, writes the rows
 * from the top down and closes the file before reporting success.
 */
#include "base/codec/cca_tif_codec.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/cca_matrix.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

namespace {

// ---- libtiff client procedures over our streams ----

// New position for a seek, or -1 when it does not fit a stream position.
int64_t SeekTarget(uint64_t offset, int whence, int position, int size) {
  // At position 100, a SEEK_CUR by -8 arrives as 2^64 - 8; the cast makes it -8 again and the
  // target is 92. Targets above INT_MAX are refused because the streams take int positions.
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : size;
  const int64_t delta = static_cast<int64_t>(offset);  // negative offsets arrive wrapped
  const int64_t target = base + delta;
  if (target < 0 || target > INT_MAX) return -1;
  return target;
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  ICA_StreamReader* reader = static_cast<ICA_StreamReader*>(handle);
  // A block is read whole or reported as 0 bytes, so libtiff sees a short read as an error and not
  // as partial data.
  if (size <= 0 || size > INT_MAX) return 0;
  return reader->ReadBlock(buffer, static_cast<int>(size)) ? size : 0;
}

// libtiff refuses to open with a null read or write procedure, so a file opened for reading still
// needs this one.
tmsize_t NoWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t ReaderSeek(thandle_t handle, toff_t offset, int whence) {
  ICA_StreamReader* reader = static_cast<ICA_StreamReader*>(handle);
  const int64_t target = SeekTarget(offset, whence, reader->GetPosition(), reader->GetSize());
  if (target < 0 || !reader->SetPosition(static_cast<int>(target))) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(target);
}

// Closing the TIFF handle leaves the reader itself untouched.
int ReaderClose(thandle_t) { return 0; }

toff_t ReaderSize(thandle_t handle) { return static_cast<toff_t>(static_cast<ICA_StreamReader*>(handle)->GetSize()); }

tmsize_t NoRead(thandle_t, void*, tmsize_t) { return 0; }

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  ICA_StreamWriter* writer = static_cast<ICA_StreamWriter*>(handle);
  if (size <= 0 || size > INT_MAX) return 0;
  return writer->WriteBlock(buffer, static_cast<int>(size)) ? size : 0;
}

toff_t WriterSeek(thandle_t handle, toff_t offset, int whence) {
  ICA_StreamWriter* writer = static_cast<ICA_StreamWriter*>(handle);
  const int64_t target = SeekTarget(offset, whence, writer->GetPosition(), writer->GetSize());
  if (target < 0) return static_cast<toff_t>(-1);
  if (!writer->SetPosition(static_cast<int>(target))) {
    // libtiff may place a directory one byte past the end (word
    // alignment): the gap is filled with zeros.
    const int size = writer->GetSize();
    // The gap is written from the current end, so the position must go there first. With 101 bytes
    // written and a target of 102, one zero byte follows; a gap of 40 is written as 16, 16 and 8.
    // A target inside the existing data that was refused is a real failure.
    if (target <= size || !writer->SetPosition(size)) return static_cast<toff_t>(-1);
    static const uint8_t zeros[16] = {0};
    for (int64_t gap = target - size; gap > 0; gap -= 16)
      if (!writer->WriteBlock(zeros, static_cast<int>(gap < 16 ? gap : 16))) return static_cast<toff_t>(-1);
  }
  return static_cast<toff_t>(target);
}

int WriterClose(thandle_t handle) {
  static_cast<ICA_StreamWriter*>(handle)->Flush();
  return 0;
}

toff_t WriterSize(thandle_t handle) { return static_cast<toff_t>(static_cast<ICA_StreamWriter*>(handle)->GetSize()); }

// A reader whose bytes lie in memory is handed to libtiff as mapped: reads
// then copy nothing, and libtiff 4.5 reads uncompressed tiles correctly
// only from mapped files.
int ReaderMap(thandle_t handle, void** base, toff_t* size) {
  ICA_StreamReader* reader = static_cast<ICA_StreamReader*>(handle);
  const uint8_t* bytes = reader->GetBuffer();
  // Returning 0 tells libtiff that there is no mapping, and it falls back to ReadProc and
  // ReaderSeek.
  if (!bytes) return 0;
  *base = const_cast<uint8_t*>(bytes);
  *size = static_cast<toff_t>(reader->GetSize());
  return 1;
}

int NoMap(thandle_t, void**, toff_t*) { return 0; }
// There is nothing to release: the mapped bytes still belong to the reader, which must therefore
// outlive the TIFF handle.
void NoUnmap(thandle_t, void*, toff_t) {}

// Closes the handle on the encoder's early returns too, so a failed write does not leak it.
struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Transposes a 32-bit bitmap (anti = across the other diagonal).
CCA_Dib* Transpose32(const CCA_Dib& src, bool anti) {
  const int w = src.GetWidth(), h = src.GetHeight();
  std::unique_ptr<CCA_Dib> out(new CCA_Dib());
  if (!out->Create(h, w, src.GetFormat())) return nullptr;
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(src.GetScanline(y));
    for (int x = 0; x < w; ++x) {
      // The result is h wide and w high. In a 3 by 2 source, the pixel at x = 2, y = 0 goes to x =
      // 0, y = 2 normally, and to x = 1, y = 0 with anti.
      const int nx = anti ? h - 1 - y : y, ny = anti ? w - 1 - x : x;
      std::memcpy(out->GetScanline(ny) + static_cast<size_t>(nx) * 4, &in[x], 4);
    }
  }
  return out.release();
}

}  // namespace

CCA_TifDecoder::~CCA_TifDecoder() {
  if (m_tiff) TIFFClose(m_tiff);
}

int CCA_TifDecoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  // One decoder holds one file: a second call is refused while a handle is open.
  if (!reader || m_tiff) return 0;
  KeepReader(reader, restorePosition);
  // libtiff's own blocks stay within the decode ceiling too.
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) return 0;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), static_cast<tmsize_t>(kCaDecodeMaxBlock));
  m_tiff = TIFFClientOpenExt("", "rb", reader, ReadProc, NoWrite, ReaderSeek, ReaderClose, ReaderSize, ReaderMap,
                             NoUnmap, options.get());
  if (!m_tiff) return 0;
  // TIFFGetField leaves its argument alone when the tag is absent, so the members' initial values
  // serve as the defaults, such as one sample of one bit.
  TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &m_width);
  TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &m_length);
  TIFFGetField(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &m_samplesPerPixel);
  TIFFGetField(m_tiff, TIFFTAG_BITSPERSAMPLE, &m_bitsPerSample);
  TIFFGetField(m_tiff, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
  TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &m_photometric);
  // A crafted header may ask for no more than the decode ceiling.
  if (!CA_DecodeSizeFits(m_width, m_length, TargetFormat())) {
    // With the handle cleared, GetBitmap returns null, the sizes read as 0 and the destructor has
    // nothing left to close.
    TIFFClose(m_tiff);
    m_tiff = nullptr;
    m_width = m_length = 0;
    return 0;
  }
  return 1;
}

// Reports 0 by 0 when the unit tag is absent or names neither inches nor centimetres, since the
// numbers then have no physical scale.
void CCA_TifDecoder::GetResolution(int* xDpi, int* yDpi) {
  int x = 0, y = 0;
  uint16_t unit = 0;
  float xRes = 0, yRes = 0;
  if (m_tiff && TIFFGetField(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit)) {
    TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &xRes);
    TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &yRes);
    // NaN, infinities and huge values become 0, because converting them to int would be undefined.
    if (!std::isfinite(xRes) || std::fabs(xRes) > 1e6f) xRes = 0;
    if (!std::isfinite(yRes) || std::fabs(yRes) > 1e6f) yRes = 0;
    if (unit == RESUNIT_INCH) {
      x = static_cast<int>(std::lround(xRes));
      y = static_cast<int>(std::lround(yRes));
    } else if (unit == RESUNIT_CENTIMETER) {
      // One centimetre is 0.39370078 inch, so 118.11 pixels per centimetre become 300 dpi after
      // rounding.
      x = static_cast<int>(xRes / 0.39370078f + 0.5f);
      y = static_cast<int>(yRes / 0.39370078f + 0.5f);
    }
  }
  if (xDpi) *xDpi = x;
  if (yDpi) *yDpi = y;
}

int CCA_TifDecoder::TargetFormat() const {
  // Tiled files go through the RGBA reader: the scanline reader cannot read tiles.
  const bool scanlines = m_samplesPerPixel == 1 && !TIFFIsTiled(m_tiff);
  // Values up to PHOTOMETRIC_MINISBLACK are the two grey kinds, white-is-zero and black-is-zero. A
  // one-bit file with a colour map does not match and takes the RGBA path.
  if (scanlines && m_bitsPerSample == 1 && m_photometric <= PHOTOMETRIC_MINISBLACK) return CA_DIB_INDEX1;
  if (scanlines && m_bitsPerSample == 8 &&
      (m_photometric <= PHOTOMETRIC_MINISBLACK || m_photometric == PHOTOMETRIC_PALETTE))
    return CA_DIB_INDEX8;
  return m_samplesPerPixel > 3 ? CA_DIB_ARGB : CA_DIB_RGB32;
}

CCA_Dib* CCA_TifDecoder::ReadScanlines(int format) {
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(static_cast<int>(m_width), static_cast<int>(m_length), format)) return nullptr;
  if (format == CA_DIB_INDEX1) {
    // The pixel bits are stored as the file has them, and only the palette differs: entry 0 is
    // white for white-is-zero files and black for black-is-zero files.
    const uint32_t palette[2][2] = {{0xFFFFFFFF, 0xFF000000}, {0xFF000000, 0xFFFFFFFF}};
    dib->SetPalette(palette[m_photometric == PHOTOMETRIC_MINISBLACK ? 1 : 0], 2);
  } else if (m_photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(m_tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return nullptr;
    bool eightBit = true;
    // Colour map entries should span 16 bits, but some files store 0 to 255. Only if all 768
    // values are below 256 are they taken as they are; otherwise the division by 257 maps 65535 to
    // 255 and 32896 to 128. The map has 256 entries because this path takes palette files only at
    // 8 bits.
    for (int i = 0; i < 256 && eightBit; ++i) eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    const int divisor = eightBit ? 1 : 257;
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i)
      palette[i] = 0xFF000000u | uint32_t(red[i] / divisor) << 16 | uint32_t(green[i] / divisor) << 8 |
                   uint32_t(blue[i] / divisor);
    dib->SetPalette(palette, 256);
  } else {
    uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
      // For white-is-zero files the ramp is reversed: index 0 gives grey 255, which is 0xFFFFFFFF.
      const uint32_t grey = m_photometric == PHOTOMETRIC_MINISBLACK ? i : 255 - i;
      palette[i] = 0xFF000000u + grey * 0x010101u;
    }
    dib->SetPalette(palette, 256);
  }
  // libtiff writes a full scanline into the row it is given, so a scanline longer than the pitch
  // would run past the row.
  if (TIFFScanlineSize64(m_tiff) > dib->GetPitch()) return nullptr;
  for (uint32_t y = 0; y < m_length; ++y)
    if (TIFFReadScanline(m_tiff, dib->GetScanline(static_cast<int>(y)), y, 0) < 0) return nullptr;
  return dib.release();
}

CCA_Dib* CCA_TifDecoder::ReadRgba(int format) {
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(static_cast<int>(m_width), static_cast<int>(m_length), format)) return nullptr;
  // libtiff fills the raster as width times height pixels without gaps, so this relies on 32-bit
  // rows having no padding.
  uint32_t* raster = reinterpret_cast<uint32_t*>(dib->GetBuffer());
  // The last argument makes libtiff stop at the first error, so a damaged image yields null and
  // not a partly filled bitmap.
  if (!TIFFReadRGBAImageOriented(m_tiff, m_width, m_length, raster, ORIENTATION_TOPLEFT, 1)) return nullptr;
  // With an alpha sample the reader hands out premultiplied colour; the
  // bitmap keeps straight alpha.
  uint16_t extraCount = 0;
  uint16_t* extra = nullptr;
  const bool premultiplied = format == CA_DIB_ARGB && TIFFGetField(m_tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) &&
                             extraCount > 0 && extra &&
                             (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
  // libtiff delivers R in the lowest byte.
  for (uint32_t y = 0; y < m_length; ++y) {
    uint8_t* p = dib->GetScanline(static_cast<int>(y));
    for (uint32_t x = 0; x < m_width; ++x, p += 4) {
      std::swap(p[0], p[2]);
      if (premultiplied && p[3] != 255) {
        const uint32_t a = p[3];
        for (int c = 0; c < 3; ++c) {
          // Divides the alpha back out with rounding: a stored 64 at alpha 128 gives (16320 + 64)
          // / 128 = 128. Alpha 0 has no colour to recover and gives 0. Colour greater than its
          // alpha would exceed 255, so it is clamped.
          const uint32_t v = a ? (p[c] * 255u + a / 2) / a : 0;
          p[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
      }
    }
  }
  return dib.release();
}

// Takes over the bitmap passed in and returns either that bitmap or a new one, freeing the old;
// the caller must use only the result.
CCA_Dib* CCA_TifDecoder::ApplyOrientation(CCA_Dib* dib) {
  uint16_t orientation = 0;
  if (!TIFFGetField(m_tiff, TIFFTAG_ORIENTATION, &orientation)) return dib;
  std::unique_ptr<CCA_Dib> in(dib);
  if (in->GetBPP() == 32) {
    // The RGBA reader has already applied the mirror part.
    if (orientation == 5 || orientation == 7) return Transpose32(*in, false);
    // For orientation 6 the reader has mirrored left to right, so the first stored pixel sits at x
    // = w - 1, y = 0. The anti-transpose moves it to x = h - 1, y = 0, the top right corner, where
    // this orientation wants it.
    if (orientation == 6 || orientation == 8) return Transpose32(*in, true);
    return in.release();
  }
  int leftTop[2];
  switch (orientation) {
    case 2:
      return in->FlipImage(1, 0);
    case 3:
      return in->FlipImage(1, 1);
    case 4:
      return in->FlipImage(0, 1);
    case 5:
    case 6:
    case 7: {
      // Orientations 5, 6 and 7 share one quarter turn; 5 and 7 then need a mirror as well. The
      // offset returned in leftTop is not used.
      std::unique_ptr<CCA_Dib> turned(in->TransformTo(CCA_Matrix(0, 1, -1, 0, 0, 0), leftTop));
      if (!turned || orientation == 6) return turned.release();
      return turned->FlipImage(orientation == 5 ? 1 : 0, orientation == 7 ? 1 : 0);
    }
    case 8:
      return in->TransformTo(CCA_Matrix(0, -1, 1, 0, 0, 0), leftTop);
    default:
      return in.release();
  }
}

// The caller owns the result. Orientations 5 to 8 swap the bitmap's sides, while GetWidth and
// GetHeight keep reporting the header's values.
CCA_Dib* CCA_TifDecoder::GetBitmap() {
  if (!m_tiff) return nullptr;
  const int format = TargetFormat();
  CCA_Dib* dib = format == CA_DIB_INDEX1 || format == CA_DIB_INDEX8 ? ReadScanlines(format) : ReadRgba(format);
  if (!dib) return nullptr;
  return ApplyOrientation(dib);
}

int CCA_TifEncoder::Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) {
  if (!bitmap || !writer || !bitmap->GetBuffer()) return 0;
  const int format = bitmap->GetFormat();
  if (format < 1 || format > 7) return 0;
  const int bpp = bitmap->GetBPP();
  // Depths of 24 and 32 become 3 and 4 samples of 8 bits; lower depths are one sample of the full
  // depth.
  const uint16_t samples = bpp < 24 ? 1 : static_cast<uint16_t>(bpp / 8);
  const uint16_t bitsPerSample = static_cast<uint16_t>(bpp / samples);
  uint16_t photometric = PHOTOMETRIC_RGB;
  if (bpp == 1)
    photometric = bitmap->GetPaletteEntry(1) >= bitmap->GetPaletteEntry(0) ? PHOTOMETRIC_MINISBLACK
                                                                           : PHOTOMETRIC_MINISWHITE;
  else if (bpp == 8)
    photometric = PHOTOMETRIC_PALETTE;

  TiffPtr tiff(TIFFClientOpen("", "wb", writer, NoRead, WriteProc, WriterSeek, WriterClose, WriterSize, NoMap,
                              NoUnmap));
  if (!tiff) return 0;
  TIFF* tif = tiff.get();
  const uint32_t width = static_cast<uint32_t>(bitmap->GetWidth());
  const uint32_t length = static_cast<uint32_t>(bitmap->GetHeight());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, length);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, length);
  // The default is worked out from the bytes in a row, so width, samples and bits must be set
  // before this call.
  uint32_t rowsPerStrip = TIFFDefaultStripSize(tif, 0);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);

  if (photometric == PHOTOMETRIC_PALETTE) {
    std::vector<uint16_t> map(3 * 256);
    for (int i = 0; i < 256; ++i) {
      const uint32_t entry = bitmap->GetPaletteEntry(i);
      // Multiplying by 257 spreads 8 bits over the 16-bit range, so 255 becomes 65535;
      // ReadScanlines divides by the same number.
      map[i] = static_cast<uint16_t>(((entry >> 16) & 0xFF) * 257);
      map[256 + i] = static_cast<uint16_t>(((entry >> 8) & 0xFF) * 257);
      map[512 + i] = static_cast<uint16_t>((entry & 0xFF) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
  }
  if (bpp == 1) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  } else if (bpp == 8) {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  } else {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    // This tag belongs to the JPEG codec and is known to libtiff only after the compression has
    // been set.
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 94);
    // JPEG works in blocks of 8 rows, so strips are rounded up to a multiple of 8: 27 rows become
    // 32.
    rowsPerStrip = (rowsPerStrip + 7) / 8 * 8;
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  }

  std::vector<uint8_t> row(bitmap->GetPitch());
  const int pixelBytes = bpp / 8;
  for (uint32_t y = 0; y < length; ++y) {
    // Works on a copy, so that swapping blue and red for the file's RGB order leaves the caller's
    // bitmap unchanged.
    std::memcpy(row.data(), bitmap->GetScanline(static_cast<int>(y)), row.size());
    if (pixelBytes >= 3)
      for (uint32_t x = 0; x < width; ++x) std::swap(row[x * pixelBytes], row[x * pixelBytes + 2]);
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return 0;
  }
  writer->Flush();
  // The directory is written explicitly because TIFFClose returns no result, and a failure there
  // would go unnoticed.
  if (!TIFFWriteDirectory(tif)) return 0;
  TIFFClose(tiff.release());
  return 1;
}
