/*
 * Sets up, fills and releases the slot's buffer. FillFrameSlot does not check whether the last
 * frame was taken, so the writer must ask FrameSlotAcceptsFrame first.
 */
#include "capture/handoff/frame_slot.h"

#include <cstring>
#include <new>

namespace mvcam {

void InitFrameSlot(FrameSlot& slot) {
  slot.data.reset();
  slot.capacity = 0;
  slot.width = 0;
  slot.height = 0;
  slot.length = 0;
  slot.subtype = GUID_NULL;
  slot.state.store(kFrameSlotEmpty, std::memory_order_release);
}

void FreeFrameSlot(FrameSlot& slot) { slot.data.reset(); }

bool FillFrameSlot(int32_t length, FrameSlot* slot, const GUID& subtype, const BYTE* data,
                   int32_t width, int32_t height) {
  if (length < 0) length = 0;
  if (length > slot->capacity) {
    slot->data.reset();
    slot->data.reset(new (std::nothrow) BYTE[static_cast<size_t>(length) + 64]);
    // If the allocation fails, capacity 0 makes the copy below empty, and the frame is still
    // marked new with length 0.
    slot->capacity = slot->data ? length : 0;
  }
  // A copy bounded by the capacity.
  int32_t copied = length < slot->capacity ? length : slot->capacity;
  if (copied > 0 && data) std::memcpy(slot->data.get(), data, static_cast<size_t>(copied));
  slot->length = data ? copied : 0;
  slot->width = width;
  slot->height = height;
  slot->subtype = subtype;
  // Must stay last: release order makes the fields above visible to a reader that sees this state.
  slot->state.store(kFrameSlotNew, std::memory_order_release);
  return true;
}

}  // namespace mvcam
