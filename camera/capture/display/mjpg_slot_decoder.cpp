/*
 * Decodes JPEG frames with TurboJPEG, either into a slot's reusable buffer or into a new matrix.
 * Both ways read the header first, and its size decides what is allocated. DecodeInto leaves the
 * slot unpublished; Decode is DecodeInto at full size followed by PublishFrameSlot. The one
 * TurboJPEG handle serves every call, so calls on the same decoder must not overlap.
 */
#include "capture/display/mjpg_slot_decoder.h"

#include "capture/display/banded_jpeg_decode.h"
#include "capture/display/output_slot.h"

#include <w32/capture/media_type.h>

#include <turbojpeg.h>

namespace mvcam {

namespace {

// The header's size when the frame is one this decoder takes.
bool ReadHeader(tjhandle handle, const BYTE* jpeg, size_t length, uint64_t maxPixels, int* width, int* height) {
  int subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(handle, jpeg, static_cast<unsigned long>(length), width, height, &subsampling,
                          &colourSpace) != 0)
    return false;
  // TurboJPEG does not convert CMYK or YCCK to BGR, so such a frame is turned down before a buffer
  // is touched.
  if (*width <= 0 || *height <= 0 || colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) return false;
  // Widened before multiplying: 60000 x 60000 is 3.6 billion, too much for a signed 32-bit int.
  return static_cast<uint64_t>(*width) * static_cast<uint64_t>(*height) <= maxPixels;
}

// A damaged stream the decoder got past still counts.
bool DecodeTo(tjhandle handle, const BYTE* jpeg, size_t length, BYTE* pixels, int width, int height) {
  // Rows are packed at width * 3 bytes. The call also reports failure for a mere warning, so the
  // error code has to tell the two apart.
  return tjDecompress2(handle, jpeg, static_cast<unsigned long>(length), pixels, width, width * 3, height,
                       TJPF_BGR, 0) == 0 ||
         tjGetErrorCode(handle) == TJERR_WARNING;
}

}  // namespace

MjpgSlotDecoder::MjpgSlotDecoder() : handle_(tjInitDecompress()) {}

MjpgSlotDecoder::~MjpgSlotDecoder() {
  if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool MjpgSlotDecoder::DecodeInto(const BYTE* jpeg, size_t length, FrameSlot& out, uint64_t maxPixels,
                                 const ReductionChoice& choose, MjpgFrameSize* size) {
  if (!handle_ || !jpeg || length == 0) return false;
  tjhandle handle = static_cast<tjhandle>(handle_);
  int width = 0, height = 0;
  if (!ReadHeader(handle, jpeg, length, maxPixels, &width, &height)) return false;
  int reduction = choose ? choose(width, height) : 1;
  // An answer other than 2, 4 or 8 decodes the frame whole.
  if (reduction != 2 && reduction != 4 && reduction != 8) reduction = 1;
  const tjscalingfactor factor{1, reduction};
  // TJSCALED rounds up as the decoder does, so the buffer fits exactly: 1921 at a quarter gives
  // 481.
  const int w = TJSCALED(width, factor), h = TJSCALED(height, factor);
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
  // From here on the slot's earlier pixels may be gone, even when the decode fails.
  BYTE* pixels = ReserveFrameSlot(out, bytes);
  if (!pixels || !DecodeTo(handle, jpeg, length, pixels, w, h)) return false;
  if (size) *size = MjpgFrameSize{width, height, reduction};
  return true;
}

bool MjpgSlotDecoder::Decode(const BYTE* jpeg, size_t length, FrameSlot& out, uint64_t maxPixels) {
  MjpgFrameSize size;
  if (!DecodeInto(jpeg, length, out, maxPixels, nullptr, &size)) return false;
  PublishFrameSlot(out, size.width, size.height, MEDIASUBTYPE_RGB24,
                   static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 3);
  return true;
}

cv::Mat MjpgSlotDecoder::DecodeWhole(const BYTE* jpeg, size_t length, uint64_t maxPixels) {
  if (!handle_ || !jpeg || length == 0) return cv::Mat();
  tjhandle handle = static_cast<tjhandle>(handle_);
  int width = 0, height = 0;
  if (!ReadHeader(handle, jpeg, length, maxPixels, &width, &height)) return cv::Mat();
  cv::Mat picture;
  try {
    picture.create(height, width, CV_8UC3);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
  // A frame asked for whole is waited for (a capture): large ones are
  // decoded in bands on a few threads, the same pixels sooner.
  constexpr int64_t kBandedFrom = 1 << 20;
  constexpr int kBands = 3;
  // 1280 x 720 is 921,600 pixels and stays below the limit of 1,048,576; 1920 x 1080 goes in
  // bands. If the bands fail, the plain decode below writes over the same picture.
  if (static_cast<int64_t>(width) * height >= kBandedFrom && DecodeJpegInBands(jpeg, length, picture, kBands))
    return picture;
  if (!DecodeTo(handle, jpeg, length, picture.data, width, height)) return cv::Mat();
  return picture;
}

}  // namespace mvcam
