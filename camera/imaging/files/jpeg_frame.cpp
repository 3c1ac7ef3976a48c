// libjpeg leaves a fatal error by longjmp to the setjmp of DecodeInto,
// whose frame holds only plain data; only libjpeg's C frames lie between.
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
  cv::Mat* picture;
};

bool DecodeInto(jpeg_decompress_struct* cinfo, DecoderErrors* errors, DecodeJob* job) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, job->data, job->length);
  jpeg_read_header(cinfo, TRUE);
  bool grey = cinfo->jpeg_color_space == JCS_GRAYSCALE;
  if (!grey && cinfo->jpeg_color_space != JCS_YCbCr && cinfo->jpeg_color_space != JCS_RGB) return false;
  // Straight into the picture's rows, blue-green-red.
  cinfo->out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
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

}  // namespace

cv::Mat DecodeJpegFrame(const unsigned char* data, unsigned long length) {
  if (!data || length == 0) return cv::Mat();
  jpeg_decompress_struct cinfo;
  DecoderErrors errors;
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnFatalError;
  errors.pub.output_message = OnMessage;
  errors.message[0] = '\0';
  cinfo.err = &errors.pub;
  jpeg_create_decompress(&cinfo);
  cv::Mat picture;
  DecodeJob job{data, length, &picture};
  bool ok = DecodeInto(&cinfo, &errors, &job);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return cv::Mat();
  return picture;
}

}  // namespace mvcam
