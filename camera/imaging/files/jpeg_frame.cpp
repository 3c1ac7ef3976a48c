// libjpeg leaves a fatal error by longjmp to the setjmp of DecodeInto (or
// ReadHeader), whose frame holds only plain data; only libjpeg's C frames lie between.
// Warnings (a stream cut short, stray bytes) are counted and the decoding
// goes on, as the library intends.
#include "imaging/files/jpeg_frame.h"

#include <csetjmp>
#include <cstdio>
#include <new>

#include <jpeglib.h>

namespace mvcam {

namespace {

struct DecoderErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnFatalError(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<DecoderErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

void OnMessage(j_common_ptr) {}

struct DecodeJob {
  const unsigned char* data;
  unsigned long length;
  uint64_t maxPixels;
  cv::Mat* picture;
  bool greyOnly = false;  // the luminance alone, whatever the colour space
  int reduction = 1;      // 1, 2, 4 or 8: decoded that many times smaller
};

bool HeaderWithin(const jpeg_decompress_struct& cinfo, uint64_t maxPixels) {
  return static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height <= maxPixels;
}

bool ReadHeader(jpeg_decompress_struct* cinfo, DecoderErrors* errors, const unsigned char* data,
                unsigned long length) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, data, length);
  jpeg_read_header(cinfo, TRUE);
  return true;
}

bool DecodeInto(jpeg_decompress_struct* cinfo, DecoderErrors* errors, DecodeJob* job) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, job->data, job->length);
  jpeg_read_header(cinfo, TRUE);
  if (!HeaderWithin(*cinfo, job->maxPixels)) return false;
  bool grey = cinfo->jpeg_color_space == JCS_GRAYSCALE;
  if (!grey && cinfo->jpeg_color_space != JCS_YCbCr && cinfo->jpeg_color_space != JCS_RGB) return false;
  // Straight into the picture's rows, blue-green-red.
  cinfo->out_color_space = grey || job->greyOnly ? JCS_GRAYSCALE : JCS_EXT_BGR;
  grey = grey || job->greyOnly;
  cinfo->scale_num = 1;
  cinfo->scale_denom = static_cast<unsigned>(job->reduction);
  jpeg_start_decompress(cinfo);
  int rows = static_cast<int>(cinfo->output_height), cols = static_cast<int>(cinfo->output_width);
  // A header that asks for more memory than there is fails here, not in
  // the caller.
  bool made = true;
  try {
    job->picture->create(rows, cols, grey ? CV_8UC1 : CV_8UC3);
  } catch (const cv::Exception&) {
    made = false;
  } catch (const std::bad_alloc&) {
    made = false;
  }
  if (!made) return false;
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = job->picture->ptr<JSAMPLE>(static_cast<int>(cinfo->output_scanline));
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

void InstallErrors(jpeg_decompress_struct* cinfo, DecoderErrors* errors) {
  jpeg_std_error(&errors->pub);
  errors->pub.error_exit = OnFatalError;
  errors->pub.output_message = OnMessage;
  errors->message[0] = '\0';
  cinfo->err = &errors->pub;
}

}  // namespace

uint64_t JpegPixelLimit(int width, int height) {
  if (width <= 0 || height <= 0) return kJpegPixelCap;
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

bool ReadJpegSize(const unsigned char* data, unsigned long length, int* width, int* height) {
  if (!data || length == 0) return false;
  jpeg_decompress_struct cinfo;
  DecoderErrors errors;
  InstallErrors(&cinfo, &errors);
  jpeg_create_decompress(&cinfo);
  bool ok = ReadHeader(&cinfo, &errors, data, length);
  if (ok) {
    if (width) *width = static_cast<int>(cinfo.image_width);
    if (height) *height = static_cast<int>(cinfo.image_height);
  }
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

namespace {

cv::Mat Decode(DecodeJob job) {
  if (!job.data || job.length == 0) return cv::Mat();
  jpeg_decompress_struct cinfo;
  DecoderErrors errors;
  InstallErrors(&cinfo, &errors);
  jpeg_create_decompress(&cinfo);
  cv::Mat picture;
  job.picture = &picture;
  bool ok = DecodeInto(&cinfo, &errors, &job);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return cv::Mat();
  return picture;
}

}  // namespace

cv::Mat DecodeJpegFrame(const unsigned char* data, unsigned long length, uint64_t maxPixels) {
  return Decode(DecodeJob{data, length, maxPixels, nullptr});
}

cv::Mat DecodeJpegGrey(const unsigned char* data, unsigned long length, int reduction, uint64_t maxPixels) {
  if (reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8) return cv::Mat();
  DecodeJob job{data, length, maxPixels, nullptr};
  job.greyOnly = true;
  job.reduction = reduction;
  return Decode(job);
}

}  // namespace mvcam
