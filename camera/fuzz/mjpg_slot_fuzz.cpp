// The display's MJPG decoder into an output slot: any frame is decoded at
// its header's size within the announced one (or reduced by 2, 4 or 8,
// chosen by the input's length), or leaves the slot as it was; a slot
// reused across frames of other sizes never overflows. A frame decoded
// whole in a picture of its own (in bands on several threads when large)
// has the pixels of the slot's whole decode.
#include "capture/display/mjpg_slot_decoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mvcam::MjpgSlotDecoder decoder;
  static mvcam::FrameSlot slot;
  constexpr uint64_t kAnnounced = 1920 * 1080;
  const int before = slot.state.load();
  const int reduction = 1 << (size % 4);
  mvcam::MjpgFrameSize frame;
  if (decoder.DecodeInto(data, size, slot, kAnnounced, [&](int, int) { return reduction; }, &frame)) {
    const uint64_t pixels = static_cast<uint64_t>(frame.width) * static_cast<uint64_t>(frame.height);
    const uint64_t width = (frame.width + reduction - 1) / reduction;
    const uint64_t height = (frame.height + reduction - 1) / reduction;
    if (pixels > kAnnounced || frame.reduction != reduction || width * height * 3 > uint64_t(slot.capacity))
      __builtin_trap();
    // Touch the last byte of the picture: it must be inside the buffer.
    volatile BYTE last = slot.data[static_cast<size_t>(width * height * 3) - 1];
    (void)last;
    if (slot.state.load() != before) __builtin_trap();  // not published
  } else if (slot.state.load() != before) {
    __builtin_trap();
  }
  if (decoder.Decode(data, size, slot, kAnnounced)) {
    const uint64_t pixels = static_cast<uint64_t>(slot.width) * static_cast<uint64_t>(slot.height);
    if (pixels > kAnnounced || static_cast<uint64_t>(slot.length) != pixels * 3 ||
        slot.length > slot.capacity)
      __builtin_trap();
    const cv::Mat whole = decoder.DecodeWhole(data, size, kAnnounced);
    if (whole.cols != slot.width || whole.rows != slot.height ||
        std::memcmp(whole.data, slot.data.get(), static_cast<size_t>(slot.length)) != 0)
      __builtin_trap();
    mvcam::MarkFrameSlotTaken(slot);
  }
  return 0;
}
