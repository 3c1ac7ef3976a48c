#include "capture/display/mjpg_slot_decoder.h"

#include "capture/display/output_slot.h"

#include <w32/capture/media_type.h>

#include <turbojpeg.h>

namespace mvcam {

MjpgSlotDecoder::MjpgSlotDecoder() : handle_(tjInitDecompress()) {}

MjpgSlotDecoder::~MjpgSlotDecoder() {
  if (handle_) tjDestroy(static_cast<tjhandle>(handle_));
}

bool MjpgSlotDecoder::Decode(const BYTE* jpeg, size_t length, FrameSlot& out, uint64_t maxPixels) {
  if (!handle_ || !jpeg || length == 0) return false;
  tjhandle handle = static_cast<tjhandle>(handle_);
  int width = 0, height = 0, subsampling = 0, colourSpace = 0;
  if (tjDecompressHeader3(handle, jpeg, static_cast<unsigned long>(length), &width, &height,
                          &subsampling, &colourSpace) != 0)
    return false;
  if (width <= 0 || height <= 0 || colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK)
    return false;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels) return false;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  BYTE* pixels = ReserveFrameSlot(out, bytes);
  if (!pixels) return false;
  if (tjDecompress2(handle, jpeg, static_cast<unsigned long>(length), pixels, width, width * 3,
                    height, TJPF_BGR, 0) != 0 &&
      tjGetErrorCode(handle) != TJERR_WARNING)
    return false;
  PublishFrameSlot(out, width, height, MEDIASUBTYPE_RGB24, bytes);
  return true;
}

}  // namespace mvcam
