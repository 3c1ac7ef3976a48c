#include "capture/display/banded_jpeg_decode.h"

#include "imaging/files/strict_jpeg_errors.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <system_error>
#include <thread>
#include <vector>

namespace mvcam {

namespace {

// Rows [first, last) of the picture into `out`. Kept free of objects with
// destructors between setjmp and the decode: a longjmp skips them.
bool DecodeBand(const BYTE* jpeg, size_t length, cv::Mat* out, int first, int last) {
  jpeg_decompress_struct info;
  // Warnings stop the band too: a damaged stream is left to a whole decode.
  StrictJpegErrors errors;
  errors.Attach(&info);
  jpeg_create_decompress(&info);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_mem_src(&info, jpeg, static_cast<unsigned long>(length));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.progressive_mode ||
      static_cast<int>(info.image_width) != out->cols || static_cast<int>(info.image_height) != out->rows) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // What a plain TurboJPEG decode to BGR uses.
  info.out_color_space = JCS_EXT_BGR;
  info.dct_method = JDCT_ISLOW;
  info.do_fancy_upsampling = TRUE;
  jpeg_start_decompress(&info);
  if (first > 0 && jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(first)) != static_cast<JDIMENSION>(first)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  while (static_cast<int>(info.output_scanline) < last) {
    JSAMPROW row = out->ptr(static_cast<int>(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) break;
  }
  const bool complete = static_cast<int>(info.output_scanline) >= last;
  jpeg_abort_decompress(&info);
  jpeg_destroy_decompress(&info);
  return complete;
}

}  // namespace

bool DecodeJpegInBands(const BYTE* jpeg, size_t length, cv::Mat& out, int bands) {
  if (!jpeg || length == 0 || out.empty() || out.type() != CV_8UC3 || !out.isContinuous()) return false;
  bands = std::max(1, std::min(bands, out.rows / 16));
  std::atomic<bool> failed{false};
  const auto run = [&](int band) {
    const int first = static_cast<int>(static_cast<int64_t>(out.rows) * band / bands);
    const int last = static_cast<int>(static_cast<int64_t>(out.rows) * (band + 1) / bands);
    if (!DecodeBand(jpeg, length, &out, first, last)) failed = true;
  };
  std::vector<std::thread> helpers;
  try {
    for (int band = 1; band < bands; ++band) helpers.emplace_back(run, band);
  } catch (const std::system_error&) {
    failed = true;
  }
  if (!failed) run(0);
  for (std::thread& helper : helpers) helper.join();
  return !failed;
}

}  // namespace mvcam
