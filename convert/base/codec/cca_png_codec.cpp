/*
 * Moves PNG data between streams and bitmaps through libpng, with callbacks over the stream reader
 * and writer. The decoder steps through m_state: LoadStream checks the signature and reads what
 * comes ahead of the pixels, then GetBitmap lets PrepareBitmap choose the bitmap format and row
 * transforms, reads the rows straight into the bitmap and hands it over. libpng reports errors by
 * a long jump, so the decoder keeps its library objects, row table and bitmap in members that
 * Release can free. The encoder tries a palette version of bitmaps of 24 bits and up before
 * WritePng runs.
 */
#include "base/codec/cca_png_codec.h"

#include <cstring>
#include <memory>

#include "base/ca_memory.h"
#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/codec/ca_image_codec.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

namespace {

void IgnoreWarning(png_structp, png_const_charp) {}

// Deflate expands at most 1032 times.
constexpr int64_t kDeflateBestRatio = 1032;

// The filtered image data a header asks for, before compression: a filter
// byte and the packed samples of each row.
int64_t RawImageBytes(png_uint_32 width, png_uint_32 height, int depth, int colourType) {
  int channels = 1;
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
  }
  const int64_t rowBits = int64_t(width) * channels * depth;
  // A 1000 x 1000 image of 8-bit RGB has rows of 3001 bytes, 3,001,000 in all, which at 1032 to 1
  // needs at least 2908 compressed bytes.
  return int64_t(height) * (1 + (rowBits + 7) / 8);
}

// The CRC of an empty IEND chunk.
const png_byte kIendCrc[4] = {0xAE, 0x42, 0x60, 0x82};

void ReadCallback(png_structp png, png_bytep data, png_size_t length) {
  CCA_PngDecoder* decoder = static_cast<CCA_PngDecoder*>(png_get_io_ptr(png));
  ICA_StreamReader* reader = decoder->GetReader();
  const int left = reader->GetSize() - reader->GetPosition();
  // A file cut off in its last four bytes still reads: the image is in.
  if (decoder->GetState() == CCA_PngDecoder::kImageRead && left < 4 && length == 4) {
    std::memcpy(data, kIendCrc, 4);
    reader->SetPosition(reader->GetSize());
    return;
  }
  // A negative rest counts as 0: cast to an unsigned type it would turn into a huge size and let
  // the read through. png_error does not return.
  if (length > static_cast<png_size_t>(left < 0 ? 0 : left) ||
      !reader->ReadBlock(data, static_cast<int>(length)))
    png_error(png, "Read Error, Not Enough Buffer");
}

struct WriteTarget {
  ICA_StreamWriter* writer;
  char* errorText;  // 255 characters and a terminator, or null
};

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
  WriteTarget* target = static_cast<WriteTarget*>(png_get_io_ptr(png));
  if (!target->writer->WriteBlock(data, static_cast<int>(length))) png_error(png, "Write Error, Not Enough Buffer");
}

void FlushCallback(png_structp png) { static_cast<WriteTarget*>(png_get_io_ptr(png))->writer->Flush(); }

void WriteError(png_structp png, png_const_charp message) {
  char* buffer = static_cast<char*>(png_get_error_ptr(png));
  if (buffer) {
    std::strncpy(buffer, message, 255);
    buffer[255] = 0;
  }
  png_longjmp(png, 1);
}

// Writes any bitmap format; no destructible objects live here, as libpng
// may jump back into this frame.
int WritePng(const CCA_Dib* dib, ICA_StreamWriter* writer) {
  WriteTarget target = {writer, nullptr};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, target.errorText, WriteError, IgnoreWarning);
  if (!png) return 0;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  png_set_write_fn(png, &target, WriteCallback, FlushCallback);

  png_color_16 background;
  std::memset(&background, 0, sizeof(background));
  background.red = background.green = background.blue = 255;
  // The grey value is a sample at the file's own depth, so white is 1 in a 1-bit image and 255 in
  // an 8-bit one.
  background.gray = dib->GetBPP() == 1 && !dib->GetPaletteTable() ? 1 : 255;
  png_set_bKGD(png, info, &background);

  const int format = dib->GetFormat();
  if (format < 1 || format > 7) png_error(png, "Source DIB Format Error");
  const png_uint_32 width = static_cast<png_uint_32>(dib->GetWidth());
  const png_uint_32 height = static_cast<png_uint_32>(dib->GetHeight());
  switch (format) {
    case CA_DIB_MASK1:
    case CA_DIB_MASK8:
      png_set_IHDR(png, info, width, height, dib->GetBPP(), PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      break;
    case CA_DIB_INDEX1:
    case CA_DIB_INDEX8: {
      png_set_IHDR(png, info, width, height, dib->GetBPP(), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_color palette[256];
      png_byte alpha[256];
      const int count = dib->GetPaletteSize();
      int transparent = 0;
      for (int i = 0; i < count; ++i) {
        const uint32_t entry = dib->GetPaletteEntry(i);
        palette[i].red = static_cast<png_byte>(entry >> 16);
        palette[i].green = static_cast<png_byte>(entry >> 8);
        palette[i].blue = static_cast<png_byte>(entry);
        alpha[i] = static_cast<png_byte>(entry >> 24);
        // Ends up one past the last entry that is not opaque, since a tRNS chunk may be shorter
        // than the palette: alphas 255, 0, 255, 255 give 2, and the entries left out count as
        // opaque.
        if (alpha[i] < 255) transparent = i + 1;
      }
      png_set_PLTE(png, info, palette, count);
      if (transparent > 0) png_set_tRNS(png, info, alpha, transparent, nullptr);
      break;
    }
    case CA_DIB_RGB:
    case CA_DIB_RGB32:
      png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                   PNG_FILTER_TYPE_DEFAULT);
      break;
    default:
      png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      break;
  }
  png_write_info(png, info);
  // Drops the unused fourth byte of each pixel. It has to follow png_write_info, which sets the
  // colour type this call depends on.
  if (format == CA_DIB_RGB32) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_set_bgr(png);
  if (height >= 0x40000000u) png_error(png, "Image Too Large");
  for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, dib->GetScanline(static_cast<int>(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return 1;
}

}  // namespace

CCA_PngDecoder::~CCA_PngDecoder() { Release(); }

// Clears each pointer it frees, so it may run again. It leaves m_state alone: the error paths of
// GetBitmap set kFailed themselves.
void CCA_PngDecoder::Release() {
  if (m_png) png_destroy_read_struct(&m_png, &m_info, &m_endInfo);
  m_png = nullptr;
  m_info = m_endInfo = nullptr;
  CA_Free(m_rows);
  m_rows = nullptr;
  delete m_bitmap;
  m_bitmap = nullptr;
}

int CCA_PngDecoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  if (!reader || m_state != kNone) return 0;
  KeepReader(reader, restorePosition);
  m_present = int64_t(reader->GetSize()) - reader->GetPosition();
  png_byte signature[8];
  if (!reader->ReadBlock(signature, 8) || png_sig_cmp(signature, 0, 8) != 0) return 0;
  m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
  if (!m_png) return 0;
  m_info = png_create_info_struct(m_png);
  m_endInfo = png_create_info_struct(m_png);
  if (!m_info || !m_endInfo) {
    Release();
    return 0;
  }
  if (setjmp(png_jmpbuf(m_png))) {
    Release();
    m_state = kFailed;
    return 0;
  }
  png_set_read_fn(m_png, this, ReadCallback);
  // The signature was read by hand above; without this libpng would look for it again and fail.
  png_set_sig_bytes(m_png, 8);
  png_read_info(m_png, m_info);
  // Only metres give a physical resolution.
  const double perInch = static_cast<double>(39.37008f);
  // 3780 pixels per metre / 39.37008 is 96.01, so 96 dpi; a missing value or another unit counts
  // as 0.
  m_xDpi = static_cast<int>(png_get_x_pixels_per_meter(m_png, m_info) / perInch + 0.5);
  m_yDpi = static_cast<int>(png_get_y_pixels_per_meter(m_png, m_info) / perInch + 0.5);
  m_state = kHeaderRead;
  return 1;
}

void CCA_PngDecoder::GetResolution(int* xDpi, int* yDpi) {
  if (xDpi) *xDpi = m_xDpi;
  if (yDpi) *yDpi = m_yDpi;
}

// A png_error raised here lands in GetBitmap, and on false GetBitmap's Release frees m_bitmap.
// Depth and colour type are read first, because png_read_update_info replaces them with those of
// the transformed rows.
bool CCA_PngDecoder::PrepareBitmap() {
  const int depth = png_get_bit_depth(m_png, m_info);
  const int colourType = png_get_color_type(m_png, m_info);
  const png_uint_32 width = png_get_image_width(m_png, m_info);
  const png_uint_32 height = png_get_image_height(m_png, m_info);
  const bool hasTrns = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
  png_colorp plte = nullptr;
  int plteCount = 0;
  const bool hasPlte = png_get_PLTE(m_png, m_info, &plte, &plteCount) != 0 && plteCount <= 256;
  png_set_interlace_handling(m_png);

  int format;
  uint32_t palette[256];
  int paletteCount = 0;
  if (colourType == PNG_COLOR_TYPE_GRAY && depth == 1) {
    // In a PNG grey image a set bit is white; after the inversion it is 0, which the palette below
    // maps to white.
    png_set_invert_mono(m_png);  // set bits are black
    format = CA_DIB_INDEX1;
    palette[0] = 0xFFFFFFFF;
    palette[1] = 0xFF000000;
    paletteCount = 2;
  } else if (colourType == PNG_COLOR_TYPE_GRAY && depth == 16 && hasTrns) {
    // The transparent value is a 16-bit sample, which 256 levels cannot tell from its neighbours.
    // libpng turns it into alpha at full depth before it drops the low byte.
    png_set_expand(m_png);
    png_set_strip_16(m_png);
    png_set_gray_to_rgb(m_png);
    format = CA_DIB_ARGB;
  } else if (colourType == PNG_COLOR_TYPE_GRAY) {
    if (depth == 16) png_set_strip_16(m_png);
    if (depth < 8) png_set_packing(m_png);
    const int levels = depth >= 8 ? 256 : 1 << depth;
    format = CA_DIB_INDEX8;
    // Packing leaves small samples unscaled, one to a byte, and the palette spreads them: at depth
    // 2, sample 1 gives 1 * 255 / 3 = 85, so 0xFF555555. Entries from levels up only fill the
    // table.
    for (int i = 0; i < 256; ++i)
      palette[i] = 0xFF000000u + static_cast<uint32_t>(i < levels ? i * 255 / (levels - 1) : i) * 0x010101u;
    paletteCount = 256;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p grey = nullptr;
    // The transparent sample is at the file's depth, the same number as the index, so clearing its
    // entry makes just that grey transparent.
    if (hasTrns && png_get_tRNS(m_png, m_info, &alpha, &alphaCount, &grey) && grey && grey->gray < levels)
      palette[grey->gray] = 0;
  } else if (colourType == PNG_COLOR_TYPE_PALETTE && hasPlte) {
    if (depth != 1) png_set_packing(m_png);
    format = depth == 1 ? CA_DIB_INDEX1 : CA_DIB_INDEX8;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p unused = nullptr;
    if (!hasTrns || !png_get_tRNS(m_png, m_info, &alpha, &alphaCount, &unused)) alphaCount = 0;
    for (int i = 0; i < plteCount; ++i) {
      const uint32_t a = i < alphaCount ? alpha[i] : 255;
      palette[i] = a << 24 | uint32_t(plte[i].red) << 16 | uint32_t(plte[i].green) << 8 | plte[i].blue;
    }
    paletteCount = plteCount;
  } else {
    if (depth == 16) png_set_strip_16(m_png);
    png_set_expand(m_png);
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(m_png);
    // With no alpha of either kind the filler supplies the fourth byte; otherwise the file has its
    // own alpha or png_set_expand makes it from tRNS.
    if (!(colourType & PNG_COLOR_MASK_ALPHA) && !hasTrns) {
      png_set_filler(m_png, 0xFF, PNG_FILLER_AFTER);
      format = CA_DIB_RGB32;
    } else {
      format = CA_DIB_ARGB;
    }
  }
  png_set_bgr(m_png);
  // Must follow the transforms above: from here png_get_rowbytes gives the size of the transformed
  // rows, which the pitch check below relies on.
  png_read_update_info(m_png, m_info);

  // Within the ceiling, and within reach of the bytes the file holds.
  if (!CA_DecodeSizeFits(width, height, format) ||
      !CA_DataCouldCover(m_present, kDeflateBestRatio, RawImageBytes(width, height, depth, colourType)))
    return false;
  m_bitmap = new CCA_Dib();
  if (!m_bitmap->Create(static_cast<int>(width), static_cast<int>(height), format)) return false;
  // The transforms must deliver rows that fit the bitmap's.
  if (png_get_rowbytes(m_png, m_info) > m_bitmap->GetPitch()) return false;
  if (paletteCount) m_bitmap->SetPalette(palette, paletteCount);
  return true;
}

CCA_Dib* CCA_PngDecoder::GetBitmap() {
  if (m_state != kHeaderRead) return nullptr;
  if (setjmp(png_jmpbuf(m_png))) {
    Release();
    m_state = kFailed;
    return nullptr;
  }
  if (!PrepareBitmap()) {
    Release();
    m_state = kFailed;
    return nullptr;
  }
  const int height = m_bitmap->GetHeight();
  m_rows = static_cast<png_bytep*>(CA_Alloc(sizeof(png_bytep) * static_cast<size_t>(height)));
  if (!m_rows) {
    Release();
    m_state = kFailed;
    return nullptr;
  }
  for (int y = 0; y < height; ++y) m_rows[y] = m_bitmap->GetScanline(y);
  png_read_image(m_png, m_rows);
  // Set before png_read_end, since ReadCallback consults it for the closing checksum. Another
  // fatal error in the trailing chunks still discards the bitmap.
  m_state = kImageRead;
  png_read_end(m_png, m_endInfo);
  CCA_Dib* done = m_bitmap;
  // Detached first, as Release would delete it.
  m_bitmap = nullptr;
  Release();
  m_width = done->GetWidth();
  m_height = done->GetHeight();
  return done;
}

int CCA_PngEncoder::Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) {
  if (!bitmap || !writer || !bitmap->GetBuffer()) return 0;
  std::unique_ptr<CCA_Dib> reduced;
  // When no palette version comes back, the bitmap is written in its own format. The copy is held
  // here, outside the frame libpng jumps into, so it is still freed after an error.
  if (bitmap->GetBPP() >= 24) reduced.reset(CA_QuantizeToPalette(bitmap));
  return WritePng(reduced ? reduced.get() : bitmap, writer);
}
