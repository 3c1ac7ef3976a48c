/*
 * Turns 32-bit BGRX pixel rows into compressed pictures held in a std::string. The PNG path
 * repacks each row to RGB and feeds it to libpng, which hands its output to a callback that
 * appends to the result. The JPEG path gives the whole picture to TurboJPEG, which reads BGRX
 * directly, and copies the library's buffer into the result. Both paths report failure as an empty
 * string, never as partial data.
 */
#include "band_encoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <memory>
#include <vector>

namespace webhost {
namespace {

// libpng calls this for each piece of output. The io pointer is the string that EncodePng passed
// to png_set_write_fn, so that string must outlive the encoding.
void Append(png_structp png, png_bytep data, png_size_t size) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

// Nothing to flush, as the bytes are already in the string. It must still be supplied: with a null
// flush function libpng may fall back to its stdio one, which takes the io pointer for a FILE*.
void Flush(png_structp) {}

}  // namespace

std::string EncodePng(const uint8_t* pixels, int width, int height, int stride) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  // Built before setjmp so that an error jump out of libpng does not skip its destructor; the same
  // holds for out. It is one RGB row, reused for each line.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  // With no error handlers given, libpng reports an error by jumping back here, and setjmp then
  // returns nonzero. The info test comes first, so a failed allocation shares the cleanup. The
  // bytes gathered so far are dropped in favour of an empty string.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::string();
  }
  png_set_write_fn(png, &out, Append, Flush);
  // Window pixels are flat colours and text: quick deflate with the Sub
  // filter keeps them small enough at little cost.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are found by stride, not by width, so padding is skipped: with width 3 and stride 16,
    // row 2 starts at byte 32 and the last 4 bytes of each row are not read.
    const uint8_t* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int x = 0; x < width; ++x) {
      // BGRX to RGB: source bytes 10, 20, 30, 0 become 30, 20, 10. The fourth byte is dropped.
      row[static_cast<size_t>(x) * 3] = in[x * 4 + 2];
      row[static_cast<size_t>(x) * 3 + 1] = in[x * 4 + 1];
      row[static_cast<size_t>(x) * 3 + 2] = in[x * 4];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string EncodeJpeg(const uint8_t* pixels, int width, int height, int stride, int quality) {
  // The handle is released by tjDestroy on each return path; unique_ptr does not call it for a
  // null handle.
  std::unique_ptr<void, int (*)(tjhandle)> tj(tjInitCompress(), tjDestroy);
  if (!tj) return std::string();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A null jpeg pointer lets TurboJPEG allocate the output, which must go back through tjFree on
  // success and failure alike. The stride comes between width and height in the argument list.
  // 4:2:0 sampling stores colour at half resolution both ways.
  if (tjCompress2(tj.get(), pixels, width, stride, height, TJPF_BGRX, &jpeg, &size, TJSAMP_420, quality,
                  TJFLAG_FASTDCT) != 0) {
    tjFree(jpeg);
    return std::string();
  }
  // The copy must use size, since JPEG data holds zero bytes, and must be made before tjFree.
  std::string out(reinterpret_cast<const char*>(jpeg), size);
  tjFree(jpeg);
  return out;
}

}  // namespace webhost
