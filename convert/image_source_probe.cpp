/*
 * Reads basic facts of JPEG and TIFF files straight through libjpeg and libtiff, and writes
 * bilevel TIFFs. The three functions share no state: each opens its own file, and a unique_ptr
 * closes it on every return. Fatal libjpeg errors come back by longjmp, whereas libtiff reports
 * failure through return values, with its messages silenced at open. Facts go into a caller-owned
 * struct that counts only when the function returns true.
 */
#include "image_source_probe.h"

#include <jpeglib.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

namespace {

// The manager must stay the first member, since JpegFail casts the libjpeg error pointer back to
// the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return; the jump lands at the setjmp in ReadJpegFacts, which
// cleans up.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
// Warnings and trace messages are dropped, so recoverable damage does not make a JPEG fail.
void JpegQuiet(j_common_ptr, int) {}

struct FileCloser {
  void operator()(FILE* file) const {
    if (file) std::fclose(file);
  }
};

struct TiffCloser {
  void operator()(TIFF* tiff) const {
    if (tiff) TIFFClose(tiff);
  }
};

// Opens a TIFF with libtiff's messages kept off the caller's standard
// error.
TIFF* OpenTiff(const std::string& path, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  // Returning 1 tells libtiff the message is handled, so its global handler, which prints to
  // standard error, is not called.
  TIFFOpenOptionsSetErrorHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; },
                                     nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; },
                                       nullptr);
  TIFF* tiff = TIFFOpenExt(path.c_str(), mode, options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

}  // namespace

bool ReadJpegFacts(const std::string& hostPath, JpegFacts* facts) {
  std::unique_ptr<FILE, FileCloser> file(std::fopen(hostPath.c_str(), "rb"));
  if (!file || !facts) return false;
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  error.manager.emit_message = JpegQuiet;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file.get());
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  facts->width = static_cast<int>(info.image_width);
  facts->height = static_cast<int>(info.image_height);
  // With unit 0 the densities give only an aspect ratio. Unit 1 with 300 is 300 dpi, and unit 2
  // with 118 is 118 times 2.54, about 300 dpi.
  facts->densityUnit = info.saw_JFIF_marker ? info.density_unit : 0;
  facts->xDensity = info.X_density;
  facts->yDensity = info.Y_density;
  // Decoding the coefficients runs every check of the compressed data
  // that a full decode runs, at a fraction of its cost (no inverse
  // transform, no colour conversion, no pixels).
  jpeg_read_coefficients(&info);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return facts->width > 0 && facts->height > 0;
}

bool ReadTiffFacts(const std::string& hostPath, TiffFacts* facts) {
  if (!facts) return false;
  std::unique_ptr<TIFF, TiffCloser> tiff(OpenTiff(hostPath, "r"));
  if (!tiff) return false;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  facts->compression = compression;
  facts->pages = TIFFNumberOfDirectories(tiff.get());
  return true;
}

bool WriteOneBitTiff(const std::string& hostPath, int width, int height, const std::vector<unsigned char>& rows,
                     int stride, int dpi, int compression) {
  if (width <= 0 || height <= 0 || stride < (width + 7) / 8 ||
      rows.size() < static_cast<size_t>(stride) * static_cast<size_t>(height))
    return false;
  if (!TIFFIsCODECConfigured(static_cast<uint16_t>(compression))) compression = COMPRESSION_CCITTFAX4;
  // Being configured is not enough: JPEG, for one, cannot encode one-bit samples and so becomes
  // Group 4.
  switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      break;
    default:
      compression = COMPRESSION_CCITTFAX4;  // no bilevel encoder for the source's own
  }
  std::unique_ptr<TIFF, TiffCloser> tiff(OpenTiff(hostPath, "w"));
  if (!tiff) return false;
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  // Min-is-white makes a set bit black, matching the ink bits of ScaledOneBitRows.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<uint16_t>(compression));
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
  // TIFFWriteScanline takes a non-const buffer and may alter it, so each row is copied and the
  // caller's data stays intact.
  std::vector<unsigned char> row(static_cast<size_t>(stride));
  for (int y = 0; y < height; ++y) {
    row.assign(rows.begin() + static_cast<ptrdiff_t>(y) * stride, rows.begin() + static_cast<ptrdiff_t>(y + 1) * stride);
    if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  // TIFFClose returns nothing, so flushing here is what lets a failed final write reach the
  // caller.
  return TIFFFlush(t) == 1;
}
