// JPEG files through libjpeg-turbo.
//
// libjpeg reports a fatal error by calling error_exit, which must not
// return. It jumps back to the setjmp of the Run* function below; only
// libjpeg's own C frames lie between, and the Run* functions keep nothing
// but plain data in their frames, so no C++ object is skipped.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "codecs.h"
#include "pixel_rows.h"

namespace w32::imaging {

namespace {

// pub must stay the first member: OnFatalError gets only a pointer to it and casts that back to
// the whole struct to reach jump.
struct JpegErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnFatalError(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

// Warnings (a stream cut short) keep the decoding going without a word.
void OnMessage(j_common_ptr) {}

void InstallErrors(JpegErrors& errors) {
  // This call fills in every handler with libjpeg's defaults, so the two replacements have to come
  // after it.
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnFatalError;
  errors.pub.output_message = OnMessage;
}

// The job lives in DecodeJpeg's frame, above the setjmp, so what RunDecode stores in it can still
// be read after a jump.
struct DecodeJob {
  const uint8_t* data;
  size_t size;
  Image* out;
  bool outOfMemory;
};

// Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 in unit 2 gives 299.72 dpi. Other
// units give only a pixel shape and return 0, meaning no resolution.
float DensityToDpi(int unit, int density) {
  if (density <= 0) return 0;
  if (unit == 1) return static_cast<float>(density);
  if (unit == 2) return static_cast<float>(density * 2.54);
  return 0;
}

bool RunDecode(jpeg_decompress_struct* cinfo, JpegErrors* errors, DecodeJob* job) {
  // A fatal error in a libjpeg call below comes back here with a nonzero value and leaves as a
  // plain failure.
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, job->data, static_cast<unsigned long>(job->size));
  jpeg_read_header(cinfo, TRUE);
  J_COLOR_SPACE source = cinfo->jpeg_color_space;
  bool cmyk = source == JCS_CMYK || source == JCS_YCCK;
  bool grey = source == JCS_GRAYSCALE;
  // libjpeg can turn YCCK into CMYK but not into RGB, so four-colour pictures are converted by
  // hand below. BGR is the byte order of a 24-bit DIB and needs no further step.
  cinfo->out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
  // Before the decoder's own buffers: a progressive picture keeps all its
  // coefficients, as large as the picture itself.
  if (!FitsDecodeLimit(cinfo->image_width, cinfo->image_height, 24)) {
    // A size that a DIB could hold but the decode limit forbids is reported as out of memory; one
    // that no DIB can hold is a plain failure.
    job->outOfMemory = FitsDib(cinfo->image_width, cinfo->image_height, 24);
    return false;
  }
  jpeg_start_decompress(cinfo);
  int width = static_cast<int>(cinfo->output_width), height = static_cast<int>(cinfo->output_height);
  // The negative height makes the rows top-down, the order in which libjpeg delivers them. Grey
  // samples can serve directly as 8-bit indices because Create supplies a grey ramp.
  if (!FitsDecodeLimit(width, height, 24) || !job->out->Create(width, -height, grey ? 8 : 24)) {
    job->outOfMemory = FitsDib(width, height, 24);
    return false;
  }
  if (cinfo->saw_JFIF_marker) {
    float dx = DensityToDpi(cinfo->density_unit, cinfo->X_density);
    float dy = DensityToDpi(cinfo->density_unit, cinfo->Y_density);
    if (dx > 0 && dy > 0) job->out->SetResolution(dx, dy);
  }
  // The row comes from libjpeg's own image pool, so destroying cinfo frees it even after a jump.
  JSAMPARRAY cmykRow =
      cmyk ? (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                          static_cast<JDIMENSION>(width) * 4, 1)
           : nullptr;
  // Adobe writes CMYK inverted (0 is full ink).
  bool inverted = cinfo->saw_Adobe_marker;
  // libjpeg advances output_scanline with each row read, so the loop has no step of its own.
  while (cinfo->output_scanline < cinfo->output_height) {
    int y = static_cast<int>(cinfo->output_scanline);
    JSAMPROW row = static_cast<JSAMPROW>(job->out->GetPixelAddress(0, y));
    if (!cmyk) {
      jpeg_read_scanlines(cinfo, &row, 1);
      continue;
    }
    jpeg_read_scanlines(cinfo, cmykRow, 1);
    for (int x = 0; x < width; ++x) {
      const JSAMPLE* s = cmykRow[0] + 4 * x;
      int c = s[0], m = s[1], ye = s[2], k = s[3];
      // From here on the values mean light let through, not ink. With c = 200 and k = 128, red
      // becomes 200 * 128 / 255 = 100.
      if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
      row[3 * x] = static_cast<JSAMPLE>(ye * k / 255);
      row[3 * x + 1] = static_cast<JSAMPLE>(m * k / 255);
      row[3 * x + 2] = static_cast<JSAMPLE>(c * k / 255);
    }
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

struct EncodeJob {
  const Image* image;
  int quality;
  uint8_t* scratch;  // one BGR or grey row for pictures stored otherwise
  unsigned char* buffer;
  unsigned long size;
};

bool RunEncode(jpeg_compress_struct* cinfo, JpegErrors* errors, EncodeJob* job) {
  if (setjmp(errors->jump)) return false;
  const Image& image = *job->image;
  int bpp = image.GetBPP();
  bool grey = image.IsIndexed() && IsGreyPicture(image);
  jpeg_mem_dest(cinfo, &job->buffer, &job->size);
  cinfo->image_width = static_cast<JDIMENSION>(image.GetWidth());
  cinfo->image_height = static_cast<JDIMENSION>(image.GetHeight());
  // The input layout must be set before jpeg_set_defaults, which picks the file's colour space
  // from it. At 32 bits the fourth byte is skipped, so alpha is not saved.
  cinfo->input_components = grey ? 1 : bpp == 32 ? 4 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : bpp == 32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  cinfo->density_unit = 1;
  cinfo->X_density = static_cast<UINT16>(image.GetHorizontalResolution() + 0.5f);
  cinfo->Y_density = static_cast<UINT16>(image.GetVerticalResolution() + 0.5f);
  jpeg_start_compress(cinfo, TRUE);
  // These rows already have the layout libjpeg expects and are passed without a copy. An 8-bit
  // grey picture whose palette is not the plain ramp must go through its table first, since its
  // indices are not grey levels.
  bool direct = bpp >= 24 || (bpp == 8 && grey && image.HasGreyRampPalette());
  while (cinfo->next_scanline < cinfo->image_height) {
    int y = static_cast<int>(cinfo->next_scanline);
    JSAMPROW row;
    if (direct) {
      row = const_cast<JSAMPROW>(static_cast<const JSAMPLE*>(image.GetPixelAddress(0, y)));
    } else {
      if (grey) {
        RowToGrey(image, y, job->scratch);
      } else {
        RowToBgr(image, y, job->scratch);
      }
      row = job->scratch;
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image& out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  InstallErrors(errors);
  cinfo.err = &errors.pub;
  jpeg_create_decompress(&cinfo);
  DecodeJob job{data, size, &out, false};
  bool ok = RunDecode(&cinfo, &errors, &job);
  // Runs after success and failure alike, as it frees everything libjpeg allocated for the
  // picture.
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return job.outOfMemory ? E_OUTOFMEMORY : E_FAIL;
  return S_OK;
}

HRESULT EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out) {
  // Three bytes per pixel suffice for a BGR row and more than cover a grey one.
  std::vector<uint8_t> scratch(static_cast<size_t>(image.GetWidth()) * 3);
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  InstallErrors(errors);
  cinfo.err = &errors.pub;
  jpeg_create_compress(&cinfo);
  EncodeJob job{&image, quality, scratch.data(), nullptr, 0};
  bool ok = RunEncode(&cinfo, &errors, &job);
  jpeg_destroy_compress(&cinfo);
  if (ok) out.assign(job.buffer, job.buffer + job.size);
  // jpeg_mem_dest was given a null buffer, so libjpeg allocated the output with malloc and leaves
  // freeing it to the caller.
  std::free(job.buffer);
  return ok ? S_OK : E_FAIL;
}

}  // namespace w32::imaging
