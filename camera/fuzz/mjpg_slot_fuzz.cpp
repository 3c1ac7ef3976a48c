// The display's MJPG decoder into an output slot: any frame is decoded at
// its header's size within the announced one, or leaves the slot as it
// was; a slot reused across frames of other sizes never overflows.
#include "capture/display/mjpg_slot_decoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mvcam::MjpgSlotDecoder decoder;
  static mvcam::FrameSlot slot;
  constexpr uint64_t kAnnounced = 1920 * 1080;
  const int before = slot.state.load();
  if (decoder.Decode(data, size, slot, kAnnounced)) {
    const uint64_t pixels = static_cast<uint64_t>(slot.width) * static_cast<uint64_t>(slot.height);
    if (pixels > kAnnounced || static_cast<uint64_t>(slot.length) != pixels * 3 ||
        slot.length > slot.capacity)
      __builtin_trap();
    // Touch the last byte: it must be inside the buffer.
    volatile BYTE last = slot.data[static_cast<size_t>(slot.length) - 1];
    (void)last;
    mvcam::MarkFrameSlotTaken(slot);
  } else if (slot.state.load() != before) {
    __builtin_trap();
  }
  return 0;
}
