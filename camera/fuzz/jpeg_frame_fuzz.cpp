// The camera's JPEG frame decoder (MJPG frames of the frame server and the
// streamer, JPEG stills, JPEG files from callers) and its grey decode for
// the barcode reader: any bytes give a picture of the size the header
// declares, or none; never a crash, and never more
// pixels than the limit. The limit stands for an announced camera size,
// kept below the fuzzer's memory limit.
#include "imaging/files/jpeg_frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr uint64_t kAnnounced = 2592 * 1944;
  int width = 0, height = 0;
  const bool header = mvcam::ReadJpegSize(data, static_cast<unsigned long>(size), &width, &height);
  cv::Mat picture = mvcam::DecodeJpegFrame(data, static_cast<unsigned long>(size), kAnnounced);
  if (!picture.empty()) {
    if (!header || picture.cols != width || picture.rows != height) __builtin_trap();
    if (static_cast<uint64_t>(picture.total()) > kAnnounced) __builtin_trap();
  }
  // The barcode reader's grey decode, whole and halved: one channel of the
  // size the header declares, rounded up, or nothing.
  for (int reduction : {1, 2}) {
    const cv::Mat grey = mvcam::DecodeJpegGrey(data, static_cast<unsigned long>(size), reduction, kAnnounced);
    if (grey.empty()) continue;
    if (!header || grey.channels() != 1 || grey.cols != (width + reduction - 1) / reduction ||
        grey.rows != (height + reduction - 1) / reduction)
      __builtin_trap();
  }
  return 0;
}
