// FrameSlot: the record by which one writer thread hands frames to one
// reader thread without a lock. The state word orders them: the writer
// fills the other fields and sets state 0 last (release); the reader looks
// at the other fields only after it saw state 0 (acquire) and sets state 1
// when it no longer needs them.
#pragma once

#include <w32/com/guid.h>
#include <w32/types.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace mvcam {

constexpr int32_t kFrameSlotEmpty = -1;  // never filled
constexpr int32_t kFrameSlotNew = 0;     // a new frame waits
constexpr int32_t kFrameSlotTaken = 1;   // the reader took it

struct FrameSlot {
  std::unique_ptr<BYTE[]> data;  // owned; null until the first frame
  int32_t capacity = 0;          // bytes the buffer is known to hold; never shrinks
  int32_t width = 0;
  int32_t height = 0;
  std::atomic<int32_t> state{kFrameSlotEmpty};
  GUID subtype = GUID_NULL;
  // Bytes of the current frame. A compressed frame is read from exactly
  // this many bytes, never from the tail of a longer earlier frame.
  int32_t length = 0;
};

void InitFrameSlot(FrameSlot& slot);
void FreeFrameSlot(FrameSlot& slot);

// The writer's side: copies `length` bytes and the frame's description,
// growing the buffer (to length + 64 bytes) only for a longer frame than
// any before; then marks the frame new. Always true.
bool FillFrameSlot(int32_t length, FrameSlot* slot, const GUID& subtype, const BYTE* data,
                   int32_t width, int32_t height);

// The reader's side.
inline bool FrameSlotHasNewFrame(const FrameSlot& slot) {
  return slot.state.load(std::memory_order_acquire) == kFrameSlotNew;
}
inline void MarkFrameSlotTaken(FrameSlot& slot) {
  slot.state.store(kFrameSlotTaken, std::memory_order_release);
}
// Whether the writer may fill the slot now (the reader took the last frame,
// or there never was one).
inline bool FrameSlotAcceptsFrame(const FrameSlot& slot) {
  int32_t state = slot.state.load(std::memory_order_acquire);
  return state == kFrameSlotTaken || state == kFrameSlotEmpty;
}

}  // namespace mvcam
