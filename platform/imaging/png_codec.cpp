// PNG files through libpng.
//
// libpng leaves a failing call by longjmp to the setjmp of the Run*
// functions below; they hold only plain data in their frames, and only
// libpng's C frames and our trivial callbacks lie in between.
#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>

#include "codecs.h"
#include "pixel_rows.h"

namespace w32::imaging {

namespace {

// Decodes PNG bytes into an Image and encodes an Image into PNG bytes, both through libpng. The
// two entry points at the end create the libpng structures and own the vectors, then hand a job
// struct of pointers to a Run function, which holds the setjmp. An error raised in libpng or in a
// callback jumps back there and comes out as false, so the entry point still destroys the libpng
// structures before it picks an HRESULT. Decoding picks the pixel depth first, creates the Image
// next and then lets libpng write straight into its rows.
constexpr double kMetresPerInch = 0.0254;

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

// The position never passes size, so the subtraction cannot wrap. A short read copies nothing:
// png_error leaves by longjmp and ends the decode.
void ReadFromMemory(png_structp png, png_bytep dst, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (reader->size - reader->at < length) png_error(png, "read past end of data");
  std::memcpy(dst, reader->data + reader->at, length);
  reader->at += length;
}

void SilentWarning(png_structp, png_const_charp) {}
// libpng requires that an error handler does not return, so this one jumps.
void FatalError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The vector and the flag belong to the caller's side, so a longjmp skips no destructor and the
// flag can still be read after it.
struct DecodeJob {
  Image* out;
  std::vector<png_bytep>* rows;
  bool outOfMemory;
};

bool RunDecode(png_structp png, png_infop info, DecodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  int depth = png_get_bit_depth(png, info);
  int type = png_get_color_type(png, info);
  bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  int bpp;
  if (type == PNG_COLOR_TYPE_PALETTE || type == PNG_COLOR_TYPE_GRAY) {
    // 1, 4 and 8 bits stay as they are; 2 bits and 16 bits become 8.
    if (depth == 16) png_set_strip_16(png);
    // Packing spreads 2-bit samples to one byte per pixel. Palette indices keep their value, while
    // grey also needs the scaling below: 3 becomes 255, 1 becomes 85.
    if (depth == 2) png_set_packing(png);
    bpp = depth == 1 ? 1 : depth == 4 ? 4 : 8;
    if (type == PNG_COLOR_TYPE_GRAY && depth == 2) png_set_expand_gray_1_2_4_to_8(png);
  } else {
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    bool alpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || transparent;
    // A tRNS colour key becomes a fourth channel here, which is why it counts as alpha for the
    // depth.
    if (transparent) png_set_tRNS_to_alpha(png);
    bpp = alpha ? 32 : 24;
  }
  png_set_interlace_handling(png);
  // This fixes the row layout, so the transforms above have to be requested before it.
  png_read_update_info(png, info);

  // The limit is tested before Create, so a header with huge sizes costs no pixel memory.
  if (!FitsDecodeLimit(width, height, bpp) ||
      !job->out->Create(static_cast<int>(width), -static_cast<int>(height), bpp,
                        bpp == 32 ? Image::createAlphaChannel : 0)) {
    // A size that a DIB could hold is reported as lack of memory, any other as a bad file.
    job->outOfMemory = FitsDib(width, height, bpp);
    return false;
  }
  Image& out = *job->out;
  if (type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colors = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colors, &count) && colors) {
      // Entries past the file's own count stay black, so a short PLTE still fills the whole table.
      RGBQUAD table[256] = {};
      for (int i = 0; i < count && i < 256; ++i)
        table[i] = RGBQUAD{colors[i].blue, colors[i].green, colors[i].red, 0};
      out.SetColorTable(0, static_cast<UINT>(out.GetMaxColorTableEntries()), table);
    }
  }
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  // For example, 2835 pixels per metre gives 72.009 dpi.
  if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER && resX && resY)
    out.SetResolution(static_cast<float>(resX * kMetresPerInch), static_cast<float>(resY * kMetresPerInch));

  std::vector<png_bytep>& rows = *job->rows;
  // This may throw bad_alloc; no libpng frame is on the stack here, so DecodePng can catch it.
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = static_cast<png_bytep>(out.GetPixelAddress(0, static_cast<int>(y)));
  // Interlaced pictures are filled in several passes, so libpng needs the row pointers all at
  // once.
  png_read_image(png, rows.data());
  // Reading on to the end chunk makes a file cut off after its pixels fail as well.
  png_read_end(png, nullptr);
  return true;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // Raised outside the catch block, because a longjmp out of a handler would skip the end of the
  // exception.
  if (!grown) png_error(png, "out of memory");
}
// With a null flush function libpng would use its own, which takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

struct EncodeJob {
  const Image* image;
  std::vector<uint8_t>* out;
  std::vector<png_color>* palette;
};

bool RunEncode(png_structp png, png_infop info, EncodeJob* job) {
  if (setjmp(png_jmpbuf(png))) return false;
  const Image& image = *job->image;
  int bpp = image.GetBPP();
  png_set_write_fn(png, job->out, WriteToVector, FlushNothing);
  int type, depth = 8;
  if (image.IsIndexed()) {
    depth = bpp;
    // A grey ramp needs no PLTE, since the index already is the grey level.
    type = image.HasGreyRampPalette() ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_PALETTE;
  } else {
    type = image.HasAlphaChannel() ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  }
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.GetWidth()),
               static_cast<png_uint_32>(image.GetHeight()), depth, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (type == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, job->palette->data(), static_cast<int>(job->palette->size()));
  // Adding 0.5 rounds to the nearest: 300 dpi is 11811.02 pixels per metre and is stored as 11811.
  png_set_pHYs(png, info, static_cast<png_uint_32>(image.GetHorizontalResolution() / kMetresPerInch + 0.5),
               static_cast<png_uint_32>(image.GetVerticalResolution() / kMetresPerInch + 0.5),
               PNG_RESOLUTION_METER);
  png_write_info(png, info);
  if (!image.IsIndexed()) png_set_bgr(png);
  // A 32-bit picture without alpha is written as RGB: its fourth byte goes.
  if (bpp == 32 && !image.HasAlphaChannel()) png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Rows are fetched by y, so bottom-up pictures are written top row first too.
  for (int y = 0; y < image.GetHeight(); ++y)
    png_write_row(png, static_cast<png_const_bytep>(image.GetPixelAddress(0, y)));
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

HRESULT DecodePng(const uint8_t* data, size_t size, Image& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, FatalError, SilentWarning);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return E_OUTOFMEMORY;
  }
  MemoryReader reader{data, size, 0};
  png_set_read_fn(png, &reader, ReadFromMemory);
  std::vector<png_bytep> rows;
  DecodeJob job{&out, &rows, false};
  bool ok;
  try {
    ok = RunDecode(png, info, &job);
  } catch (const std::bad_alloc&) {
    ok = false;
    job.outOfMemory = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return job.outOfMemory ? E_OUTOFMEMORY : E_FAIL;
  NormaliseOneBit(out);
  return S_OK;
}

HRESULT EncodePng(const Image& image, std::vector<uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, FatalError, SilentWarning);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return E_OUTOFMEMORY;
  }
  std::vector<png_color> palette;
  // Built here and not in RunEncode, whose frame a longjmp may abandon.
  for (const RGBQUAD& c : image.ColorTable()) palette.push_back(png_color{c.rgbRed, c.rgbGreen, c.rgbBlue});
  EncodeJob job{&image, &out, &palette};
  bool ok = RunEncode(png, info, &job);
  png_destroy_write_struct(&png, &info);
  return ok ? S_OK : E_FAIL;
}

}  // namespace w32::imaging
