/*
 * Decodes JPEG bytes into a picture through DecodeJpegFrame. For an MJPG frame it works on a
 * private copy and then writes the rows to the caller's buffer.
 */
#include "capture/handoff/jpeg_decoder.h"

#include "imaging/files/jpeg_frame.h"

#include <cstring>
#include <vector>

namespace mvcam {

cv::Mat DecodeJpegBuffer(const BYTE* data, unsigned long length, uint64_t maxPixels) {
  if (!data || length == 0) return cv::Mat();
  return DecodeJpegFrame(data, length, maxPixels);
}

bool DecodeMjpgFrame(const BYTE* jpeg, long length, BYTE* output, int* width, int* height,
                     int* rowStep) {
  if (!jpeg || !output || length <= 0) return false;
  std::vector<BYTE> copy(jpeg, jpeg + length);
  cv::Mat image = DecodeJpegBuffer(copy.data(), static_cast<unsigned long>(copy.size()));
  if (image.empty()) return false;
  // The rows keep the decoded picture's own step: 40 BGR pixels give 120 bytes.
  const size_t step = image.step[0];
  for (int y = 0; y < image.rows; ++y)
    std::memcpy(output + y * step, image.ptr(y), step);
  // Written only on success; each of the three may be null.
  if (width) *width = image.cols;
  if (height) *height = image.rows;
  if (rowStep) *rowStep = static_cast<int>(step);
  return true;
}

}  // namespace mvcam
