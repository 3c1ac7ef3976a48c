/*
 * Readies a slot's buffer for writing and marks the finished frame new for another thread.
 */
#include "capture/display/output_slot.h"

#include <cstdint>
#include <limits>
#include <new>

namespace mvcam {

BYTE* ReserveFrameSlot(FrameSlot& slot, size_t bytes) {
  constexpr size_t kLargest = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 64;
  if (bytes > kLargest) return nullptr;
  if (!slot.data || bytes > static_cast<size_t>(slot.capacity)) {
    // The old block is freed first, so the two are never held together; the zero capacity matches
    // the empty pointer if allocation fails.
    slot.data.reset();
    slot.capacity = 0;
    slot.data.reset(new (std::nothrow) BYTE[bytes + 64]);
    if (!slot.data) return nullptr;
    slot.capacity = static_cast<int32_t>(bytes);
  }
  return slot.data.get();
}

void PublishFrameSlot(FrameSlot& slot, int width, int height, const GUID& subtype,
                      size_t length) {
  slot.width = width;
  slot.height = height;
  slot.subtype = subtype;
  slot.length = static_cast<int32_t>(length);
  // The release store makes the pixels and fields written before it visible to an acquiring
  // reader.
  slot.state.store(kFrameSlotNew, std::memory_order_release);
}

}  // namespace mvcam
